/*
 * Holds the fixed list of keyboard and modifier keys and finds a key by name, HID code or
 * virtual-key code. The first lookup builds the rows and five hash indexes over them in one static
 * object, which stays constant afterwards, so returned row pointers remain valid. Each find method
 * picks an index, and rowAt turns the position found there into a row or null. Mouse buttons
 * bypass the rows: their names are read from the global mouseButtonNames on each call, so a change
 * of those names takes effect at once.
 */
#include "core/codecs/KeyTable.h"

#include "core/hub/Globals.h"

#include <QHash>

namespace
{

// The hashes hold positions in `rows`, not pointers. Keyboard and modifier codes need separate
// hashes because their numbers overlap: 0x04 is the usage of "A" and also the mask of "LAlt".
struct Indexes {
    QVector<KeyTableRow> rows;
    QHash<QString, int> keyboardByName;
    QHash<QString, int> modifierByName;
    QHash<int, int> keyboardByUsage;
    QHash<int, int> modifierByMask;
    QHash<int, int> byVirtualKey;
};

// The keyboard keys past the letters and digits, in the table's order (names in UTF-8:
// the arrows are the arrow characters).
const struct {
    const char *name;
    int usage;
    int vk;
} namedKeys[] = {
    { "Enter", 0x28, 13 }, { "Esc", 0x29, 27 }, { "BackSpace", 0x2A, 8 }, { "Tab", 0x2B, 9 },
    { "Space", 0x2C, 32 }, { "-", 0x2D, 189 }, { "=", 0x2E, 187 }, { "[", 0x2F, 219 }, { "]", 0x30, 221 },
    { "\\", 0x31, 220 }, { ";", 0x33, 186 }, { "'", 0x34, 222 }, { "`", 0x35, 192 }, { ",", 0x36, 188 },
    { ".", 0x37, 190 }, { "/", 0x38, 191 }, { "CapsLock", 0x39, 20 }, { "F1", 0x3A, 112 }, { "F2", 0x3B, 113 },
    { "F3", 0x3C, 114 }, { "F4", 0x3D, 115 }, { "F5", 0x3E, 116 }, { "F6", 0x3F, 117 }, { "F7", 0x40, 118 },
    { "F8", 0x41, 119 }, { "F9", 0x42, 120 }, { "F10", 0x43, 121 }, { "F11", 0x44, 122 }, { "F12", 0x45, 123 },
    { "Screen", 0x46, 44 }, { "Scroll", 0x47, 145 }, { "Pause", 0x48, 19 }, { "Insert", 0x49, 45 },
    { "Home", 0x4A, 36 }, { "PgUp", 0x4B, 33 }, { "Del", 0x4C, 46 }, { "End", 0x4D, 35 }, { "PgDn", 0x4E, 34 },
    { "→", 0x4F, 39 }, { "←", 0x50, 37 }, { "↓", 0x51, 40 }, { "↑", 0x52, 38 }, { "NumLock", 0x53, 144 },
    { "Num/", 0x54, 111 }, { "Num*", 0x55, 106 }, { "Num-", 0x56, 109 }, { "Num+", 0x57, 107 },
    { "Num1", 0x59, 97 }, { "Num2", 0x5A, 98 }, { "Num3", 0x5B, 99 }, { "Num4", 0x5C, 100 },
    { "Num5", 0x5D, 101 }, { "Num6", 0x5E, 102 }, { "Num7", 0x5F, 103 }, { "Num8", 0x60, 104 },
    { "Num9", 0x61, 105 }, { "Num0", 0x62, 96 }, { "Num.", 0x63, 110 }, { "APPs", 0x65, 93 }
};

QVector<KeyTableRow> buildRows()
{
    QVector<KeyTableRow> rows;
    auto keyboard = [&rows](const QString &name, int usage, int vk) {
        rows.append({ name, KeyTableRow::Keyboard, usage, vk });
    };

    // Letters run in step in both codes: "A" is usage 0x04 with virtual key 65, "Z" is 0x1D with
    // 90.
    for (int i = 0; i < 26; ++i)
        keyboard(QString(QChar('A' + i)), 0x04 + i, 'A' + i);
    for (int i = 1; i <= 9; ++i)
        keyboard(QString::number(i), 0x1E + i - 1, '0' + i);
    // Zero stands outside the loop because its usage follows that of 9 (0x26), while its virtual
    // key comes before that of 1.
    keyboard(QStringLiteral("0"), 0x27, '0');
    // The names must be decoded as UTF-8: read as Latin-1, each arrow would become several
    // characters and no longer match.
    for (const auto &key : namedKeys)
        keyboard(QString::fromUtf8(key.name), key.usage, key.vk);
    // Keypad 5 with Num Lock off sends a key with no usage; it has the empty name.
    keyboard(QString(), 0x00, 12);

    const struct {
        const char *name;
        int mask;
        int vk;
    } modifiers[] = {
        { "LCtrl", 0x01, 162 },
        { "LShift", 0x02, 160 },
        { "LAlt", 0x04, 164 },
        { "LWin", 0x08, 91 },
        { "RCtrl", 0x10, 163 },
        { "RShift", 0x20, 161 },
        { "RAlt", 0x40, 165 },
        { "RWin", 0x80, 92 },
    };
    // The mask of a right-hand key is that of its left-hand twin shifted by four bits: LCtrl 0x01,
    // RCtrl 0x10.
    for (const auto &m : modifiers)
        rows.append({ QString::fromLatin1(m.name), KeyTableRow::Modifier, m.mask, m.vk });
    return rows;
}

const Indexes &indexes()
{
    // Nothing called while this object is being built may use the lookups, as they would enter
    // indexes() again before it is ready.
    static const Indexes built = [] {
        Indexes ix;
        ix.rows = buildRows();
        for (int i = 0; i < ix.rows.size(); ++i) {
            const KeyTableRow &row = ix.rows.at(i);
            if (row.kind == KeyTableRow::Keyboard) {
                // Inserting a key that is already there replaces its position, so of two rows with
                // the same name or code only the later one would be found. Names and codes must
                // therefore stay unique within a kind, and virtual keys over all rows.
                ix.keyboardByName.insert(row.name, i);
                ix.keyboardByUsage.insert(row.code, i);
            } else {
                ix.modifierByName.insert(row.name, i);
                ix.modifierByMask.insert(row.code, i);
            }
            ix.byVirtualKey.insert(row.virtualKey, i);
        }
        return ix;
    }();
    return built;
}

const KeyTableRow *rowAt(const QHash<QString, int> &index, const QString &key)
{
    const auto it = index.constFind(key);
    // Positions are only meaningful for the rows of indexes(), so `index` must be one of its own
    // hashes.
    return it == index.constEnd() ? nullptr : &indexes().rows.at(*it);
}

const KeyTableRow *rowAt(const QHash<int, int> &index, int key)
{
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &indexes().rows.at(*it);
}

// Order of the process-wide mouse-button names.
const int mouseButtonMasks[5] = { 0x01, 0x02, 0x04, 0x10, 0x08 };

} // namespace

const QVector<KeyTableRow> &KeyTable::rows()
{
    return indexes().rows;
}

// The empty name finds the usage 0 row rather than null; a caller that does not want it has to
// test for it first.
const KeyTableRow *KeyTable::findKeyboardName(const QString &name)
{
    return rowAt(indexes().keyboardByName, name);
}

const KeyTableRow *KeyTable::findModifierName(const QString &name)
{
    return rowAt(indexes().modifierByName, name);
}

// Usage 0x58 has no row and gives null, so callers name keypad Enter themselves.
const KeyTableRow *KeyTable::findKeyboardUsage(int usage)
{
    return rowAt(indexes().keyboardByUsage, usage);
}

const KeyTableRow *KeyTable::findModifierMask(int mask)
{
    return rowAt(indexes().modifierByMask, mask);
}

const KeyTableRow *KeyTable::findVirtualKey(int virtualKey)
{
    return rowAt(indexes().byVirtualKey, virtualKey);
}

int KeyTable::mouseButtonMask(const QString &name)
{
    // An unset (empty) label names no button.
    if (name.isEmpty())
        return 0;
    for (int i = 0; i < 5; ++i) {
        // Names and masks pair up by position, so the fourth name gives 0x10 and the fifth 0x08.
        // If two names are equal, the first one wins.
        if (mouseButtonNames[i] == name)
            return mouseButtonMasks[i];
    }
    return 0;
}

QString KeyTable::mouseButtonName(int mask)
{
    for (int i = 0; i < 5; ++i) {
        if (mouseButtonMasks[i] == mask)
            return mouseButtonNames[i];
    }
    return QString();
}
