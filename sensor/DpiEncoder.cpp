#include "sensor/DpiEncoder.h"

#include "devicelink/FlashDataMap.h"

#include <QtGlobal>

DpiRanges dpiRanges;

namespace
{
// Decimal, or hexadecimal with "0x" as the type item is written; 0 when neither.
int readItem(const QString &item)
{
    const QString text = item.trimmed();
    bool ok = false;
    const int value = text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace

DpiRanges DpiRanges::fromList(const QStringList &items)
{
    DpiRanges ranges;
    if (items.size() < 4)
        return ranges;
    ranges.type = readItem(items.last());
    const int triples = qMin((items.size() - 1) / 3, MaxRanges);
    for (int r = 0; r < triples; ++r) {
        ranges.minima.append(readItem(items.at(3 * r)));
        ranges.maxima.append(readItem(items.at(3 * r + 1)));
        ranges.steps.append(readItem(items.at(3 * r + 2)));
    }
    return ranges;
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
