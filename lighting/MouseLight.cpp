/*
 * Runs the mouse lighting panel: it turns clicks, drags and colour picks into writes to the
 * settings image, and shows only the controls that the chosen mode uses. Colour buttons and the
 * screen pick just set the channel boxes, whose change signals then update the swatch and write.
 * Mode, levels and the switch write from their own handlers and go back, or are handed to the
 * slider rules, when a writer refuses. Global flags for enabled input and a page being filled
 * decide whether a change is written, so code that sets controls must have these flags or the
 * signal blocking in place first.
 */
#include "lighting/MouseLight.h"
#include "ui_MouseLight.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/SettingsWriters.h"
#include "hidusb/HIDUsb.h"
#include "lighting/PanelSkin.h"
#include "lighting/SliderRules.h"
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
    // The order matters: with input off, the device is not queried at all. Passing with input off
    // still writes no colour, since ChannelChanged tests the same flag; only the boxes and the
    // swatch move.
    if (!uiInputEnabled || UsbFinderC_GetDeviceOnLine(devicePath.constData()) || lightPageLoading)
        return true;
    emit PostMsg::Instance()->SigMouseOffLineo(0);
    return false;
}

bool modeWritesAllowed()
{
    // Stricter than the guard above: a page fill blocks these writes, and no notice is raised.
    return uiInputEnabled && !lightPageLoading;
}
} // namespace

MouseLight::MouseLight(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::MouseLight)
{
    ui->setupUi(this);
    picturePath = AppDir() + QStringLiteral("/Picture/Light/");
    ui->line->hide();
    ui->line_2->hide();
    // The layout of the box's first mode only: building the panel writes nothing.
    ShowControls(ui->LightMod->currentIndex());
    ApplySkin();
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal only reports later language changes, so the current language is applied here.
    SlotAllLanguage(languageIndex);
}

MouseLight::~MouseLight()
{
    // This frees only the struct of pointers; the widgets are children of the panel and go with
    // it.
    delete ui;
}

void MouseLight::ApplySkin()
{
    const QString &folder = picturePath;
    // The selector names the one object, so the picture does not spread to child widgets. A widget
    // without an object name would get no picture.
    auto centred = [&](QWidget *w, const QString &picture) {
        w->setStyleSheet(QStringLiteral("#%1{border:0px;background-position:center;background-repeat:no-"
                                        "repeat;background-image:%2;}")
                             .arg(w->objectName(), PanelSkin::url(folder, picture)));
    };
    ui->TitleButton_4->setStyleSheet(QStringLiteral("#TitleButton_4{border-image:%1;}")
                                         .arg(PanelSkin::url(folder, QStringLiteral("Title.png"))));
    PanelSkin::styleModeBox(ui->LightMod, folder);
    const QString caption = PanelSkin::captionSheet();
    for (QLabel *label :
        { ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_6, ui->label_8, ui->label_13 })
        label->setStyleSheet(caption);
    const QString number = PanelSkin::numberSheet();
    ui->LightSpinBox_2->setStyleSheet(number);
    ui->SpeedSpinBox_2->setStyleSheet(number);
    const QString edit = ConfigTable::optionColor(QStringLiteral("LinEditColorSecond"));
    // arg() replaces every %1, so one colour fills both the normal and the hover rule.
    const QString channel
        = QStringLiteral("QSpinBox{background-color:rgb(0,0,0);color:%1;border:1px solid gray;}"
                         "QSpinBox:hover{background-color:transparent;color:%1;border:1px "
                         "solid gray;}")
              .arg(edit);
    for (QSpinBox *box : { ui->RSpinBox, ui->GSpinBox, ui->BSpinBox })
        box->setStyleSheet(channel);
    const QString slider = PanelSkin::sliderSheet(folder);
    ui->horizontalLight->setStyleSheet(slider);
    ui->horizontalSpeed->setStyleSheet(slider);
    ui->RippeControl->setStyleSheet(
        QStringLiteral("#RippeControl{color:rgb(255,255,255);border:0px;background-position:center;"
                       "background-repeat:no-repeat;background-image:%1;}"
                       "#RippeControl:checked{background-image:%2;}")
            .arg(PanelSkin::url(folder, QStringLiteral("Close.png")),
                PanelSkin::url(folder, QStringLiteral("Open.png"))));
    centred(ui->label_7, QStringLiteral("ColorBoard.png"));
    for (QToolButton *b : { ui->ReduceR, ui->ReduceG, ui->ReduceB })
        centred(b, QStringLiteral("Reduce.png"));
    for (QToolButton *b : { ui->AddR, ui->AddG, ui->AddB })
        centred(b, QStringLiteral("Add.png"));
    centred(ui->labelPreView, QStringLiteral("PreviewColor.png"));
    for (const Preset &p : presets) {
        // The result is used unchecked, so each preset letter needs a button of that name in the
        // form. ShowControls relies on the same naming.
        auto *button = findChild<QToolButton *>(QStringLiteral("toolButtonColor") + QLatin1Char(p.letter));
        centred(button, QStringLiteral("Color") + QLatin1Char(p.letter) + QStringLiteral(".png"));
    }
}

void MouseLight::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    ui->label->setText(languageText(light, QStringLiteral("LightMode"), index));
    // Item texts are looked up by position, item 3 under the key "3". Changing a text leaves the
    // current index alone, so no mode is written.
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
    // Blocking does not nest: a single call with false lets the signals through again. The mode
    // box, the level number boxes and the switch are not covered.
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
    // The mode box is not blocked by BlockValueSignals, so a different index runs the change
    // handler: the layout follows, and the mode is written too unless input is off or the page is
    // filling. An equal index triggers nothing.
    ui->LightMod->setCurrentIndex(index);
}

void MouseLight::SetBrightnessSlider(int value)
{
    ui->horizontalLight->setValue(value);
}

void MouseLight::SetBrightnessSpin(int value)
{
    // The slider's handler copies its value here only after a successful write, so a page fill has
    // to set slider and number separately.
    ui->LightSpinBox_2->setValue(value);
}

void MouseLight::SetSpeedSlider(int value)
{
    ui->horizontalSpeed->setValue(value);
}

void MouseLight::SetSpeedSpin(int value)
{
    ui->SpeedSpinBox_2->setValue(value);
}

void MouseLight::SetRGB(int r, int g, int b)
{
    ui->RSpinBox->setValue(r);
    ui->GSpinBox->setValue(g);
    ui->BSpinBox->setValue(b);
    // With the box signals blocked, ChannelChanged does not run, so the swatch has to be set here.
    ShowSwatch(r, g, b);
}

void MouseLight::SetMovingOffLight(bool on)
{
    // setChecked() does not emit clicked, so this never reaches the handler that writes the
    // setting.
    ui->RippeControl->setChecked(on);
}

// ---- layout ----

void MouseLight::ShowControls(int mode)
{
    // An unknown mode, including the -1 of a box without a selection, keeps the present layout.
    if (mode < 0 || mode > 6)
        return;
    // Mode 2 shows all three groups and mode 3 lacks speed. Modes 1, 4 and 5 show brightness and
    // speed, mode 6 brightness alone, and mode 0 nothing but the two lines that take the place of
    // hidden levels.
    const bool colour = mode == 2 || mode == 3;
    const bool light = mode != 0;
    const bool speed = mode == 1 || mode == 2 || mode == 4 || mode == 5;
    const QList<QWidget *> colourGroup { ui->label_6, ui->label_7, ui->label_8, ui->labelPreView,
        ui->label_11, ui->label_10, ui->label_12, ui->RSpinBox, ui->GSpinBox, ui->BSpinBox, ui->ReduceR,
        ui->ReduceG, ui->ReduceB, ui->AddR, ui->AddG, ui->AddB, ui->label_13 };
    for (QWidget *w : colourGroup)
        w->setVisible(colour);
    for (const Preset &p : presets)
        findChild<QToolButton *>(QStringLiteral("toolButtonColor") + QLatin1Char(p.letter))
            ->setVisible(colour);
    ui->horizontalLight->setVisible(light);
    ui->LightSpinBox_2->setVisible(light);
    ui->line->setVisible(!light);
    ui->horizontalSpeed->setVisible(speed);
    ui->SpeedSpinBox_2->setVisible(speed);
    ui->line_2->setVisible(!speed);
}

void MouseLight::ShowSwatch(int r, int g, int b)
{
    ui->labelPreView->setStyleSheet(
        QStringLiteral("QLabel{background-color:rgb(%1,%2,%3);border:2px solid rgb(220,220,220);}")
            .arg(r)
            .arg(g)
            .arg(b));
}

// ---- colour ----

// Each box writes the colour it sees, so a preset of three changed channels sends
// three images, the first two with mixed colours.
void MouseLight::ChannelChanged()
{
    const int r = ui->RSpinBox->value();
    const int g = ui->GSpinBox->value();
    const int b = ui->BSpinBox->value();
    ShowSwatch(r, g, b);
    // Only the input flag is tested, so a page fill with input enabled is kept from writing by
    // blocked signals, not by the loading flag.
    if (uiInputEnabled)
        SetFlashLightRGB(r, g, b);
}

void MouseLight::on_RSpinBox_valueChanged(int)
{
    ChannelChanged();
}

void MouseLight::on_GSpinBox_valueChanged(int)
{
    ChannelChanged();
}

void MouseLight::on_BSpinBox_valueChanged(int)
{
    ChannelChanged();
}

// Only the box is changed here; its valueChanged signal brings the swatch update and the write.
void MouseLight::Step(QSpinBox *box, int delta)
{
    if (offlineGuardPasses())
        box->setValue(box->value() + delta); // held in 0..255: at a limit nothing changes
}

void MouseLight::on_AddR_clicked()
{
    Step(ui->RSpinBox, 1);
}

void MouseLight::on_AddG_clicked()
{
    Step(ui->GSpinBox, 1);
}

void MouseLight::on_AddB_clicked()
{
    Step(ui->BSpinBox, 1);
}

void MouseLight::on_ReduceR_clicked()
{
    Step(ui->RSpinBox, -1);
}

void MouseLight::on_ReduceG_clicked()
{
    Step(ui->GSpinBox, -1);
}

void MouseLight::on_ReduceB_clicked()
{
    Step(ui->BSpinBox, -1);
}

// The signals stay on because they do the writing. Going from 0,0,0 to 255,128,64 writes 255,0,0,
// then 255,128,0, then 255,128,64; a channel that keeps its value sends nothing.
void MouseLight::SetChannels(int r, int g, int b)
{
    ui->RSpinBox->setValue(r);
    ui->GSpinBox->setValue(g);
    ui->BSpinBox->setValue(b);
}

// The index counts the buttons from A = 0 to N = 13, so the preset table must hold at least 14
// entries in letter order.
void MouseLight::ApplyPreset(int preset)
{
    if (offlineGuardPasses())
        SetChannels(presets[preset].r, presets[preset].g, presets[preset].b);
}

void MouseLight::on_toolButtonColorA_clicked()
{
    ApplyPreset(0);
}
void MouseLight::on_toolButtonColorB_clicked()
{
    ApplyPreset(1);
}
void MouseLight::on_toolButtonColorC_clicked()
{
    ApplyPreset(2);
}
void MouseLight::on_toolButtonColorD_clicked()
{
    ApplyPreset(3);
}
void MouseLight::on_toolButtonColorE_clicked()
{
    ApplyPreset(4);
}
void MouseLight::on_toolButtonColorF_clicked()
{
    ApplyPreset(5);
}
void MouseLight::on_toolButtonColorG_clicked()
{
    ApplyPreset(6);
}
void MouseLight::on_toolButtonColorH_clicked()
{
    ApplyPreset(7);
}
void MouseLight::on_toolButtonColorI_clicked()
{
    ApplyPreset(8);
}
void MouseLight::on_toolButtonColorJ_clicked()
{
    ApplyPreset(9);
}
void MouseLight::on_toolButtonColorK_clicked()
{
    ApplyPreset(10);
}
void MouseLight::on_toolButtonColorL_clicked()
{
    ApplyPreset(11);
}
void MouseLight::on_toolButtonColorM_clicked()
{
    ApplyPreset(12);
}
void MouseLight::on_toolButtonColorN_clicked()
{
    ApplyPreset(13);
}

void MouseLight::mousePressEvent(QMouseEvent *event)
{
    // Qt's default double-click handler also calls this function, with another event type.
    // Returning here keeps a double click from picking a second colour.
    if (event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint p = event->pos();
    // geometry() is relative to the parent, so comparing it with the press position works only for
    // direct children of the panel.
    const bool inChannel = ui->RSpinBox->geometry().contains(p) || ui->GSpinBox->geometry().contains(p)
        || ui->BSpinBox->geometry().contains(p);
    if (!inChannel) {
        for (QSpinBox *box : { ui->RSpinBox, ui->GSpinBox, ui->BSpinBox })
            box->clearFocus();
        setFocus(Qt::OtherFocusReason);
    }
    for (QSpinBox *box : { ui->LightSpinBox_2, ui->SpeedSpinBox_2 }) {
        if (!box->geometry().contains(p)) {
            box->clearFocus();
            setFocus(Qt::OtherFocusReason);
        }
    }
    // The position is tested first, so a press beside the board cannot raise the offline notice.
    if (!ui->label_7->geometry().contains(p) || !offlineGuardPasses())
        return;
    // A screen that cannot be read picks nothing: no box changes, nothing is written.
    const QColor colour = ScreenColorPicker::current()->colorAt(event->globalPos());
    if (!colour.isValid())
        return;
    SetChannels(colour.red(), colour.green(), colour.blue());
    // When the picked colour equals the box values, no change signal fires, so the swatch is set
    // directly as well.
    ShowSwatch(colour.red(), colour.green(), colour.blue());
}

// ---- mode, levels, switch ----

void MouseLight::on_LightMod_currentIndexChanged(int index)
{
    if (modeWritesAllowed()) {
        // The writer runs before anything else follows the new mode. On refusal the box returns to
        // the last accepted mode with signals blocked, which avoids a second write, and the early
        // return keeps the old mode's layout.
        if (!SetFlashLightMode(index)) {
            const QSignalBlocker block(ui->LightMod);
            ui->LightMod->setCurrentIndex(lastLightMode);
            return;
        }
        lastLightMode = index;
        // Switching the light off also clears light-off-while-moving. setChecked() does not run
        // the click handler, so the setting is written explicitly. If that write is refused, only
        // the switch goes back; the mode stays 0.
        if (index == 0) {
            const bool wasOn = ui->RippeControl->isChecked();
            ui->RippeControl->setChecked(false);
            if (!SetFlashMovingOffLight(0)) {
                const QSignalBlocker block(ui->RippeControl);
                ui->RippeControl->setChecked(wasOn);
            }
        }
    }
    // This is also reached when writes are not allowed, so during a page fill the layout still
    // follows the mode while lastLightMode keeps its value.
    ShowControls(index);
}

void MouseLight::on_horizontalLight_sliderMoved(int position)
{
    // sliderMoved comes only from a user's drag, not from setValue(), so page fills do not pass
    // through here.
    SliderRules::Dragged(ui->horizontalLight, ui->LightSpinBox_2, position);
}

void MouseLight::on_horizontalSpeed_sliderMoved(int position)
{
    SliderRules::Dragged(ui->horizontalSpeed, ui->SpeedSpinBox_2, position);
}

void MouseLight::on_horizontalLight_valueChanged(int value)
{
    // The disabled check comes first so that it also runs while writes are blocked.
    if (SliderRules::PutBackIfDisabled(ui->horizontalLight, ui->LightSpinBox_2) || !modeWritesAllowed())
        return;
    // The slider counts from 1 and the image from 0, so position 7 is stored as 6. The number box
    // follows only once the write is accepted.
    if (!SetFlashLightBright(value - 1)) {
        SliderRules::Refused(ui->horizontalLight, ui->LightSpinBox_2);
        return;
    }
    ui->LightSpinBox_2->setValue(value);
}

void MouseLight::on_horizontalSpeed_valueChanged(int value)
{
    if (SliderRules::PutBackIfDisabled(ui->horizontalSpeed, ui->SpeedSpinBox_2) || !modeWritesAllowed())
        return;
    // Speed uses the same shift: position 1 is stored as 0 and position 10 as 9.
    if (!SetFlashLightSpeed(value - 1)) {
        SliderRules::Refused(ui->horizontalSpeed, ui->SpeedSpinBox_2);
        return;
    }
    ui->SpeedSpinBox_2->setValue(value);
}

void MouseLight::on_RippeControl_clicked(bool checked)
{
    if (!modeWritesAllowed())
        return;
    // The button has already toggled when clicked arrives, so undoing a refused write means
    // setting the opposite of checked.
    if (!SetFlashMovingOffLight(checked ? 1 : 0)) {
        const QSignalBlocker block(ui->RippeControl);
        ui->RippeControl->setChecked(!checked);
    }
}
