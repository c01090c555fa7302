#pragma once

#include "core/codecs/KeyKinds.h"
#include "hidusb/FlashDataMap.h"

#include <QString>
#include <QVector>

class QButtonGroup;
class QToolButton;
class QWidget;

namespace Ui
{
class Buttoninterface;
}

// The key page's list of keys: the twelve rows in device-key order, which row is
// checked, the hotspots that mark them, and the mirrors of each key's function.
class KeyRows
{
public:
    KeyRows(QWidget *page, Ui::Buttoninterface *ui);

    // The key list's group and the hotspots' group, each button checked alone.
    void initKeyListGroup();
    void initHotspotGroup();

    // The row of device key `key`, found by name once; null outside 0..11.
    QToolButton *row(int key) const;
    // Key of the first checked row, top to bottom; -1 with none checked.
    int selectedKey() const;
    // How many rows of the mirrored keys (all twelve before any) read `text`.
    int rowsReading(const QString &text) const;
    // Whether `key` is the only key that clicks left: by the functions the mirrors hold,
    // before any by the rows that read `leftClickText`.
    bool onlyLeftClick(int key, const QString &leftClickText) const;
    void uncheck();
    void uncheckHotspots();
    // Checks the row hotspot `number` (1..12) marks and scrolls the list to it.
    void markRowOfHotspot(int number);

    // The function of key `key` as the mirrors hold it; a key without an entry has none.
    int kind(int key) const { return mirrorAt(kinds, key); }
    int param1(int key) const { return mirrorAt(params1, key); }
    int param2(int key) const { return mirrorAt(params2, key); }
    int mirrored() const { return kinds.size(); }
    // Changes the mirror of a key that has one; any other key is left alone.
    void setFunction(int key, int kind, int p1, int p2);
    // The mirrors of the first `keys` keys of the image.
    void mirror(const FlashDataMap &image, int keys);
    // The factory functions of all twelve keys.
    void mirrorFactory();
    // The mirrors hold the functions of the first `keys` keys of the image, no more.
    bool mirrors(const FlashDataMap &image, int keys) const;

private:
    static int mirrorAt(const QVector<int> &mirror, int key)
    {
        return key >= 0 && key < mirror.size() ? mirror.at(key) : 0;
    }

    QWidget *page;
    Ui::Buttoninterface *ui;
    // The rows of the form, found by name once: every assignment looks them up.
    mutable QToolButton *rows[KeyKinds::RowCount] = {};
    QButtonGroup *keyListGroup = nullptr;
    QButtonGroup *hotspotGroup = nullptr;
    // Per device key: kind, p1, p2 of its function, min(KeyNumber, 12) entries after a refresh.
    QVector<int> kinds;
    QVector<int> params1;
    QVector<int> params2;
};
