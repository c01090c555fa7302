/*
 * Turns edits of the mode, level and colour widgets into changes of the shared dongleLightBar
 * record, and WriteBar sends the whole record. Presets, step buttons and the screen pick write
 * nothing themselves: they set the three channel boxes, whose change slots go through
 * ChannelChanged to WriteBar. lastBarMode, lastBarBrightness and lastBarSpeed hold the last
 * accepted values on the widgets' own scale, and a refused write is undone from them in the record
 * and in the widget. The setters set off the same slots, so a caller that fills the panel needs
 * lightPageLoading set or the signals blocked.
 */
#include "lighting/ReceiveLight.h"
#include "ui_ReceiveLight.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/SettingsWriters.h"
#include "hidusb/HIDUsb.h"
#include "lighting/PanelSkin.h"
#include "platform/AppPaths.h"
#include "platform/ScreenColorPicker.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageTables.h"

#include <QMouseEvent>
#include <QSignalBlocker>

namespace
{
using PanelSkin::Preset;
using PanelSkin::presets;

// The buttons and the colour pick act while input is off, while the device answers,
// or while the lighting page fills; otherwise they raise the offline notice instead.
bool offlineGuardPasses()
{
    // The tests run left to right, so the device is asked only while input is on.
    if (!uiInputEnabled || UsbFinderC_GetDeviceOnLine(devicePath.constData()) || lightPageLoading)
        return true;
    emit PostMsg::Instance()->SigMouseOffLineo(0);
    return false;
}

// Used by the mode and level slots. It asks nothing of the device, since a write that fails is
// undone afterwards; the channel boxes test uiInputEnabled alone.
bool levelWritesAllowed()
{
    return uiInputEnabled && !lightPageLoading;
}
} // namespace

ReceiveLight::ReceiveLight(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::ReceiveLight)
{
    // setupUi also connects the on_<widget>_<signal> slots by name, so a renamed widget or slot
    // loses its connection without a compile error.
    ui->setupUi(this);
    // ApplySkin builds its picture paths from this, so it has to be set first.
    picturePath = AppDir() + QStringLiteral("/Picture/Light/");
    ui->line_3->hide();
    ui->line_4->hide();
    ApplySkin();
    // The signal reports later changes of language; the direct call below gives the panel its
    // first texts.
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

ReceiveLight::~ReceiveLight()
{
    // Frees the struct of pointers; the widgets themselves belong to this frame as their parent.
    delete ui;
}

void ReceiveLight::ApplySkin()
{
    const QString &folder = picturePath;
    // The rule selects by object name, so the picture does not spread to child widgets as a bare
    // rule would.
    auto centred = [&](QWidget *w, const QString &picture) {
        w->setStyleSheet(QStringLiteral("#%1{border:0px;background-position:center;background-repeat:no-"
                                        "repeat;background-image:%2;}")
                             .arg(w->objectName(), PanelSkin::url(folder, picture)));
    };
    ui->TitleButton_5->setStyleSheet(QStringLiteral("#TitleButton_5{border-image:%1;}")
                                         .arg(PanelSkin::url(folder, QStringLiteral("Title.png"))));
    PanelSkin::styleModeBox(ui->LightMod_2, folder);
    const QString caption = PanelSkin::captionSheet();
    for (QLabel *label : { ui->label_9, ui->label_14, ui->label_15, ui->label_23, ui->label_20, ui->label_21,
             ui->label_22, ui->label_18, ui->label_19 })
        label->setStyleSheet(caption);
    const QString number = PanelSkin::numberSheet();
    ui->LightSpinBox_3->setStyleSheet(number);
    ui->SpeedSpinBox_3->setStyleSheet(number);
    // One arg call fills both %1 places, so the text keeps its colour under the pointer and only
    // the background changes.
    const QString channel
        = QStringLiteral("QSpinBox{background-color:rgb(0,0,0);color:%1;border:1px solid gray;}"
                         "QSpinBox:hover{background-color:transparent;color:%1;border:1px solid gray;}")
              .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::LineEditSecond));
    for (QSpinBox *box : { ui->RSpinBox_2, ui->GSpinBox_2, ui->BSpinBox_2 })
        box->setStyleSheet(channel);
    const QString slider = PanelSkin::sliderSheet(folder);
    ui->horizontalLight_2->setStyleSheet(slider);
    ui->horizontalSpeed_2->setStyleSheet(slider);
    centred(ui->label_24, QStringLiteral("ColorBoard.png"));
    for (QToolButton *b : { ui->ReduceR_2, ui->ReduceG_2, ui->ReduceB_2 })
        centred(b, QStringLiteral("Reduce.png"));
    for (QToolButton *b : { ui->AddR_2, ui->AddG_2, ui->AddB_2 })
        centred(b, QStringLiteral("Add.png"));
    // This picture lasts until the first ShowSwatch, which replaces the label's whole sheet.
    centred(ui->labelPreView_2, QStringLiteral("PreviewColor.png"));
    for (const Preset &p : presets) {
        // Letter A gives toolButtonColorA_2 here and ColorA.png below. The form must have a button
        // for each preset letter.
        auto *button = findChild<QToolButton *>(
            QStringLiteral("toolButtonColor") + QLatin1Char(p.letter) + QStringLiteral("_2"));
        centred(button, QStringLiteral("Color") + QLatin1Char(p.letter) + QStringLiteral(".png"));
    }
}

void ReceiveLight::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    // The combo row, as text, is the key into the table. New texts leave the current index alone,
    // so a change of language writes nothing.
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
    // LightMod_2 is not in the list, so the mode relies on lightPageLoading instead. While the
    // sliders are blocked their number boxes do not follow, which is why slider and number have
    // separate setters. Blocking is not counted: a single false ends it.
    for (QObject *o : std::initializer_list<QObject *> {
             ui->horizontalLight_2, ui->horizontalSpeed_2, ui->RSpinBox_2, ui->GSpinBox_2, ui->BSpinBox_2 })
        o->blockSignals(block);
}

// A change of index runs the mode slot, which lays out the controls for that mode and, while the
// page loads, sends nothing.
void ReceiveLight::SetLightMode(int index)
{
    ui->LightMod_2->setCurrentIndex(index);
}

// Unless signals are blocked, a new value runs the slider's slot, which updates the number box and
// may write.
void ReceiveLight::SetBrightnessSlider(int value)
{
    ui->horizontalLight_2->setValue(value);
}

// Display only: no slot here listens to this box, so nothing is written.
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

// With the box signals blocked ChannelChanged does not run, so the swatch has to be painted here.
void ReceiveLight::SetRGB(int r, int g, int b)
{
    SetChannels(r, g, b);
    ShowSwatch(r, g, b);
}

void ReceiveLight::SetSlidersEnabled(bool enable)
{
    ui->horizontalLight_2->setEnabled(enable);
    ui->horizontalSpeed_2->setEnabled(enable);
}

// ---- the record ----

bool ReceiveLight::WriteBar()
{
    // The caller puts its new value into dongleLightBar first, and moves the matching last value
    // forward only after true. After false it must put its own widget back, because this method
    // restores just the record.
    if (UsbFinderC_SetDongleRGBBarMode(devicePath.constData(), dongleLightBar.bytes())) {
        SendFlashData();
        return true;
    }
    // The receiver kept its record: so does ours, or the next accepted write would
    // carry the refused bytes along. The colour follows the boxes, which keep it.
    dongleLightBar.mode = uint8_t(lastBarMode);
    // Derived the same way as in the mode slot: mode 0 is off, any other mode is on.
    dongleLightBar.on = lastBarMode != 0 ? 1 : 0;
    // Levels are kept one higher than they are stored: a last speed of 10 goes back as 9. A last
    // value of 0 would wrap to 255, so it has to be at least 1.
    dongleLightBar.speed = uint8_t(lastBarSpeed - 1);
    dongleLightBar.brightness = uint8_t(lastBarBrightness - 1);
    dongleLightBar.red = uint8_t(ui->RSpinBox_2->value());
    dongleLightBar.green = uint8_t(ui->GSpinBox_2->value());
    dongleLightBar.blue = uint8_t(ui->BSpinBox_2->value());
    return false;
}

// ---- layout ----

void ReceiveLight::ShowControls(int mode)
{
    // An index of -1, which a combo reports when nothing is selected, leaves the layout as it was.
    if (mode < 0 || mode > 6)
        return;
    // Mode 0 hides all three groups, mode 1 shows brightness and speed, mode 2 adds colour to
    // these, mode 3 shows colour and brightness, and mode 6 brightness alone.
    const bool colour = mode == 2 || mode == 3;
    const bool light = mode != 0;
    const bool speed = mode == 1 || mode == 2 || mode == 4 || mode == 5;
    const QList<QWidget *> colourGroup { ui->label_23, ui->label_24, ui->label_18, ui->labelPreView_2,
        ui->label_20, ui->label_19, ui->label_21, ui->RSpinBox_2, ui->GSpinBox_2, ui->BSpinBox_2,
        ui->ReduceR_2, ui->ReduceG_2, ui->ReduceB_2, ui->AddR_2, ui->AddG_2, ui->AddB_2, ui->label_22 };
    // Hidden boxes keep their values, and WriteBar goes on reading the colour from them in modes
    // that do not show it.
    for (QWidget *w : colourGroup)
        w->setVisible(colour);
    for (const Preset &p : presets)
        findChild<QToolButton *>(
            QStringLiteral("toolButtonColor") + QLatin1Char(p.letter) + QStringLiteral("_2"))
            ->setVisible(colour);
    ui->horizontalLight_2->setVisible(light);
    ui->LightSpinBox_3->setVisible(light);
    // The line fills the place of the brightness controls, so it is shown exactly when they are
    // hidden; line_4 does the same for speed.
    ui->line_3->setVisible(!light);
    ui->horizontalSpeed_2->setVisible(speed);
    ui->SpeedSpinBox_3->setVisible(speed);
    ui->line_4->setVisible(!speed);
}

void ReceiveLight::ShowSwatch(int r, int g, int b)
{
    ui->labelPreView_2->setStyleSheet(
        QStringLiteral("QLabel{background-color:rgb(%1,%2,%3);border:2px solid rgb(220,220,220);}")
            .arg(r)
            .arg(g)
            .arg(b));
}

// ---- mode and levels ----

void ReceiveLight::on_LightMod_2_currentIndexChanged(int index)
{
    // While the page loads or input is off the index only changes the layout; the record stays
    // untouched.
    if (levelWritesAllowed()) {
        dongleLightBar.mode = uint8_t(index);
        dongleLightBar.on = index != 0 ? 1 : 0;
        if (!WriteBar()) {
            // Without the blocker, putting the old index back would run this slot again and send
            // another write. The layout has not changed yet, so it needs no undo.
            const QSignalBlocker block(ui->LightMod_2);
            ui->LightMod_2->setCurrentIndex(lastBarMode);
            return;
        }
        lastBarMode = index;
    }
    ShowControls(index);
}

void ReceiveLight::on_horizontalLight_2_sliderMoved(int position)
{
    // sliderMoved keeps the number in step during a drag even if the slider reports its value only
    // on release. The write belongs to valueChanged.
    ui->LightSpinBox_3->setValue(position);
}

void ReceiveLight::on_horizontalSpeed_2_sliderMoved(int position)
{
    ui->SpeedSpinBox_3->setValue(position);
}

void ReceiveLight::on_horizontalLight_2_valueChanged(int value)
{
    ui->LightSpinBox_3->setValue(value);
    if (!levelWritesAllowed())
        return;
    // Slider 7 is stored as 6. If that write is refused with lastBarBrightness at 4, WriteBar puts
    // 3 back into the record, and the slider and its number return to 4.
    dongleLightBar.brightness = uint8_t(value - 1);
    if (!WriteBar()) {
        const QSignalBlocker block(ui->horizontalLight_2);
        ui->horizontalLight_2->setValue(lastBarBrightness);
        // The blocked slider no longer updates its number, so this is done by hand.
        ui->LightSpinBox_3->setValue(lastBarBrightness);
        return;
    }
    lastBarBrightness = value;
}

void ReceiveLight::on_horizontalSpeed_2_valueChanged(int value)
{
    ui->SpeedSpinBox_3->setValue(value);
    if (!levelWritesAllowed())
        return;
    dongleLightBar.speed = uint8_t(value - 1);
    if (!WriteBar()) {
        // Blocked so that the step back to the old speed does not count as a new edit and write
        // again.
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
void ReceiveLight::ChannelChanged()
{
    const int r = ui->RSpinBox_2->value();
    const int g = ui->GSpinBox_2->value();
    const int b = ui->BSpinBox_2->value();
    // Painted before the input test, so the swatch follows the boxes even when nothing may be
    // sent.
    ShowSwatch(r, g, b);
    if (!uiInputEnabled)
        return;
    dongleLightBar.red = uint8_t(r);
    dongleLightBar.green = uint8_t(g);
    dongleLightBar.blue = uint8_t(b);
    // The result needs no handling: after a refusal the boxes and the record both keep the new
    // colour, and the next accepted write carries it.
    WriteBar();
}

void ReceiveLight::on_RSpinBox_2_valueChanged(int)
{
    ChannelChanged();
}

void ReceiveLight::on_GSpinBox_2_valueChanged(int)
{
    ChannelChanged();
}

void ReceiveLight::on_BSpinBox_2_valueChanged(int)
{
    ChannelChanged();
}

// Works through the box, so the swatch and the write follow from its change slot.
void ReceiveLight::Step(QSpinBox *box, int delta)
{
    if (offlineGuardPasses())
        box->setValue(box->value() + delta); // held in 0..255: at a limit nothing changes
}

void ReceiveLight::on_AddR_2_clicked()
{
    Step(ui->RSpinBox_2, 1);
}

void ReceiveLight::on_AddG_2_clicked()
{
    Step(ui->GSpinBox_2, 1);
}

void ReceiveLight::on_AddB_2_clicked()
{
    Step(ui->BSpinBox_2, 1);
}

void ReceiveLight::on_ReduceR_2_clicked()
{
    Step(ui->RSpinBox_2, -1);
}

void ReceiveLight::on_ReduceG_2_clicked()
{
    Step(ui->GSpinBox_2, -1);
}

void ReceiveLight::on_ReduceB_2_clicked()
{
    Step(ui->BSpinBox_2, -1);
}

// A box that already holds its value emits nothing. Going from 10,20,30 to 10,50,60 sends two
// records, 10,50,30 and then 10,50,60; choosing the present colour again sends none.
void ReceiveLight::SetChannels(int r, int g, int b)
{
    ui->RSpinBox_2->setValue(r);
    ui->GSpinBox_2->setValue(g);
    ui->BSpinBox_2->setValue(b);
}

// The argument is a row of presets, 0 for button A up to 13 for button N. The rows must stay in
// letter order, since ApplySkin picks each button's picture by the letter.
void ReceiveLight::ApplyPreset(int preset)
{
    if (offlineGuardPasses())
        SetChannels(presets[preset].r, presets[preset].g, presets[preset].b);
}

void ReceiveLight::on_toolButtonColorA_2_clicked()
{
    ApplyPreset(0);
}
void ReceiveLight::on_toolButtonColorB_2_clicked()
{
    ApplyPreset(1);
}
void ReceiveLight::on_toolButtonColorC_2_clicked()
{
    ApplyPreset(2);
}
void ReceiveLight::on_toolButtonColorD_2_clicked()
{
    ApplyPreset(3);
}
void ReceiveLight::on_toolButtonColorE_2_clicked()
{
    ApplyPreset(4);
}
void ReceiveLight::on_toolButtonColorF_2_clicked()
{
    ApplyPreset(5);
}
void ReceiveLight::on_toolButtonColorG_2_clicked()
{
    ApplyPreset(6);
}
void ReceiveLight::on_toolButtonColorH_2_clicked()
{
    ApplyPreset(7);
}
void ReceiveLight::on_toolButtonColorI_2_clicked()
{
    ApplyPreset(8);
}
void ReceiveLight::on_toolButtonColorJ_2_clicked()
{
    ApplyPreset(9);
}
void ReceiveLight::on_toolButtonColorK_2_clicked()
{
    ApplyPreset(10);
}
void ReceiveLight::on_toolButtonColorL_2_clicked()
{
    ApplyPreset(11);
}
void ReceiveLight::on_toolButtonColorM_2_clicked()
{
    ApplyPreset(12);
}
void ReceiveLight::on_toolButtonColorN_2_clicked()
{
    ApplyPreset(13);
}

void ReceiveLight::mousePressEvent(QMouseEvent *event)
{
    // Qt's default double-click handler calls this method too; the test drops that second event,
    // so a double click picks one colour.
    if (event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint p = event->pos();
    // geometry() is in the parent's coordinates and the position in this frame's, so the test
    // holds as long as the boxes are direct children of the frame.
    const bool inChannel = ui->RSpinBox_2->geometry().contains(p) || ui->GSpinBox_2->geometry().contains(p)
        || ui->BSpinBox_2->geometry().contains(p);
    if (!inChannel) {
        for (QSpinBox *box : { ui->RSpinBox_2, ui->GSpinBox_2, ui->BSpinBox_2 })
            box->clearFocus();
        setFocus(Qt::OtherFocusReason);
    }
    for (QSpinBox *box : { ui->LightSpinBox_3, ui->SpeedSpinBox_3 }) {
        if (!box->geometry().contains(p)) {
            box->clearFocus();
            setFocus(Qt::OtherFocusReason);
        }
    }
    // The guard comes last, so the offline notice appears for presses on the board and not for
    // presses elsewhere.
    if (!ui->label_24->geometry().contains(p) || !offlineGuardPasses())
        return;
    // A screen that cannot be read picks nothing: no box changes, nothing is written.
    const QColor colour = ScreenColorPicker::current()->colorAt(event->globalPos());
    if (!colour.isValid())
        return;
    SetChannels(colour.red(), colour.green(), colour.blue());
    // Covers a picked colour equal to the one in the boxes: no box changes then, so no slot would
    // paint the swatch.
    ShowSwatch(colour.red(), colour.green(), colour.blue());
}
