#pragma once

#include <QFrame>
#include <QString>

class QSpinBox;
class QToolButton;

namespace Ui
{
class MouseLight;
}

// The mouse lighting panel: effect mode (0 switches the light off), colour (presets,
// channel boxes with minus and plus, a swatch, and a colour board to pick from the
// screen), brightness and speed levels 1..10 (stored 0..9) and light-off-while-moving.
// It keeps no copy of the settings: each change goes straight into the settings image
// through a settings writer. The lighting page fills it through the setters.
class MouseLight : public QFrame
{
    Q_OBJECT
public:
    explicit MouseLight(QWidget *parent = nullptr);
    ~MouseLight() override;

    // Setters for the lighting page. The channel boxes write on every change, so
    // SetRGB belongs between BlockValueSignals(true) and BlockValueSignals(false).
    void BlockValueSignals(bool block);
    void SetSlidersEnabled(bool enabled);
    void SetLightMode(int index);
    void SetBrightnessSlider(int value);
    void SetBrightnessSpin(int value);
    void SetSpeedSlider(int value);
    void SetSpeedSpin(int value);
    void SetRGB(int r, int g, int b);
    void SetMovingOffLight(bool on);

public slots:
    void SlotAllLanguage(int index);

protected:
    // A press on the colour board picks the screen colour under it; a press anywhere
    // outside the number boxes takes the focus from them.
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void on_AddB_clicked();
    void on_AddG_clicked();
    void on_AddR_clicked();
    void on_ReduceR_clicked();
    void on_ReduceG_clicked();
    void on_ReduceB_clicked();
    void on_RSpinBox_valueChanged(int arg1);
    void on_GSpinBox_valueChanged(int arg1);
    void on_BSpinBox_valueChanged(int arg1);
    void on_toolButtonColorA_clicked();
    void on_toolButtonColorB_clicked();
    void on_toolButtonColorC_clicked();
    void on_toolButtonColorD_clicked();
    void on_toolButtonColorE_clicked();
    void on_toolButtonColorF_clicked();
    void on_toolButtonColorG_clicked();
    void on_toolButtonColorH_clicked();
    void on_toolButtonColorI_clicked();
    void on_toolButtonColorJ_clicked();
    void on_toolButtonColorK_clicked();
    void on_toolButtonColorL_clicked();
    void on_toolButtonColorM_clicked();
    void on_toolButtonColorN_clicked();
    void on_horizontalLight_valueChanged(int value);
    void on_horizontalSpeed_valueChanged(int value);
    void on_LightMod_currentIndexChanged(int index);
    void on_RippeControl_clicked(bool checked);
    void on_horizontalLight_sliderMoved(int position);
    void on_horizontalSpeed_sliderMoved(int position);

private:
    void ApplySkin();
    void ShowControls(int mode);
    void ShowSwatch(int r, int g, int b);
    void ChannelChanged();
    void Step(QSpinBox *box, int delta);
    void ApplyPreset(int preset);
    void SetChannels(int r, int g, int b);
    Ui::MouseLight *ui;
    QString picturePath;
};
