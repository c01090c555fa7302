#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class SameMacro;
}

// Tells that a macro of the chosen name exists already.
class SameMacro : public NoticeDialog
{
    Q_OBJECT
public:
    explicit SameMacro(QWidget *parent = nullptr);
    ~SameMacro() override;

    void SetMessageText(QString text);

private slots:
    void on_NewHong_clicked();
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();

private:
    Ui::SameMacro *ui;
};
