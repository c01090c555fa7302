#pragma once

#include "widgets/prototypes/SwitchVariant.h"

namespace Ui
{
class RippeControlB;
}

// The second form of the ripple control switch.
class RippeControlB : public SwitchVariant
{
    Q_OBJECT
public:
    explicit RippeControlB(QWidget *parent = nullptr);
    ~RippeControlB() override;

private slots:
    void on_RippeControl_2_clicked(bool checked);

private:
    Ui::RippeControlB *ui;
};
