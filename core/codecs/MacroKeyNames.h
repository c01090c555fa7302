#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>
#include <QStringList>
#include <optional>

// The names macro steps use for their keys and their conversions: virtual-key
// codes from the keyboard hook, the code and kind texts of macro files, and the
// kind and usage of device macro events. Plain lookups over KeyTable and the five
// mouse-button names; an unknown name or code gives an empty answer, never an error.

// Kinds of a macro step's key, as files and the device keep them.
enum MacroKeyKind { MacroKindModifier = 0, MacroKindKeyboard = 1, MacroKindMouse = 4 };

// Name of a virtual-key code; no entry for a code outside the table. VK 12 has an
// entry whose name is empty.
std::optional<QString> VirtualKeyToKeyName(int vk);
// {code text "0x" + two upper-case hex digits, kind text "1", "0" or "4"}; empty
// when the name is in no table. The empty name is keyboard usage 0.
QStringList KeyNameToHidCode(const QString &name);
// Name of a code text of a macro file line with its kind; the code text must be
// written exactly as KeyNameToHidCode writes it.
QString HidCodeToKeyName(const QString &code, int kind);
// Name of a device event's usage and kind (mouse buttons excepted: see
// MouseButtonToName). Keypad Enter, which has no row, reads "Enter".
QString HidUsageToKeyName(int usage, int kind);
// Name of a device event's mouse-button code; empty for a code that is no button.
QString MouseButtonToName(int code);
// Kind and usage of event eventIndex of a device macro record from a step name.
// `keyIndex` is not used; action and delay are the caller's.
void KeyNameToMacroEvent(const QString &name, int keyIndex, int eventIndex, MacroRecord &record);

// Sets the five mouse-button names from the "InsertEventOptions" labels of a language.
void SetMouseButtonNames(int language);
// The current mouse-button name of a label of these buttons in any language, so a
// step named in another language keeps its button; the label itself otherwise.
QString CurrentMouseButtonName(const QString &label);
