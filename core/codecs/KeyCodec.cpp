/*
 * Turns key names into the press and release events the mouse keeps, and turns such events back
 * into names. A combination text is split, cut to three names, and each name is tried as a
 * sideless modifier, then as a keyboard key, before it goes into a press event and its mirrored
 * release. A multimedia function uses the same record with two consumer events, so on reading the
 * type of the first event tells the two apart. Nothing is kept here between calls but the constant
 * multimedia list; key rows come from KeyTable and DPI codes from the SensorTable passed in.
 */
#include "core/codecs/KeyCodec.h"

#include "core/codecs/KeyTable.h"
#include "core/codecs/SensorTable.h"

#include <cstring>

namespace
{

constexpr uint8_t typeOf(KeyEventType type)
{
    return static_cast<uint8_t>(type);
}

// Combinations name only the left-hand modifiers, without the side.
int combinationModifierMask(const QString &name)
{
    if (name == QLatin1String("Ctrl"))
        return 0x01;
    if (name == QLatin1String("Shift"))
        return 0x02;
    if (name == QLatin1String("Alt"))
        return 0x04;
    if (name == QLatin1String("Win"))
        return 0x08;
    // Callers read 0 as "not a modifier". Side-specific names such as "LCtrl" end here too, since
    // the match is exact.
    return 0;
}

// Decoding drops the side of a modifier: 0x01 and 0x10 both read "Ctrl".
QString modifierNameWithoutSide(int mask)
{
    switch (mask) {
    case 0x01:
    case 0x10:
        return QStringLiteral("Ctrl");
    case 0x02:
    case 0x20:
        return QStringLiteral("Shift");
    case 0x04:
    case 0x40:
        return QStringLiteral("Alt");
    case 0x08:
    case 0x80:
        return QStringLiteral("Win");
    }
    // Only single bits have a name: a mask of two modifiers, such as 0x03, gives an empty string.
    return QString();
}

QString keyboardName(int usage)
{
    const KeyTableRow *row = KeyTable::findKeyboardUsage(usage);
    return row ? row->name : QString();
}

KeyEvent keyEvent(KeyEventAction action, KeyEventType type, int code)
{
    KeyEvent event;
    event.action = static_cast<uint8_t>(action);
    event.type = typeOf(type);
    event.code = static_cast<uint16_t>(code);
    event.delay = KeyCodec::EventDelayMs;
    return event;
}

// Zeroing the whole record leaves the events past the count at 0, and gives PutCombinationKey a
// code of 0 to keep for a name it does not know.
KeyEventsRecord emptyRecord()
{
    KeyEventsRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

} // namespace

QString KeyCodec::KeyNameFromCode(int code, int type)
{
    switch (code) {
    // Modifier bits that are also keyboard usages: the type decides.
    case 0x04:
    case 0x08:
    case 0x10:
    case 0x20:
    case 0x40:
        // Code 0x04 is "Alt" as a modifier bit but "A" as a keyboard usage; with any other type it
        // gets no name.
        if (type == typeOf(KeyEventType::Modifier))
            return modifierNameWithoutSide(code);
        if (type == typeOf(KeyEventType::Keyboard))
            return keyboardName(code);
        return QString();
    // Modifier bits with no keyboard row.
    case 0x01:
    case 0x02:
    case 0x80:
        return modifierNameWithoutSide(code);
    case 0x58: // keypad Enter has no row of its own
        return QStringLiteral("Enter");
    }
    return keyboardName(code);
}

void KeyCodec::PutMacroKeyEvent(const QString &name, int i, MacroRecord &record)
{
    if (i < 0 || i >= MacroRecord::MaxEvents)
        return;
    KeyEvent &event = record.events[i];
    // Keyboard names are tried first, so a mouse button labelled like a key would be stored as
    // that key.
    if (const KeyTableRow *row = KeyTable::findKeyboardName(name)) {
        event.type = typeOf(KeyEventType::Keyboard);
        event.code = static_cast<uint16_t>(row->code);
    } else if (const KeyTableRow *row = KeyTable::findModifierName(name)) {
        event.type = typeOf(KeyEventType::Modifier);
        event.code = static_cast<uint16_t>(row->code);
    } else if (const int mask = KeyTable::mouseButtonMask(name)) {
        event.type = typeOf(KeyEventType::MouseButton);
        event.code = static_cast<uint16_t>(mask);
    } else {
        event.type = typeOf(KeyEventType::Keyboard);
    }
}

QStringList KeyCodec::SplitKeyNames(const QString &text)
{
    QStringList names;
    const QStringList pieces = text.split(QLatin1Char('+'));
    // "Ctrl+Num+" splits into "Ctrl", "Num" and an empty piece, which become "Ctrl" and "Num+";
    // the extra increment skips the empty piece.
    for (int i = 0; i < pieces.size(); ++i) {
        // The keypad plus "Num+" holds the separator itself: "Num" followed by an
        // empty piece is that one key, as no key is named "Num".
        if (pieces.at(i) == QLatin1String("Num") && i + 1 < pieces.size() && pieces.at(i + 1).isEmpty()) {
            names.append(QStringLiteral("Num+"));
            ++i;
        } else {
            names.append(pieces.at(i));
        }
    }
    return names;
}

QStringList KeyCodec::CombinationNames(const QString &text)
{
    return SplitKeyNames(text).mid(0, MaxCombinationKeys);
}

bool KeyCodec::IsCombinationText(const QString &text)
{
    const QStringList names = CombinationNames(text);
    if (text.isEmpty() || names.isEmpty())
        return false;
    // The empty name needs its own test because KeyTable has a row for it (usage 0): without the
    // test, "Ctrl+" would pass. Names past the third are not checked, as they are not stored.
    for (const QString &name : names)
        if (name.isEmpty() || (!combinationModifierMask(name) && !KeyTable::findKeyboardName(name)))
            return false;
    return true;
}

KeyEventsRecord KeyCodec::BuildKeyCombination(int key, const QString &text)
{
    Q_UNUSED(key)
    const QStringList names = CombinationNames(text);
    const int n = names.size();
    KeyEventsRecord record = emptyRecord();
    // The record is passed and returned by value, so each result must be assigned back or the
    // events written so far are lost.
    for (int i = 0; i < n; ++i)
        record = PutCombinationKey(names.at(i), i, n, record);
    record.count = static_cast<uint8_t>(2 * n);
    return record;
}

KeyEventsRecord KeyCodec::PutCombinationKey(const QString &name, int i, int n, KeyEventsRecord record)
{
    if (n < 1 || n > MaxCombinationKeys || i < 0 || i >= n)
        return record;
    KeyEvent &press = record.events[i];
    // Releases mirror the presses, so the key pressed last is released first. For "Ctrl+Shift+A" n
    // is 3: Ctrl takes events 0 and 5, Shift 1 and 4, A 2 and 3.
    KeyEvent &release = record.events[2 * n - 1 - i];

    KeyEventType type = KeyEventType::Keyboard;
    int code = -1; // a name in no table leaves the codes as they were
    if (const int mask = combinationModifierMask(name)) {
        type = KeyEventType::Modifier;
        code = mask;
    } else if (const KeyTableRow *row = KeyTable::findKeyboardName(name)) {
        code = row->code;
    }
    // Both old codes are read before either event is overwritten, because keyEvent builds a whole
    // new event. An unknown name still gets the Keyboard type, its actions and the delay.
    const uint16_t pressCode = code < 0 ? press.code : static_cast<uint16_t>(code);
    const uint16_t releaseCode = code < 0 ? release.code : static_cast<uint16_t>(code);
    press = keyEvent(KeyEventAction::Press, type, pressCode);
    release = keyEvent(KeyEventAction::Release, type, releaseCode);
    return record;
}

QString KeyCodec::CombinationText(const KeyEventsRecord &record)
{
    // Half the events are presses, and they come first; an odd count loses its last event. A code
    // without a name still takes its place as an empty name between the "+" signs.
    const int presses = qMin(record.count / 2, MaxCombinationKeys);
    QStringList names;
    for (int i = 0; i < presses; ++i)
        names.append(KeyNameFromCode(record.events[i].code & 0xFF, record.events[i].type));
    return names.join(QLatin1Char('+'));
}

const QVector<ConsumerKey> &KeyCodec::ConsumerKeys()
{
    // Built on the first call and constant afterwards, so the pointers FindConsumerKey hands out
    // stay valid. A new usage must not share its low byte with another: the search would stop at
    // the earlier one.
    static const QVector<ConsumerKey> keys = {
        { 0x0183, "Player" },
        { 0x00CD, "StartPause_2" },
        { 0x00B5, "BackMusic_2" },
        { 0x00B6, "TopMusic_2" },
        { 0x00B7, "Mute" },
        { 0x00E2, "VolumeUp" },
        { 0x00E9, "VolumeDown" },
        { 0x00EA, "VolumeDown_4" },
        { 0x018A, "VolumeDown_5" },
        { 0x0192, "VolumeDown_6" },
        { 0x0194, "VolumeDown_3" },
        { 0x0223, "VolumeDown_8" },
        { 0x0221, "VolumeDown_9" },
        { 0x0225, "VolumeDown_7" },
        { 0x0224, "VolumeDown_10" },
        { 0x0226, "VolumeDown_12" },
        { 0x0227, "VolumeDown_13" },
        { 0x022A, "VolumeDown_11" },
    };
    return keys;
}

const ConsumerKey *KeyCodec::FindConsumerKey(int selector)
{
    for (const ConsumerKey &key : ConsumerKeys()) {
        // The selector must already be cut to one byte: 0x83 finds usage 0x0183, while 0x0183
        // itself finds nothing.
        if ((key.usage & 0xFF) == selector)
            return &key;
    }
    return nullptr;
}

KeyEventsRecord KeyCodec::BuildConsumerKey(int usage)
{
    KeyEventsRecord record = emptyRecord();
    record.count = 2;
    record.events[0] = keyEvent(KeyEventAction::Press, KeyEventType::Consumer, usage);
    record.events[1] = keyEvent(KeyEventAction::Release, KeyEventType::Consumer, usage);
    return record;
}

bool KeyCodec::IsConsumerRecord(const KeyEventsRecord &record)
{
    return record.events[0].type == typeOf(KeyEventType::Consumer);
}

const ConsumerKey *KeyCodec::ConsumerKeyOf(const KeyEventsRecord &record)
{
    if (!IsConsumerRecord(record))
        return nullptr;
    const ConsumerKey *key = FindConsumerKey(record.events[0].code & 0xFF);
    // The low byte alone is not enough here: a consumer event with usage 0x0083 would find 0x0183,
    // and the full comparison turns it down.
    return key && key->usage == record.events[0].code ? key : nullptr;
}

// For a sensor the table does not list, 800 DPI gives 800 / 50 - 1 = 15. 12800 gives 255, the last
// code that fits, and 12850 gives -1.
int KeyCodec::DpiToSensorCode(const SensorTable &table, const QString &sensorId, int dpi)
{
    // The code travels in one byte whatever the sensor's code width.
    return table.encodeDpi(sensorId, dpi, 0xFF);
}

// Undoes DpiToSensorCode: without table entries code 15 gives (15 + 1) * 50 = 800. A DPI that was
// rounded when encoded comes back as the one its code stands for.
int KeyCodec::SensorCodeToDpi(const SensorTable &table, const QString &sensorId, int code)
{
    return table.decodeCode(sensorId, code);
}
