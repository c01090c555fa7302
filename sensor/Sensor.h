#pragma once

#include "app/PageFill.h"
#include "hidusb/FlashDataMap.h"
#include "keys/SensorTable.h"

#include <QString>
#include <QWidget>

class SensorLOD;
class SensorRate;

// The sensor and performance page: report rate, DPI stages, lift-off distance and the
// sensor switches.
class Sensor : public QWidget
{
    Q_OBJECT
public:
    explicit Sensor(QWidget *parent = nullptr);
    ~Sensor() override;

    // DPI of a stage as the sensor reads its code: the register table's DPI when the
    // sensor has one, else 50 DPI per code step; then the stage's step bits.
    static int StageDpi(const DpiStage &stage, const QString &sensor);

public slots:
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap);
    void SlotUpDataSenSorUIB(FlashDataMap DataMap);
    void SlotUpDataReportRate(int index);
    void SlotUpDataDPI(int index);
    void SlotFormReset();
    void SlotHideModel(int index);
    void SlotAllLanguage(int index);

private:
    // mainVariant: the fill after a full read, which the wait notice watches.
    void fillFromImage(const FlashDataMap &img, PageFillSource source);
    // Shows a report-rate code from the device on the rate panel; other codes change
    // nothing.
    void ShowReportRate(int code);

    // The panels announce the device's values to the home page themselves.
    SensorRate *frameRate = nullptr;
    SensorLOD *frameLOD = nullptr;
};

// The sensor description of driver_sensor.h, read once by the first sensor page.
extern SensorTable sensorDescription;
// Config.ini "Sensor" of the opened model, refreshed by every fill.
extern QString sensorId;
