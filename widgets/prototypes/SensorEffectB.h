#pragma once

#include <QFrame>
#include <QString>

class QButtonGroup;

namespace Ui
{
class SensorEffectB;
}

// The DPI indicator effect as three exclusive check boxes (off, steady, breathing), with
// a speed and a brightness slider each followed by a read-only number. Every change is
// written; a refused write is not undone. SetMode fills silently, while SetSpeed and
// SetLight let the sliders' write slots run, so a filling page guards them itself.
class SensorEffectB : public QFrame
{
    Q_OBJECT
public:
    explicit SensorEffectB(QWidget *parent = nullptr);
    ~SensorEffectB() override;

    // Mode 0 off, 1 steady, 2 breathing: checks its box and shows its rows; writes nothing.
    void SetMode(int mode);
    void SetSpeed(int value);
    void SetLight(int level);
    void SetSlidersEnabled(bool on);
    void SetItemText(int mode, const QString &text);
    void SetTitle(const QString &text);
    void SetSpeedText(const QString &text);
    void SetLightText(const QString &text);

    // The brightness byte of a level 1..10 (0 for any other level).
    static int BrightnessOfLevel(int level);

public slots:
    // For a placing page's own mode list; the form has no such list.
    void on_Model_currentIndexChanged(int index);

private slots:
    void on_MM1_clicked(bool checked);
    void on_MM2_clicked(bool checked);
    void on_MM3_clicked(bool checked);
    void on_SpeedH_sliderMoved(int position);
    void on_SpeedH_valueChanged(int value);
    void on_LightH_sliderMoved(int position);
    void on_LightH_valueChanged(int value);

private:
    void showMode(int mode);
    void chooseMode(int mode);
    static bool mayWrite();

    Ui::SensorEffectB *ui;
    QString pictureDir;
    QButtonGroup *buttonGroup = nullptr;
};
