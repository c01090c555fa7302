#pragma once

#include "widgets/sensor/SwitchPanel.h"

namespace Ui
{
class RippeControl;
}

// The ripple control, byte 10 of the settings image.
class RippeControl : public SwitchPanel
{
    Q_OBJECT
public:
    explicit RippeControl(QWidget *parent = nullptr);
    ~RippeControl() override;

private slots:
    void on_RippeControl_2_clicked(bool checked);

private:
    Ui::RippeControl *ui;
};
