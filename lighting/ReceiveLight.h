#pragma once

#include <QFrame>
#include <QString>

class QSpinBox;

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
    void on_AddR_2_clicked();
    void on_AddG_2_clicked();
    void on_AddB_2_clicked();
    void on_ReduceR_2_clicked();
    void on_ReduceG_2_clicked();
    void on_ReduceB_2_clicked();
    void on_RSpinBox_2_valueChanged(int arg1);
    void on_GSpinBox_2_valueChanged(int arg1);
    void on_BSpinBox_2_valueChanged(int arg1);
    void on_toolButtonColorA_2_clicked();
    void on_toolButtonColorB_2_clicked();
    void on_toolButtonColorC_2_clicked();
    void on_toolButtonColorD_2_clicked();
    void on_toolButtonColorE_2_clicked();
    void on_toolButtonColorF_2_clicked();
    void on_toolButtonColorG_2_clicked();
    void on_toolButtonColorH_2_clicked();
    void on_toolButtonColorI_2_clicked();
    void on_toolButtonColorJ_2_clicked();
    void on_toolButtonColorK_2_clicked();
    void on_toolButtonColorL_2_clicked();
    void on_toolButtonColorM_2_clicked();
    void on_toolButtonColorN_2_clicked();

private:
    void ApplySkin();
    void ShowControls(int mode);
    void ShowSwatch(int r, int g, int b);
    void ChannelChanged();
    void Step(QSpinBox *box, int delta);
    void ApplyPreset(int preset);
    void SetChannels(int r, int g, int b);
    // Sends the record; on refusal puts its bytes back to what the receiver last took.
    bool WriteBar();
    Ui::ReceiveLight *ui;
    QString picturePath;
};
