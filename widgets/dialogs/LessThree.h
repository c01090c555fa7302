#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class LessThree;
}

// Warns after a short debounce time was chosen.
class LessThree : public NoticeDialog
{
    Q_OBJECT
public:
    explicit LessThree(QWidget *parent = nullptr);
    ~LessThree() override;

private slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::LessThree *ui;
};
