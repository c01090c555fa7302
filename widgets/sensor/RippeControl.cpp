/*
 * Hands the form's switch, its two labels and the writer SetFlashRippleControl to the SwitchPanel
 * base, then passes each click on to it.
 */
#include "widgets/sensor/RippeControl.h"
#include "ui_RippeControl.h"

#include "core/devicelink/SettingsWriters.h"

RippeControl::RippeControl(QWidget *parent)
    : SwitchPanel(parent)
    , ui(new Ui::RippeControl)
{
    ui->setupUi(this);
    setUpSwitch(ui->RippeControl_2, ui->label, ui->label_2, &SetFlashRippleControl);
}

RippeControl::~RippeControl()
{
    delete ui;
}

void RippeControl::on_RippeControl_2_clicked(bool checked)
{
    switchClicked(checked);
}
