/*
 * Shows one of three effect modes with the slider that belongs to it, and writes mode, speed and
 * brightness to the device. User clicks go through chooseMode and slider changes through the
 * valueChanged slots; each of these updates the panel first and writes only if mayWrite allows it.
 * A host uses the Set operations instead. SetMode never writes, whereas SetSpeed and SetLight move
 * the sliders with signals on and so can.
 */
#include "widgets/prototypes/SensorEffectB.h"
#include "ui_SensorEffectB.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "widgets/prototypes/VariantSkin.h"

#include <QButtonGroup>
#include <QSignalBlocker>

namespace
{
// Indexed by level minus one; the slider and its number box show the level, and the device gets
// the entry from here.
const int BrightnessBytes[10] = { 16, 30, 60, 90, 128, 150, 180, 210, 230, 255 };
} // namespace

SensorEffectB::SensorEffectB(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorEffectB)
{
    ui->setupUi(this);
    pictureDir = VariantSkin::sensorDir();
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    buttonGroup->addButton(ui->MM1);
    buttonGroup->addButton(ui->MM2);
    buttonGroup->addButton(ui->MM3);

    const QString labelSheet = VariantSkin::labelSheet();
    ui->label->setStyleSheet(labelSheet);
    ui->label_14->setStyleSheet(labelSheet);
    ui->label_15->setStyleSheet(labelSheet);
    const QString boxSheet = VariantSkin::checkBoxSheet(pictureDir);
    ui->MM1->setStyleSheet(boxSheet);
    ui->MM2->setStyleSheet(boxSheet);
    ui->MM3->setStyleSheet(boxSheet);
    const QString sliderSheet = VariantSkin::sliderSheet(pictureDir, QStringLiteral("HuaKuai.png"), 0);
    ui->SpeedH->setStyleSheet(sliderSheet);
    ui->LightH->setStyleSheet(sliderSheet);
    const QString numberSheet = QStringLiteral("QSpinBox{color: rgb(")
        + ConfigTable::colorTriple(ConfigTable::SkinColor::Label)
        + QStringLiteral(";);background-color: transparent;border: 0px;}");
    ui->SpeedSpinBox->setStyleSheet(numberSheet);
    ui->LightSpinBox->setStyleSheet(numberSheet);
}

SensorEffectB::~SensorEffectB()
{
    delete ui;
}

// Level 1 gives 16, level 5 gives 128 and level 10 gives 255; a level outside 1..10 gives 0
// instead of reading past the table.
int SensorEffectB::BrightnessOfLevel(int level)
{
    return level >= 1 && level <= 10 ? BrightnessBytes[level - 1] : 0;
}

bool SensorEffectB::mayWrite()
{
    return uiInputEnabled && !sensorPageLoading;
}

// Mode 2 shows the speed controls, mode 1 the light controls, and other modes neither.
void SensorEffectB::showMode(int mode)
{
    // A grey line stands in the place of each hidden slider.
    ui->SpeedH->setVisible(mode == 2);
    ui->SpeedSpinBox->setVisible(mode == 2);
    ui->line->setVisible(mode != 2);
    ui->LightH->setVisible(mode == 1);
    ui->LightSpinBox->setVisible(mode == 1);
    ui->line_2->setVisible(mode != 1);
}

void SensorEffectB::SetMode(int mode)
{
    // The box numbers differ from the modes: mode 0 is MM3, mode 1 is MM1 and mode 2 is MM2. The
    // clicked slots and SetItemText must keep the same mapping.
    QCheckBox *box = mode == 0 ? ui->MM3 : mode == 1 ? ui->MM1 : mode == 2 ? ui->MM2 : nullptr;
    if (!box)
        return;
    const QSignalBlocker speed(ui->SpeedH);
    const QSignalBlocker light(ui->LightH);
    // setChecked does not send clicked, so the mode slots stay quiet and nothing is written.
    box->setChecked(true);
    showMode(mode);
}

// A changed value runs the valueChanged slot, which updates the number and writes the speed if
// input is enabled and the page is not loading. An unchanged value sends no signal.
void SensorEffectB::SetSpeed(int value)
{
    ui->SpeedH->setValue(value);
}

void SensorEffectB::SetLight(int level)
{
    ui->LightH->setValue(level);
}

void SensorEffectB::SetSlidersEnabled(bool on)
{
    ui->SpeedH->setEnabled(on);
    ui->LightH->setEnabled(on);
}

void SensorEffectB::SetItemText(int mode, const QString &text)
{
    QCheckBox *box = mode == 0 ? ui->MM3 : mode == 1 ? ui->MM1 : mode == 2 ? ui->MM2 : nullptr;
    if (box)
        box->setText(text);
}

void SensorEffectB::SetTitle(const QString &text)
{
    ui->label->setText(text);
}

void SensorEffectB::SetSpeedText(const QString &text)
{
    ui->label_14->setText(text);
}

void SensorEffectB::SetLightText(const QString &text)
{
    ui->label_15->setText(text);
}

void SensorEffectB::chooseMode(int mode)
{
    showMode(mode);
    if (mayWrite())
        SetFlashDPILedMode(mode);
}

void SensorEffectB::on_MM1_clicked(bool checked)
{
    if (checked)
        chooseMode(1);
}

void SensorEffectB::on_MM2_clicked(bool checked)
{
    if (checked)
        chooseMode(2);
}

void SensorEffectB::on_MM3_clicked(bool checked)
{
    if (checked)
        chooseMode(0);
}

void SensorEffectB::on_Model_currentIndexChanged(int index)
{
    // The device has effects 0..2 only; an emptied list's -1 would store 0xFF.
    if (index < 0 || index > 2)
        return;
    // The list index is the mode itself, without the mapping the boxes need.
    chooseMode(index);
}

// Keeps the number in step with a drag even if slider tracking is off, when valueChanged comes
// only at the release.
void SensorEffectB::on_SpeedH_sliderMoved(int position)
{
    ui->SpeedSpinBox->setValue(position);
}

void SensorEffectB::on_SpeedH_valueChanged(int value)
{
    ui->SpeedSpinBox->setValue(value);
    if (mayWrite())
        SetFlashDPILedSpeed(value);
}

void SensorEffectB::on_LightH_sliderMoved(int position)
{
    ui->LightSpinBox->setValue(position);
}

void SensorEffectB::on_LightH_valueChanged(int value)
{
    ui->LightSpinBox->setValue(value);
    // The box shows the level while the device gets the table entry: level 3 is written as 60.
    if (mayWrite())
        SetFlashDPILedBright(BrightnessOfLevel(value));
}
