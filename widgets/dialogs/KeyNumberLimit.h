#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class KeyNumberLimit;
}

// Tells that a recording reached the step limit of a macro.
class KeyNumberLimit : public NoticeDialog
{
    Q_OBJECT
public:
    explicit KeyNumberLimit(QWidget *parent = nullptr);
    ~KeyNumberLimit() override;

private slots:
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);
    void on_NewHong_clicked();

private:
    Ui::KeyNumberLimit *ui;
};
