#include "core/codecs/DpiEncoder.h"

#include "hidusb/FlashDataMap.h"

#include <QtGlobal>

DpiRanges dpiRanges;

namespace
{
// The factor by which a range byte's step bits multiply the code's DPI.
int stepFactor(uint8_t range)
{
    return ((range & 0x22) ? 2 : 1) * ((range & 0x11) ? 2 : 1);
}

bool tenBitCodes(const QString &sensorId)
{
    return SensorTable::codeBits(sensorId) == 10;
}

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

int DpiRanges::snap(int value, int *pageStep) const
{
    const int n = count();
    if (n < 1 || n > MaxRanges)
        return value;
    for (int k = 0; k < n; ++k) {
        const int step = steps.at(k);
        if (k > 0 && maxima.at(k - 1) < value && value < minima.at(k)) {
            if (step > 0)
                *pageStep = step;
            return minima.at(k);
        }
        if (minima.at(k) <= value && value <= maxima.at(k)) {
            // A range without a step snaps nothing rather than divide by zero.
            if (step <= 0)
                return value;
            *pageStep = step;
            return value - value % step;
        }
    }
    return value;
}

int DpiRanges::stepUp(int value) const
{
    const int n = count();
    for (int r = 0; r + 1 < n; ++r) {
        if (minima.at(r) <= value && value < maxima.at(r))
            return value + steps.at(r);
        if (maxima.at(r) <= value && value < minima.at(r + 1))
            return minima.at(r + 1);
    }
    if (n > 0 && minima.at(n - 1) <= value && value <= maxima.at(n - 1))
        return value + steps.at(n - 1);
    return value;
}

int DpiRanges::stepDown(int value) const
{
    const int n = count();
    for (int r = 0; r < n; ++r) {
        if (minima.at(r) <= value && value <= maxima.at(r))
            return value - steps.at(r);
        if (r + 1 < n && maxima.at(r) < value && value < minima.at(r + 1))
            return minima.at(r + 1);
    }
    return value;
}

StageDpiCode EncodeStageDpi(
    const SensorTable &table, const QString &sensorId, const DpiRanges &ranges, int dpi)
{
    // The range byte's step bits, which say the factor of the code's DPI.
    uint8_t stepBits = 0;
    if (ranges.type == 0x33) {
        for (int k = qMin(ranges.count(), int(DpiRanges::MaxRanges)) - 1; k >= 0; --k) {
            if (dpi < ranges.minima.at(k))
                continue;
            static const uint8_t bitsOfRange[DpiRanges::MaxRanges] = { 0x00, 0x22, 0x11, 0x33 };
            stepBits = bitsOfRange[k];
            break;
        }
    } else if (ranges.type == 0x22 || ranges.type == 0x11) {
        if (ranges.count() > 0 && dpi > ranges.maxima.at(0))
            stepBits = uint8_t(ranges.type);
    }
    const int multiplier = stepFactor(stepBits);

    StageDpiCode result;
    const int maxCode = SensorTable::maxCode(sensorId);
    // Without a register table the table's encoder counts 50 DPI per code from 50.
    const int code = table.encodeDpi(sensorId, dpi / multiplier, maxCode);
    if (code < 0)
        return result;
    result.code = code;
    result.stepBits = stepBits;
    result.dpi = table.decodeCode(sensorId, code) * multiplier;
    const int high = tenBitCodes(sensorId) ? (code >> 8) & 3 : 0;
    result.codeByte = uint8_t(code & 0xFF);
    result.rangeByte = uint8_t((stepBits & 0x33) | (high << 2) | (high << 6));
    return result;
}

int DecodeStageDpi(const SensorTable &table, const QString &sensorId, const DpiStage &stage)
{
    // The whole code, high bits included: a register table holds codes above 255 too.
    const int code = stage.xCode | (tenBitCodes(sensorId) ? ((stage.range >> 6) & 3) << 8 : 0);
    return table.decodeCode(sensorId, code) * stepFactor(stage.range);
}

int FitStageCount(int countByte)
{
    return qBound(1, countByte, int(FlashDataMap::StageCount));
}

int FitCurrentStage(int currentByte, int count)
{
    return qBound(0, currentByte, FitStageCount(count) - 1);
}
