#include "ImageFixtures.h"

#include <cstddef>
#include <cstring>

FlashDataMap patternImage(uint8_t seed, uint8_t step)
{
    FlashDataMap image;
    uint8_t *bytes = image.bytes();
    for (int i = 0; i < FlashDataMapSize; ++i)
        bytes[i] = uint8_t(i * step + seed);
    return image;
}

FlashDataMap storablePatternImage()
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof(image));
    uint8_t *b = image.bytes();
    for (int i = 0; i < int(offsetof(FlashDataMap, macro)); ++i)
        b[i] = uint8_t((i * 7 + 3) & 0xFF);
    image.reportRate = 1;
    image.dpiStageCount = 4;
    image.dpiStageCurrent = 1;
    for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
        MacroRecord &macro = image.macro[k];
        macro.nameLength = 2;
        macro.name[0] = 'M';
        macro.name[1] = char('a' + k);
        macro.eventCount = 2;
        macro.events[0] = KeyEvent { 0, 1, uint16_t(4 + k), 20 };
        macro.events[1] = KeyEvent { 1, 1, uint16_t(4 + k), 30 };
    }
    return image;
}

QString firstDifference(const FlashDataMap &actual, const FlashDataMap &expected)
{
    for (int i = 0; i < FlashDataMapSize; ++i) {
        if (actual.bytes()[i] != expected.bytes()[i])
            return QStringLiteral("byte 0x%1 is %2, expected %3")
                .arg(i, 2, 16, QLatin1Char('0'))
                .arg(actual.bytes()[i])
                .arg(expected.bytes()[i]);
    }
    return QString();
}
