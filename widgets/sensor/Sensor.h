#pragma once

#include "core/codecs/SensorTable.h"
#include "hidusb/FlashDataMap.h"
#include "widgets/common/PageFill.h"

#include <QString>
#include <QWidget>

class QAbstractButton;
class QListView;

namespace Ui
{
class Sensor;
}

// The sensor and performance page: the DPI stage editor, report rate, sensor mode,
// lift-off distance, performance mode and time, and the sensor switches. It fills
// itself from the device's image and events; each control writes its own byte.
class Sensor : public QWidget
{
    Q_OBJECT
public:
    explicit Sensor(QWidget *parent = nullptr);
    ~Sensor() override;

    // DPI of a stage as the sensor reads its code: the register table's DPI when the
    // sensor has one, else 50 DPI per code step; then the stage's step bits.
    static int StageDpi(const DpiStage &stage, const QString &sensor);

    // Level.ini: the stage count the editor starts with. False when it could not be
    // written; the old count then stands.
    void ReadLevelFile();
    bool WriteLevelFile(int level);

    // Sets the button's icon, sized as the button.
    static void SetButtonIcon(QAbstractButton *button, const QString &path);

public slots:
    void on_Performance_toggled(bool checked);
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap);
    void SlotFormReset();
    void SlotUpDataReportRate(int index);
    void SlotUpDataDPI(int index);
    void SlotUpDataSenSorUIB(FlashDataMap DataMap);
    void on_ModelChoose_currentIndexChanged(int index);
    void on_Performance_clicked(bool checked);
    void on_PerformanceOpen_currentIndexChanged(int index);
    void SlotAllLanguage(int index);
    void SlotHideModel(int index);
    // Another mouse is opened, or the list of mice shows: a stage colour still being
    // chosen belongs to the mouse left behind.
    void SlotDeviceLeft();

protected:
    void changeEvent(QEvent *event) override;

private:
    void fillFromImage(const FlashDataMap &img, PageFillSource source);
    // Shows a report-rate code from the device on the rate panel; false for a code
    // without a rate, which changes nothing.
    bool ShowReportRate(int code);
    bool SensorModeSelectable() const;
    // Shows the controls the opened model has: its XIn1 layout, then its sensor's
    // features.
    void ShowModelControls();
    // Row 2 ("Corded") of the mode list, selected and locked while the mode is forced.
    void ForceSensorMode();
    // The mode the image holds, with row 2 hidden from the list.
    void ReleaseSensorMode();

    Ui::Sensor *ui;
    bool formReady = false;
    QString settingsDir;
    QString dpiMinText;
    QString dpiMaxText;
    QString picturePath;
    QListView *modeListView = nullptr;
    int modeIndex = 0;
    int performanceTimeIndex = 0;
};

// The sensor description of driver_sensor.h, read once by the first sensor page.
extern SensorTable &sensorDescription;
// Config.ini "Sensor" of the opened model, refreshed by every fill and reset.
extern QString sensorId;
