#pragma once

#include "keys/SensorTable.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

// The DPI ranges of a model, Config.ini "DPIRange" of its Drive group: triples of
// minimum, maximum and step in range order, then the sensor's range type (0x11, 0x22
// or 0x33), which says how the stage range byte multiplies the register code's DPI.
struct DpiRanges {
    static constexpr int MaxRanges = 4;

    int type = 0;
    QVector<int> minima;
    QVector<int> maxima;
    QVector<int> steps;

    int count() const { return minima.size(); }
    // Whole triples, one to four, then the type. A list without a type and a whole
    // triple, with more than four triples, or with any triple that is not three numbers
    // with a step above 0 and the minimum not above the maximum gives no ranges.
    static DpiRanges fromList(const QStringList &items);
};

// The ranges of the opened model, filled by the sensor page.
extern DpiRanges dpiRanges;

// A DPI value as the sensor stores it in a stage: the register code (up to ten bits),
// the step bits of the range byte (0x00, 0x11, 0x22 or 0x33) and the DPI the code
// stands for, which is the value to show: a DPI the register table lacks becomes the
// nearest one it has.
struct StageDpiCode {
    int code = -1;
    uint8_t stepBits = 0;
    int dpi = 0;

    bool valid() const { return code >= 0; }
};

// Encodes `dpi` for the sensor. The range picks the multiplier; the register table of
// the sensor, when it has one, gives the code of dpi / multiplier (its nearest entry
// when it lacks that DPI), else the code counts 50 DPI per step from 50. Invalid when
// no code fits the sensor's code width.
StageDpiCode EncodeStageDpi(
    const SensorTable &table, const QString &sensorId, const DpiRanges &ranges, int dpi);

// The device's stage-count and current-stage bytes made safe to show: the count in
// 1..8, then the current stage in 0..count-1.
int FitStageCount(int countByte);
int FitCurrentStage(int currentByte, int count);
