#pragma once

#include "hidusb/FlashDataMap.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class Buttoninterface;
class QButtonGroup;
class QFont;
class QObject;
class QToolButton;
class QVBoxLayout;
class QWidget;
class SensorTable;

namespace Ui
{
class Buttoninterface;
}

// The key page's function panel: its categories and entries, the list of macros, the
// entry that shows a key's function when the panel opens on it, and the captions the
// key rows take from the entries.
class KeyFunctionPanel
{
public:
    // The DPI-lock entries in list order: the DPI and the entry's object name.
    static const std::pair<int, const char *> dpiLocks[12];

    KeyFunctionPanel(QWidget *page, Ui::Buttoninterface *ui, const SensorTable &sensorDefines,
        const QString &picturePath);

    // The entries' captions in the language, and the key rows' captions before a read,
    // which are the entries' texts.
    void setLanguage(int index);
    // Closes the panel onto the key list with its scroll bar wide.
    void close();
    // Shows the panel closed without touching the scroll bar.
    void showClosed();
    // Shows the key list's scroll bar wide or narrow; a sheet already set is left alone.
    void setScrollBarWidth(bool wide);
    // The panel's button groups, each entry checked alone.
    void initGroups();
    // Builds the macro list from the macro folder; each macro's entry answers the page's
    // slotButtonClicked. The colour is the skin's button colour.
    void initMacroList(const QString &buttonColor, const QFont &font);
    // The macro list again after a macro was added, with the scaled font.
    void rebuildMacroList(const QFont &font);
    bool hasMacros() const { return !macroButtons.isEmpty(); }
    // Unchecks every entry.
    void clearChoice();
    // Lets the category group settle again when the panel opens.
    void resetCategories();
    // Opens the panel on a key's function: its category, sub-page and entry checked and
    // scrolled into view. `rowLabel` is the key row's text (a macro's entry is found by it).
    void openOn(int key, int kind, int p1, const QString &rowLabel, const QString &macroLabelPrefix);
    // The caption a key row takes for a function; none for a macro, whose row the page
    // labels itself. A function no entry assigns reads as the mouse holds it, so a row
    // never keeps the label of what the key held before.
    std::optional<QString> labelOf(
        int kind, int p1, int p2, const KeyEventsRecord &events, const QString &sensorId) const;
    // "DPI lock-<dpi>" for a stored lock code, as the sensor's table reads it.
    QString dpiLockLabel(int code, const QString &sensorId) const;
    // The text of a panel entry by object name; empty when there is none.
    QString caption(const char *button) const;
    // A button's text that shows `text` as it stands: a single "&" would mark a keyboard
    // shortcut and not show. Macro names may hold one.
    static QString literalCaption(QString text);
    // The macro a macro-list entry stands for; empty for any other button.
    static QString macroOfEntry(const QObject *entry);

private:
    void buildMacroButtons(const QFont &font);
    // The category list's scroll at or above `value` that shows whole entries.
    int wholeEntryScroll(int value) const;

    QWidget *page;
    Ui::Buttoninterface *ui;
    const SensorTable &sensorDefines;
    QString picturePath;
    QString buttonColor;
    QButtonGroup *categoryGroup = nullptr;
    QButtonGroup *functionGroup = nullptr;
    QVBoxLayout *macroListLayout = nullptr;
    QWidget *macroListWidget = nullptr;
    QList<QToolButton *> macroButtons;
};
