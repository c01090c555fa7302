/*
 * Joins the angle-snapping form to SwitchPanel: the constructor hands over its widgets and writer,
 * and the click slot forwards the new state.
 */
#include "widgets/sensor/StraightLine.h"
#include "ui_StraightLine.h"

#include "core/devicelink/SettingsWriters.h"

StraightLine::StraightLine(QWidget *parent)
    : SwitchPanel(parent)
    , ui(new Ui::StraightLine)
{
    ui->setupUi(this);
    setUpSwitch(ui->StraightLine_2, ui->label, ui->label_2, &SetFlashStraightLine);
}

StraightLine::~StraightLine()
{
    delete ui;
}

void StraightLine::on_StraightLine_2_clicked(bool checked)
{
    switchClicked(checked);
}
