/*
 * Gives the shared switch base this form's control and label together with SetFlashRippleControl,
 * and forwards each click's checked state to switchClicked.
 */
#include "widgets/prototypes/RippeControlB.h"
#include "ui_RippeControlB.h"

#include "core/devicelink/SettingsWriters.h"

RippeControlB::RippeControlB(QWidget *parent)
    : SwitchVariant(parent)
    , ui(new Ui::RippeControlB)
{
    ui->setupUi(this);
    setUpSwitch(ui->RippeControl_2, ui->label, SetFlashRippleControl);
}

RippeControlB::~RippeControlB()
{
    delete ui;
}

void RippeControlB::on_RippeControl_2_clicked(bool checked)
{
    switchClicked(checked);
}
