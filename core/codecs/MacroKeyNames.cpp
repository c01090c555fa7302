#include "core/codecs/MacroKeyNames.h"

#include "core/codecs/KeyCodec.h"
#include "core/codecs/KeyTable.h"
#include "core/hub/Globals.h"
#include "core/settings/LanguageTables.h"

namespace
{

// "0x" and at least two upper-case hex digits.
QString codeText(int code)
{
    if (code >= 0 && code <= 0xFF) {
        // Every step line of a macro file takes one: spelled out instead of formatted.
        static const char hex[] = "0123456789ABCDEF";
        const QChar text[4] = { QLatin1Char('0'), QLatin1Char('x'), QLatin1Char(hex[code >> 4]),
            QLatin1Char(hex[code & 0xF]) };
        return QString(text, 4);
    }
    return QLatin1String("0x") + QString::number(code, 16).toUpper();
}

// The value of a code text written exactly as "0x" and two upper-case hex digits; -1 otherwise.
int parseCodeText(const QString &code)
{
    if (code.size() != 4 || !code.startsWith(QLatin1String("0x")))
        return -1;
    int value = 0;
    for (int i = 2; i < 4; ++i) {
        const QChar c = code.at(i);
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

QString keyboardName(int usage)
{
    const KeyTableRow *row = KeyTable::findKeyboardUsage(usage);
    return row ? row->name : QString();
}

QString modifierName(int mask)
{
    const KeyTableRow *row = KeyTable::findModifierMask(mask);
    return row ? row->name : QString();
}

// Commands of "InsertEventOptions" in the order of mouseButtonNames (masks 1, 2, 4, 16, 8).
const char *const buttonCommands[5] = { "2", "3", "4", "5", "6" };

} // namespace

std::optional<QString> VirtualKeyToKeyName(int vk)
{
    if (const KeyTableRow *row = KeyTable::findVirtualKey(vk))
        return row->name;
    return std::nullopt;
}

QStringList KeyNameToHidCode(const QString &name)
{
    if (const KeyTableRow *row = KeyTable::findKeyboardName(name))
        return { codeText(row->code), QStringLiteral("1") };
    if (const KeyTableRow *row = KeyTable::findModifierName(name))
        return { codeText(row->code), QStringLiteral("0") };
    if (const int mask = KeyTable::mouseButtonMask(name))
        return { codeText(mask), QStringLiteral("4") };
    return {};
}

QString HidCodeToKeyName(const QString &code, int kind)
{
    const int value = parseCodeText(code);
    if (value < 0)
        return QString();
    switch (kind) {
    case MacroKindKeyboard:
        return keyboardName(value);
    case MacroKindModifier:
        return modifierName(value);
    case MacroKindMouse:
        return KeyTable::mouseButtonName(value);
    }
    return QString();
}

QString HidUsageToKeyName(int usage, int kind)
{
    switch (usage) {
    // Both a keyboard usage and a modifier bit: the kind decides.
    case 0x04:
    case 0x08:
    case 0x10:
    case 0x20:
        if (kind == MacroKindKeyboard)
            return keyboardName(usage);
        if (kind == MacroKindModifier)
            return modifierName(usage);
        return QString();
    case 0x40:
        return kind == MacroKindModifier ? modifierName(usage) : keyboardName(usage);
    // Modifier bits without a keyboard row.
    case 0x01:
    case 0x02:
    case 0x80:
        return modifierName(usage);
    case 0x58: // keypad Enter
        return QStringLiteral("Enter");
    }
    return keyboardName(usage);
}

QString MouseButtonToName(int code)
{
    return KeyTable::mouseButtonName(code);
}

void KeyNameToMacroEvent(const QString &name, int keyIndex, int eventIndex, MacroRecord &record)
{
    Q_UNUSED(keyIndex)
    KeyCodec::PutMacroKeyEvent(name, eventIndex, record);
}

void SetMouseButtonNames(int language)
{
    // A button step is saved by its name: a name the language file lacks, or one that an
    // earlier button, a key or a delay already reads as, would save it as something else.
    // Such a button keeps its English name, or its name of our own.
    static const char *const ownNames[5]
        = { "Left button", "Right button", "Middle button", "Forward button", "Back button" };
    auto usable = [](const QString &name, int button) {
        if (name.isEmpty() || name.contains(QLatin1String("ms")) || KeyTable::findKeyboardName(name)
            || KeyTable::findModifierName(name))
            return false;
        for (int i = 0; i < button; ++i) {
            if (mouseButtonNames[i] == name)
                return false;
        }
        return true;
    };
    for (int i = 0; i < 5; ++i) {
        const QLatin1String command(buttonCommands[i]);
        const QString name = languageText(LanguageTables::InsertEventOptions, command, language);
        const QString english = languageText(LanguageTables::InsertEventOptions, command, 0);
        mouseButtonNames[i]
            = usable(name, i) ? name : usable(english, i) ? english : QLatin1String(ownNames[i]);
    }
}

QString CurrentMouseButtonName(const QString &label)
{
    if (label.isEmpty())
        return label;
    for (int language = 0; language < 3; ++language) {
        for (int i = 0; i < 5; ++i) {
            if (languageText(LanguageTables::InsertEventOptions, QLatin1String(buttonCommands[i]), language)
                == label)
                // Without a current name the label stays, and stays unknown.
                return mouseButtonNames[i].isEmpty() ? label : mouseButtonNames[i];
        }
    }
    return label;
}
