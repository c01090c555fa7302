/*
 * Shows the report rates as an exclusive row of check boxes and writes the user's choice to the
 * device. One index, 0 for 125 Hz to 6 for 8000 Hz, ties together the boxes, the code table and
 * the click slots. Clicks run through choose, while SetRate only moves the check mark. The click
 * slots are connected by name inside setupUi, so their names must follow the form's object names.
 */
#include "prototypes/SensorRateB.h"
#include "ui_SensorRateB.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/SettingsWriters.h"
#include "prototypes/VariantSkin.h"

#include <QButtonGroup>

namespace
{
const int RateCodes[7] = { 0x08, 0x04, 0x02, 0x01, 0x10, 0x20, 0x40 };
} // namespace

SensorRateB::SensorRateB(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorRateB)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::sensorDir();
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    const QString boxSheet = VariantSkin::checkBoxSheet(pictureDir);
    for (QCheckBox *box : { ui->Button125HZ, ui->Button250HZ, ui->Button500HZ, ui->Button1000HZ,
             ui->Button2000HZ, ui->Button4000HZ, ui->Button8000HZ }) {
        // The order of adding becomes the index SetRate looks up, so it must match RateCodes and
        // the numbers the click slots pass.
        buttonGroup->addButton(box);
        box->setStyleSheet(boxSheet);
    }
    ui->label->setStyleSheet(VariantSkin::labelSheet());
}

SensorRateB::~SensorRateB()
{
    delete ui;
}

void SensorRateB::SetRate(int index)
{
    const QList<QAbstractButton *> boxes = buttonGroup->buttons();
    // Checking a box by program emits no clicked signal, so showing a rate never writes it back.
    if (index >= 0 && index < boxes.size())
        boxes.at(index)->setChecked(true);
}

void SensorRateB::SetRateCapability(int level)
{
    // Shown: 2000, 4000, 8000 Hz.
    static const bool shown[4][3] = {
        { false, false, false },
        { true, true, false },
        { true, false, false },
        { true, true, true },
    };
    if (level < 0 || level > 3)
        return;
    // Level 2 shows less than level 1: 2000 Hz alone, against 2000 and 4000 Hz.
    ui->Button2000HZ->setVisible(shown[level][0]);
    ui->Button4000HZ->setVisible(shown[level][1]);
    ui->Button8000HZ->setVisible(shown[level][2]);
}

void SensorRateB::SetText(const QString &text)
{
    ui->label->setText(text);
}

void SensorRateB::choose(int index, bool checked)
{
    if (!checked || !uiInputEnabled)
        return;
    // SigHideModel goes out only after a successful write: index 4 (2000 Hz) writes 0x10 and sends
    // 1, index 3 writes 0x01 and sends 0.
    if (SetFlashReportRate(RateCodes[index]))
        emit PostMsg::Instance()->SigHideModel(index >= 4 ? 1 : 0);
}

void SensorRateB::on_Button125HZ_clicked(bool checked)
{
    choose(0, checked);
}

void SensorRateB::on_Button250HZ_clicked(bool checked)
{
    choose(1, checked);
}

void SensorRateB::on_Button500HZ_clicked(bool checked)
{
    choose(2, checked);
}

void SensorRateB::on_Button1000HZ_clicked(bool checked)
{
    choose(3, checked);
}

void SensorRateB::on_Button2000HZ_clicked(bool checked)
{
    choose(4, checked);
}

void SensorRateB::on_Button4000HZ_clicked(bool checked)
{
    choose(5, checked);
}

void SensorRateB::on_Button8000HZ_clicked(bool checked)
{
    choose(6, checked);
}
