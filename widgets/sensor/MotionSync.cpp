/*
 * Hands its widgets and the SetFlashMotionSync writer to the SwitchPanel base, once setupUi has
 * created them, and passes clicks on to switchClicked.
 */
#include "widgets/sensor/MotionSync.h"
#include "ui_MotionSync.h"

#include "core/devicelink/SettingsWriters.h"

MotionSync::MotionSync(QWidget *parent)
    : SwitchPanel(parent)
    , ui(new Ui::MotionSync)
{
    ui->setupUi(this);
    setUpSwitch(ui->MotionSync_2, ui->label, ui->label_2, &SetFlashMotionSync);
}

MotionSync::~MotionSync()
{
    delete ui;
}

void MotionSync::on_MotionSync_2_clicked(bool checked)
{
    switchClicked(checked);
}
