/*
 * Shows and edits the DPI indicator's effect, speed and brightness. User changes arrive in the
 * widget slots; the effect is written here directly, while both sliders go through SliderRules,
 * which decides between writing, waiting and putting back. The page's value setters work with
 * signals blocked, so they write nothing, and they also set the value a later refusal returns to:
 * lastDpiEffect, acceptedSpeed or acceptedLight.
 */
#include "widgets/lighting/SensorEffect.h"
#include "ui_SensorEffect.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/settings/PictureFile.h"
#include "widgets/common/SliderLock.h"
#include "widgets/lighting/PanelSkin.h"
#include "widgets/lighting/SliderRules.h"

#include <QSignalBlocker>

namespace
{
// Indexed by level - 1. The steps are uneven, so both directions use the table and not a formula:
// level 5 is 128, level 6 is 150.
const int brightnessBytes[10] = { 16, 30, 60, 90, 128, 150, 180, 210, 230, 255 };

// User changes are written only while input is on and the sensor page is not filling.
bool writesAllowed()
{
    return uiInputEnabled && !sensorPageLoading;
}

} // namespace

SensorEffect::SensorEffect(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::SensorEffect)
{
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Sensor/");
    ApplySkin();
    // The box starts on entry 0, and so does the remembered effect.
    ShowRows(ui->Model->currentIndex());
    // Until the page fills the panel, a slider that is put back returns to the form's own starting
    // values.
    acceptedSpeed = ui->SpeedSpinBox->value();
    acceptedLight = ui->LightSpinBox->value();
}

SensorEffect::~SensorEffect()
{
    delete ui;
}

void SensorEffect::ApplySkin()
{
    ui->TitleButton_3->setStyleSheet(QStringLiteral("#TitleButton_3{border-image:%1;}")
                                         .arg(PanelSkin::url(picturePath, QStringLiteral("Title.png"))));
    const QString caption = PanelSkin::captionSheet();
    for (QLabel *label : { ui->label, ui->label_14, ui->label_15 })
        label->setStyleSheet(caption);
    PanelSkin::styleModeBox(ui->Model, picturePath);
    const QString slider = PanelSkin::sliderSheet(picturePath);
    ui->SpeedH->setStyleSheet(slider);
    ui->LightH->setStyleSheet(slider);
    const QString idle = PanelSkin::idleTrackSheet();
    ui->line->setStyleSheet(idle);
    ui->line_2->setStyleSheet(idle);
    const QString number = PanelSkin::numberSheet();
    ui->SpeedSpinBox->setStyleSheet(number);
    ui->LightSpinBox->setStyleSheet(number);
}

int SensorEffect::BrightnessByte(int level)
{
    // Level 0 is held at 1 and gives 16; level 12 is held at 10 and gives 255.
    return brightnessBytes[qBound(1, level, 10) - 1];
}

int SensorEffect::BrightnessLevel(int byte)
{
    // Only an exact match counts: 90 gives level 4, but 100 matches no entry and comes back as
    // 100, so the result may lie outside 1..10.
    for (int level = 1; level <= 10; ++level) {
        if (brightnessBytes[level - 1] == byte)
            return level;
    }
    return byte;
}

void SensorEffect::ShowRows(int effect)
{
    // An effect outside 0..2, such as the -1 of a box without a selection, leaves the rows as they
    // are.
    if (effect < 0 || effect > 2)
        return;
    const QSignalBlocker blockSpeed(ui->SpeedH);
    const QSignalBlocker blockLight(ui->LightH);
    // At most one row is live: effect 2 shows the speed slider, effect 1 the brightness slider,
    // and effect 0 shows both idle lines.
    const bool speed = effect == 2;
    const bool light = effect == 1;
    ui->SpeedH->setVisible(speed);
    ui->SpeedSpinBox->setVisible(speed);
    ui->line->setVisible(!speed);
    ui->LightH->setVisible(light);
    ui->LightSpinBox->setVisible(light);
    ui->line_2->setVisible(!light);
    // A caption over an idle track reads as not in use.
    ui->label_14->setEnabled(speed);
    ui->label_15->setEnabled(light);
}

void SensorEffect::SetMode(int mode)
{
    {
        const QSignalBlocker block(ui->Model);
        ui->Model->setCurrentIndex(mode);
        lastDpiEffect = mode;
    }
    // The blocked box did not run its slot, so the rows are switched here.
    ShowRows(mode);
}

void SensorEffect::SetSpeed(int value)
{
    // A drag or a held press was meant for the speed shown before.
    endSliderDrag(ui->SpeedH);
    // An unblocked setValue would reach SliderRules::Changed and could write the filled value back
    // to the device. The number is therefore set by hand too.
    const QSignalBlocker block(ui->SpeedH);
    ui->SpeedH->setValue(value);
    ui->SpeedSpinBox->setValue(value);
    acceptedSpeed = value;
}

void SensorEffect::SetLight(int level)
{
    // A drag or a held press was meant for the brightness shown before.
    endSliderDrag(ui->LightH);
    const QSignalBlocker block(ui->LightH);
    ui->LightH->setValue(level);
    ui->LightSpinBox->setValue(level);
    acceptedLight = level;
}

void SensorEffect::SetSlidersEnabled(bool on)
{
    ui->SpeedH->setEnabled(on);
    ui->LightH->setEnabled(on);
}

// Undoes the lock SliderRules leaves after an offline device or a refused write, and clears any
// blocking still set on the sliders.
void SensorEffect::ReleaseSliders()
{
    SetSlidersEnabled(true);
    ui->SpeedH->blockSignals(false);
    ui->LightH->blockSignals(false);
}

void SensorEffect::SetModeEnabled(bool on)
{
    ui->Model->setEnabled(on);
}

void SensorEffect::SetItemText(int index, const QString &text)
{
    ui->Model->setItemText(index, text);
}

void SensorEffect::SetTitle(const QString &text)
{
    ui->label->setText(text);
}

void SensorEffect::SetSpeedText(const QString &text)
{
    ui->label_14->setText(text);
}

void SensorEffect::SetLightText(const QString &text)
{
    ui->label_15->setText(text);
}

void SensorEffect::on_Model_currentIndexChanged(int index)
{
    if (writesAllowed()) {
        if (!SetFlashDPILedMode(index)) {
            // Going from 1 to 2 with a refused write brings back box and rows of effect 1, without
            // running this slot again.
            SetMode(lastDpiEffect);
            return;
        }
        lastDpiEffect = index;
    }
    ShowRows(index);
}

void SensorEffect::on_SpeedH_sliderMoved(int position)
{
    // The accepted speed goes in by value: a drag can move the number but never changes what
    // counts as accepted.
    SliderRules::Dragged(ui->SpeedH, ui->SpeedSpinBox, acceptedSpeed, position);
}

void SensorEffect::on_LightH_sliderMoved(int position)
{
    SliderRules::Dragged(ui->LightH, ui->LightSpinBox, acceptedLight, position);
}

void SensorEffect::on_SpeedH_valueChanged(int value)
{
    // Here the accepted speed goes in by reference and takes the new value once the write
    // succeeds. The check is passed as a function and is asked only after the slider is found
    // enabled.
    SliderRules::Changed(ui->SpeedH, ui->SpeedSpinBox, acceptedSpeed, value, writesAllowed,
        [value] { return SetFlashDPILedSpeed(value); });
}

void SensorEffect::on_LightH_valueChanged(int level)
{
    // The level is converted only for the write: level 3 sends 60, while acceptedLight becomes 3.
    SliderRules::Changed(ui->LightH, ui->LightSpinBox, acceptedLight, level, writesAllowed,
        [level] { return SetFlashDPILedBright(BrightnessByte(level)); });
}
