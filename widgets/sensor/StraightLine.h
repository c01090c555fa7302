#pragma once

#include "widgets/sensor/SwitchPanel.h"

namespace Ui
{
class StraightLine;
}

// The angle snapping, byte 9 of the settings image.
class StraightLine : public SwitchPanel
{
    Q_OBJECT
public:
    explicit StraightLine(QWidget *parent = nullptr);
    ~StraightLine() override;

private slots:
    void on_StraightLine_2_clicked(bool checked);

private:
    Ui::StraightLine *ui;
};
