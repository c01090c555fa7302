/*
 * Turns user changes of light-bar mode, levels and colour into writes of one shared record,
 * dongleLightBar. A widget's slot checks the input flags and hands WriteBar a small change;
 * WriteBar sends a changed copy and keeps it only on success. After a refusal the mode and level
 * slots put their widgets back from the lastBar values, while a colour stays as chosen. Fills by
 * the page run through the same slots, so the flags or blocked signals must hold them back from
 * writing.
 */
#include "widgets/lighting/ReceiveLight.h"
#include "ui_ReceiveLight.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/lighting/ColourControls.h"
#include "widgets/lighting/PanelSkin.h"

#include <QSignalBlocker>

namespace
{

// Guards the mode and level slots. ChannelChanged does not use it and looks at uiInputEnabled
// alone.
bool levelWritesAllowed()
{
    return uiInputEnabled && !lightPageLoading;
}
} // namespace

ReceiveLight::ReceiveLight(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::ReceiveLight)
{
    ui->setupUi(this);
    // The lists are positional, with channels in the order red, green, blue: swapped entries of
    // one type still compile and drive the wrong channel. The controls must exist before
    // ApplySkin, which calls into them.
    controls = new ColourControls(this,
        { ui->RSpinBox_2, ui->GSpinBox_2, ui->BSpinBox_2, ui->AddR_2, ui->AddG_2, ui->AddB_2, ui->ReduceR_2,
            ui->ReduceG_2, ui->ReduceB_2, ui->labelPreView_2, ui->label_24,
            { ui->horizontalLight_2, ui->LightSpinBox_3, ui->line_3 },
            { ui->horizontalSpeed_2, ui->SpeedSpinBox_3, ui->line_4 },
            { ui->label_23, ui->label_24, ui->label_18, ui->labelPreView_2, ui->label_20, ui->label_19,
                ui->label_21, ui->RSpinBox_2, ui->GSpinBox_2, ui->BSpinBox_2, ui->ReduceR_2, ui->ReduceG_2,
                ui->ReduceB_2, ui->AddR_2, ui->AddG_2, ui->AddB_2, ui->label_22 } },
        QStringLiteral("_2"));
    connect(controls, &ColourControls::ColourChanged, this, &ReceiveLight::ChannelChanged);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Light/");
    ui->line_3->hide();
    ui->line_4->hide();
    ApplySkin();
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal reports only later language changes, so the first texts are set by hand.
    SlotAllLanguage(languageIndex);
}

ReceiveLight::~ReceiveLight()
{
    // The form object is no QObject child and needs its own delete; the widgets in it go with
    // their Qt parents.
    delete ui;
}

void ReceiveLight::ApplySkin()
{
    const QString &folder = picturePath;
    ui->TitleButton_5->setStyleSheet(QStringLiteral("#TitleButton_5{border-image:%1;}")
                                         .arg(PanelSkin::url(folder, QStringLiteral("Title.png"))));
    PanelSkin::styleModeBox(ui->LightMod_2, folder);
    const QString caption = PanelSkin::captionSheet();
    for (QLabel *label : { ui->label_9, ui->label_14, ui->label_15, ui->label_23, ui->label_20, ui->label_21,
             ui->label_22, ui->label_18, ui->label_19 })
        label->setStyleSheet(caption);
    controls->ApplySkin(folder);
}

void ReceiveLight::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    // Texts are replaced in place under the keys "0", "1" and so on; clearing and refilling the
    // box would move the selection and run the mode slot.
    for (int i = 0; i < ui->LightMod_2->count(); ++i)
        ui->LightMod_2->setItemText(i, languageText(LightModeOptions, QString::number(i), index));
    ui->label_9->setText(languageText(light, QStringLiteral("receiverLight"), index));
    ui->label_14->setText(languageText(light, QStringLiteral("Brightness"), index));
    ui->label_15->setText(languageText(light, QStringLiteral("Speed"), index));
    ui->label_23->setText(languageText(light, QStringLiteral("Preview"), index));
    ui->label_18->setText(languageText(light, QStringLiteral("CustomColor"), index));
    ui->label_22->setText(languageText(light, QStringLiteral("Preset"), index));
}

// ---- setters ----

void ReceiveLight::BlockValueSignals(bool block)
{
    // The mode box is not in this list, so its slot still runs during a fill. A blocked slider no
    // longer carries its value to its number, which is why the numbers have setters of their own.
    // Blocking does not nest: one call with false lifts it.
    for (QObject *o : std::initializer_list<QObject *> {
             ui->horizontalLight_2, ui->horizontalSpeed_2, ui->RSpinBox_2, ui->GSpinBox_2, ui->BSpinBox_2 })
        o->blockSignals(block);
}

// A changed index runs the mode slot, which shows the controls of that mode; only
// levelWritesAllowed keeps it from sending. lastBarMode is not set here.
void ReceiveLight::SetLightMode(int index)
{
    ui->LightMod_2->setCurrentIndex(index);
}

void ReceiveLight::SetBrightnessSlider(int value)
{
    ui->horizontalLight_2->setValue(value);
}

void ReceiveLight::SetBrightnessSpin(int value)
{
    ui->LightSpinBox_3->setValue(value);
}

void ReceiveLight::SetSpeedSlider(int value)
{
    ui->horizontalSpeed_2->setValue(value);
}

void ReceiveLight::SetSpeedSpin(int value)
{
    ui->SpeedSpinBox_3->setValue(value);
}

void ReceiveLight::SetRGB(int r, int g, int b)
{
    controls->SetChannels(r, g, b);
    controls->ShowSwatch(r, g, b);
}

void ReceiveLight::SetSlidersEnabled(bool enable)
{
    ui->horizontalLight_2->setEnabled(enable);
    ui->horizontalSpeed_2->setEnabled(enable);
}

// ---- the record ----

bool ReceiveLight::WriteBar(const std::function<void(DongleLightBar &)> &change)
{
    // The change goes into a copy, so a refused send leaves mode and levels in dongleLightBar as
    // they were.
    DongleLightBar tried = dongleLightBar;
    change(tried);
    if (UsbFinderC_SetDongleRGBBarMode(devicePath.constData(), tried.bytes())) {
        dongleLightBar = tried;
        SendFlashData();
        return true;
    }
    // The receiver kept its record: so does ours, bytes the panel does not show
    // included, or the next accepted write would carry the refused bytes along. The
    // colour follows the boxes, which keep it.
    dongleLightBar.red = uint8_t(ui->RSpinBox_2->value());
    dongleLightBar.green = uint8_t(ui->GSpinBox_2->value());
    dongleLightBar.blue = uint8_t(ui->BSpinBox_2->value());
    // Example: green goes from 100 to 200 and is refused. The box still shows 200 and the record
    // now holds 200, so the next accepted brightness write carries that green along.
    return false;
}

// ---- mode and levels ----

void ReceiveLight::on_LightMod_2_currentIndexChanged(int index)
{
    if (levelWritesAllowed()) {
        const bool taken = WriteBar([index](DongleLightBar &bar) {
            bar.mode = uint8_t(index);
            // Entry 0 gives mode 0 with on 0; entry 3 gives mode 3 with on 1.
            bar.on = index != 0 ? 1 : 0;
        });
        if (!taken) {
            // Unblocked, putting the old entry back would run this slot again and send a second
            // record. The controls still fit the old mode, so ShowControls is skipped.
            const QSignalBlocker block(ui->LightMod_2);
            ui->LightMod_2->setCurrentIndex(lastBarMode);
            return;
        }
        lastBarMode = index;
    }
    // Also reached when writing is not allowed, so a fill by the page shows the right controls.
    controls->ShowControls(index);
}

void ReceiveLight::on_horizontalLight_2_sliderMoved(int position)
{
    ui->LightSpinBox_3->setValue(position);
}

void ReceiveLight::on_horizontalSpeed_2_sliderMoved(int position)
{
    ui->SpeedSpinBox_3->setValue(position);
}

void ReceiveLight::on_horizontalLight_2_valueChanged(int value)
{
    // Set before the check, so that the number follows the slider during a fill too.
    ui->LightSpinBox_3->setValue(value);
    if (!levelWritesAllowed())
        return;
    // Level 7 is stored as 6.
    if (!WriteBar([value](DongleLightBar &bar) { bar.brightness = uint8_t(value - 1); })) {
        const QSignalBlocker block(ui->horizontalLight_2);
        ui->horizontalLight_2->setValue(lastBarBrightness);
        // The blocked slider does not pass its value on, so the number is put back separately.
        ui->LightSpinBox_3->setValue(lastBarBrightness);
        return;
    }
    // Kept as the level 1..10, not as the stored byte, because it goes back into the slider.
    lastBarBrightness = value;
}

void ReceiveLight::on_horizontalSpeed_2_valueChanged(int value)
{
    ui->SpeedSpinBox_3->setValue(value);
    if (!levelWritesAllowed())
        return;
    if (!WriteBar([value](DongleLightBar &bar) { bar.speed = uint8_t(value - 1); })) {
        const QSignalBlocker block(ui->horizontalSpeed_2);
        ui->horizontalSpeed_2->setValue(lastBarSpeed);
        ui->SpeedSpinBox_3->setValue(lastBarSpeed);
        return;
    }
    lastBarSpeed = value;
}

// ---- colour ----

// Each box writes the colour it sees, so a preset of three changed channels sends
// three records, the first two with mixed colours.
void ReceiveLight::ChannelChanged(int r, int g, int b)
{
    if (!uiInputEnabled)
        return;
    // The result is not needed: on a refusal WriteBar itself brings the record's colour in line
    // with the boxes.
    WriteBar([r, g, b](DongleLightBar &bar) {
        bar.red = uint8_t(r);
        bar.green = uint8_t(g);
        bar.blue = uint8_t(b);
    });
}

void ReceiveLight::mousePressEvent(QMouseEvent *event)
{
    controls->Pressed(event);
}
