/*
 * Checks the conversion of key names to usages and event records and back again, by comparing raw
 * bytes with hand-written hex. Table-driven slots feed names, codes or records to KeyCodec and
 * KeyTable, and the expected values are spelled out here instead of being computed by the codec.
 * One group covers names and single codes, another the 52-byte key-event records for combinations
 * and multimedia functions, and the last writes such records through the settings writer to a
 * simulated device and reads the stored image back. The slots share global state such as the mouse
 * button names, the device path and the settings image, which is reset before each of them.
 */
#include "ImageFixtures.h"
#include "core/codecs/KeyCodec.h"
#include "core/codecs/KeyTable.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/keys/GroupKey.h"

#include <QSet>
#include <QTest>
#include <cstring>

namespace
{

// Expected bytes written as hex; blanks are only for reading.
QByteArray hex(const char *text)
{
    // The result has one byte per pair of digits, so multi-byte fields must be written low byte
    // first, as the records hold them: code 0x0183 is typed "8301".
    return QByteArray::fromHex(QByteArray(text));
}

// Fills the unused events at the end of a 52-byte record. An event takes 8 bytes, so a one-name
// record with two events needs zeros(32), and a two-name record with four events needs zeros(16).
QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

// The arrow keys are named by a single Unicode arrow character, not by a word. Building them from
// code points keeps the test independent of the encoding of the source file.
const QString rightArrow = QString(QChar(0x2192));
const QString leftArrow = QString(QChar(0x2190));
const QString downArrow = QString(QChar(0x2193));
const QString upArrow = QString(QChar(0x2191));

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has added.
// QFETCH looks a column up by its name and type, so both must agree between the two slots.
class TestKeyCodec : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test slot and every data row, so names or paths set by one
    // row do not leak into the next. The "button names unset" row depends on it, because the rows
    // before it fill the mouse button names.
    void init() { ResetGlobals(); }

    // Every keyboard name of the key-name table, with its usage on the keyboard page.
    void keyboardNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("usage");
        // The tag joins name and usage, so a failing row can be told apart even when the name is
        // empty.
        auto row = [](const QString &name, int usage) {
            QTest::addRow("%s %02x", qPrintable(name), usage) << name << usage;
        };
        // Letters are consecutive from A = 0x04 to Z = 0x04 + 25 = 0x1D.
        for (int i = 0; i < 26; ++i)
            row(QString(QChar('A' + i)), 0x04 + i);
        // Digits 1 to 9 follow the letters as 0x1E to 0x26. Zero comes after nine, at 0x27, and so
        // needs its own row; the keypad digits below have the same order, with Num0 at 0x62 after
        // Num9 at 0x61.
        for (int i = 1; i <= 9; ++i)
            row(QString::number(i), 0x1D + i);
        row("0", 0x27);
        // F1 is 0x3A and F12 is 0x45.
        for (int i = 1; i <= 12; ++i)
            row(QStringLiteral("F%1").arg(i), 0x39 + i);
        for (int i = 1; i <= 9; ++i)
            row(QStringLiteral("Num%1").arg(i), 0x58 + i);
        row("Num0", 0x62);
        // Names outside the regular runs. The last entry is the empty name with usage 0, which is
        // a real table entry: it lets an empty text be encoded and decoded like any other name.
        const QList<QPair<QString, int>> others = {
            { "Enter", 0x28 },
            { "Esc", 0x29 },
            { "BackSpace", 0x2A },
            { "Tab", 0x2B },
            { "Space", 0x2C },
            { "-", 0x2D },
            { "=", 0x2E },
            { "[", 0x2F },
            { "]", 0x30 },
            { "\\", 0x31 },
            { ";", 0x33 },
            { "'", 0x34 },
            { "`", 0x35 },
            { ",", 0x36 },
            { ".", 0x37 },
            { "/", 0x38 },
            { "CapsLock", 0x39 },
            { "Screen", 0x46 },
            { "Scroll", 0x47 },
            { "Pause", 0x48 },
            { "Insert", 0x49 },
            { "Home", 0x4A },
            { "PgUp", 0x4B },
            { "Del", 0x4C },
            { "End", 0x4D },
            { "PgDn", 0x4E },
            { rightArrow, 0x4F },
            { leftArrow, 0x50 },
            { downArrow, 0x51 },
            { upArrow, 0x52 },
            { "NumLock", 0x53 },
            { "Num/", 0x54 },
            { "Num*", 0x55 },
            { "Num-", 0x56 },
            { "Num+", 0x57 },
            { "Num.", 0x63 },
            { "APPs", 0x65 },
            { "", 0x00 },
        };
        for (const auto &other : others)
            row(other.first, other.second);
    }

    // Name to usage and back, through every path that uses the table: the label
    // decoder, the macro-record writer and the combination encoder.
    void keyboardNames()
    {
        QFETCH(QString, name);
        QFETCH(int, usage);

        // Type 1 marks a keyboard usage. Without it, codes such as 0x04 would be ambiguous, since
        // that value is also a modifier bit.
        QCOMPARE(KeyCodec::KeyNameFromCode(usage, 1), name);

        // The record is cleared first, so a type of 1 in event 5 can come only from the call.
        MacroRecord macro;
        std::memset(&macro, 0, sizeof macro);
        KeyCodec::PutMacroKeyEvent(name, 5, macro);
        QCOMPARE(int(macro.events[5].type), 1);
        QCOMPARE(int(macro.events[5].code), usage);

        // One name gives two events with the same code, the press and the release. Decoding must
        // then return the very same name, which for "Num+" works only if its plus is not taken for
        // a separator.
        const KeyEventsRecord record = KeyCodec::BuildKeyCombination(0, name);
        QCOMPARE(int(record.count), 2);
        QCOMPARE(int(record.events[0].code), usage);
        QCOMPARE(int(record.events[1].code), usage);
        QCOMPARE(KeyCodec::CombinationText(record), name);
    }

    // Ties the table's size to the rows above: 26 letters, 10 digits, 12 function keys, 10 keypad
    // digits and 38 others make 96. A key added to the table has to be added to keyboardNames_data
    // and counted here as well. The 8 modifiers are Ctrl, Shift, Alt and Win, left and right.
    void tableSize()
    {
        int keyboard = 0, modifiers = 0;
        // The conditional yields one of the two counters itself, not a copy, so the increment
        // applies to the one picked. Any kind other than Keyboard counts as a modifier.
        for (const KeyTableRow &row : KeyTable::rows())
            (row.kind == KeyTableRow::Keyboard ? keyboard : modifiers)++;
        QCOMPARE(keyboard, 96);
        QCOMPARE(modifiers, 8);
    }

    // The virtual-key codes the keyboard hook reports, left and right modifiers apart.
    void virtualKeys_data()
    {
        QTest::addColumn<int>("vk");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("name");
        auto row = [](int vk, const QString &name) { QTest::addRow("vk %d", vk) << vk << true << name; };
        // For letters and for the digits of the main block, the virtual-key code equals the
        // character code, so 'A' + i and '0' + i serve directly.
        for (int i = 0; i < 26; ++i)
            row('A' + i, QString(QChar('A' + i)));
        for (int i = 0; i <= 9; ++i)
            row('0' + i, QString::number(i));
        // F1 is 112 and F12 is 123. The keypad digits below run from 96 for Num0 to 105 for Num9,
        // with zero first, unlike their usages.
        for (int i = 1; i <= 12; ++i)
            row(111 + i, QStringLiteral("F%1").arg(i));
        for (int i = 0; i <= 9; ++i)
            row(96 + i, QStringLiteral("Num%1").arg(i));
        const QList<QPair<int, QString>> others = {
            { 13, "Enter" },
            { 27, "Esc" },
            { 8, "BackSpace" },
            { 9, "Tab" },
            { 32, "Space" },
            { 189, "-" },
            { 187, "=" },
            { 219, "[" },
            { 221, "]" },
            { 220, "\\" },
            { 186, ";" },
            { 222, "'" },
            { 192, "`" },
            { 188, "," },
            { 190, "." },
            { 191, "/" },
            { 20, "CapsLock" },
            { 44, "Screen" },
            { 145, "Scroll" },
            { 19, "Pause" },
            { 45, "Insert" },
            { 36, "Home" },
            { 33, "PgUp" },
            { 46, "Del" },
            { 35, "End" },
            { 34, "PgDn" },
            { 39, rightArrow },
            { 37, leftArrow },
            { 40, downArrow },
            { 38, upArrow },
            { 144, "NumLock" },
            { 111, "Num/" },
            { 106, "Num*" },
            { 109, "Num-" },
            { 107, "Num+" },
            { 110, "Num." },
            { 93, "APPs" },
            { 12, "" }, // keypad 5 with Num Lock off: an entry with the empty name
            { 162, "LCtrl" },
            { 160, "LShift" },
            { 164, "LAlt" },
            { 91, "LWin" },
            { 163, "RCtrl" },
            { 161, "RShift" },
            { 165, "RAlt" },
            { 92, "RWin" },
        };
        for (const auto &other : others)
            row(other.first, other.second);
        // An unknown code must give a null pointer. That differs from code 12 above, which is
        // found and has an empty name, so callers can't use the name alone to tell whether a key
        // is known.
        QTest::newRow("vk 255 has no entry") << 255 << false << "";
        QTest::newRow("vk 17, Ctrl without its side, has no entry") << 17 << false << "";
    }

    // The pointer is compared with the expectation first. The name is read only when a row was
    // found, since the rows without an entry return null.
    void virtualKeys()
    {
        QFETCH(int, vk);
        QFETCH(bool, known);
        QFETCH(QString, name);
        const KeyTableRow *row = KeyTable::findVirtualKey(vk);
        QCOMPARE(row != nullptr, known);
        if (row)
            QCOMPARE(row->name, name);
    }

    // The same number can be a modifier bit (type 0) or a keyboard usage (type 1). The bits 0x04,
    // 0x08, 0x10, 0x20 and 0x40 collide with keyboard rows, so there the type decides, and a type
    // that is neither gives an empty name. Left and right bits give the same name: 0x01 and 0x10
    // are both "Ctrl".
    void keyNameFromCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        // Modifier bits that are keyboard usages too.
        QTest::newRow("04 modifier") << 0x04 << 0 << "Alt";
        QTest::newRow("04 keyboard") << 0x04 << 1 << "A";
        QTest::newRow("04 consumer") << 0x04 << 2 << "";
        QTest::newRow("08 modifier") << 0x08 << 0 << "Win";
        QTest::newRow("08 keyboard") << 0x08 << 1 << "E";
        QTest::newRow("10 modifier") << 0x10 << 0 << "Ctrl";
        QTest::newRow("10 keyboard") << 0x10 << 1 << "M";
        QTest::newRow("10 mouse") << 0x10 << 4 << "";
        QTest::newRow("20 modifier") << 0x20 << 0 << "Shift";
        QTest::newRow("20 keyboard") << 0x20 << 1 << "3";
        QTest::newRow("40 modifier") << 0x40 << 0 << "Alt";
        QTest::newRow("40 keyboard") << 0x40 << 1 << "F7";
        QTest::newRow("40 consumer") << 0x40 << 2 << "";
        // Modifier bits without a keyboard row name the modifier whatever the type.
        for (int type : { 0, 1, 2, 4 }) {
            QTest::addRow("01 type %d", type) << 0x01 << type << "Ctrl";
            QTest::addRow("02 type %d", type) << 0x02 << type << "Shift";
            QTest::addRow("80 type %d", type) << 0x80 << type << "Win";
        }
        // Keypad Enter decodes to the same name as the main Enter key, but that name encodes to
        // 0x28. The code can't make the round trip, so it is tested here and not in keyboardNames.
        QTest::newRow("keypad enter") << 0x58 << 1 << "Enter";
        QTest::newRow("keypad enter modifier") << 0x58 << 0 << "Enter";
        QTest::newRow("no key") << 0x00 << 1 << "";
        QTest::newRow("32 has no row") << 0x32 << 1 << "";
        QTest::newRow("64 has no row") << 0x64 << 1 << "";
        QTest::newRow("66 has no row") << 0x66 << 1 << "";
        QTest::newRow("left arrow") << 0x50 << 1 << leftArrow;
        // Usages that are not modifier bits ignore the type, so 0x2A is "BackSpace" even when
        // marked as a consumer code.
        QTest::newRow("backspace any type") << 0x2A << 2 << "BackSpace";
    }

    void keyNameFromCode()
    {
        QFETCH(int, code);
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(KeyCodec::KeyNameFromCode(code, type), name);
    }

    void putMacroKeyEvent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("mouseNamesSet");
        QTest::addColumn<int>("type");
        // A name that isn't recognised still sets the type to 1 but leaves the code bytes alone,
        // so the -1 rows must not expect a code of zero.
        QTest::addColumn<int>("code"); // -1: the code bytes keep the preset 0x1234

        // Macro steps name the side of a modifier, and the side selects the bit: LCtrl is 0x01 and
        // RCtrl is 0x10. Combination texts use the plain names instead, which is why "Ctrl" is
        // unknown here.
        QTest::newRow("RAlt") << "RAlt" << 3 << false << 0 << 0x40;
        QTest::newRow("LCtrl") << "LCtrl" << 0 << false << 0 << 0x01;
        // Index 69 is the last event a macro record accepts; 70 is refused in
        // putMacroKeyEventOutsideRecord.
        QTest::newRow("RWin last event") << "RWin" << 69 << false << 0 << 0x80;
        // The other masks, one bit each: left keys in the low half, right keys in the high.
        QTest::newRow("LShift") << "LShift" << 7 << false << 0 << 0x02;
        QTest::newRow("LAlt") << "LAlt" << 8 << false << 0 << 0x04;
        QTest::newRow("LWin") << "LWin" << 9 << false << 0 << 0x08;
        QTest::newRow("RCtrl") << "RCtrl" << 10 << false << 0 << 0x10;
        QTest::newRow("RShift") << "RShift" << 11 << false << 0 << 0x20;
        QTest::newRow("plain Ctrl is no step name") << "Ctrl" << 1 << false << 1 << -1;
        QTest::newRow("F") << "F" << 2 << false << 1 << 0x09;
        QTest::newRow("Num0") << "Num0" << 2 << false << 1 << 0x62;
        QTest::newRow("case-sensitive") << "a" << 2 << false << 1 << -1;
        // The empty name must resolve to usage 0 of type 1 whether or not the mouse button names
        // are filled in, and must never be taken for a mouse button.
        QTest::newRow("empty name before the mouse names") << "" << 4 << false << 1 << 0x00;
        QTest::newRow("empty name with mouse names") << "" << 4 << true << 1 << 0x00;
        QTest::newRow("back button") << "Back" << 6 << true << 4 << 0x08;
        QTest::newRow("forward button") << "Forward" << 6 << true << 4 << 0x10;
        QTest::newRow("middle button") << "Middle" << 6 << true << 4 << 0x04;
        // "Back" counts as a mouse button only while the global button names contain it. Otherwise
        // it is an unknown name, with type 1 and an untouched code.
        QTest::newRow("button names unset") << "Back" << 6 << false << 1 << -1;
    }

    void putMacroKeyEvent()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(bool, mouseNamesSet);
        QFETCH(int, type);
        QFETCH(int, code);
        if (mouseNamesSet) {
            // The position in this list decides the code. "Middle" at 2 gives 0x04, but "Forward"
            // at 3 gives 0x10 and "Back" at 4 gives 0x08, so the last two do not follow a plain
            // shift by position.
            const QStringList names = { "Left", "Right", "Middle", "Forward", "Back" };
            for (int i = 0; i < 5; ++i)
                mouseButtonNames[i] = names.at(i);
        }

        MacroRecord record;
        // The 0xEE filling makes a write to any other byte of the record visible. The code gets
        // its own preset, so an untouched code can be told from a written one, including a written
        // zero.
        std::memset(&record, 0xEE, sizeof record);
        record.events[index].code = 0x1234;
        QByteArray expected = bytesOf(record);
        // The type byte of event 0 is at offset 33 and events are 8 bytes apart; the two code
        // bytes follow it, low byte first. For index 3 the type is at 33 + 24 = 57 and the code at
        // 58 and 59.
        const int typeOffset = 33 + 8 * index;
        expected[typeOffset] = char(type);
        // Both code bytes are expected to be written. With code 0x62 the preset 0x12 in the high
        // byte must become 0.
        if (code >= 0) {
            expected[typeOffset + 1] = char(code & 0xFF);
            expected[typeOffset + 2] = char(code >> 8);
        }

        KeyCodec::PutMacroKeyEvent(name, index, record);
        QCOMPARE(bytesOf(record).toHex(' '), expected.toHex(' '));
    }

    // Tries the first index past the end and a negative one. For -1 the type byte would fall at
    // offset 25, before the events but still inside the record, so the comparison would show such
    // a write.
    void putMacroKeyEventOutsideRecord()
    {
        MacroRecord record;
        std::memset(&record, 0, sizeof record);
        const QByteArray before = bytesOf(record);
        KeyCodec::PutMacroKeyEvent("A", 70, record);
        KeyCodec::PutMacroKeyEvent("A", -1, record);
        QCOMPARE(bytesOf(record), before);
    }

    // A record is a count byte, three zero bytes and six events of 8 bytes. An event has a first
    // byte of 0 in the pressing half and 1 in the releasing half, then a type, a 16-bit code and
    // the 32-bit value 10. Names are pressed in order and released in reverse: with n names, name
    // i fills events i and 2n - 1 - i, so "Shift" in "Ctrl+Shift+A" is in events 1 and 4.
    void combinationRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("Ctrl+Shift+A")
            << "Ctrl+Shift+A"
            << hex("06 000000"
                   " 00 00 0100 0a000000  00 00 0200 0a000000  00 01 0400 0a000000"
                   " 01 01 0400 0a000000  01 00 0200 0a000000  01 00 0100 0a000000");
        QTest::newRow("F") << "F" << hex("02 000000 00 01 0900 0a000000 01 01 0900 0a000000") + zeros(32);
        QTest::newRow("A") << "A" << hex("02 000000 00 01 0400 0a000000 01 01 0400 0a000000") + zeros(32);
        QTest::newRow("Win+Tab") << "Win+Tab"
                                 << hex("04 000000 00 00 0800 0a000000 00 01 2b00 0a000000"
                                        " 01 01 2b00 0a000000 01 00 0800 0a000000")
                + zeros(16);
        // Empty text is one empty name, not an absence of names, so the record still has two
        // events, both with usage 0.
        QTest::newRow("empty text") << ""
                                    << hex("02 000000 00 01 0000 0a000000 01 01 0000 0a000000") + zeros(32);
        // A plus after any name but "Num" is a separator, so this text holds "Ctrl" and two empty
        // names. They fill all six events.
        QTest::newRow("Ctrl++") << "Ctrl++"
                                << hex("06 000000"
                                       " 00 00 0100 0a000000  00 01 0000 0a000000  00 01 0000 0a000000"
                                       " 01 01 0000 0a000000  01 01 0000 0a000000  01 00 0100 0a000000");
        // Six events hold three presses and three releases, so names after the third are dropped.
        // Here that is the "A" itself, leaving just the modifiers.
        QTest::newRow("four names cut to three")
            << "Ctrl+Shift+Alt+A"
            << hex("06 000000"
                   " 00 00 0100 0a000000  00 00 0200 0a000000  00 00 0400 0a000000"
                   " 01 00 0400 0a000000  01 00 0200 0a000000  01 00 0100 0a000000");
        QTest::newRow("five names cut to three") << "A+B+C+D+E"
                                                 << hex("06 000000"
                                                        " 00 01 0400 0a000000  00 01 0500 0a000000"
                                                        " 00 01 0600 0a000000  01 01 0600 0a000000"
                                                        " 01 01 0500 0a000000  01 01 0400 0a000000");
        // The trailing plus belongs to the keypad key's name, so the text has two names and the
        // count is 4.
        QTest::newRow("keypad plus") << "Ctrl+Num+"
                                     << hex("04 000000 00 00 0100 0a000000 00 01 5700 0a000000"
                                            " 01 01 5700 0a000000 01 00 0100 0a000000")
                + zeros(16);
        // An unknown name keeps its place and is encoded like the empty one, as usage 0 of type 1.
        // The count therefore follows the number of names, not the number recognised.
        QTest::newRow("unknown name")
            << "Foo" << hex("02 000000 00 01 0000 0a000000 01 01 0000 0a000000") + zeros(32);
        QTest::newRow("macro modifier is no combination name")
            << "LCtrl+C"
            << hex("04 000000 00 01 0000 0a000000 00 01 0600 0a000000"
                   " 01 01 0600 0a000000 01 01 0000 0a000000")
                + zeros(16);
    }

    void combinationRecords()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // 4 + 6 * 8 = 52. Checking the row first separates a mistyped hex string from a wrong
        // record.
        QCOMPARE(bytes.size(), 52);
        // The key number 7 is passed for every row and leaves no trace in the expected bytes: the
        // record does not say which key it belongs to.
        QCOMPARE(bytesOf(KeyCodec::BuildKeyCombination(7, text)).toHex(' '), bytes.toHex(' '));
    }

    // The number pairs cover a second number above the three names a record can hold, a first
    // number equal to the second, and a negative first number. In each case the returned record
    // must still be all zeros.
    void putCombinationKeyStaysInRecord()
    {
        KeyEventsRecord record;
        std::memset(&record, 0, sizeof record);
        const QByteArray before = bytesOf(record);
        QCOMPARE(bytesOf(KeyCodec::PutCombinationKey("A", 3, 4, record)), before);
        QCOMPARE(bytesOf(KeyCodec::PutCombinationKey("A", 3, 3, record)), before);
        QCOMPARE(bytesOf(KeyCodec::PutCombinationKey("A", -1, 2, record)), before);
    }

    void combinationText_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("text");
        const QByteArray ctrlShiftA = hex("06 000000"
                                          " 00 00 0100 0a000000  00 00 0200 0a000000  00 01 0400 0a000000"
                                          " 01 01 0400 0a000000  01 00 0200 0a000000  01 00 0100 0a000000");
        QTest::newRow("Ctrl+Shift+A") << ctrlShiftA << "Ctrl+Shift+A";
        // The variants below change the count alone. Half the count, rounded down, is the number
        // of names read: 0 and 1 give none, and 3 gives one, "Ctrl".
        QByteArray countZero = ctrlShiftA;
        countZero[0] = 0;
        QTest::newRow("count 0") << countZero << "";
        QByteArray countOne = ctrlShiftA;
        countOne[0] = 1;
        QTest::newRow("count 1") << countOne << "";
        QByteArray countThree = ctrlShiftA;
        countThree[0] = 3;
        QTest::newRow("count 3") << countThree << "Ctrl";
        // Only the pressing half is decoded, so the releasing events may stay zero in these rows.
        // The bits 0x10 and 0x40 lose their side, and encoding "Ctrl+Alt" again would produce the
        // left bits 0x01 and 0x04.
        QTest::newRow("right modifiers lose their side")
            << hex("04 000000 00 00 1000 0a000000 00 00 4000 0a000000") + zeros(32) << "Ctrl+Alt";
        QTest::newRow("keypad enter") << hex("02 000000 00 01 5800 0a000000") + zeros(40) << "Enter";
    }

    void combinationText()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, text);
        KeyEventsRecord decoded;
        // The copy below reads the full size of the record, so a row with too few bytes must fail
        // here first.
        QCOMPARE(record.size(), int(sizeof decoded));
        std::memcpy(&decoded, record.constData(), sizeof decoded);
        QCOMPARE(KeyCodec::CombinationText(decoded), text);
    }

    // The one splitter of "+" texts and what each caller makes of it: the codec keeps
    // three names and reads empty text as one empty name (usage 0 when built); the
    // combination dialog counts every name and shows none for an empty field.
    void splitKeyNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("split");
        QTest::addColumn<QStringList>("combination");
        QTest::addColumn<QStringList>("dialog");
        const QStringList none;
        const QStringList oneEmpty { QString() };
        QTest::newRow("empty") << "" << oneEmpty << oneEmpty << none;
        QTest::newRow("one key") << "A" << QStringList { "A" } << QStringList { "A" } << QStringList { "A" };
        const QStringList three { "Ctrl", "Shift", "A" };
        QTest::newRow("three") << "Ctrl+Shift+A" << three << three << three;
        const QStringList four { "Ctrl", "Shift", "Alt", "A" };
        const QStringList firstThree { "Ctrl", "Shift", "Alt" };
        QTest::newRow("four") << "Ctrl+Shift+Alt+A" << four << firstThree << four;
        const QStringList numPlus { "Num+" };
        // The plus after "Num" belongs to the name when the text ends there or another plus
        // follows. Before any other character it separates, so "Num+B" gives "Num" and "B".
        QTest::newRow("keypad plus alone") << "Num+" << numPlus << numPlus << numPlus;
        const QStringList first { "Num+", "A" };
        QTest::newRow("keypad plus first") << "Num++A" << first << first << first;
        const QStringList last { "Ctrl", "Num+" };
        QTest::newRow("keypad plus last") << "Ctrl+Num+" << last << last << last;
        const QStringList numThenKey { "Num", "B" };
        QTest::newRow("Num then a key") << "Num+B" << numThenKey << numThenKey << numThenKey;
        const QStringList gap { "A", "", "B" };
        QTest::newRow("empty name between") << "A++B" << gap << gap << gap;
        const QStringList plusOnly { "", "" };
        QTest::newRow("separator only") << "+" << plusOnly << plusOnly << plusOnly;
        // The first plus completes "Num+". The other two are separators, each followed by an empty
        // name, which makes three entries.
        const QStringList trailing { "Num+", "", "" };
        QTest::newRow("keypad plus then separators") << "Num+++" << trailing << trailing << trailing;
    }

    void splitKeyNames()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, split);
        QFETCH(QStringList, combination);
        QFETCH(QStringList, dialog);
        QCOMPARE(KeyCodec::SplitKeyNames(text), split);
        QCOMPARE(KeyCodec::CombinationNames(text), combination);
        QCOMPARE(GroupKey::names(text), dialog);
    }

    // The count byte comes from the device: a count beyond six events must not
    // reach into the next key's record.
    void combinationCountCappedAtRecord()
    {
        FlashDataMap image;
        std::memset(&image, 0, sizeof image);
        image.keyEvents[2] = KeyCodec::BuildKeyCombination(2, "Ctrl+Shift+A");
        image.keyEvents[3] = KeyCodec::BuildKeyCombination(3, "Z+X+Y");
        // Without the cap, 8 would read four events and add the first release as a second "A",
        // while 255 would read 127 events and run into key 3's record. Capped at six events, each
        // count gives three names.
        for (int count : { 8, 12, 255 }) {
            image.keyEvents[2].count = uint8_t(count);
            QCOMPARE(KeyCodec::CombinationText(image.keyEvents[2]), QString("Ctrl+Shift+A"));
        }
        // This record holds zeros apart from its count. The cap still yields three names, all
        // empty, and joining them leaves two separators.
        image.keyEvents[15].count = 255;
        QCOMPARE(KeyCodec::CombinationText(image.keyEvents[15]), QString("++"));
    }

    // A few rows of the multimedia table: both ends, a usage above 255, the last selector.
    void consumerKeys_data()
    {
        QTest::addColumn<int>("usage");
        QTest::addColumn<QString>("button");
        QTest::newRow("media player") << 0x0183 << "Player";
        QTest::newRow("play/pause") << 0x00CD << "StartPause_2";
        QTest::newRow("volume increment") << 0x00E9 << "VolumeDown";
        QTest::newRow("calculator") << 0x0192 << "VolumeDown_6";
        QTest::newRow("bookmarks") << 0x022A << "VolumeDown_11";
    }

    // A multimedia function chosen by its usage's low byte gives the record of the
    // full usage.
    void consumerKeys()
    {
        QFETCH(int, usage);
        QFETCH(QString, button);
        // The lookup takes the low byte alone, so usage 0x0183 is found through 0x83. The entry
        // found must then supply the full usage, high byte included.
        const ConsumerKey *key = KeyCodec::FindConsumerKey(usage & 0xFF);
        QVERIFY(key);
        QCOMPARE(key->usage, usage);
        QCOMPARE(QString(key->button), button);

        const QByteArray code = QByteArray(1, char(usage & 0xFF)) + char(usage >> 8);
        QCOMPARE(bytesOf(KeyCodec::BuildConsumerKey(key->usage)).toHex(' '),
            (hex("02 000000 00 02") + code + hex("0a000000 01 02") + code + hex("0a000000") + zeros(32))
                .toHex(' '));
    }

    // Every one of the 18 functions: its low byte alone selects it, and its record is
    // recognised and decodes back to the same function.
    void consumerKeysRoundTrip()
    {
        const QVector<ConsumerKey> &keys = KeyCodec::ConsumerKeys();
        QCOMPARE(keys.size(), 18);
        // Sets drop duplicates, so a size of 18 at the end shows that no two functions share a low
        // byte or a button. A new function whose low byte is already taken would make the lookup
        // ambiguous and fail here.
        QSet<int> selectors;
        QSet<QString> buttons;
        for (const ConsumerKey &key : keys) {
            selectors.insert(key.usage & 0xFF);
            buttons.insert(QString(key.button));
            // Compares addresses, not contents: the lookup must return the entry of the very table
            // that ConsumerKeys refers to. The loop variable has to stay a reference for this to
            // hold.
            QCOMPARE(KeyCodec::FindConsumerKey(key.usage & 0xFF), &key);
            const KeyEventsRecord record = KeyCodec::BuildConsumerKey(key.usage);
            QVERIFY(KeyCodec::IsConsumerRecord(record));
            QCOMPARE(int(record.events[0].code), key.usage);
            QCOMPARE(KeyCodec::FindConsumerKey(record.events[0].code & 0xFF), &key);
        }
        QCOMPARE(selectors.size(), 18);
        QCOMPARE(buttons.size(), 18);
    }

    void consumerRecordBytes()
    {
        // Play/pause, byte for byte as the device keeps it.
        QCOMPARE(bytesOf(KeyCodec::BuildConsumerKey(0x00CD)).toHex(' '),
            (hex("02 00 00 00 00 02 CD 00 0A 00 00 00 01 02 CD 00 0A 00 00 00") + zeros(32)).toHex(' '));
        // A usage above 255 keeps its high byte.
        const KeyEventsRecord player = KeyCodec::BuildConsumerKey(KeyCodec::FindConsumerKey(0x83)->usage);
        // The code of event 0 is at 4 + 2 = 6 and that of event 1 is 8 bytes further, at 14. Press
        // and release must both carry the high byte.
        QCOMPARE(bytesOf(player).mid(6, 2), hex("83 01"));
        QCOMPARE(bytesOf(player).mid(14, 2), hex("83 01"));
        QVERIFY(!KeyCodec::IsConsumerRecord(KeyCodec::BuildKeyCombination(0, "A")));
    }

    void unknownConsumerSelectors()
    {
        QVERIFY(!KeyCodec::FindConsumerKey(0x0183)); // the full usage is no selector
        QVERIFY(!KeyCodec::FindConsumerKey(0x34));
        QVERIFY(!KeyCodec::FindConsumerKey(0x00));
    }

    // Where a key's records sit in the settings image the device receives.
    void recordsInImage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text"); // empty: play/pause
        QTest::addColumn<int>("functionOffset");
        QTest::addColumn<int>("recordOffset");
        // A key has 3 function bytes from offset 95 and a 52-byte record from offset 144. For key
        // 9 that is 95 + 27 = 122 and 144 + 468 = 612.
        QTest::newRow("Alt+F4 on key 9") << 9 << "Alt+F4" << 122 << 612;
        QTest::newRow("play/pause on key 0") << 0 << "" << 95 << 144;
        QTest::newRow("Ctrl+Shift+A on key 11") << 11 << "Ctrl+Shift+A" << 128 << 716;
        QTest::newRow("Ctrl+C on key 15") << 15 << "Ctrl+C" << 140 << 924;
        QTest::newRow("Ctrl++ on key 3") << 3 << "Ctrl++" << 104 << 300;
        QTest::newRow("four names cut to three on key 5") << 5 << "Ctrl+Shift+Alt+A" << 110 << 404;
    }

    // The record reaches the mouse at the key's offset, through the settings writer.
    void recordsInImage()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, functionOffset);
        QFETCH(int, recordOffset);

        SimulationControl::loadDefaultScenario();
        devicePath = "sim:receiver4:0";
        QVERIFY(UsbServerC_Start(devicePath.constData(), devicePath.constData(), nullptr));
        // Loads the global image from the simulated device, and the expected bytes are copied
        // before anything is written. Taken after the write, they would already contain the change
        // under test.
        QVERIFY(SimulationControl::storedImage(devicePath, &flashDataMap));
        QByteArray expected = bytesOf(flashDataMap);

        const KeyEventsRecord record
            = text.isEmpty() ? KeyCodec::BuildConsumerKey(0x00CD) : KeyCodec::BuildKeyCombination(key, text);
        const KeyFunction function = { uint8_t(KeyFunctionKind::KeyEvents), 0, 0 };
        QVERIFY(SetFlashKeyEvents(key, function, record));

        // Only these two ranges may differ from the first image, so a write that touches another
        // key or setting fails the full comparison. The function bytes are the kind, 5, and two
        // zero parameters.
        expected.replace(functionOffset, 3, hex("05 00 00"));
        expected.replace(recordOffset, 52, bytesOf(record));
        FlashDataMap received;
        QVERIFY(SimulationControl::storedImage(devicePath, &received));
        QCOMPARE(bytesOf(received).toHex(' '), expected.toHex(' '));
        // Decoding the received record gives the names the codec kept, not the text entered: for
        // key 5 that is "Ctrl+Shift+Alt". The play/pause row has no text to compare, so its code
        // is checked instead.
        if (!text.isEmpty())
            QCOMPARE(KeyCodec::CombinationText(received.keyEvents[key]),
                KeyCodec::CombinationNames(text).join('+'));
        else
            QCOMPARE(received.keyEvents[key].events[0].code, uint16_t(0x00CD));
        // Every row starts the server again, so it is ended here before the next one.
        UsbServer_Exit();
    }
};

// Supplies the main function that runs the slots. Because the Q_OBJECT class is defined in a
// source file and not in a header, the generated moc code has to be included after it.
QTEST_MAIN(TestKeyCodec)
#include "tst_keycodec.moc"
