/*
 * Maps seven exclusive boxes to report rates by their position. A click slot passes its position
 * to choose(), which looks up the code, writes it and announces an accepted rate through PostMsg.
 * SetRate goes from position to box and writes nothing, since setChecked() does not emit
 * clicked().
 */
#include "widgets/prototypes/SensorRateB.h"
#include "ui_SensorRateB.h"

#include "core/codecs/SettingCodes.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QButtonGroup>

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
        // The order of adding is the index SetRate uses, so it has to agree with
        // SettingCodes::ReportRates and with the numbers the click slots pass: 500 Hz is third
        // here and index 2 there.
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
    if (index >= 0 && index < boxes.size())
        boxes.at(index)->setChecked(true);
}

void SensorRateB::SetRateCapability(int level)
{
    // The level indexes FastRatesOffered directly, so it must be within range first. Hiding a box
    // does not uncheck it.
    if (level < 0 || level >= SettingCodes::CapabilityLevels)
        return;
    const bool *shown = SettingCodes::FastRatesOffered[level];
    ui->Button2000HZ->setVisible(shown[0]);
    ui->Button4000HZ->setVisible(shown[1]);
    ui->Button8000HZ->setVisible(shown[2]);
}

void SensorRateB::SetText(const QString &text)
{
    ui->label->setText(text);
}

void SensorRateB::choose(int index, bool checked)
{
    if (!checked || !uiInputEnabled)
        return;
    // The signal goes out only after a successful write, so listeners do not follow a rate the
    // device refused.
    if (SetFlashReportRate(SettingCodes::ReportRates[index].code))
        emit PostMsg::Instance()->SigHideModel(index >= SettingCodes::FirstFastRate ? 1 : 0);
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
