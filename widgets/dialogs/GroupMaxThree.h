#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class GroupMaxThree;
}

// Tells that a combination holds at most three keys.
class GroupMaxThree : public NoticeDialog
{
    Q_OBJECT
public:
    explicit GroupMaxThree(QWidget *parent = nullptr);
    ~GroupMaxThree() override;

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::GroupMaxThree *ui;
};
