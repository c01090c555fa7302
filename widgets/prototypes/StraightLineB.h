#pragma once

#include "widgets/prototypes/SwitchVariant.h"

namespace Ui
{
class StraightLineB;
}

// The second form of the angle snapping switch.
class StraightLineB : public SwitchVariant
{
    Q_OBJECT
public:
    explicit StraightLineB(QWidget *parent = nullptr);
    ~StraightLineB() override;

private slots:
    void on_StraightLine_2_clicked(bool checked);

private:
    Ui::StraightLineB *ui;
};
