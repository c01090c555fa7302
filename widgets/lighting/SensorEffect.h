#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class SensorEffect;
}

// The DPI indicator panel of the lighting page: effect (0 off, 1 steady, 2 breathing),
// brightness level 1..10 and speed 1..5. Each user change is written at once through
// a settings writer; a refused write puts the control back. The lighting page fills
// the panel through the setters and supplies its texts.
class SensorEffect : public QFrame
{
    Q_OBJECT
public:
    explicit SensorEffect(QWidget *parent = nullptr);
    ~SensorEffect() override;

    // The byte stored for a brightness level 1..10 (a level outside is held inside).
    static int BrightnessByte(int level);
    // The level of a stored byte; a byte of no level is passed on as it is.
    static int BrightnessLevel(int byte);

    // Setters for the lighting page; none writes to the device.
    void SetMode(int mode);
    void SetSpeed(int value);
    void SetLight(int level);
    void SetSlidersEnabled(bool on);
    void ReleaseSliders();
    void SetModeEnabled(bool on);
    void SetItemText(int index, const QString &text);
    void SetTitle(const QString &text);
    void SetSpeedText(const QString &text);
    void SetLightText(const QString &text);

private slots:
    void on_Model_currentIndexChanged(int index);
    void on_SpeedH_valueChanged(int value);
    void on_SpeedH_sliderMoved(int position);
    void on_LightH_valueChanged(int level);
    void on_LightH_sliderMoved(int position);

private:
    void ApplySkin();
    void ShowRows(int effect);
    Ui::SensorEffect *ui;
    QString picturePath;
    // The levels the mouse took: a drag moves the number boxes before any write.
    int acceptedSpeed = 0;
    int acceptedLight = 0;
};
