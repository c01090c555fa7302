#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>

// The values each field of a settings image may hold, in one table for every reader of
// images from outside the device: the settings import and the device cache file. A
// field whose byte may be anything (colours, sleep time, sensor mode, DPI codes) is not
// listed.
namespace ImageRanges
{
// The name of the first field holding a value no mouse stores; empty when all fit.
QString misfit(const FlashDataMap &image);
inline bool fits(const FlashDataMap &image)
{
    return misfit(image).isEmpty();
}
} // namespace ImageRanges
