/*
 * Shows the mouse's lighting settings and sends the user's changes to the settings writers. The
 * lighting page fills the panel through the setters; a user's change arrives in the on_ slots or,
 * for colour, from ColourControls in ChannelChanged. Mode, levels and switch write only while
 * input is on and the page is not filling, whereas colour checks input alone and relies on
 * BlockValueSignals during a fill. A refused mode or switch goes back, the mode by way of
 * lastLightMode, which the page also sets.
 */
#include "widgets/lighting/MouseLight.h"
#include "ui_MouseLight.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/lighting/ColourControls.h"
#include "widgets/lighting/PanelSkin.h"
#include "widgets/lighting/SliderRules.h"

#include <QSignalBlocker>

namespace
{

// Filling the page moves controls and fires their slots; without the loading test the values just
// read would be written back.
bool modeWritesAllowed()
{
    return uiInputEnabled && !lightPageLoading;
}
} // namespace

MouseLight::MouseLight(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::MouseLight)
{
    // Connects the on_ slots by object name, so a control renamed in the form loses its slot with
    // no build error.
    ui->setupUi(this);
    // Filled by position, in the order of the fields of Widgets: two buttons swapped would still
    // compile. The mode slot uses controls, so nothing may change the mode before this.
    controls = new ColourControls(this,
        { ui->RSpinBox, ui->GSpinBox, ui->BSpinBox, ui->AddR, ui->AddG, ui->AddB, ui->ReduceR, ui->ReduceG,
            ui->ReduceB, ui->labelPreView, ui->label_7, { ui->horizontalLight, ui->LightSpinBox_2, ui->line },
            { ui->horizontalSpeed, ui->SpeedSpinBox_2, ui->line_2 },
            { ui->label_6, ui->label_7, ui->label_8, ui->labelPreView, ui->label_11, ui->label_10,
                ui->label_12, ui->RSpinBox, ui->GSpinBox, ui->BSpinBox, ui->ReduceR, ui->ReduceG, ui->ReduceB,
                ui->AddR, ui->AddG, ui->AddB, ui->label_13 } },
        QString());
    connect(controls, &ColourControls::ColourChanged, this, &MouseLight::ChannelChanged);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Light/");
    ui->line->hide();
    ui->line_2->hide();
    // The layout of the box's first mode only: building the panel writes nothing.
    controls->ShowControls(ui->LightMod->currentIndex());
    acceptedBrightness = ui->LightSpinBox_2->value();
    acceptedSpeed = ui->SpeedSpinBox_2->value();
    ApplySkin();
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

MouseLight::~MouseLight()
{
    delete ui;
}

void MouseLight::ApplySkin()
{
    const QString &folder = picturePath;
    ui->TitleButton_4->setStyleSheet(QStringLiteral("#TitleButton_4{border-image:%1;}")
                                         .arg(PanelSkin::url(folder, QStringLiteral("Title.png"))));
    PanelSkin::styleModeBox(ui->LightMod, folder);
    const QString caption = PanelSkin::captionSheet();
    for (QLabel *label :
        { ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_6, ui->label_8, ui->label_13 })
        label->setStyleSheet(caption);
    controls->ApplySkin(folder);
    ui->RippeControl->setStyleSheet(
        QStringLiteral("#RippeControl{color:rgb(255,255,255);border:0px;background-position:center;"
                       "background-repeat:no-repeat;background-image:%1;}"
                       "#RippeControl:checked{background-image:%2;}")
            .arg(PanelSkin::url(folder, QStringLiteral("Close.png")),
                PanelSkin::url(folder, QStringLiteral("Open.png"))));
}

void MouseLight::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    ui->label->setText(languageText(light, QStringLiteral("LightMode"), index));
    // New item texts leave the current index alone, so no mode write follows.
    for (int i = 0; i < ui->LightMod->count(); ++i)
        ui->LightMod->setItemText(i, languageText(LightModeOptions, QString::number(i), index));
    ui->label_2->setText(languageText(light, QStringLiteral("Brightness"), index));
    ui->label_3->setText(languageText(light, QStringLiteral("Speed"), index));
    ui->label_4->setText(languageText(light, QStringLiteral("MovingOffLight"), index));
    // The board is where a colour is previewed from the screen; the swatch shows the
    // custom colour, the reverse of the form's own captions.
    ui->label_6->setText(languageText(light, QStringLiteral("Preview"), index));
    ui->label_8->setText(languageText(light, QStringLiteral("CustomColor"), index));
    ui->label_13->setText(languageText(light, QStringLiteral("Preset"), index));
}

// ---- setters ----

void MouseLight::BlockValueSignals(bool block)
{
    // The mode box and the switch are not held here. With the sliders silent their slots do not
    // run, so the page sets the number boxes separately.
    for (QObject *o : std::initializer_list<QObject *> {
             ui->horizontalLight, ui->horizontalSpeed, ui->RSpinBox, ui->GSpinBox, ui->BSpinBox })
        o->blockSignals(block);
}

void MouseLight::SetSlidersEnabled(bool enabled)
{
    ui->horizontalLight->setEnabled(enabled);
    ui->horizontalSpeed->setEnabled(enabled);
}

void MouseLight::SetLightMode(int index)
{
    // A new index runs the mode slot, which writes unless the page is filling or input is off; the
    // same index does nothing.
    ui->LightMod->setCurrentIndex(index);
}

void MouseLight::SetBrightnessSlider(int value)
{
    ui->horizontalLight->setValue(value);
}

void MouseLight::SetBrightnessSpin(int value)
{
    ui->LightSpinBox_2->setValue(value);
    acceptedBrightness = value;
}

void MouseLight::SetSpeedSlider(int value)
{
    ui->horizontalSpeed->setValue(value);
}

void MouseLight::SetSpeedSpin(int value)
{
    ui->SpeedSpinBox_2->setValue(value);
    acceptedSpeed = value;
}

void MouseLight::SetRGB(int r, int g, int b)
{
    ui->RSpinBox->setValue(r);
    ui->GSpinBox->setValue(g);
    ui->BSpinBox->setValue(b);
    // With the boxes blocked ColourControls hears no change, so the swatch is painted here.
    controls->ShowSwatch(r, g, b);
}

void MouseLight::SetMovingOffLight(bool on)
{
    // setChecked emits no clicked, so the switch's slot does not run and nothing is written.
    ui->RippeControl->setChecked(on);
}

// ---- colour ----

// Each box writes the colour it sees, so a preset of three changed channels sends
// three images, the first two with mixed colours.
void MouseLight::ChannelChanged(int r, int g, int b)
{
    if (uiInputEnabled)
        SetFlashLightRGB(r, g, b);
}

void MouseLight::mousePressEvent(QMouseEvent *event)
{
    controls->Pressed(event);
}

// ---- mode, levels, switch ----

void MouseLight::on_LightMod_currentIndexChanged(int index)
{
    if (modeWritesAllowed()) {
        if (!SetFlashLightMode(index)) {
            // Blocked, or going back would run this slot again and write the old mode. The return
            // leaves the visible controls as they were.
            const QSignalBlocker block(ui->LightMod);
            ui->LightMod->setCurrentIndex(lastLightMode);
            return;
        }
        lastLightMode = index;
        // Switching the light off also clears light-off-while-moving. setChecked does not run the
        // switch's slot, hence the separate write; if that is refused, only the switch goes back
        // and mode 0 stays.
        if (index == 0) {
            const bool wasOn = ui->RippeControl->isChecked();
            ui->RippeControl->setChecked(false);
            if (!SetFlashMovingOffLight(0)) {
                const QSignalBlocker block(ui->RippeControl);
                ui->RippeControl->setChecked(wasOn);
            }
        }
    }
    // Outside the test, because a fill that writes nothing still has to show the controls of its
    // mode.
    controls->ShowControls(index);
}

void MouseLight::on_horizontalLight_sliderMoved(int position)
{
    SliderRules::Dragged(ui->horizontalLight, ui->LightSpinBox_2, acceptedBrightness, position);
}

void MouseLight::on_horizontalSpeed_sliderMoved(int position)
{
    SliderRules::Dragged(ui->horizontalSpeed, ui->SpeedSpinBox_2, acceptedSpeed, position);
}

void MouseLight::on_horizontalLight_valueChanged(int value)
{
    // The slider's 1..10 is stored as 0..9: level 10 is written as 9, level 1 as 0.
    SliderRules::Changed(ui->horizontalLight, ui->LightSpinBox_2, acceptedBrightness, value, modeWritesAllowed,
        [value] { return SetFlashLightBright(value - 1); });
}

void MouseLight::on_horizontalSpeed_valueChanged(int value)
{
    SliderRules::Changed(ui->horizontalSpeed, ui->SpeedSpinBox_2, acceptedSpeed, value, modeWritesAllowed,
        [value] { return SetFlashLightSpeed(value - 1); });
}

void MouseLight::on_RippeControl_clicked(bool checked)
{
    if (!modeWritesAllowed())
        return;
    // The button has already changed when clicked arrives, so a refused write is undone with the
    // opposite of checked.
    if (!SetFlashMovingOffLight(checked ? 1 : 0)) {
        const QSignalBlocker block(ui->RippeControl);
        ui->RippeControl->setChecked(!checked);
    }
}
