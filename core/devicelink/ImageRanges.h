#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>
#include <cstddef>

// The values each field of a settings image may hold, in one table for every reader of
// images from outside the device (the settings import and the device cache file) and for
// the device's reports of a part of its image. A field whose byte may be anything
// (colours, sleep time, sensor mode, DPI codes) is not listed.
namespace ImageRanges
{
// The name of the first field holding a value no mouse stores; empty when all fit.
QString misfit(const FlashDataMap &image);
inline bool fits(const FlashDataMap &image)
{
    return misfit(image).isEmpty();
}
// The same for the fields among count bytes from first alone: the part of the image a
// device report brings.
QString misfitWithin(const FlashDataMap &image, std::size_t first, std::size_t count);
} // namespace ImageRanges
