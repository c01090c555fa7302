/*
 * Runs the colour and level widgets that a lighting panel hands over at construction. Plus and
 * minus buttons, presets and the screen pick all end in the three channel boxes, whose value
 * change repaints the swatch and emits ColourChanged for the panel to write. Those three ways in
 * pass the offline guard first; typing in a box or calling SetChannels does not. The panel has to
 * forward its mouse presses to Pressed and its mode to ShowControls.
 */
#include "widgets/lighting/ColourControls.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "widgets/lighting/PanelSkin.h"
#include "widgets/platform/ScreenColorPicker.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

using PanelSkin::Preset;
using PanelSkin::presets;

void ColourControls::ApplySkin(const QString &folder)
{
    // The rule selects by object name, so a widget without a name would not get its picture.
    auto centred = [&](QWidget *widget, const QString &picture) {
        widget->setStyleSheet(QStringLiteral("#%1{border:0px;background-position:center;background-repeat:no-"
                                             "repeat;background-image:%2;}")
                                  .arg(widget->objectName(), PanelSkin::url(folder, picture)));
    };
    const QString number = PanelSkin::numberSheet();
    w.light.number->setStyleSheet(number);
    w.speed.number->setStyleSheet(number);
    const QString channel
        = QStringLiteral("QSpinBox{background-color:rgb(0,0,0);color:%1;border:1px solid gray;}"
                         "QSpinBox:hover{background-color:transparent;color:%1;border:1px solid gray;}")
              .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::LineEditSecond));
    for (QSpinBox *box : { w.r, w.g, w.b })
        box->setStyleSheet(channel);
    const QString slider = PanelSkin::sliderSheet(folder);
    w.light.slider->setStyleSheet(slider);
    w.speed.slider->setStyleSheet(slider);
    centred(w.board, QStringLiteral("ColorBoard.png"));
    for (QToolButton *b : { w.reduceR, w.reduceG, w.reduceB })
        centred(b, QStringLiteral("Reduce.png"));
    for (QToolButton *b : { w.addR, w.addG, w.addB })
        centred(b, QStringLiteral("Add.png"));
    centred(w.swatch, QStringLiteral("PreviewColor.png"));
    for (int i = 0; i < int(std::size(presets)); ++i) {
        const Preset &p = presets[i];
        centred(PresetButton(i), QStringLiteral("Color") + QLatin1Char(p.letter) + QStringLiteral(".png"));
    }
}

ColourControls::ColourControls(QWidget *panel, const Widgets &widgets, const QString &presetSuffix)
    : QObject(panel)
    , panel(panel)
    , w(widgets)
    , presetSuffix(presetSuffix)
{
    // Each box reports the colour of all three as they stand, so setting them one by one sends
    // steps: from 0,0,0 to 10,20,30 it emits 10,0,0, then 10,20,0, then 10,20,30. A channel that
    // keeps its value emits nothing.
    for (QSpinBox *box : { w.r, w.g, w.b })
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
            const int r = w.r->value();
            const int g = w.g->value();
            const int b = w.b->value();
            ShowSwatch(r, g, b);
            emit ColourChanged(r, g, b);
        });
    const struct {
        QToolButton *button;
        QSpinBox *box;
        int delta;
    } steps[] = { { w.addR, w.r, 1 }, { w.addG, w.g, 1 }, { w.addB, w.b, 1 }, { w.reduceR, w.r, -1 },
        { w.reduceG, w.g, -1 }, { w.reduceB, w.b, -1 } };
    for (const auto &s : steps) {
        // Copied out for the lambda: the steps table is gone once the constructor returns.
        QSpinBox *box = s.box;
        const int delta = s.delta;
        connect(s.button, &QToolButton::clicked, this, [this, box, delta] { Step(box, delta); });
    }
    for (int i = 0; i < int(std::size(presets)); ++i)
        connect(PresetButton(i), &QToolButton::clicked, this, [this, i] { ApplyPreset(i); });
}

bool ColourControls::OfflineGuardPasses()
{
    if (!uiInputEnabled || UsbFinderC_GetDeviceOnLine(devicePath.constData()) || lightPageLoading)
        return true;
    emit PostMsg::Instance()->SigMouseOffLineo(0);
    return false;
}

// Looks the button up by name on each call: letter A with suffix _2 gives toolButtonColorA_2.
// Callers use the result unchecked, so the panel needs a button for each entry in presets.
QToolButton *ColourControls::PresetButton(int preset) const
{
    return panel->findChild<QToolButton *>(
        QStringLiteral("toolButtonColor") + QLatin1Char(presets[preset].letter) + presetSuffix);
}

void ColourControls::ShowControls(int mode)
{
    // A mode box with nothing selected reports index -1; the layout then stays as it was.
    if (mode < 0 || mode > 6)
        return;
    // Mode 2 shows colour and both levels, 3 colour and brightness, 6 brightness alone; mode 0
    // hides them all and shows both lines.
    const bool colour = mode == 2 || mode == 3;
    const bool light = mode != 0;
    const bool speed = mode == 1 || mode == 2 || mode == 4 || mode == 5;
    for (QWidget *widget : w.colourGroup)
        widget->setVisible(colour);
    for (int i = 0; i < int(std::size(presets)); ++i)
        PresetButton(i)->setVisible(colour);
    w.light.slider->setVisible(light);
    w.light.number->setVisible(light);
    w.light.line->setVisible(!light);
    w.speed.slider->setVisible(speed);
    w.speed.number->setVisible(speed);
    w.speed.line->setVisible(!speed);
}

void ColourControls::ShowSwatch(int r, int g, int b)
{
    w.swatch->setStyleSheet(
        QStringLiteral("QLabel{background-color:rgb(%1,%2,%3);border:2px solid rgb(220,220,220);}")
            .arg(r)
            .arg(g)
            .arg(b));
}

void ColourControls::SetChannels(int r, int g, int b)
{
    w.r->setValue(r);
    w.g->setValue(g);
    w.b->setValue(b);
}

void ColourControls::Step(QSpinBox *box, int delta)
{
    if (OfflineGuardPasses())
        box->setValue(box->value() + delta); // held in 0..255: at a limit nothing changes
}

// The boxes repaint the swatch through their value change, so choosing the colour they already
// hold emits nothing.
void ColourControls::ApplyPreset(int preset)
{
    if (OfflineGuardPasses())
        SetChannels(presets[preset].r, presets[preset].g, presets[preset].b);
}

void ColourControls::Pressed(QMouseEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return;
    const QPoint p = event->pos();
    // geometry() is relative to a widget's parent and the press to the panel, so the boxes and the
    // board must be the panel's direct children.
    const bool inChannel
        = w.r->geometry().contains(p) || w.g->geometry().contains(p) || w.b->geometry().contains(p);
    if (!inChannel) {
        for (QSpinBox *box : { w.r, w.g, w.b })
            box->clearFocus();
        panel->setFocus(Qt::OtherFocusReason);
    }
    for (QSpinBox *box : { w.light.number, w.speed.number }) {
        if (!box->geometry().contains(p)) {
            box->clearFocus();
            panel->setFocus(Qt::OtherFocusReason);
        }
    }
    // The board is tested first: a press elsewhere neither asks the device nor raises the offline
    // notice.
    if (!w.board->geometry().contains(p) || !OfflineGuardPasses())
        return;
    // A screen that cannot be read picks nothing: no box changes, nothing is written.
    const QColor colour = ScreenColorPicker::current()->colorAt(event->globalPos());
    if (!colour.isValid())
        return;
    SetChannels(colour.red(), colour.green(), colour.blue());
    // When the picked colour equals the boxes no value change fires, so the swatch is painted here
    // as well.
    ShowSwatch(colour.red(), colour.green(), colour.blue());
}
