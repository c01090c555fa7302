#pragma once

#include "widgets/dialogs/NoticeDialog.h"

namespace Ui
{
class AddDelayTime;
}

// Asks for one delay of a macro step, 10..65535 ms. After exec() the caller reads
// accepted (true only after OK) and delayTime.
class AddDelayTime : public NoticeDialog
{
    Q_OBJECT
public:
    explicit AddDelayTime(QWidget *parent = nullptr);
    ~AddDelayTime() override;

    bool accepted = false;
    int delayTime = 0;

private slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void on_NewHong_2_clicked();
    void SlotAllLanguage(int index);

private:
    Ui::AddDelayTime *ui;
};
