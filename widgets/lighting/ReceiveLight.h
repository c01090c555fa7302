#pragma once

#include "hidusb/FlashDataMap.h"

#include <QFrame>
#include <QString>
#include <functional>

class ColourControls;

namespace Ui
{
class ReceiveLight;
}

// The receiver light-bar panel: effect mode, colour (presets, channel boxes, a colour
// picked from the screen), brightness and speed levels 1..10 (stored 0..9). Each
// change goes into the receiver's 7-byte light-bar record and is sent to the receiver;
// when the receiver takes it, the settings image follows. The lighting page fills the
// panel through the setters.
class ReceiveLight : public QFrame
{
    Q_OBJECT
public:
    explicit ReceiveLight(QWidget *parent = nullptr);
    ~ReceiveLight() override;

    // Setters for the lighting page. The channel boxes write on every change, so
    // SetRGB belongs between BlockValueSignals(true) and BlockValueSignals(false).
    void BlockValueSignals(bool block);
    void SetLightMode(int index);
    void SetBrightnessSlider(int value);
    void SetBrightnessSpin(int value);
    void SetSpeedSlider(int value);
    void SetSpeedSpin(int value);
    void SetRGB(int r, int g, int b);
    void SetSlidersEnabled(bool enable);

public slots:
    void SlotAllLanguage(int index);

protected:
    // A press on the colour board picks the screen colour under it; a press anywhere
    // outside the number boxes takes the focus from them.
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void on_LightMod_2_currentIndexChanged(int index);
    void on_horizontalLight_2_sliderMoved(int position);
    void on_horizontalLight_2_valueChanged(int value);
    void on_horizontalSpeed_2_sliderMoved(int position);
    void on_horizontalSpeed_2_valueChanged(int value);

private:
    void ApplySkin();
    void ChannelChanged(int r, int g, int b);
    // Sends the record with the change; only a record the receiver took replaces ours.
    bool WriteBar(const std::function<void(DongleLightBar &)> &change);
    Ui::ReceiveLight *ui;
    QString picturePath;
    ColourControls *controls;
};
