#pragma once

#include <QList>
#include <QString>

class QLabel;
class QObject;
class QStackedWidget;
class QToolButton;
class QWidget;
class mytoolButtonEnter;

// What the tile builder reads: the model count of Config.ini ([Option] "DeviceTotal",
// also the index of an unknown device) and the pictures' folder
// (<appDir>/Picture/DialogChange/), both set by the selection page.
extern int deviceTotal;
extern QString selectionPicturePath;

// The widgets of the tiles: entry k of the first three belongs to device k of
// selectionDeviceList; the badges are only those created, in tile order.
extern QList<mytoolButtonEnter *> tileButtons;
extern QList<QLabel *> tileOfflineMarks;
extern QList<QLabel *> tileLinkIcons;
extern QList<QLabel *> tileRateBadges;

// url("<folder><file>") for a style sheet.
QString selectionPictureUrl(const QString &folder, const QString &file);

// The device tiles of the selection page: one per entry of selectionDeviceList, three
// to a page of the page's stack, each showing its device's online, offline or unknown look.
class DeviceTiles
{
public:
    // The page's widgets the tiles use. A tile click goes to the page's
    // slotButtonClicked(), which finds the device by the tile's object name.
    struct Widgets {
        QWidget *page;
        QStackedWidget *stack;
        QLabel *connectHint;
        QLabel *clickHint;
        QToolButton *rightArrow;
        QToolButton *leftArrow;
        QWidget *fontSource;
    };

    explicit DeviceTiles(const Widgets &widgets);
    ~DeviceTiles();

    // Turns selectionDeviceList into tiles, three to a page; offlineTip is the offline
    // marks' tool tip.
    void Build(const QString &offlineTip);
    // Puts the offline tip on every offline mark (and a lone tile's link icon).
    void SetOfflineTip(const QString &tip);

    // Re-reads the online state and receiver address of entry i; true when the address
    // is not all zero.
    static bool RefreshEntry(int i);
    // Re-reads entry i and gives tile i its online, offline or unknown look.
    static bool RefreshTile(int i);
    // The device index in a tile widget's object name ("btn3" is 3; no number is 0).
    static int IndexOf(const QObject *tileWidget);

private:
    void Clear();

    Widgets m_w;
};
