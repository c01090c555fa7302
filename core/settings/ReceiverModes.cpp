/*
 * Looks up connection modes in a small table whose row order is the rank, so reordering rows
 * changes the ranks. Mode 4 is in row 1: rank 1, rate code 2.
 */
#include "core/settings/ReceiverModes.h"

#include "core/settings/ConfigIni.h"

namespace
{
struct ModeRate {
    uint8_t mode;
    int rateCode;
};
// The receiver's connection modes, slowest polling rate first.
constexpr ModeRate modeRates[] = { { 0, 1 }, { 4, 2 }, { 1, 4 }, { 5, 8 } };
} // namespace

int receiverModeRank(uint8_t mode)
{
    for (int rank = 0; rank < int(sizeof modeRates / sizeof modeRates[0]); ++rank) {
        if (modeRates[rank].mode == mode)
            return rank;
    }
    return -1;
}

int receiverRateCode(uint8_t mode)
{
    // Answered before the lookup, since mode 3 has no row and would give 0.
    if (mode == 3)
        return 8;
    const int rank = receiverModeRank(mode);
    return rank < 0 ? 0 : modeRates[rank].rateCode;
}

QString receiverModelKey(int rateCode)
{
    return ConfigTable::receiverModelKey(rateCode);
}
