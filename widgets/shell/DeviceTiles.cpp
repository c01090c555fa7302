#include "widgets/shell/DeviceTiles.h"

#include "core/devicelink/DeviceRecords.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/ReceiverModes.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/dialogs/QuestiondialogB.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include <QHash>
#include <QLabel>
#include <QPair>
#include <QStackedWidget>
#include <QToolButton>

int deviceTotal = 0;
QString selectionPicturePath;

QList<mytoolButtonEnter *> tileButtons;
QList<QLabel *> tileOfflineMarks;
QList<QLabel *> tileLinkIcons;
QList<QLabel *> tileRateBadges;

namespace
{
// Where a tile's widgets sit on its page.
struct TilePlace {
    int buttonX;
    int markX;
    int badgeX;
};

TilePlace tilePlace(int tilesOnPage, int slot)
{
    static const TilePlace fullPage[3] = { { 0, 225, 7 }, { 300, 525, 307 }, { 600, 825, 607 } };
    static const TilePlace onePage = { 305, 530, 312 };
    static const TilePlace twoPage[2] = { { 135, 360, 142 }, { 445, 665, 452 } };
    if (tilesOnPage == 1)
        return onePage;
    if (tilesOnPage == 2)
        return twoPage[slot];
    return fullPage[slot];
}

QString badgePicture(uint8_t mode)
{
    const int rate = receiverRateCode(mode);
    return rate ? QStringLiteral("%1KHz.png").arg(rate) : QString();
}

QString pictureDigit(const DeviceAllInfo &entry)
{
    const int mid = entry.mid();
    return (mid >= 7 && mid <= 9) ? QStringLiteral("1") : QStringLiteral("0");
}

QString tileStyle(const QString &className, const QString &picture)
{
    return className
        + QStringLiteral(
            "{border:0px;background-position:center;background-repeat:no-repeat;background-image: ")
        + selectionPictureUrl(selectionPicturePath, picture) + QStringLiteral(";color: rgb(255, 255, 255);}");
}

// Reads the online record of a device: online flag and receiver address.
void readOnlineRecord(DeviceAllInfo *entry)
{
    uint8_t record[OnlineAddressRecordSize] = {};
    const QByteArray path = entry->path.toLatin1();
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), record, OnlineAddressRecordSize);
    entry->online = record[6] == 1;
    entry->receiverAddress = { record[7], record[8], record[9] };
}

// The mirror is kept by path, so an entry removed from one list can never shift the
// other's entries onto the wrong device.
void storeEntry(int i, const DeviceAllInfo &entry)
{
    selectionDeviceList[i] = entry;
    for (DeviceAllInfo &mirrored : selectionDeviceMirror) {
        if (mirrored.path == entry.path) {
            mirrored = entry;
            break;
        }
    }
}
} // namespace

QString selectionPictureUrl(const QString &folder, const QString &file)
{
    return QStringLiteral("url(\"") + folder + file + QStringLiteral("\")");
}

DeviceTiles::DeviceTiles(const Widgets &widgets)
    : m_w(widgets)
{
}

DeviceTiles::~DeviceTiles()
{
    // The tile widgets die with the pages; the lists must not point at them afterwards.
    tileButtons.clear();
    tileOfflineMarks.clear();
    tileLinkIcons.clear();
    tileRateBadges.clear();
}

int DeviceTiles::IndexOf(const QObject *tileWidget)
{
    if (!tileWidget)
        return 0;
    QString name = tileWidget->objectName();
    return name.remove(QStringLiteral("btn")).toInt();
}

bool DeviceTiles::RefreshEntry(int i)
{
    if (i < 0 || i >= selectionDeviceList.size())
        return false;
    DeviceAllInfo entry = selectionDeviceList.at(i);
    readOnlineRecord(&entry);
    storeEntry(i, entry);
    return entry.receiverAddress.count(0) < 3;
}

bool DeviceTiles::RefreshTile(int i)
{
    if (i < 0 || i >= selectionDeviceList.size())
        return true;
    DeviceAllInfo entry = selectionDeviceList.at(i);
    entry.online = false;
    uint8_t record[OnlineAddressRecordSize] = {};
    const QByteArray path = entry.path.toLatin1();
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), record, OnlineAddressRecordSize);
    ReidentifySelectionDevice(entry);
    // The online record answers for the link; identification's own answer does not count.
    entry.online = record[6] == 1;
    entry.receiverAddress = { record[7], record[8], record[9] };
    storeEntry(i, entry);

    if (i >= tileButtons.size() || i >= tileLinkIcons.size() || i >= tileOfflineMarks.size())
        return true;
    mytoolButtonEnter *button = tileButtons.at(i);
    if (entry.driveIndex == deviceTotal) {
        button->setStyleSheet(tileStyle(QStringLiteral("QToolButton"), QStringLiteral("Unknow.png")));
        tileLinkIcons.at(i)->show();
    } else if (entry.online) {
        button->setStyleSheet(tileStyle(QStringLiteral("QToolButton"),
            QStringLiteral("OnLine") + pictureDigit(entry) + QStringLiteral(".png")));
        tileLinkIcons.at(i)->show();
        tileOfflineMarks.at(i)->hide();
    } else {
        button->setStyleSheet(tileStyle(QStringLiteral("QToolButton"),
            QStringLiteral("DisOnlin") + pictureDigit(entry) + QStringLiteral(".png")));
        tileLinkIcons.at(i)->hide();
        tileOfflineMarks.at(i)->show();
    }
    return true;
}

void DeviceTiles::SetOfflineTip(const QString &tip)
{
    for (QLabel *mark : qAsConst(tileOfflineMarks)) {
        mark->setToolTip(tip);
        mark->setFont(m_w.fontSource->font());
    }
    // The link icon of a lone tile on the last page carries the same tip.
    for (QLabel *link : qAsConst(tileLinkIcons)) {
        if (!link->toolTip().isEmpty())
            link->setToolTip(tip);
    }
}

void DeviceTiles::Clear()
{
    // Later, not now: a rebuild can run while a tile's own click handler is on the stack.
    // Cut off from the page now: a press held across the rebuild is released on the old
    // tile, whose index names another device in the new list, or none. (Only our own
    // connections: the style sheet's stay until the tile is deleted.)
    for (mytoolButtonEnter *w : qAsConst(tileButtons)) {
        QObject::disconnect(w, nullptr, m_w.page, nullptr);
        QObject::disconnect(w, &mytoolButtonEnter::pointerEntered, nullptr, nullptr);
        w->deleteLater();
    }
    for (QList<QLabel *> *list : { &tileOfflineMarks, &tileRateBadges, &tileLinkIcons }) {
        for (QLabel *w : qAsConst(*list))
            w->deleteLater();
        list->clear();
    }
    tileButtons.clear();
    for (int p = m_w.stack->count() - 1; p >= 0; --p) {
        QWidget *tilePage = m_w.stack->widget(p);
        m_w.stack->removeWidget(tilePage);
        tilePage->hide();
        tilePage->deleteLater();
    }
}

void DeviceTiles::Build(const QString &offlineTip)
{
    Clear();

    if (selectionDeviceList.isEmpty()) {
        m_w.connectHint->show();
        m_w.clickHint->hide();
        return;
    }

    // Identical devices: same model on the same connection kind. Row 0 counts cabled
    // devices, rows 1 to 4 wireless ones by receiver mode; the column is the model.
    QHash<QPair<int, int>, int> counts;
    for (int i = 0; i < selectionDeviceList.size(); ++i) {
        const DeviceAllInfo &entry = selectionDeviceList.at(i);
        const int rank = receiverModeRank(entry.mode);
        const int row = entry.wired ? 0 : (rank < 0 ? -1 : rank + 1);
        if (row >= 0)
            ++counts[qMakePair(row, entry.driveIndex)];
        RefreshEntry(i);
    }
    bool duplicate = false;
    for (int count : qAsConst(counts))
        duplicate = duplicate || count > 1;

    if (duplicate) {
        m_w.connectHint->show();
        m_w.clickHint->hide();
        m_w.rightArrow->hide();
        m_w.leftArrow->hide();
        QuestiondialogB notice(nullptr);
        placeDialogOver(&notice, m_w.page);
        runModal(&notice);
        return;
    }

    // A mouse on its cable and behind its receiver at once keeps only the cabled entry.
    // Over the models present, not up to DeviceTotal: a huge count must not freeze the list.
    const int models = ConfigTable::deviceTotal();
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        const int model = count.key().second;
        if (count.key().first != 0 || count.value() != 1 || model < 0 || model >= models)
            continue;
        for (int i = selectionDeviceList.size() - 1; i >= 0; --i) {
            const DeviceAllInfo entry = selectionDeviceList.at(i);
            if (entry.wired || entry.driveIndex != model)
                continue;
            selectionDeviceList.removeAt(i);
            for (int m = selectionDeviceMirror.size() - 1; m >= 0; --m) {
                if (selectionDeviceMirror.at(m).path == entry.path)
                    selectionDeviceMirror.removeAt(m);
            }
        }
    }

    m_w.connectHint->hide();
    m_w.clickHint->show();
    const int n = selectionDeviceList.size();
    for (int first = 0; first < n; first += 3) {
        const int onPage = qMin(3, n - first);
        // Made inside the stack, not moved there afterwards: moving a page whose tiles
        // already carry their style sheets restyles every tile again.
        auto *tilePage = new QWidget(m_w.stack);
        for (int slot = 0; slot < onPage; ++slot) {
            const int k = first + slot;
            const DeviceAllInfo &entry = selectionDeviceList.at(k);
            const TilePlace place = tilePlace(onPage, slot);

            auto *button = new mytoolButtonEnter(tilePage);
            button->setObjectName(QStringLiteral("btn") + QString::number(k));
            auto *mark = new QLabel(tilePage);
            mark->setObjectName(QStringLiteral("label") + QString::number(k));
            auto *link = new QLabel(tilePage);
            link->setObjectName(QStringLiteral("UsbWifi") + QString::number(k));

            link->setStyleSheet(tileStyle(QStringLiteral("QLabel"),
                entry.wired ? QStringLiteral("OnLineUsb.png") : QStringLiteral("OnLineWifi.png")));
            mark->setStyleSheet(tileStyle(QStringLiteral("QLabel"), QStringLiteral("DisOnline.png")));

            button->move(place.buttonX, 0);
            mark->move(place.markX, 20);
            link->move(place.markX, 20);
            const QString badge = badgePicture(entry.mode);
            if (!badge.isEmpty()) {
                auto *rate = new QLabel(tilePage);
                rate->setStyleSheet(QStringLiteral("QLabel{background-image:%1;}")
                                        .arg(selectionPictureUrl(selectionPicturePath, badge)));
                rate->setFixedSize(42, 26);
                rate->setFocusPolicy(Qt::NoFocus);
                rate->move(place.badgeX, 10);
                tileRateBadges.append(rate);
            }

            button->setFixedSize(284, 360);
            mark->setFixedSize(32, 32);
            link->setFixedSize(32, 32);
            button->setFocusPolicy(Qt::NoFocus);
            mark->setFocusPolicy(Qt::NoFocus);
            link->setFocusPolicy(Qt::NoFocus);
            mark->hide();
            link->hide();
            mark->setToolTip(offlineTip);
            mark->setFont(m_w.fontSource->font());
            if (onPage == 1) {
                link->setToolTip(offlineTip);
                link->setFont(m_w.fontSource->font());
            }
            tileButtons.append(button);
            tileOfflineMarks.append(mark);
            tileLinkIcons.append(link);
            // The tile's picture follows the device's state: set once, before the page
            // is styled, rather than a first picture that is replaced at once.
            RefreshTile(k);
        }
        m_w.stack->addWidget(tilePage);
    }

    m_w.stack->setCurrentIndex(0);
    m_w.rightArrow->setVisible(n > 3);
    m_w.leftArrow->hide();
    for (mytoolButtonEnter *button : qAsConst(tileButtons)) {
        QObject::connect(button, SIGNAL(clicked()), m_w.page, SLOT(slotButtonClicked()));
        // The pointer entering a tile refreshes that device's entry and look.
        QObject::connect(button, &mytoolButtonEnter::pointerEntered, button,
            [button] { RefreshTile(IndexOf(button)); });
    }
}
