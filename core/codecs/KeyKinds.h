#pragma once

#include "hidusb/FlashDataMap.h"

// The key page's fixed tables and the function kinds (KeyFunctionKind) as plain ints,
// for switches and tables over the stored byte.
namespace KeyKinds
{
enum Kind : int {
    Disabled = int(KeyFunctionKind::Disabled),
    MouseButton = int(KeyFunctionKind::MouseButton),
    DpiSwitch = int(KeyFunctionKind::DpiSwitch),
    HorizontalScroll = int(KeyFunctionKind::HorizontalScroll),
    FireKeyKind = int(KeyFunctionKind::RapidFire),
    KeyEvents = int(KeyFunctionKind::KeyEvents),
    MacroKind = int(KeyFunctionKind::PlayMacro),
    ReportRateSwitch = int(KeyFunctionKind::ReportRateSwitch),
    LightToggle = int(KeyFunctionKind::LightToggle),
    ProfileSwitch = int(KeyFunctionKind::ProfileSwitch),
    DpiLock = int(KeyFunctionKind::DpiLock),
    VerticalScroll = int(KeyFunctionKind::VerticalScroll),
};

// The page's rows, one per device key.
constexpr int RowCount = 12;

// The rows top to bottom with their keys: rows 4 and 5 hold keys 4 and 3. The page
// walks its keys in this order wherever it looks for one.
constexpr int keyOfRow[RowCount] = { 0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11 };

struct FactoryKey {
    int kind;
    int p1;
};

// What each key does out of the factory: shown while the mouse is away with no cache,
// and taken by a key whose macro is deleted when its model names no default.
constexpr FactoryKey factoryKeys[RowCount] = { { MouseButton, 1 }, { MouseButton, 2 }, { MouseButton, 4 },
    { MouseButton, 8 }, { MouseButton, 16 }, { DpiSwitch, 1 }, { DpiSwitch, 2 }, { DpiSwitch, 3 },
    { ReportRateSwitch, 0 }, { ReportRateSwitch, 0 }, { FireKeyKind, 10 }, { Disabled, 0 } };
} // namespace KeyKinds
