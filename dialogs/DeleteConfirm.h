#pragma once

#include "dialogs/NoticeDialog.h"

namespace Ui
{
class DeleteConfirm;
}

// Asks whether the selected macro is to be deleted; read confirmed after exec().
class DeleteConfirm : public NoticeDialog
{
    Q_OBJECT
public:
    explicit DeleteConfirm(QWidget *parent = nullptr);
    ~DeleteConfirm() override;

    // True only after OK; the close button and Escape leave it false.
    bool confirmed = false;

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::DeleteConfirm *ui;
};
