#include "sensor/DpiEncoder.h"

#include "hidusb/FlashDataMap.h"

#include <QtGlobal>

DpiRanges dpiRanges;

namespace
{
// Decimal, or hexadecimal with "0x" as the type item is written; false when neither.
bool readItem(const QString &item, int *value)
{
    const QString text = item.trimmed();
    bool ok = false;
    *value = text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
    if (!ok)
        *value = 0;
    return ok;
}
} // namespace

DpiRanges DpiRanges::fromList(const QStringList &items)
{
    DpiRanges ranges;
    const int triples = (items.size() - 1) / 3;
    if (items.size() < 4 || triples > MaxRanges)
        return ranges;
    // A triple the slider cannot step through (no number, a step of 0 or less, the
    // minimum above the maximum) makes the whole list unusable: no ranges at all.
    DpiRanges read;
    readItem(items.last(), &read.type);
    for (int r = 0; r < triples; ++r) {
        int minimum = 0;
        int maximum = 0;
        int step = 0;
        if (!readItem(items.at(3 * r), &minimum) || !readItem(items.at(3 * r + 1), &maximum)
            || !readItem(items.at(3 * r + 2), &step) || step <= 0 || minimum > maximum)
            return ranges;
        read.minima.append(minimum);
        read.maxima.append(maximum);
        read.steps.append(step);
    }
    return read;
}

StageDpiCode EncodeStageDpi(
    const SensorTable &table, const QString &sensorId, const DpiRanges &ranges, int dpi)
{
    // The range byte's step bits and the factor by which they multiply the code's DPI.
    int multiplier = 1;
    uint8_t stepBits = 0;
    if (ranges.type == 0x33) {
        for (int k = qMin(ranges.count(), int(DpiRanges::MaxRanges)) - 1; k >= 0; --k) {
            if (dpi < ranges.minima.at(k))
                continue;
            static const uint8_t bitsOfRange[DpiRanges::MaxRanges] = { 0x00, 0x22, 0x11, 0x33 };
            static const int factorOfRange[DpiRanges::MaxRanges] = { 1, 2, 2, 4 };
            stepBits = bitsOfRange[k];
            multiplier = factorOfRange[k];
            break;
        }
    } else if (ranges.type == 0x22 || ranges.type == 0x11) {
        if (ranges.count() > 0 && dpi > ranges.maxima.at(0)) {
            stepBits = uint8_t(ranges.type);
            multiplier = 2;
        }
    }

    StageDpiCode result;
    const int maxCode = SensorTable::maxCode(sensorId);
    // Without a register table the table's encoder counts 50 DPI per code from 50.
    const int code = table.encodeDpi(sensorId, dpi / multiplier, maxCode);
    if (code < 0)
        return result;
    result.code = code;
    result.stepBits = stepBits;
    result.dpi = table.decodeCode(sensorId, code) * multiplier;
    return result;
}

int FitStageCount(int countByte)
{
    return qBound(1, countByte, int(FlashDataMap::StageCount));
}

int FitCurrentStage(int currentByte, int count)
{
    return qBound(0, currentByte, FitStageCount(count) - 1);
}
