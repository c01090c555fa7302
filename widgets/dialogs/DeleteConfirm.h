#pragma once

#include "widgets/dialogs/NoticeDialog.h"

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

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::DeleteConfirm *ui;
};
