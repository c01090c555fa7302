/*
 * Ties device keys to the rows that show them and keeps three parallel lists with each key's kind
 * and two parameters. A lookup turns a key into its button by object name, and the selection,
 * hotspot and text queries go through it. The lists are filled from a device image or from the
 * factory table, and later changed key by key. While they are empty, questions about functions
 * fall back on the rows' texts. The button groups must be created before anything is unchecked.
 */
#include "widgets/keys/KeyRows.h"
#include "ui_Buttoninterface.h"

#include "widgets/common/ButtonGroups.h"

#include <QButtonGroup>
#include <QScrollBar>
#include <QToolButton>

using namespace KeyKinds;

namespace
{
// Device key k is shown on row rowOfKey[k].
const char *const rowOfKey[RowCount] = { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause",
    "BackMusic", "Button7", "Button8", "Button9", "Button10", "Button11", "Button12" };
} // namespace

KeyRows::KeyRows(QWidget *page, Ui::Buttoninterface *ui)
    : page(page)
    , ui(ui)
{
}

void KeyRows::initKeyListGroup()
{
    // The page is the parent and deletes the group. A QButtonGroup is exclusive by default, so
    // checking one row unchecks the row checked before.
    keyListGroup = new QButtonGroup(page);
    for (QAbstractButton *b : { ui->FireKey, ui->RightKey, ui->BackKey, ui->StartPause, ui->TopMusic,
             ui->BackMusic, ui->Button7, ui->Button8, ui->Button9, ui->Button10, ui->Button11, ui->Button12 })
        keyListGroup->addButton(b);
}

void KeyRows::initHotspotGroup()
{
    hotspotGroup = new QButtonGroup(page);
    for (QAbstractButton *b : { ui->Number1, ui->Number2, ui->Number3, ui->Number4, ui->Number5, ui->Number6,
             ui->Number7, ui->Number8, ui->Number9, ui->Number10, ui->Number11, ui->Number12 })
        hotspotGroup->addButton(b);
}

QToolButton *KeyRows::row(int key) const
{
    if (key < 0 || key >= RowCount)
        return nullptr;
    // A name that is not found leaves the slot null, so the search is repeated on the next call
    // and callers must expect null.
    if (!rows[key])
        rows[key] = page->findChild<QToolButton *>(QLatin1String(rowOfKey[key]));
    return rows[key];
}

int KeyRows::selectedKey() const
{
    // Walks the rows in list order but returns the device key, which need not equal the row's
    // position.
    for (int key : keyOfRow) {
        const QToolButton *button = row(key);
        if (button && button->isChecked())
            return key;
    }
    return -1;
}

int KeyRows::rowsReading(const QString &text) const
{
    // Rows past the opened mouse's keys keep the labels of a mouse opened before.
    const int keys = mirrored() > 0 ? qMin(mirrored(), int(KeyKinds::RowCount)) : int(KeyKinds::RowCount);
    int count = 0;
    for (int key = 0; key < keys; ++key) {
        const QToolButton *button = row(key);
        count += button && button->text() == text ? 1 : 0;
    }
    return count;
}

bool KeyRows::onlyLeftClick(int key, const QString &leftClickText) const
{
    if (mirrored() == 0)
        return rowsReading(leftClickText) == 1 && row(key) && row(key)->text() == leftClickText;
    // Not by the rows' texts: a language file without them labels every row alike.
    auto clicksLeft = [this](int k) { return kind(k) == MouseButton && param1(k) == 1; };
    // Example: with keys 0 and 3 both clicking left the count is 2, so the answer is false for
    // either; once key 3 changes, it is true for key 0. A `key` outside the mirrors reads as
    // parameter 0 and is never a left click.
    const int keys = qMin(mirrored(), int(KeyKinds::RowCount));
    int count = 0;
    for (int k = 0; k < keys; ++k)
        count += clicksLeft(k) ? 1 : 0;
    return count == 1 && clicksLeft(key);
}

void KeyRows::uncheck()
{
    uncheckAll(keyListGroup);
}

void KeyRows::uncheckHotspots()
{
    uncheckAll(hotspotGroup);
}

void KeyRows::markRowOfHotspot(int number)
{
    // `number` is not checked here and must be 1 to 12, as it indexes the table directly.
    if (QToolButton *button = row(keyOfRow[number - 1]))
        button->setChecked(true);
    // Counts 20 scroll units for each row, so hotspot 5 scrolls to 80; the scroll bar limits
    // values beyond its range.
    ui->scrollArea_11->verticalScrollBar()->setValue(20 * (number - 1));
}

void KeyRows::setFunction(int key, int kind, int p1, int p2)
{
    // All three lists are tested before the first write, so a key's kind and parameters change
    // together or not at all.
    if (key < 0 || key >= kinds.size() || key >= params1.size() || key >= params2.size())
        return;
    kinds[key] = kind;
    params1[key] = p1;
    params2[key] = p2;
}

void KeyRows::mirror(const FlashDataMap &image, int keys)
{
    // Starting from empty lists drops the keys of a mouse that had more. `keys` must not exceed
    // the image's key table; with 0 the lists stay empty and the text fallback applies.
    kinds.clear();
    params1.clear();
    params2.clear();
    for (int k = 0; k < keys; ++k) {
        kinds.append(image.keyFunction[k].kind);
        params1.append(image.keyFunction[k].p1);
        params2.append(image.keyFunction[k].p2);
    }
}

bool KeyRows::mirrors(const FlashDataMap &image, int keys) const
{
    // The sizes must match exactly: twelve factory entries do not mirror a six-key image even if
    // the first six agree.
    if (kinds.size() != keys || params1.size() != keys || params2.size() != keys)
        return false;
    for (int k = 0; k < keys; ++k) {
        const KeyFunction &function = image.keyFunction[k];
        if (kinds.at(k) != function.kind || params1.at(k) != function.p1 || params2.at(k) != function.p2)
            return false;
    }
    return true;
}

void KeyRows::mirrorFactory()
{
    // Once this has run, mirrored() is no longer 0, so onlyLeftClick() judges by the factory
    // functions and not by the rows' texts.
    kinds.clear();
    params1.clear();
    for (const FactoryKey &factory : factoryKeys) {
        kinds.append(factory.kind);
        params1.append(factory.p1);
    }
    // Twelve entries again, so every key has a p2; the mouse's own arrive with its next read.
    params2 = QVector<int>(RowCount, 0);
}
