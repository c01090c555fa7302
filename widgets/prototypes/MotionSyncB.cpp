/*
 * Hands the form's control, its label and SetFlashMotionSync to the shared switch base, then
 * passes it the state of each click.
 */
#include "widgets/prototypes/MotionSyncB.h"
#include "ui_MotionSyncB.h"

#include "core/devicelink/SettingsWriters.h"

MotionSyncB::MotionSyncB(QWidget *parent)
    : SwitchVariant(parent)
    , ui(new Ui::MotionSyncB)
{
    ui->setupUi(this);
    setUpSwitch(ui->MotionSync_2, ui->label, SetFlashMotionSync);
}

MotionSyncB::~MotionSyncB()
{
    delete ui;
}

void MotionSyncB::on_MotionSync_2_clicked(bool checked)
{
    switchClicked(checked);
}
