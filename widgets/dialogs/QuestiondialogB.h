#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class QuestiondialogB;
}

// Tells that two identical devices must not be plugged in together.
class QuestiondialogB : public NoticeDialog
{
    Q_OBJECT
public:
    explicit QuestiondialogB(QWidget *parent = nullptr);
    ~QuestiondialogB() override;

private slots:
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::QuestiondialogB *ui;
};
