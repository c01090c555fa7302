#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class LeftButtonOnly;
}

// Tells that the left-button function must stay on at least one key.
class LeftButtonOnly : public NoticeDialog
{
    Q_OBJECT
public:
    explicit LeftButtonOnly(QWidget *parent = nullptr);
    ~LeftButtonOnly() override;

private slots:
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::LeftButtonOnly *ui;
};
