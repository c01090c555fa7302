#pragma once

#include <QString>
#include <QVector>

// One keyboard or modifier key as the program names it: the display name that
// combination texts, macro steps and macro files use, its HID code and the
// virtual-key code the keyboard hook reports for it.
struct KeyTableRow {
    enum Kind { Modifier = 0, Keyboard = 1 };

    QString name;
    int kind; // Modifier: `code` is a bit of the HID modifier byte; Keyboard: a usage of page 0x07
    int code;
    int virtualKey; // Windows virtual-key code reported by the keyboard hook
};

// The single key-name table shared by the key codec and the macro editor: 96
// keyboard rows (the empty name is usage 0) and the 8 side-specific modifier
// rows. Names are compared exactly, case-sensitive. The five mouse-button names
// are language texts set by the macro page, so they are looked up here but not
// stored in the table.
class KeyTable
{
public:
    // Keyboard rows first, then the modifiers LCtrl, LShift, LAlt, LWin, RCtrl, RShift, RAlt, RWin.
    static const QVector<KeyTableRow> &rows();

    static const KeyTableRow *findKeyboardName(const QString &name);
    static const KeyTableRow *findModifierName(const QString &name);
    static const KeyTableRow *findKeyboardUsage(int usage);
    static const KeyTableRow *findModifierMask(int mask);
    static const KeyTableRow *findVirtualKey(int virtualKey);

    // Mask 1, 2, 4, 8 or 16 of the current mouse-button name; 0 when the text names no button.
    static int mouseButtonMask(const QString &name);
    // Current name of mouse-button mask 1, 2, 4, 8 or 16; empty for any other mask.
    static QString mouseButtonName(int mask);
};
