/*
 * Linear searches that turn device codes into table indexes or a rate, with -1 or 0 for a code not
 * found.
 */
#include "core/codecs/SettingCodes.h"

namespace SettingCodes
{
int reportRateIndex(int code)
{
    for (int i = 0; i < ReportRateCount; ++i) {
        if (ReportRates[i].code == code)
            return i;
    }
    return -1;
}

int reportRateHz(int code)
{
    const int index = reportRateIndex(code);
    return index < 0 ? 0 : ReportRates[index].hz;
}

int timeIndex(int code)
{
    // Stops before the last two entries, so 210 and 240 give -1.
    for (int i = 0; i < TimeCount; ++i) {
        if (TimeCodes[i] == code)
            return i;
    }
    return -1;
}
} // namespace SettingCodes
