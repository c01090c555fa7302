#pragma once

#include <QMetaType>
#include <cstddef>
#include <cstdint>

// The decoded settings image of one mouse. The device library reads and writes
// this very record, so every offset and width here is binding byte for byte.

enum class KeyFunctionKind : uint8_t {
    Disabled = 0,
    MouseButton = 1,
    DpiSwitch = 2,
    HorizontalScroll = 3,
    RapidFire = 4,
    KeyEvents = 5,
    PlayMacro = 6,
    ReportRateSwitch = 7,
    LightToggle = 8,
    ProfileSwitch = 9,
    DpiLock = 10,
    VerticalScroll = 11,
};

enum class KeyEventAction : uint8_t { Press = 0, Release = 1 };

enum class KeyEventType : uint8_t {
    Modifier = 0,
    Keyboard = 1,
    Consumer = 2,
    MouseButton = 4,
};

#pragma pack(push, 1)

struct KeyFunction {
    uint8_t kind;
    uint8_t p1;
    uint8_t p2;
};

// Multi-byte fields are little-endian on the device; this record is only ever
// built on little-endian hosts, as the device library expects.
struct KeyEvent {
    uint8_t action;
    uint8_t type;
    uint16_t code;
    uint32_t delay;
};

struct KeyEventsRecord {
    static constexpr int MaxEvents = 6;
    uint8_t count;
    uint8_t reserved[3];
    KeyEvent events[MaxEvents];
};

struct MacroRecord {
    static constexpr int MaxEvents = 70;
    static constexpr int MaxNameBytes = 30;
    uint8_t nameLength;
    char name[MaxNameBytes];
    uint8_t eventCount;
    KeyEvent events[MaxEvents];
};

struct DpiStage {
    uint8_t xCode;
    uint8_t yCode;
    uint8_t range;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct FlashDataMap {
    static constexpr int KeyCount = 16;
    static constexpr int StageCount = 8;

    uint8_t reportRate; // 0
    uint8_t dpiStageCount; // 1
    uint8_t dpiStageCurrent; // 2
    uint8_t reserved3; // 3
    uint8_t kfps20; // 4
    uint8_t liftOffDistance; // 5
    uint8_t debounceMs; // 6
    uint8_t motionSync; // 7
    uint8_t sleepTime; // 8
    uint8_t angleSnapping; // 9
    uint8_t rippleControl; // 10
    uint8_t movingOffLight; // 11
    uint8_t performance; // 12
    uint8_t performanceTime; // 13
    uint8_t sensorMode; // 14
    int8_t angleTune; // 15
    uint8_t angleTuneSet; // 16
    uint8_t reserved17[19]; // 17..35
    DpiStage dpiStage[StageCount]; // 36..83
    uint8_t dpiLedMode; // 84
    uint8_t dpiLedBrightness; // 85
    uint8_t dpiLedSpeed; // 86
    uint8_t dpiLedOn; // 87
    uint8_t lightMode; // 88
    uint8_t lightR; // 89
    uint8_t lightG; // 90
    uint8_t lightB; // 91
    uint8_t lightSpeed; // 92
    uint8_t lightBrightness; // 93
    uint8_t lightOn; // 94
    KeyFunction keyFunction[KeyCount]; // 95..142
    uint8_t reserved143; // 143
    KeyEventsRecord keyEvents[KeyCount]; // 144..975
    MacroRecord macro[KeyCount]; // 976..10447

    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(this); }
    const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(this); }
};

#pragma pack(pop)

static_assert(sizeof(KeyFunction) == 3, "KeyFunction is 3 bytes");
static_assert(sizeof(KeyEvent) == 8, "KeyEvent is 8 bytes");
static_assert(sizeof(KeyEventsRecord) == 52, "KeyEventsRecord is 52 bytes");
static_assert(sizeof(MacroRecord) == 592, "MacroRecord is 592 bytes");
static_assert(sizeof(DpiStage) == 6, "DpiStage is 6 bytes");
static_assert(sizeof(FlashDataMap) == 10448, "FlashDataMap is 10448 bytes");
static_assert(offsetof(FlashDataMap, angleTune) == 15, "angle tune at byte 15");
static_assert(offsetof(FlashDataMap, dpiStage) == 36, "DPI stages at byte 36");
static_assert(offsetof(FlashDataMap, dpiLedMode) == 84, "DPI indicator at byte 84");
static_assert(offsetof(FlashDataMap, lightMode) == 88, "mouse light at byte 88");
static_assert(offsetof(FlashDataMap, keyFunction) == 95, "key functions at byte 95");
static_assert(offsetof(FlashDataMap, keyEvents) == 144, "key-event records at byte 144");
static_assert(offsetof(FlashDataMap, macro) == 976, "macro records at byte 976");
static_assert(offsetof(MacroRecord, eventCount) == 31, "macro event count at byte 31");

// The device's own packing of a stage's DPI code, kept apart from the application's
// codec (core/codecs/DpiEncoder) so a fault in either shows against the other in the tests.
// Sensors with 10-bit codes keep code bits 8-9 in range bits 2-3 (X) and 6-7 (Y).
inline void SetStageCode(DpiStage *stage, int code, uint8_t stepBits, bool tenBitCodes)
{
    const int high = tenBitCodes ? (code >> 8) & 3 : 0;
    stage->xCode = uint8_t(code & 0xFF);
    stage->yCode = stage->xCode;
    stage->range = uint8_t((stepBits & 0x33) | (high << 2) | (high << 6));
}

constexpr int FlashDataMapSize = int(sizeof(FlashDataMap));
// Length of the settings dump the device sends for a full read.
constexpr int SettingsDumpSize = 6912;

// The receiver record carried by SigRGBValue; byte 0 is the status-LED option 1..3,
// the other bytes belong to the device library and pass through unchanged.
struct DongleRGB {
    uint8_t bytes[10];
};
static_assert(sizeof(DongleRGB) == 10, "DongleRGB is 10 bytes");

// The receiver's light bar, read and written whole by the device library.
struct DongleLightBar {
    uint8_t mode; // 0..6, 0 is off
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t speed; // level 1..10 minus 1
    uint8_t brightness; // level 1..10 minus 1
    uint8_t on; // 1 while mode is not 0

    uint8_t *bytes() { return reinterpret_cast<uint8_t *>(this); }
    const uint8_t *bytes() const { return reinterpret_cast<const uint8_t *>(this); }
};
static_assert(sizeof(DongleLightBar) == 7, "DongleLightBar is 7 bytes");
static_assert(offsetof(DongleLightBar, on) == 6, "light-bar on flag at byte 6");

// What the receiver's three status LEDs show, 0..3 each.
struct DongleIndicatorLed {
    uint8_t led[3];
};
static_assert(sizeof(DongleIndicatorLed) == 3, "DongleIndicatorLed is 3 bytes");

Q_DECLARE_METATYPE(FlashDataMap)
Q_DECLARE_METATYPE(DongleRGB *)
