#pragma once

#include "core/codecs/SensorTable.h"
#include "hidusb/FlashDataMap.h"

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

    // The value on the step grid of its range; a value between two ranges goes to the
    // next range's minimum. Without ranges (or with more than four) the value stays, and
    // so does one in a range without a step. `pageStep` receives the step of the range
    // the result lies in and is left alone when there is none.
    int snap(int value, int *pageStep) const;
    // DPI + and DPI -: one step of the range the value lies in; from between two ranges,
    // the upper range's minimum. A value outside every range stays.
    int stepUp(int value) const;
    int stepDown(int value) const;
};

// The ranges of the opened model, filled by the sensor page.
extern DpiRanges dpiRanges;

// The one codec of a stage's DPI. A stage holds the register code (up to ten bits) in
// its X and Y code bytes, and in its range byte the step bits (0x00, 0x11, 0x22 or
// 0x33: 0x22 doubles the code's DPI, 0x11 doubles it again) and, for the sensors with
// 10-bit codes, code bits 8-9 in bits 2-3 (X) and 6-7 (Y).
struct StageDpiCode {
    int code = -1;
    uint8_t stepBits = 0;
    // The DPI the code stands for, which is the value to show: a DPI the register
    // table lacks becomes the nearest one it has.
    int dpi = 0;
    // The bytes to write: X and Y code, then the range byte.
    uint8_t codeByte = 0;
    uint8_t rangeByte = 0;

    bool valid() const { return code >= 0; }
};

// Encodes `dpi` for the sensor. The range picks the multiplier; the register table of
// the sensor, when it has one, gives the code of dpi / multiplier (its nearest entry
// when it lacks that DPI), else the code counts 50 DPI per step from 50. Invalid when
// no code fits the sensor's code width.
StageDpiCode EncodeStageDpi(
    const SensorTable &table, const QString &sensorId, const DpiRanges &ranges, int dpi);

// The DPI a stage's bytes stand for. Code bits 8-9 are read from range bits 6-7.
int DecodeStageDpi(const SensorTable &table, const QString &sensorId, const DpiStage &stage);

// The device's stage-count and current-stage bytes made safe to show: the count in
// 1..8, then the current stage in 0..count-1.
int FitStageCount(int countByte);
int FitCurrentStage(int currentByte, int count);
