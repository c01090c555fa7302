#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class RePair;
}

// Asks whether the mouse is to be paired with its receiver again; read confirmed after exec().
class RePair : public NoticeDialog
{
    Q_OBJECT
public:
    explicit RePair(QWidget *parent = nullptr);
    ~RePair() override;

private slots:
    void on_CloseButton_clicked();
    void on_OK_clicked();
    void on_Cancel_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::RePair *ui;
};
