#pragma once

#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>

// Settings images for tests. In a patterned image every byte follows from its offset
// (offset * step + seed), so a shifted, lost or swapped byte shows in a comparison.
FlashDataMap patternImage(uint8_t seed = 3, uint8_t step = 7);

// A patterned image the simulated mouse can hold whole: the header and key bytes
// patterned, a report rate and stage count the device accepts, and a short macro on
// each of the 16 keys (its flash keeps only that much macro data).
FlashDataMap storablePatternImage();

// Puts every field whose values a mouse limits into one it stores (following the
// pattern where it can), so the settings import and the device cache take the image.
void fitToRanges(FlashDataMap &image);
// A patterned image with every value one a mouse can hold.
FlashDataMap fittedPatternImage(uint8_t seed = 3, uint8_t step = 7);

// The bytes of a packed record, as a file or the device gets them.
template <typename Record> QByteArray bytesOf(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record));
}

// The byte of an image at an offset, as the device's flash holds it.
inline int byteAt(const FlashDataMap &image, int offset)
{
    return reinterpret_cast<const uint8_t *>(&image)[offset];
}

// The two images hold the same bytes.
inline bool sameImage(const FlashDataMap &a, const FlashDataMap &b)
{
    return std::memcmp(a.bytes(), b.bytes(), FlashDataMapSize) == 0;
}

// Where two images first differ, as a failure message; empty when they are the same.
QString firstDifference(const FlashDataMap &actual, const FlashDataMap &expected);
