/*
 * Checks a settings image against the values its fields may hold and answers with the name of the
 * first that does not fit, or an empty string. The single-byte header fields are described in one
 * table, which misfitWithin walks for a given stretch of the image. misfit runs that walk over the
 * whole image, then adds what the table cannot express: the current stage against the stage count,
 * the step bits of the stages, and the function, events and macro of each key.
 */
#include "core/devicelink/ImageRanges.h"

#include "core/codecs/SettingCodes.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace
{
// A byte of the header: either one of a list of values, or a range.
struct HeaderField {
    const char *name;
    std::size_t offset;
    int low;
    int high;
    std::vector<int> values; // when not empty, the only values allowed
    // The byte is read as two's complement: 0xE2 counts as -30, where unsigned it would be 226 and
    // miss a range of -30 to 30.
    bool isSigned = false;
};

std::vector<int> reportRateCodes()
{
    std::vector<int> codes;
    for (const SettingCodes::ReportRate &rate : SettingCodes::ReportRates)
        codes.push_back(rate.code);
    return codes;
}

const std::vector<HeaderField> &headerFields()
{
    // Built once, on the first call. Row order decides which field is named when several are
    // wrong, and offsetof keeps the rows right if the struct's layout changes.
    static const std::vector<HeaderField> fields {
        { "reportRate", offsetof(FlashDataMap, reportRate), 0, 0, reportRateCodes() },
        { "dpiStageCount", offsetof(FlashDataMap, dpiStageCount), 1, FlashDataMap::StageCount, {} },
        { "kfps20", offsetof(FlashDataMap, kfps20), 0, 1, {} },
        { "liftOffDistance", offsetof(FlashDataMap, liftOffDistance), 1, 3, {} },
        { "debounceMs", offsetof(FlashDataMap, debounceMs), 0, 15, {} },
        { "motionSync", offsetof(FlashDataMap, motionSync), 0, 1, {} },
        { "angleSnapping", offsetof(FlashDataMap, angleSnapping), 0, 1, {} },
        { "rippleControl", offsetof(FlashDataMap, rippleControl), 0, 1, {} },
        { "movingOffLight", offsetof(FlashDataMap, movingOffLight), 0, 1, {} },
        { "performance", offsetof(FlashDataMap, performance), 0, 1, {} },
        { "performanceTime", offsetof(FlashDataMap, performanceTime), 0, 0,
            { std::begin(SettingCodes::TimeCodes), std::end(SettingCodes::TimeCodes) } },
        { "angleTune", offsetof(FlashDataMap, angleTune), -30, 30, {}, true },
        { "angleTuneSet", offsetof(FlashDataMap, angleTuneSet), 0, 1, {} },
        { "dpiLedMode", offsetof(FlashDataMap, dpiLedMode), 1, 2, {} },
        { "dpiLedSpeed", offsetof(FlashDataMap, dpiLedSpeed), 1, 5, {} },
        { "dpiLedOn", offsetof(FlashDataMap, dpiLedOn), 0, 1, {} },
        { "lightMode", offsetof(FlashDataMap, lightMode), 1, 6, {} },
        { "lightSpeed", offsetof(FlashDataMap, lightSpeed), 0, 9, {} },
        { "lightBrightness", offsetof(FlashDataMap, lightBrightness), 0, 9, {} },
        { "lightOn", offsetof(FlashDataMap, lightOn), 0, 1, {} },
    };
    return fields;
}

bool holds(const HeaderField &field, const FlashDataMap &image)
{
    const uint8_t byte = image.bytes()[field.offset];
    const int value = field.isSigned ? int(int8_t(byte)) : int(byte);
    // A filled list replaces the range, so the 0, 0 given for reportRate and performanceTime is
    // not consulted.
    if (!field.values.empty())
        return std::find(field.values.begin(), field.values.end(), value) != field.values.end();
    return value >= field.low && value <= field.high;
}

bool oneOf(int value, std::initializer_list<int> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The first parameter, and the second where the kind gives it a range, of a key function.
bool keyFunctionFits(const KeyFunction &function)
{
    // There is no default case: a kind outside the enumerators drops past the switch and is
    // refused.
    switch (KeyFunctionKind(function.kind)) {
    case KeyFunctionKind::MouseButton:
        return oneOf(function.p1, { 1, 2, 4, 8, 16 });
    case KeyFunctionKind::DpiSwitch:
        return oneOf(function.p1, { 1, 2, 3 });
    case KeyFunctionKind::HorizontalScroll:
    case KeyFunctionKind::VerticalScroll:
        return oneOf(function.p1, { 1, 2 });
    case KeyFunctionKind::RapidFire:
        return function.p1 >= 10 && function.p2 <= 3;
    case KeyFunctionKind::PlayMacro:
        // p1 must be a key index. For p2, 0, 251 and 252 are refused, while 1 to 250 and 253
        // upwards pass.
        return function.p1 < FlashDataMap::KeyCount
            && ((function.p2 >= 1 && function.p2 <= 250) || function.p2 >= 253);
    case KeyFunctionKind::LightToggle:
        return oneOf(function.p1, { 0, 1, 3, 4 });
    case KeyFunctionKind::Disabled:
    case KeyFunctionKind::KeyEvents:
    case KeyFunctionKind::ReportRateSwitch:
    case KeyFunctionKind::ProfileSwitch:
    case KeyFunctionKind::DpiLock:
        return true;
    }
    return false; // a kind no code builds
}

// Reads count entries without knowing the array's size, so the caller must check count against the
// maximum first. A count of 0 fits.
bool eventsFit(const KeyEvent *events, int count, std::initializer_list<int> types)
{
    for (int i = 0; i < count; ++i) {
        if (events[i].action > uint8_t(KeyEventAction::Release) || !oneOf(events[i].type, types))
            return false;
    }
    return true;
}

// The step bits of a stage: one of 0x00, 0x11, 0x22, 0x33, X and Y alike.
bool stageRangeFits(const DpiStage &stage)
{
    // Bits 0-1 are compared with bits 4-5: 0x22 gives 2 and 2 and fits, 0x21 gives 1 and 2 and
    // does not.
    return (stage.range & 0x03) == ((stage.range >> 4) & 0x03);
}
} // namespace

QString ImageRanges::misfitWithin(const FlashDataMap &image, std::size_t first, std::size_t count)
{
    for (const HeaderField &field : headerFields()) {
        // The stretch is half-open: first 10 with count 2 covers offsets 10 and 11, not 12.
        if (field.offset >= first && field.offset < first + count && !holds(field, image))
            return QString::fromLatin1(field.name);
    }
    return QString();
}

QString ImageRanges::misfit(const FlashDataMap &image)
{
    const QString header = misfitWithin(image, 0, sizeof(FlashDataMap));
    if (!header.isEmpty())
        return header;
    // The stage index starts at 0, so with 4 stages 3 is the last that fits. The table has already
    // held the count to at least 1.
    if (image.dpiStageCurrent >= image.dpiStageCount)
        return QStringLiteral("dpiStageCurrent");
    for (int s = 0; s < FlashDataMap::StageCount; ++s) {
        if (!stageRangeFits(image.dpiStage[s]))
            return QStringLiteral("dpiStage[%1].range").arg(s);
    }
    for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
        if (!keyFunctionFits(image.keyFunction[k]))
            return QStringLiteral("keyFunction[%1]").arg(k);
        const KeyEventsRecord &events = image.keyEvents[k];
        // The count is tested first, so the short circuit keeps eventsFit inside the array. Key
        // events may be of the consumer type but not mouse buttons; macros below are the reverse.
        if (events.count > KeyEventsRecord::MaxEvents
            || !eventsFit(events.events, events.count,
                { int(KeyEventType::Modifier), int(KeyEventType::Keyboard), int(KeyEventType::Consumer) }))
            return QStringLiteral("keyEvents[%1]").arg(k);
        const MacroRecord &macro = image.macro[k];
        if (macro.nameLength > MacroRecord::MaxNameBytes)
            return QStringLiteral("macro[%1].nameLength").arg(k);
        if (macro.eventCount > MacroRecord::MaxEvents
            || !eventsFit(macro.events, macro.eventCount,
                { int(KeyEventType::Modifier), int(KeyEventType::Keyboard), int(KeyEventType::MouseButton) }))
            return QStringLiteral("macro[%1].events").arg(k);
    }
    return QString();
}
