#pragma once

#include <QString>
#include <cstdint>

// The receiver's polling rate in kHz (1, 2, 4 or 8) for a connection mode byte, 0 for
// a mode that names no receiver. Mode 3 counts as 8 kHz, as the device tiles show it.
int receiverRateCode(uint8_t mode);
// The place of a counted connection mode (0, 4, 1, 5) by rising polling rate, 0 to 3;
// -1 for any other mode byte, mode 3 included.
int receiverModeRank(uint8_t mode);
// Config.ini key of the receiver's firmware model name for a rate code ("DM", "D2M",
// "D4M", "D8M"); empty for any other code.
QString receiverModelKey(int rateCode);
