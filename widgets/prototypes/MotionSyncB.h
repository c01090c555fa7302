#pragma once

#include "widgets/prototypes/SwitchVariant.h"

namespace Ui
{
class MotionSyncB;
}

// The second form of the motion sync switch.
class MotionSyncB : public SwitchVariant
{
    Q_OBJECT
public:
    explicit MotionSyncB(QWidget *parent = nullptr);
    ~MotionSyncB() override;

private slots:
    void on_MotionSync_2_clicked(bool checked);

private:
    Ui::MotionSyncB *ui;
};
