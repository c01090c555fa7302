/*
 * Translates between key labels, USB HID usages, modifier bits and Windows virtual-key codes. The
 * first lookup builds one list of rows together with hashes that hold row positions. Neither
 * changes afterwards, so the row pointers handed out stay valid and are not the caller's to free.
 * The row lookups differ only in the hash they search, and a key that is not in it gives nullptr.
 * Mouse buttons are not rows: their labels come from a process-wide array that is searched on each
 * call.
 */
#include "keys/KeyTable.h"

#include "app/Globals.h"

#include <QHash>

namespace
{

// Names and codes are indexed per kind because their numbers overlap: 0x04 is the usage of A and
// also the mask of LAlt. Virtual-key codes are distinct over all rows, so one hash serves both
// kinds.
struct Indexes {
    QVector<KeyTableRow> rows;
    QHash<QString, int> keyboardByName;
    QHash<QString, int> modifierByName;
    QHash<int, int> keyboardByUsage;
    QHash<int, int> modifierByMask;
    QHash<int, int> byVirtualKey;
};

QVector<KeyTableRow> buildRows()
{
    QVector<KeyTableRow> rows;
    auto keyboard = [&rows](const QString &name, int usage, int vk) {
        rows.append({ name, KeyTableRow::Keyboard, usage, vk });
    };

    // Usages and virtual keys both run in alphabetical order, so C (i = 2) gets usage 0x06 and
    // virtual key 67.
    for (int i = 0; i < 26; ++i)
        keyboard(QString(QChar('A' + i)), 0x04 + i, 'A' + i);
    for (int i = 1; i <= 9; ++i)
        keyboard(QString::number(i), 0x1E + i - 1, '0' + i);
    // Zero stands outside the loop: its usage follows that of 9 (0x26), but its virtual key comes
    // before that of 1.
    keyboard(QStringLiteral("0"), 0x27, '0');
    keyboard(QStringLiteral("Enter"), 0x28, 13);
    keyboard(QStringLiteral("Esc"), 0x29, 27);
    keyboard(QStringLiteral("BackSpace"), 0x2A, 8);
    keyboard(QStringLiteral("Tab"), 0x2B, 9);
    keyboard(QStringLiteral("Space"), 0x2C, 32);
    keyboard(QStringLiteral("-"), 0x2D, 189);
    keyboard(QStringLiteral("="), 0x2E, 187);
    keyboard(QStringLiteral("["), 0x2F, 219);
    keyboard(QStringLiteral("]"), 0x30, 221);
    keyboard(QStringLiteral("\\"), 0x31, 220);
    keyboard(QStringLiteral(";"), 0x33, 186);
    keyboard(QStringLiteral("'"), 0x34, 222);
    keyboard(QStringLiteral("`"), 0x35, 192);
    keyboard(QStringLiteral(","), 0x36, 188);
    keyboard(QStringLiteral("."), 0x37, 190);
    keyboard(QStringLiteral("/"), 0x38, 191);
    keyboard(QStringLiteral("CapsLock"), 0x39, 20);
    for (int i = 1; i <= 12; ++i)
        keyboard(QStringLiteral("F%1").arg(i), 0x3A + i - 1, 112 + i - 1);
    keyboard(QStringLiteral("Screen"), 0x46, 44);
    keyboard(QStringLiteral("Scroll"), 0x47, 145);
    keyboard(QStringLiteral("Pause"), 0x48, 19);
    keyboard(QStringLiteral("Insert"), 0x49, 45);
    keyboard(QStringLiteral("Home"), 0x4A, 36);
    keyboard(QStringLiteral("PgUp"), 0x4B, 33);
    keyboard(QStringLiteral("Del"), 0x4C, 46);
    keyboard(QStringLiteral("End"), 0x4D, 35);
    keyboard(QStringLiteral("PgDn"), 0x4E, 34);
    keyboard(QString(QChar(0x2192)), 0x4F, 39); // right arrow
    keyboard(QString(QChar(0x2190)), 0x50, 37); // left arrow
    keyboard(QString(QChar(0x2193)), 0x51, 40); // down arrow
    keyboard(QString(QChar(0x2191)), 0x52, 38); // up arrow
    keyboard(QStringLiteral("NumLock"), 0x53, 144);
    keyboard(QStringLiteral("Num/"), 0x54, 111);
    keyboard(QStringLiteral("Num*"), 0x55, 106);
    keyboard(QStringLiteral("Num-"), 0x56, 109);
    keyboard(QStringLiteral("Num+"), 0x57, 107);
    for (int i = 1; i <= 9; ++i)
        keyboard(QStringLiteral("Num%1").arg(i), 0x59 + i - 1, 97 + i - 1);
    keyboard(QStringLiteral("Num0"), 0x62, 96);
    keyboard(QStringLiteral("Num."), 0x63, 110);
    keyboard(QStringLiteral("APPs"), 0x65, 93);
    // Keypad 5 with Num Lock off sends a key with no usage; it has the empty name.
    keyboard(QString(), 0x00, 12);

    // Each mask is a single bit, so a modifier byte has to be looked up bit by bit: 0x03 matches
    // no row. The virtual keys are the left and right ones; the side-neutral Ctrl code 17 has no
    // row.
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
    for (const auto &m : modifiers)
        rows.append({ QString::fromLatin1(m.name), KeyTableRow::Modifier, m.mask, m.vk });
    return rows;
}

const Indexes &indexes()
{
    // Initialised once, on first use, and concurrent first callers wait for the finished object.
    // Nothing called while building may use a lookup of this table, since that would enter the
    // initialisation again.
    static const Indexes built = [] {
        Indexes ix;
        ix.rows = buildRows();
        // insert() replaces an entry with the same key, so a new row that repeats a name or code
        // of its kind, or a virtual key of either kind, would hide the older row.
        for (int i = 0; i < ix.rows.size(); ++i) {
            const KeyTableRow &row = ix.rows.at(i);
            if (row.kind == KeyTableRow::Keyboard) {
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

// The empty name is a valid key here: it finds the keypad-5 row with usage 0, not nullptr.
const KeyTableRow *KeyTable::findKeyboardName(const QString &name)
{
    return rowAt(indexes().keyboardByName, name);
}

const KeyTableRow *KeyTable::findModifierName(const QString &name)
{
    return rowAt(indexes().modifierByName, name);
}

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
    // Labels and masks pair up by position, so slot 3 gives 0x10 and slot 4 gives 0x08. If two
    // labels are equal, the first one wins.
    for (int i = 0; i < 5; ++i) {
        if (mouseButtonNames[i] == name)
            return mouseButtonMasks[i];
    }
    return 0;
}

QString KeyTable::mouseButtonName(int mask)
{
    // The mask must equal one button's bit; 0 or a combination such as 0x03 gives an empty string.
    for (int i = 0; i < 5; ++i) {
        if (mouseButtonMasks[i] == mask)
            return mouseButtonNames[i];
    }
    return QString();
}
