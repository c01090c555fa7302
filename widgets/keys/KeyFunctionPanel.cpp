/*
 * Shows which function a key has and names it for the key rows. initGroups has to run first, since
 * the macro list, clearChoice and openOn all use its button groups; initMacroList then fills the
 * list that rebuildMacroList renews. setLanguage puts the captions on the buttons, and labelOf
 * reads them back through caption, so the buttons are the one source of row labels. openOn goes
 * the other way: from a stored function it picks the sub-page, checks the category and the entry,
 * and scrolls the lists to them.
 */
#include "widgets/keys/KeyFunctionPanel.h"
#include "ui_Buttoninterface.h"

#include "core/codecs/KeyCodec.h"
#include "core/codecs/KeyKinds.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroFolder.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/ButtonGroups.h"

#include <QButtonGroup>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace KeyKinds;

namespace
{
// The property that carries a macro-list entry's macro name.
const char *const macroNameProperty = "macroName";
// The macro list shows at least this many places once it holds one macro.
const int MacroListPlaces = 7;
// Entries of the panel's lists are 15 pixels apart.
const int ListStep = 15;
const QString wideScrollBar = QStringLiteral("QScrollBar {width:10px;}");

// Pads with zeros and gives capital digits: hex(0xCD, 4) is "00CD". Callers add "0x" afterwards,
// because toUpper would turn it into "0X".
QString hex(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// A function no entry assigns: its three bytes.
QString heldFunction(int kind, int p1, int p2)
{
    return hex(kind, 2) + QLatin1Char(' ') + hex(p1, 2) + QLatin1Char(' ') + hex(p2, 2);
}
} // namespace

// Pairs each DPI with the object name of its button. The order matters: openOn uses the index as
// the row to scroll to, so the pairs must stand as the buttons do in the list. The numbers in the
// names don't follow that order, as 400 and 500 show.
const std::pair<int, const char *> KeyFunctionPanel::dpiLocks[12]
    = { { 100, "VolumeUp_11" }, { 200, "VolumeUp_12" }, { 300, "VolumeUp_13" }, { 400, "VolumeUp_16" },
          { 500, "VolumeUp_15" }, { 600, "VolumeUp_19" }, { 700, "VolumeUp_20" }, { 800, "VolumeUp_22" },
          { 900, "VolumeUp_18" }, { 1000, "VolumeUp_24" }, { 1100, "VolumeUp_23" }, { 1200, "VolumeUp_21" } };

KeyFunctionPanel::KeyFunctionPanel(QWidget *page, Ui::Buttoninterface *ui,
    const SensorTable &sensorDefines, const QString &picturePath)
    : page(page)
    , ui(ui)
    , sensorDefines(sensorDefines)
    , picturePath(picturePath)
{
}

// Sets the captions only. Row labels already made from the old captions stay as they are until
// labelOf is asked again.
void KeyFunctionPanel::setLanguage(int index)
{
    // Several options share a value; item k counts from the last of them in the file.
    auto option = [index](const char *value, int item = 0) {
        // An item the table lacks gives an empty caption rather than an error.
        return languageTexts(LanguageTables::KeyOptions, QLatin1String(value), index).value(item);
    };
    auto setTexts = [](std::initializer_list<QAbstractButton *> buttons, const QString &text) {
        for (QAbstractButton *b : buttons)
            b->setText(text);
    };
    // The value "0x0100" serves four kinds of entry and the item tells them apart: 3 is used for
    // the left key, 2 for a horizontal scroll, 1 for a vertical scroll and 0 for VolumeUp_8 and
    // its like.
    setTexts({ ui->FireKey, ui->LeftKey_3 }, option("0x0100", 3));
    setTexts({ ui->RightKey, ui->RightKey_3 }, option("0x0200", 3));
    setTexts({ ui->BackKey, ui->MidKey }, option("0x0400"));
    setTexts({ ui->StartPause, ui->ForWardKey }, option("0x1000"));
    setTexts({ ui->TopMusic, ui->BackKey_2 }, option("0x0800"));
    setTexts({ ui->BackMusic, ui->Button9, ui->Button10, ui->Button11, ui->Button12, ui->VolumeUp_8 },
        option("0x0100"));
    ui->Button7->setText(QStringLiteral("DPI+"));
    ui->Button8->setText(QStringLiteral("DPI-"));
    ui->VolumeUp_2->setText(option("0x0100", 2));
    ui->VolumeDown_2->setText(option("0x0200", 2));
    ui->VolumeUp_14->setText(option("0x0100", 1));
    ui->VolumeDown_14->setText(option("0x0200", 1));
    const std::pair<QAbstractButton *, const char *> labelled[] = { { ui->DPI_2, "7" }, { ui->DPI_3, "9" },
        { ui->DPI_6, "4" }, { ui->DPI_8, "5" }, { ui->DPI_5, "10" }, { ui->DPI_13, "B" }, { ui->DPI_11, "3" },
        { ui->DPI_10, "6" }, { ui->DPI_9, "11" }, { ui->DPI_7, "2" }, { ui->DPI_12, "1005" },
        { ui->DPI_4, "12" }, { ui->VolumeUp_4, "13" }, { ui->VolumeUp_5, "14" }, { ui->VolumeUp_6, "15" },
        { ui->VolumeUp_7, "16" } };
    for (const auto &entry : labelled)
        entry.first->setText(option(entry.second));
    // The multimedia entries are labelled by their usage, such as "0x00CD".
    for (const ConsumerKey &media : KeyCodec::ConsumerKeys()) {
        // The prefix stays outside toUpper, so usage 0xCD is looked up as "0x00CD" and not
        // "0X00CD".
        const QString value
            = QStringLiteral("0x") + QStringLiteral("%1").arg(media.usage, 4, 16, QLatin1Char('0')).toUpper();
        if (auto *b = page->findChild<QAbstractButton *>(QLatin1String(media.button)))
            b->setText(languageTexts(LanguageTables::KeyOptions, value, index).value(0));
    }

}

void KeyFunctionPanel::close()
{
    ui->stackedWidget->setCurrentWidget(ui->page);
    setScrollBarWidth(true);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

// Same pages as close(), but the scroll bar keeps its present state.
void KeyFunctionPanel::showClosed()
{
    ui->stackedWidget->setCurrentWidget(ui->page);
    ui->stackedWidget_2->setCurrentWidget(ui->page_9);
}

void KeyFunctionPanel::setScrollBarWidth(bool wide)
{
    // The 10-pixel sheet is set once; a bar of no width is switched off instead, since
    // each new sheet restyles the bar, on every opening and closing of the panel.
    QScrollBar *bar = ui->scrollArea_11->verticalScrollBar();
    if (bar->styleSheet() != wideScrollBar)
        bar->setStyleSheet(wideScrollBar);
    const Qt::ScrollBarPolicy policy = wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (ui->scrollArea_11->verticalScrollBarPolicy() != policy)
        ui->scrollArea_11->setVerticalScrollBarPolicy(policy);
}

// The groups are exclusive, as Qt makes them by default, so checking one button unchecks the
// others of its group. Category and function are separate groups, which lets one of each be
// checked together. The page owns both groups.
void KeyFunctionPanel::initGroups()
{
    categoryGroup = new QButtonGroup(page);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *> { ui->LeftKey_3, ui->RightKey_3,
             ui->MidKey, ui->BackKey_2, ui->ForWardKey, ui->DPI_2, ui->DPI_3, ui->DPI_4, ui->DPI_5, ui->DPI_6,
             ui->DPI_7, ui->DPI_8, ui->DPI_9, ui->DPI_10, ui->DPI_11, ui->DPI_12, ui->DPI_13 })
        categoryGroup->addButton(b);

    functionGroup = new QButtonGroup(page);
    // The macro entries join this group later, in buildMacroButtons, so a macro and a fixed entry
    // cannot both be checked.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *> { ui->Player, ui->StartPause_2,
             ui->BackMusic_2, ui->TopMusic_2, ui->Mute, ui->VolumeUp, ui->VolumeDown, ui->VolumeDown_3,
             ui->VolumeDown_4, ui->VolumeDown_5, ui->VolumeDown_6, ui->VolumeDown_7, ui->VolumeDown_8,
             ui->VolumeDown_9, ui->VolumeDown_10, ui->VolumeDown_11, ui->VolumeDown_12, ui->VolumeDown_13,
             ui->VolumeUp_4, ui->VolumeUp_5, ui->VolumeUp_6, ui->VolumeUp_7, ui->VolumeUp_11, ui->VolumeUp_12,
             ui->VolumeUp_13, ui->VolumeUp_15, ui->VolumeUp_16, ui->VolumeUp_18, ui->VolumeUp_19,
             ui->VolumeUp_20, ui->VolumeUp_21, ui->VolumeUp_22, ui->VolumeUp_23, ui->VolumeUp_24,
             ui->VolumeDown_2, ui->VolumeUp_2, ui->VolumeUp_10, ui->VolumeUp_8, ui->VolumeUp_9,
             ui->VolumeUp_14, ui->VolumeDown_14 })
        functionGroup->addButton(b);
}

void KeyFunctionPanel::resetCategories()
{
    categoryGroup->setExclusive(false);
    categoryGroup->setExclusive(true);
}

// To be called once, after initGroups: setWidget deletes the widget it replaces, and macroButtons
// would keep pointers to the deleted entries. Later changes go through rebuildMacroList. The
// colour is kept because each rebuild needs it for the style sheet.
void KeyFunctionPanel::initMacroList(const QString &color, const QFont &font)
{
    buttonColor = color;
    macroListLayout = new QVBoxLayout;
    // With this constraint the layout fixes the widget to its own size hint, so the widget grows
    // with the number of entries and the scroll area has something to scroll.
    macroListLayout->setSizeConstraint(QLayout::SetFixedSize);
    macroListWidget = new QWidget;
    macroListWidget->setMinimumSize(205, 220);
    macroListWidget->setMaximumSize(205, 220);
    macroListWidget->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    macroListWidget->setLayout(macroListLayout);
    ui->scrollArea_7->setWidget(macroListWidget);
    buildMacroButtons(font);
}

// Deleting a button also takes it out of the layout and the button group. The list is cleared so
// that no pointer to a deleted button remains. The buttons go at once, so this must not run from a
// click on one of them.
void KeyFunctionPanel::rebuildMacroList(const QFont &font)
{
    qDeleteAll(macroButtons);
    macroButtons.clear();
    buildMacroButtons(font);
}

// Appends to macroButtons and the layout without emptying them, so the list must be empty on
// entry. The entries stand in the order listMacroNames gives, and openOn scrolls by that position.
void KeyFunctionPanel::buildMacroButtons(const QFont &font)
{
    const QString style = QStringLiteral("QToolButton{color: rgb(") + buttonColor
        + QStringLiteral(";);border-image: url(") + picturePath
        + QStringLiteral("CMenuTitle.png);}QToolButton:hover{background-image: none;}QToolButton:checked{"
                         "border-image: url(")
        + picturePath + QStringLiteral("CMenuTitleChecked.png);}");
    const QStringList names = MacroFolder::listMacroNames();
    for (const QString &name : names) {
        auto *button = new QToolButton(macroListWidget);
        button->setText(literalCaption(name));
        // The plain name is kept beside the caption, where each "&" is doubled; macroOfEntry reads
        // it back unchanged.
        button->setProperty(macroNameProperty, name);
        button->setCheckable(true);
        button->setMinimumSize(174, 22);
        button->setFont(font);
        button->setStyleSheet(style);
        macroListLayout->addWidget(button);
        functionGroup->addButton(button);
        macroButtons.append(button);
        // The slot is looked up by name at run time, so the page must have a slot
        // slotButtonClicked(bool); the compiler does not check it.
        QObject::connect(button, SIGNAL(clicked(bool)), page, SLOT(slotButtonClicked(bool)));
    }
    if (names.isEmpty())
        return;
    // Three macros bring four fillers, for i from 3 to 6; seven or more bring none. A filler
    // carries no macro name and joins no group, and openOn passes over it for its empty name.
    for (int i = names.size(); i < MacroListPlaces; ++i) {
        auto *filler = new QToolButton(macroListWidget);
        filler->setCheckable(true);
        filler->setEnabled(false);
        filler->hide();
        filler->setMinimumSize(174, 23);
        filler->setFont(font);
        filler->setStyleSheet(style);
        macroListLayout->addWidget(filler);
        macroButtons.append(filler);
    }
}

// The group is unchecked first, because Qt refuses to uncheck the checked button of an exclusive
// group on its own. The loop also reaches the fillers, which stand in no group.
void KeyFunctionPanel::clearChoice()
{
    uncheckAll(functionGroup);
    for (QToolButton *b : qAsConst(macroButtons))
        b->setChecked(false);
}

// Qt takes a single "&" in a button's text as the mark of a shortcut letter. Doubled, it is drawn
// as itself: "A&B" becomes "A&&B" and shows as "A&B".
QString KeyFunctionPanel::literalCaption(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Null, a filler or a button without the property all give an empty string.
QString KeyFunctionPanel::macroOfEntry(const QObject *entry)
{
    return entry ? entry->property(macroNameProperty).toString() : QString();
}

// Finds the button by its object name, so a renamed button in the form yields an empty label here
// instead of a compile error.
QString KeyFunctionPanel::caption(const char *button) const
{
    const QAbstractButton *b = page->findChild<QAbstractButton *>(QLatin1String(button));
    return b ? b->text() : QString();
}

// Decodes the stored code back to a DPI, so a code that stands for 800 gives the caption of DPI_4
// followed by "-800".
QString KeyFunctionPanel::dpiLockLabel(int code, const QString &sensorId) const
{
    return caption("DPI_4") + QLatin1Char('-')
        + QString::number(KeyCodec::SensorCodeToDpi(sensorDefines, sensorId, code));
}

// Names a stored function for its row. No value at all, unlike an empty text, tells the caller
// that the function is a macro, whose name is not among the arguments.
std::optional<QString> KeyFunctionPanel::labelOf(
    int kind, int p1, int p2, const KeyEventsRecord &events, const QString &sensorId) const
{
    // Picks the caption by the first parameter alone. A value without an entry is shown as its
    // three bytes, so bytes 9, 1 and 0 read "09 01 00".
    auto byParam = [&](std::initializer_list<std::pair<int, const char *>> choices) -> std::optional<QString> {
        for (const auto &choice : choices) {
            if (choice.first == p1)
                return caption(choice.second);
        }
        return heldFunction(kind, p1, p2);
    };
    switch (kind) {
    case Disabled:
        return caption("DPI_5");
    case MouseButton:
        return byParam({ { 1, "LeftKey_3" }, { 2, "RightKey_3" }, { 4, "MidKey" }, { 8, "BackKey_2" },
            { 16, "ForWardKey" } });
    case DpiSwitch:
        return byParam({ { 1, "VolumeUp_8" }, { 2, "VolumeUp_9" }, { 3, "VolumeUp_10" } });
    case HorizontalScroll:
        return byParam({ { 1, "VolumeUp_2" }, { 2, "VolumeDown_2" } });
    case FireKeyKind:
        return caption("DPI_6");
    case KeyEvents:
        // Consumer records are tested first; the rest are read as key combinations.
        if (KeyCodec::IsConsumerRecord(events)) {
            if (const ConsumerKey *media = KeyCodec::ConsumerKeyOf(events))
                return caption(media->button);
            // A consumer usage no entry plays.
            return QStringLiteral("0x") + hex(events.events[0].code, 4);
        }
        return KeyCodec::CombinationText(events);
    case ReportRateSwitch:
        return caption("DPI_2");
    case LightToggle:
        return byParam({ { 0, "VolumeUp_4" }, { 1, "VolumeUp_5" }, { 3, "VolumeUp_6" }, { 4, "VolumeUp_7" } });
    case ProfileSwitch:
        return caption("DPI_3");
    case DpiLock:
        return dpiLockLabel(p1, sensorId);
    case VerticalScroll:
        return byParam({ { 1, "VolumeUp_14" }, { 2, "VolumeDown_14" } });
    case MacroKind:
        return std::nullopt;
    default:
        return heldFunction(kind, p1, p2);
    }
}

// c is the function's first parameter, and key indexes the settings snapshot, so it must be a
// valid key there. An unknown kind leaves the pages as they are and checks nothing.
void KeyFunctionPanel::openOn(int key, int kind, int c, const QString &rowLabel, const QString &macroLabelPrefix)
{
    QWidget *subPage = nullptr;
    QAbstractButton *category = nullptr;
    const char *entry = nullptr;
    int categoryScroll = 0;
    int mediaScroll = -1; // kind 5 only
    // Leaves entry null when no choice matches; the category is then checked without an entry.
    auto byParam = [&](std::initializer_list<std::pair<int, const char *>> choices) {
        for (const auto &choice : choices)
            if (choice.first == c)
                entry = choice.second;
    };
    // Only the key's own function ends checked: what an opening on another key checked
    // would show that key's function.
    clearChoice();
    uncheckAll(categoryGroup);
    switch (kind) {
    case Disabled:
        subPage = ui->page_9;
        category = ui->DPI_5;
        categoryScroll = 135;
        break;
    case MouseButton: {
        subPage = ui->page_9;
        const std::pair<int, QAbstractButton *> buttons[] = { { 1, ui->LeftKey_3 }, { 2, ui->RightKey_3 },
            { 4, ui->MidKey }, { 8, ui->BackKey_2 }, { 16, ui->ForWardKey } };
        // The parameter is a single bit, and the position in the table gives the scroll: 8 is
        // found at i = 3, which makes 45. Other values still open the page, with no category
        // checked.
        for (int i = 0; i < 5; ++i) {
            if (buttons[i].first == c) {
                category = buttons[i].second;
                categoryScroll = ListStep * i;
            }
        }
        break;
    }
    case DpiSwitch:
        subPage = ui->page_7;
        category = ui->DPI_7;
        categoryScroll = 195;
        byParam({ { 1, "VolumeUp_8" }, { 2, "VolumeUp_9" }, { 3, "VolumeUp_10" } });
        break;
    case HorizontalScroll:
        subPage = ui->page_4;
        category = ui->DPI_11;
        categoryScroll = 150;
        byParam({ { 1, "VolumeUp_2" }, { 2, "VolumeDown_2" } });
        break;
    case FireKeyKind:
        subPage = ui->page_9;
        category = ui->DPI_6;
        categoryScroll = 105;
        break;
    case KeyEvents: {
        // The label and the panel classify a record alike.
        const KeyEventsRecord record = SettingsImage::snapshot().keyEvents[key];
        const QVector<ConsumerKey> &media = KeyCodec::ConsumerKeys();
        const ConsumerKey *function = KeyCodec::ConsumerKeyOf(record);
        if (function) {
            subPage = ui->page_3;
            category = ui->DPI_12;
            categoryScroll = 240;
            entry = function->button;
            // The distance between the two pointers is the entry's place in the list, the third
            // one giving 2 and a scroll of 30. This holds only while ConsumerKeyOf returns a
            // pointer into the very vector that ConsumerKeys returns.
            mediaScroll = ListStep * int(function - media.constData());
        } else {
            subPage = ui->page_9;
            category = ui->DPI_8;
            categoryScroll = 120;
            mediaScroll = 0;
        }
        break;
    }
    case MacroKind:
        subPage = ui->page_5;
        category = ui->DPI_10;
        categoryScroll = 225;
        break;
    case ReportRateSwitch:
        subPage = ui->page_9;
        category = ui->DPI_2;
        categoryScroll = 75;
        break;
    case LightToggle:
        subPage = ui->page_6;
        category = ui->DPI_9;
        categoryScroll = 180;
        byParam({ { 0, "VolumeUp_4" }, { 1, "VolumeUp_5" }, { 3, "VolumeUp_6" }, { 4, "VolumeUp_7" } });
        break;
    case ProfileSwitch:
        subPage = ui->page_9;
        category = ui->DPI_3;
        categoryScroll = 90;
        break;
    case DpiLock: {
        subPage = ui->page_8;
        category = ui->DPI_4;
        categoryScroll = 225;
        const int dpi
            = KeyCodec::SensorCodeToDpi(sensorDefines, ConfigTable::sensor(currentDevice.driveIndex), c);
        // Compares decoded DPI values, not codes. A DPI that is none of the twelve checks just the
        // category.
        for (const auto &lock : dpiLocks)
            if (lock.first == dpi)
                entry = lock.second;
        break;
    }
    case VerticalScroll:
        subPage = ui->page_10;
        category = ui->DPI_13;
        categoryScroll = 150;
        byParam({ { 1, "VolumeUp_14" }, { 2, "VolumeDown_14" } });
        break;
    default:
        break;
    }
    if (subPage) {
        ui->stackedWidget->setCurrentWidget(ui->page_2);
        ui->stackedWidget_2->setCurrentWidget(subPage);
    }
    if (category)
        category->setChecked(true);
    if (entry) {
        if (auto *b = page->findChild<QAbstractButton *>(QLatin1String(entry)))
            b->setChecked(true);
    }
    // The macro is found by its label: each name gets the prefix and the doubled "&" and is
    // compared with the row's text, so row labels must be built the same way. Null characters are
    // removed first, since one left in the text would defeat the comparison.
    if (kind == MacroKind) {
        QString label = rowLabel;
        label.remove(QChar(0));
        for (int p = 0; p < macroButtons.size(); ++p) {
            const QString name = macroOfEntry(macroButtons.at(p));
            if (!name.isEmpty() && literalCaption(macroLabelPrefix + name) == label) {
                macroButtons.at(p)->setChecked(true);
                ui->scrollArea_7->verticalScrollBar()->setValue(ListStep * (p + 1));
            }
        }
    }
    // Runs after the entry was checked, because the DPI list finds its row by asking which button
    // is checked. 800 stands at index 7 and scrolls to 105; with no DPI lock checked the list goes
    // to the top.
    if (mediaScroll >= 0) {
        ui->scrollArea_3->verticalScrollBar()->setValue(mediaScroll);
    } else {
        int lockRow = 0;
        for (int i = 0; i < int(std::size(dpiLocks)); ++i) {
            const auto *b = page->findChild<QAbstractButton *>(QLatin1String(dpiLocks[i].second));
            if (b && b->isChecked())
                lockRow = i;
        }
        ui->scrollArea_10->verticalScrollBar()->setValue(ListStep * lockRow);
    }
    ui->scrollArea_4->verticalScrollBar()->setValue(wholeEntryScroll(categoryScroll));
}

// Rounds a scroll position down to a multiple of the distance between entries: with entries 22
// pixels apart, 135 becomes 6 * 22 = 132.
int KeyFunctionPanel::wholeEntryScroll(int value) const
{
    // The list shows whole entries: one scrolled part-way would sit cut under the
    // panel's rule. Entries stand at one pitch, the first at the list's top.
    QList<int> tops;
    // isHidden is true for buttons hidden explicitly, not for those whose parent is not on show,
    // so the measure also works while the panel is closed. The group's order need not be the order
    // on screen, hence the sort.
    for (QAbstractButton *b : categoryGroup->buttons())
        if (!b->isHidden())
            tops << b->mapTo(ui->scrollArea_4->widget(), QPoint(0, 0)).y();
    std::sort(tops.begin(), tops.end());
    // With fewer than two entries, or two at the same height as before a layout has run, there is
    // no pitch to round by. The test also keeps the division below from dividing by zero.
    if (tops.size() < 2 || tops.at(1) <= tops.at(0))
        return value;
    const int pitch = tops.at(1) - tops.at(0);
    return value / pitch * pitch;
}
