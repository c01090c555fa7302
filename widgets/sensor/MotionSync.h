#pragma once

#include "widgets/sensor/SwitchPanel.h"

namespace Ui
{
class MotionSync;
}

// The motion sync, byte 7 of the settings image.
class MotionSync : public SwitchPanel
{
    Q_OBJECT
public:
    explicit MotionSync(QWidget *parent = nullptr);
    ~MotionSync() override;

private slots:
    void on_MotionSync_2_clicked(bool checked);

private:
    Ui::MotionSync *ui;
};
