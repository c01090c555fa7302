/*
 * Hands the form's button and label to SwitchVariant with SetFlashStraightLine as the writer;
 * clicks go on to switchClicked, which does the writing.
 */
#include "widgets/prototypes/StraightLineB.h"
#include "ui_StraightLineB.h"

#include "core/devicelink/SettingsWriters.h"

StraightLineB::StraightLineB(QWidget *parent)
    : SwitchVariant(parent)
    , ui(new Ui::StraightLineB)
{
    ui->setupUi(this);
    setUpSwitch(ui->StraightLine_2, ui->label, SetFlashStraightLine);
}

StraightLineB::~StraightLineB()
{
    delete ui;
}

void StraightLineB::on_StraightLine_2_clicked(bool checked)
{
    switchClicked(checked);
}
