#pragma once

#include "devicelink/FlashDataMap.h"

#include <QWidget>

// The sensor and performance page: report rate, DPI stages, lift-off distance and the
// sensor switches.
class Sensor : public QWidget
{
    Q_OBJECT
public:
    explicit Sensor(QWidget *parent = nullptr);
    ~Sensor() override;

public slots:
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap);
    void SlotUpDataSenSorUIB(FlashDataMap DataMap);
    void SlotUpDataReportRate(int index);
    void SlotUpDataDPI(int index);
    void SlotFormReset();
    void SlotHideModel(int index);
    void SlotAllLanguage(int index);

private:
    void fillFromImage(const FlashDataMap &image);
};
