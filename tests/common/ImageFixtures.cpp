/*
 * Builds settings images whose bytes follow a pattern, and bends such images into values a mouse
 * can hold. patternImage() fills every byte, and fitToRanges() then folds the limited fields into
 * range in place; fittedPatternImage() runs the two in that order. storablePatternImage() instead
 * patterns only the bytes before the macros and writes short macros by hand. firstDifference()
 * puts a mismatch into words.
 */
#include "ImageFixtures.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace
{
// The byte is used as an index, not matched against the list: 7 with { 1, 2, 4, 8, 16 } gives
// index 2 and so 4. A value already in the list can therefore change, and fitting an image twice
// can give a different one.
uint8_t pick(uint8_t byte, std::initializer_list<int> values)
{
    return uint8_t(values.begin()[byte % values.size()]);
}

void fitEvents(KeyEvent *events, int count, std::initializer_list<int> types)
{
    for (int i = 0; i < count; ++i) {
        events[i].action %= 2;
        events[i].type = pick(events[i].type, types);
    }
}
} // namespace

FlashDataMap patternImage(uint8_t seed, uint8_t step)
{
    FlashDataMap image;
    uint8_t *bytes = image.bytes();
    // Values wrap at 256: with the default seed and step, offset 40 gives 40 * 7 + 3 = 283, stored
    // as 27.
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
        // The name and the event values depend on k, so macros swapped between keys show up in a
        // comparison.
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

void fitToRanges(FlashDataMap &image)
{
    image.reportRate = pick(image.reportRate, { 1, 2, 4, 8, 16, 32, 64 });
    image.dpiStageCount = uint8_t(1 + image.dpiStageCount % FlashDataMap::StageCount);
    // The count is fitted first: it is then at least 1, so the division is valid and the current
    // stage stays below it.
    image.dpiStageCurrent %= image.dpiStageCount;
    image.kfps20 %= 2;
    image.liftOffDistance = uint8_t(1 + image.liftOffDistance % 3);
    image.debounceMs %= 16;
    image.motionSync %= 2;
    image.angleSnapping %= 2;
    image.rippleControl %= 2;
    image.movingOffLight %= 2;
    image.performance %= 2;
    image.performanceTime = pick(image.performanceTime, { 1, 3, 6, 12, 18, 30, 60, 90, 210, 240 });
    // Taken as unsigned first, since a negative remainder would fall below -30. A byte of 200
    // gives 200 % 61 - 30 = -13, and the range is -30 to 30.
    image.angleTune = int8_t(uint8_t(image.angleTune) % 61 - 30);
    image.angleTuneSet %= 2;
    image.dpiLedMode = uint8_t(1 + image.dpiLedMode % 2);
    image.dpiLedSpeed = uint8_t(1 + image.dpiLedSpeed % 5);
    image.dpiLedOn %= 2;
    image.lightMode = uint8_t(1 + image.lightMode % 6);
    image.lightSpeed %= 10;
    image.lightBrightness %= 10;
    image.lightOn %= 2;
    for (DpiStage &stage : image.dpiStage)
        stage.range = uint8_t((stage.range & 0xCF) | ((stage.range & 0x03) << 4));
    for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
        KeyFunction &function = image.keyFunction[k];
        // The kind is fitted before the switch, because it decides which limits the parameters
        // get.
        function.kind %= 12;
        switch (KeyFunctionKind(function.kind)) {
        case KeyFunctionKind::MouseButton:
            function.p1 = pick(function.p1, { 1, 2, 4, 8, 16 });
            break;
        case KeyFunctionKind::DpiSwitch:
            function.p1 = pick(function.p1, { 1, 2, 3 });
            break;
        case KeyFunctionKind::HorizontalScroll:
        case KeyFunctionKind::VerticalScroll:
            function.p1 = pick(function.p1, { 1, 2 });
            break;
        case KeyFunctionKind::RapidFire:
            function.p1 = function.p1 < 10 ? uint8_t(10) : function.p1;
            function.p2 %= 4;
            break;
        case KeyFunctionKind::PlayMacro:
            function.p1 %= FlashDataMap::KeyCount;
            function.p2 = uint8_t(1 + function.p2 % 250);
            break;
        case KeyFunctionKind::LightToggle:
            function.p1 = pick(function.p1, { 0, 1, 3, 4 });
            break;
        default:
            break;
        }
        KeyEventsRecord &events = image.keyEvents[k];
        // The count is bounded before it is used as the loop limit, so fitEvents stays inside the
        // array. Events past the count keep their pattern bytes.
        events.count %= KeyEventsRecord::MaxEvents + 1;
        fitEvents(events.events, events.count, { 0, 1, 2 });
        MacroRecord &macro = image.macro[k];
        macro.nameLength %= MacroRecord::MaxNameBytes + 1;
        macro.eventCount %= MacroRecord::MaxEvents + 1;
        fitEvents(macro.events, macro.eventCount, { 0, 1, 4 });
    }
}

FlashDataMap fittedPatternImage(uint8_t seed, uint8_t step)
{
    FlashDataMap image = patternImage(seed, step);
    fitToRanges(image);
    return image;
}
