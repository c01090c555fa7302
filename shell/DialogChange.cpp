/*
 * Runs the device selection page: it turns the list of found devices into picture tiles, three to
 * a page, and starts the work for the tile clicked. A hot-plug callback clears and refills the
 * device list, then rebuilds the tiles; a click can end in pairing, a notice or opening the device
 * and starting the worker. Tile k stands for entry k of the device list, which ties the list, the
 * tile widgets and their object names together. A busy counter holds back rebuilds while a
 * discovery or a click is running.
 */
#include "shell/DialogChange.h"

#include "app/DialogPlacement.h"
#include "devicelink/ReceiverModes.h"
#include "ui_DialogChange.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/DeviceRecords.h"
#include "devicelink/Worker.h"
#include "dialogs/QuestiondialogB.h"
#include "dialogs/RePair.h"
#include "dialogs/UpDateWarning.h"
#include "firmware/FirmwareChecks.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareImageSearch.h"
#include "firmware/FirmwareRegistry.h"
#include "firmware/Match.h"
#include "firmware/UpDateRepair.h"
#include "hidusb/HIDUsb.h"
#include "platform/Clock.h"
#include "platform/DialogSeam.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageTables.h"
#include "settings/MacroIni.h"
#include "shell/PictureCache.h"
#include "shell/PictureFile.h"
#include "shell/PopupListView.h"
#include "shell/StyleWhenShown.h"
#include "shell/mytoolButtonEnter.h"

#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPair>
#include <QTimer>
#include <QToolButton>

// Set by the constructor and cleared by the destructor; the hot-plug callback and the static tile
// builder do nothing while it is null.
DialogChange *selectionPage = nullptr;
// An entry whose driveIndex equals this total matches no known model and is drawn with the unknown
// picture.
int deviceTotal = 0;
QString selectionPicturePath;
QString pleaseConnectText;
QString repairDeviceText;
QString deviceOfflineText;
QString pairTipsText;
QString newVersionTipsText;

// Buttons, offline marks and link icons are parallel lists: index k in each belongs to device k.
// Rate badges are added only for tiles that have one, so their index says nothing about the
// device.
QList<mytoolButtonEnter *> tileButtons;
QList<QLabel *> tileOfflineMarks;
QList<QLabel *> tileLinkIcons;
QList<QLabel *> tileRateBadges;

QStringList usbPidList;
QStringList wirelessPidList;
QStringList wireless2PidList;
QStringList wireless4PidList;
QStringList wireless8PidList;
QVector<QString> deviceProductIds;

namespace
{
// A discovery run or a tile click in progress. A hot-plug callback that arrives then
// (from the nested loop of a modal notice, or when the pairing dialog closes inside a
// click) must not throw away the tiles under the running code: it is run afterwards.
int selectionBusy = 0;
// One flag is enough: several callbacks during a run collapse into a single repeat.
bool rediscoveryPending = false;

// Where a tile's widgets sit on its page.
struct TilePlace {
    int buttonX;
    int markX;
    int badgeX;
};

// A page with one or two tiles has its own positions nearer the middle. slot must be below
// tilesOnPage, which is 1 to 3; with four devices the second page holds one tile, at x 305.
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

// Count-table row of a wireless entry by receiver mode; -1 when the mode is not counted.
int wirelessRow(uint8_t mode)
{
    // Row 0 is left out here because the duplicate check keeps it for cabled devices.
    switch (mode) {
    case 0:
        return 1;
    case 4:
        return 2;
    case 1:
        return 3;
    case 5:
        return 4;
    default:
        return -1;
    }
}

QString badgePicture(uint8_t mode)
{
    // A rate code of 0 means no badge, returned as an empty name; a code of 4 gives 4KHz.png.
    const int rate = receiverRateCode(mode);
    return rate ? QStringLiteral("%1KHz.png").arg(rate) : QString();
}

// The model id sits above the low byte, so a cidMid of 0x0702 gives 7.
int modelIdOf(const DeviceAllInfo &entry)
{
    return entry.cidMid >> 8;
}

// Picks one of two picture sets: model 8 gives 1, as in OnLine1.png, and model 4 gives 0.
QString pictureDigit(const DeviceAllInfo &entry)
{
    const int mid = modelIdOf(entry);
    return (mid >= 7 && mid <= 9) ? QStringLiteral("1") : QStringLiteral("0");
}

// The quotes keep a folder name with spaces or brackets valid inside url().
QString pictureUrl(const QString &folder, const QString &file)
{
    return QStringLiteral("url(\"") + folder + file + QStringLiteral("\")");
}

QString tileStyle(const QString &className, const QString &picture)
{
    return className
        + QStringLiteral(
            "{border:0px;background-position:center;background-repeat:no-repeat;background-image: ")
        + pictureUrl(selectionPicturePath, picture) + QStringLiteral(";color: rgb(255, 255, 255);}");
}

// Reads the online record of a device: online flag and receiver address.
void readOnlineRecord(DeviceAllInfo *entry)
{
    // Zeroed first, so a call that writes nothing leaves the device offline with an address of
    // three zeros.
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

void runDiscovery()
{
    selectionPage->ShowRepairHint(!FirmwareRegistry::ReadUpdateFailInfo().isEmpty());

    const DeviceIdLists ids = ReadDeviceIdLists();

    // Emptied before enumeration, or devices from the last run would still get tiles.
    selectionDeviceList.clear();
    selectionDeviceMirror.clear();

    usbPidList = ConfigTable::usbProductIds();
    wirelessPidList = ConfigTable::wirelessProductIds(1);
    wireless2PidList = ConfigTable::wirelessProductIds(2);
    wireless4PidList = ConfigTable::wirelessProductIds(4);
    wireless8PidList = ConfigTable::wirelessProductIds(8);
    deviceProductIds = ids.productIds.toVector();

    EnumerateSelectionDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
    DialogChange::BuildDeviceTiles();

    // A visible repair dialog is told to check again, but not while a repair is running.
    if (repairDialog && repairDialog->isVisible() && !repairRunning)
        emit PostMsg::Instance()->SigRepairCheckUpdate();
}
} // namespace

void DeviceListUsbChangedCallback()
{
    if (!selectionPage)
        return;
    // Only a note is left here; the running discovery loop, or the end of the running click, acts
    // on it.
    if (selectionBusy > 0) {
        rediscoveryPending = true;
        return;
    }
    ++selectionBusy;
    // The flag is cleared before each run, so a callback arriving during the run, for example
    // inside the duplicate notice, causes one more pass over the current devices.
    do {
        rediscoveryPending = false;
        runDiscovery();
    } while (rediscoveryPending);
    --selectionBusy;
}

DialogChange::DialogChange(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DialogChange)
{
    ui->setupUi(this);
    setFixedSize(1020, 700);

    selectionPage = this;
    // Needed before ApplySkin(), which builds its picture addresses from this path.
    selectionPicturePath = PictureFile::skinFolder() + QStringLiteral("/DialogChange/");

    ApplySkin();

    ui->label_2->show();
    ui->label_3->show();
    ui->RightButton->hide();
    ui->LeftButton->hide();

    PostMsg::Connect(SIGNAL(SigLanguageSameA(int)), this, SLOT(SlotSameLanguageA(int)));
    PostMsg::Connect(SIGNAL(SigUpDateButton(bool)), this, SLOT(SlotUpDateButton(bool)));
    PostMsg::Connect(SIGNAL(SigEnterKey()), this, SLOT(SlotEnterKey()));

    // Must precede SlotAllLanguage(), which reads the button's hidden state to choose the text of
    // label_2.
    ui->Repair->setVisible(!FirmwareRegistry::ReadUpdateFailInfo().isEmpty());

    deviceTotal = ConfigTable::deviceTotal();

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);

    ui->FindVer->hide();

    // Last, because the callback builds tiles from the path, texts and model total set above.
    StartUsbChanged(DeviceListUsbChangedCallback, 600);
}

DialogChange::~DialogChange()
{
    PostMsg::Detach(this);
    // Cleared only if it is still this page, so destroying an older page does not cut off a newer
    // one.
    if (selectionPage == this)
        selectionPage = nullptr;
    // The tile widgets die with the pages; the lists must not point at them afterwards.
    tileButtons.clear();
    tileOfflineMarks.clear();
    tileLinkIcons.clear();
    tileRateBadges.clear();
    delete ui;
}

void DialogChange::ApplySkin()
{
    const QString &p = selectionPicturePath;
    const QString w = PictureFile::skinFolder() + QStringLiteral("/WarningDialog/");
    auto url
        = [](const QString &folder, const char *file) { return pictureUrl(folder, QLatin1String(file)); };
    // All three pictures go into one arg() call, which replaces in a single pass, so a percent
    // sign in a path is not taken for a placeholder.
    auto hoverButton
        = [&](const QString &folder, const char *normal, const char *hover, const char *pressed) {
              return QStringLiteral(
                  "QToolButton{border:0px;background-image:%1;background-position:center;"
                  "background-repeat:no-repeat;}"
                  "QToolButton:hover{background-image:%2;}QToolButton:pressed{background-image:%3;}")
                  .arg(url(folder, normal), url(folder, hover), url(folder, pressed));
          };

    const QString textColor = ConfigTable::colorRgb(ConfigTable::SkinColor::ComboText);
    const QString selectColor = ConfigTable::colorRgb(ConfigTable::SkinColor::ComboSelect);
    const QString backColor = ConfigTable::colorRgb(ConfigTable::SkinColor::ComboBackground);

    // The background is painted from the picture cache (see eventFilter), which
    // decodes it while the windows are being built; the sheet only removes the panel line.
    ui->frameChange->setStyleSheet(QStringLiteral("#frameChange{border:0px;}"));
    ui->frameChange->installEventFilter(this);
    ui->CloseButton->setStyleSheet(hoverButton(p, "Close.png", "CloseHover.png", "CloseClick.png"));
    ui->MinButton->setStyleSheet(hoverButton(p, "Min.png", "MinHover.png", "MinClick.png"));
    ui->Repair->setStyleSheet(QStringLiteral(
        "#Repair{border:0px;background-image:%1;background-position:center;background-repeat:no-repeat;}")
                                  .arg(url(p, "Repair.png")));
    // The page arrows show only with more than three tiles.
    for (auto arrow : { std::make_pair(ui->RightButton, "Right"), std::make_pair(ui->LeftButton, "Left") }) {
        QToolButton *button = arrow.first;
        const QString name = QLatin1String(arrow.second);
        const QString sheet
            = QStringLiteral("QToolButton{border-image:%1;}QToolButton:hover{border-image:%2;}")
                  .arg(pictureUrl(p, name + QStringLiteral(".png")),
                      pictureUrl(p, name + QStringLiteral("Click.png")));
        StyleWhenShown::setStyleSheet(button, sheet);
    }
    // The list first: a box restyled without one makes a default list and lays it out.
    auto *popup = new PopupListView(ui->comboBox);
    popup->setStyleSheet(
        QStringLiteral("QListView::item:selected,QListView::item:hover{background:%1;}").arg(selectColor));
    ui->comboBox->setView(popup);
    ui->comboBox->setMaxVisibleItems(5);
    ui->comboBox->setStyleSheet(
        QStringLiteral(
            "QComboBox{border:1px solid gray;color:%1;border-image:%2;}"
            "QComboBox::drop-down{border-radius:5px;background:%3;}"
            "QComboBox::down-arrow{image:%4;right:8px;}"
            "QComboBox::down-arrow:on{image:%5;}"
            "QComboBox QAbstractItemView::item{height:25px;}"
            "QComboBox QAbstractItemView{outline:0px;border:1px solid gray;color:%1;border-image:%6;"
            "selection-background-color:%7;}")
            .arg(textColor, url(p, "ComboboxBack.png"), backColor, url(p, "Menu.png"),
                url(p, "MenuClicked.png"), url(p, "ComboboxTextBack.png"), selectColor));

    const QString labelColor = ConfigTable::colorRgb(ConfigTable::SkinColor::Label);
    const QString buttonColor = ConfigTable::colorRgb(ConfigTable::SkinColor::Button);
    // The new-firmware notice is hidden until it has something to say.
    const QList<QPair<QWidget *, QString>> noticeSheets = {
        { ui->FindVerlaebl, QStringLiteral("color:%1;").arg(labelColor) },
        { ui->NewHong,
            QStringLiteral(
                "QToolButton{border:0px;color:%1;border-image:%2;}QToolButton:pressed{border-image:%3;}")
                .arg(buttonColor, url(w, "Confirm.png"), url(w, "ConfirmClick.png")) },
        { ui->CloseButton_2, hoverButton(w, "Close.png", "CloseHover.png", "CloseClick.png") },
        { ui->FindVer,
            QStringLiteral("#FindVer{border:0px;background-image:%1;background-position:center;"
                           "background-repeat:no-repeat;}")
                .arg(url(w, "BackGround.png")) },
        { ui->NoApear,
            QStringLiteral("QCheckBox{color:%1;}QCheckBox::indicator:checked{image:%2;}"
                           "QCheckBox::indicator:unchecked{image:%3;}")
                .arg(labelColor, url(w, "CheckBoxCheck.png"), url(w, "CheckBox.png")) },
    };
    // The list is captured by value because the lambda can run after this method has returned.
    new StyleWhenShown(ui->FindVer, [noticeSheets] {
        for (const auto &widgetSheet : noticeSheets)
            widgetSheet.first->setStyleSheet(widgetSheet.second);
    });
}

bool DialogChange::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed: the painter ends with this block, then the frame handles the same
    // paint event on top of the picture.
    if (watched == ui->frameChange && event->type() == QEvent::Paint) {
        QPainter painter(ui->frameChange);
        painter.drawPixmap(ui->frameChange->rect(),
            PictureCache::instance().pixmap(selectionPicturePath + QStringLiteral("MainBack.png")));
    }
    return QWidget::eventFilter(watched, event);
}

// Button and label change together, so the repair text goes with the repair button and the request
// to connect a device goes with its absence.
void DialogChange::ShowRepairHint(bool show)
{
    ui->Repair->setVisible(show);
    ui->label_2->setText(show ? repairDeviceText : pleaseConnectText);
}

void DialogChange::WindowClosedA()
{
    close();
}

void DialogChange::WindowMinA()
{
    showMinimized();
}

void DialogChange::on_MinButton_clicked()
{
    emit PostMsg::Instance()->SigChangeSize(2);
}

void DialogChange::on_CloseButton_clicked()
{
    emit PostMsg::Instance()->SigChangeSize(3);
}

void DialogChange::on_RightButton_clicked()
{
    ui->label_2->hide();
    ui->label_3->show();
    QStackedWidget *pages = ui->stackedWidget;
    // Compared before the step is taken: with two pages, index 0 equals 2 - 2, so this step lands
    // on the last page and the arrows swap.
    if (pages->currentIndex() == pages->count() - 2) {
        ui->LeftButton->show();
        ui->RightButton->hide();
    }
    pages->setCurrentIndex(pages->currentIndex() + 1);
}

void DialogChange::on_LeftButton_clicked()
{
    ui->label_2->hide();
    ui->label_3->show();
    QStackedWidget *pages = ui->stackedWidget;
    if (pages->currentIndex() == 1) {
        ui->LeftButton->hide();
        ui->RightButton->show();
    }
    if (pages->currentIndex() > 0)
        pages->setCurrentIndex(pages->currentIndex() - 1);
}

void DialogChange::on_Repair_clicked()
{
    if (!repairDialog)
        return;
    placeDialogOver(repairDialog, this);
    repairDialog->ResetUi();
    // Qt applies modality when a window is shown, so it is set before show(). That call returns at
    // once, and the dialog stays open after this method ends.
    repairDialog->setModal(true);
    emit PostMsg::Instance()->SigRepairCheckUpdate();
    repairDialog->show();
}

// The activated signal fires only for the user's own choice, so setting the index from code does
// not come back here. languageIndex is updated before the signals because languageText() without a
// language reads it.
void DialogChange::on_comboBox_activated(int index)
{
    MacroIni::Instance()->WriteValue(
        QStringLiteral("Language"), QStringLiteral("Language"), QString::number(index));
    languageIndex = index;
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigAllLanguage(index);
    emit hub->SigLanguageSameB(index);
}

void DialogChange::SlotSameLanguageA(int index)
{
    // Keeps the box from announcing an index that came from the signal itself.
    const QSignalBlocker blocker(ui->comboBox);
    ui->comboBox->setCurrentIndex(index);
}

void DialogChange::SlotUpDateButton(bool IsHide)
{
    ShowRepairHint(!IsHide);
}

void DialogChange::SlotEnterKey()
{
    // The notice takes the key first; a second press reaches the repair button, if it is shown.
    if (ui->FindVer->isVisible())
        ui->FindVer->hide();
    else if (ui->Repair->isVisible())
        on_Repair_clicked();
}

void DialogChange::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    // isHidden() reports an explicit hide, not whether the widget is on screen. That matters in
    // the constructor, where isVisible() would be false even with the repair button switched on.
    if (ui->Repair->isHidden())
        ui->label_2->setText(languageText(home, QStringLiteral("PleaseEnter"), index));
    ui->label_3->setText(languageText(home, QStringLiteral("ClickIn"), index));
    pleaseConnectText = languageText(home, QStringLiteral("PleaseEnter"), index);
    deviceOfflineText = languageText(infoTips, QStringLiteral("DialogOffline"), index);
    pairTipsText = languageText(home, QStringLiteral("PairTips_z"), index);
    repairDeviceText = languageText(home, QStringLiteral("RepairDevice"), index);
    if (!ui->Repair->isHidden())
        ui->label_2->setText(repairDeviceText);
    // Qualified because a plain update would find QWidget::update() first.
    ui->FindVerlaebl->setText(languageText(LanguageTables::update, QStringLiteral("UpgradeTips"), index));
    ui->NewHong->setText(languageText(common, QStringLiteral("OK"), index));
    ui->NoApear->setText(languageText(home, QStringLiteral("NoApear"), index));
    newVersionTipsText = languageText(home, QStringLiteral("NewVerTips"), index);

    const QString tip = deviceOfflineText + QLatin1Char('\n') + pairTipsText;
    // Existing tiles get the new tip in place, without a rebuild.
    for (QLabel *mark : qAsConst(tileOfflineMarks)) {
        mark->setToolTip(tip);
        mark->setFont(ui->NoApear->font());
    }
    // The link icon of a lone tile on the last page carries the same tip.
    for (QLabel *link : qAsConst(tileLinkIcons)) {
        if (!link->toolTip().isEmpty())
            link->setToolTip(tip);
    }
}

void DialogChange::on_CloseButton_2_clicked()
{
    ui->FindVer->hide();
}

void DialogChange::on_NewHong_clicked()
{
    ui->FindVer->hide();
}

void DialogChange::on_NoApear_clicked(bool checked)
{
    MacroIni::Instance()->WriteValue(QStringLiteral("FindNew"), QStringLiteral("IsShow"),
        checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void DialogChange::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi() and the index reset both touch the box; blocked signals keep that from
        // looking like a change of language.
        const QSignalBlocker blocker(ui->comboBox);
        ui->retranslateUi(this);
        ui->comboBox->setCurrentIndex(0);
    }
    QWidget::changeEvent(event);
}

// The name btn4 gives 4. A null pointer or a name without a number gives 0.
int DialogChange::TileIndexOf(const QObject *tileWidget)
{
    if (!tileWidget)
        return 0;
    QString name = tileWidget->objectName();
    return name.remove(QStringLiteral("btn")).toInt();
}

// Updates only the online flag and address, in both lists; no widget is touched. Returns whether
// the address has a nonzero byte: 0, 0, 5 counts two zeros and gives true, while three zeros give
// false.
bool DialogChange::RefreshDeviceEntry(int i)
{
    if (i < 0 || i >= selectionDeviceList.size())
        return false;
    DeviceAllInfo entry = selectionDeviceList.at(i);
    readOnlineRecord(&entry);
    storeEntry(i, entry);
    return entry.receiverAddress.count(0) < 3;
}

// Re-identifies device i, stores it in both lists and then redraws its tile. An index outside the
// list is ignored, and the result is true in every case.
bool DialogChange::RefreshDeviceTile(int i)
{
    if (i < 0 || i >= selectionDeviceList.size())
        return true;
    DeviceAllInfo entry = selectionDeviceList.at(i);
    entry.online = false;
    uint8_t record[OnlineAddressRecordSize] = {};
    const QByteArray path = entry.path.toLatin1();
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), record, OnlineAddressRecordSize);
    IdentifySelectionDevice(entry);
    // The online record answers for the link; identification's own answer does not count.
    entry.online = record[6] == 1;
    entry.receiverAddress = { record[7], record[8], record[9] };
    storeEntry(i, entry);

    // The stored entry is already updated at this point, even when there is no widget to redraw.
    if (i >= tileButtons.size() || i >= tileLinkIcons.size() || i >= tileOfflineMarks.size())
        return true;
    mytoolButtonEnter *button = tileButtons.at(i);
    // An unknown model gets its own picture whether or not it is online, and its offline mark is
    // left as it was.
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

void DialogChange::BuildDeviceTiles()
{
    DialogChange *page = selectionPage;
    if (!page)
        return;
    Ui::DialogChange *ui = page->ui;

    // Later, not now: a rebuild can run while a tile's own click handler is on the stack.
    for (QWidget *w : qAsConst(tileButtons))
        w->deleteLater();
    for (QList<QLabel *> *list : { &tileOfflineMarks, &tileRateBadges, &tileLinkIcons }) {
        for (QLabel *w : qAsConst(*list))
            w->deleteLater();
        list->clear();
    }
    tileButtons.clear();
    // Backwards, since removeWidget() shifts the later pages down.
    for (int p = ui->stackedWidget->count() - 1; p >= 0; --p) {
        QWidget *tilePage = ui->stackedWidget->widget(p);
        ui->stackedWidget->removeWidget(tilePage);
        tilePage->hide();
        tilePage->deleteLater();
    }

    if (selectionDeviceList.isEmpty()) {
        ui->label_2->show();
        ui->label_3->hide();
        return;
    }

    // Identical devices: same model on the same connection kind. Row 0 counts cabled
    // devices, rows 1 to 4 wireless ones by receiver mode; the column is the model.
    QHash<QPair<int, int>, int> counts;
    for (int i = 0; i < selectionDeviceList.size(); ++i) {
        const DeviceAllInfo &entry = selectionDeviceList.at(i);
        const int row = entry.wired ? 0 : wirelessRow(entry.mode);
        if (row >= 0)
            ++counts[qMakePair(row, entry.driveIndex)];
        RefreshDeviceEntry(i);
    }
    bool duplicate = false;
    // Two cabled devices of model 3 both count under (0, 3) and make 2, a duplicate. One cabled
    // and one wireless count under (0, 3) and, say, (1, 3) and do not.
    for (int count : qAsConst(counts))
        duplicate = duplicate || count > 1;

    if (duplicate) {
        ui->label_2->show();
        ui->label_3->hide();
        ui->RightButton->hide();
        ui->LeftButton->hide();
        QuestiondialogB notice(nullptr);
        placeDialogOver(&notice, page);
        // The page stays without tiles. During discovery, a hot-plug callback that arrives while
        // the notice is open is noted, and the loop runs again after it closes.
        runModal(&notice);
        return;
    }

    // A mouse on its cable and behind its receiver at once keeps only the cabled entry.
    // Over the models present, not up to DeviceTotal: a huge count must not freeze the list.
    const int models = ConfigTable::deviceTotal();
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        const int model = count.key().second;
        // Only cabled rows start a removal. An unknown model has driveIndex equal to the total and
        // is skipped, so unknown cabled and wireless devices both keep their tiles.
        if (count.key().first != 0 || count.value() != 1 || model < 0 || model >= models)
            continue;
        // From the end, so a removal does not shift entries still to be checked.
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

    ui->label_2->hide();
    ui->label_3->show();
    const int n = selectionDeviceList.size();
    const QString tip = deviceOfflineText + QLatin1Char('\n') + pairTipsText;
    for (int first = 0; first < n; first += 3) {
        const int onPage = qMin(3, n - first);
        // Made inside the stack, not moved there afterwards: moving a page whose tiles
        // already carry their style sheets restyles every tile again.
        auto *tilePage = new QWidget(ui->stackedWidget);
        for (int slot = 0; slot < onPage; ++slot) {
            const int k = first + slot;
            const DeviceAllInfo &entry = selectionDeviceList.at(k);
            const TilePlace place = tilePlace(onPage, slot);

            auto *button = new mytoolButtonEnter(tilePage);
            // TileIndexOf() reads this number back on a click, so prefix and index must match it.
            button->setObjectName(QStringLiteral("btn") + QString::number(k));
            auto *mark = new QLabel(tilePage);
            mark->setObjectName(QStringLiteral("label") + QString::number(k));
            auto *link = new QLabel(tilePage);
            link->setObjectName(QStringLiteral("UsbWifi") + QString::number(k));

            link->setStyleSheet(tileStyle(QStringLiteral("QLabel"),
                entry.wired ? QStringLiteral("OnLineUsb.png") : QStringLiteral("OnLineWifi.png")));
            mark->setStyleSheet(tileStyle(QStringLiteral("QLabel"), QStringLiteral("DisOnline.png")));

            button->move(place.buttonX, 0);
            // Mark and link icon lie at the same spot, so a known device shows just one of them.
            mark->move(place.markX, 20);
            link->move(place.markX, 20);
            const QString badge = badgePicture(entry.mode);
            if (!badge.isEmpty()) {
                auto *rate = new QLabel(tilePage);
                rate->setStyleSheet(QStringLiteral("QLabel{background-image:%1;}")
                                        .arg(pictureUrl(selectionPicturePath, badge)));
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
            mark->setToolTip(tip);
            mark->setFont(ui->NoApear->font());
            // SlotAllLanguage() recognises such a tile later by its non-empty tip.
            if (onPage == 1) {
                link->setToolTip(tip);
                link->setFont(ui->NoApear->font());
            }
            // All three are appended before RefreshDeviceTile(), which would otherwise find no
            // widget at index k and leave the tile without a picture.
            tileButtons.append(button);
            tileOfflineMarks.append(mark);
            tileLinkIcons.append(link);
            // The tile's picture follows the device's state: set once, before the page
            // is styled, rather than a first picture that is replaced at once.
            RefreshDeviceTile(k);
        }
        ui->stackedWidget->addWidget(tilePage);
    }

    ui->stackedWidget->setCurrentIndex(0);
    ui->RightButton->setVisible(n > 3);
    ui->LeftButton->hide();
    for (mytoolButtonEnter *button : qAsConst(tileButtons))
        connect(button, SIGNAL(clicked()), page, SLOT(slotButtonClicked()));
}

void DialogChange::slotButtonClicked()
{
    const int i = TileIndexOf(sender());
    // The list can change after the tiles were built; a stale tile does nothing.
    if (i < 0 || i >= selectionDeviceList.size())
        return;

    // From here until the decrement, hot-plug callbacks are only noted, so no rebuild removes the
    // tiles while the dialogs below are open.
    ++selectionBusy;
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigIsUsb(false, true);
    emit hub->SigSetver(6);

    // A copy, so the rest of the click works on the same device whatever happens to the list.
    const DeviceAllInfo entry = selectionDeviceList.at(i);
    const int mid = ConfigTable::mid(entry.driveIndex);
    // Only models 4 to 9 set the current model; 7 to 9 send index 1, the same split as
    // pictureDigit().
    if (mid >= 4 && mid <= 9) {
        currentModelId = mid;
        emit hub->SigMouseIndex(mid >= 7 ? 1 : 0);
    }

    bool ended = false;
    // With exactly two devices of one cidMid, a click on the offline one while the other is online
    // goes through the firmware gate first. Clicking tile 0 with only tile 1 online checks entry
    // 0; EndClick then stops it from being opened.
    if (selectionDeviceList.size() == 2
        && selectionDeviceList.at(0).cidMid == selectionDeviceList.at(1).cidMid) {
        const DeviceAllInfo first = selectionDeviceList.at(0);
        const DeviceAllInfo second = selectionDeviceList.at(1);
        const bool firstOnline = UsbFinderC_GetDeviceOnLine(first.path.toLocal8Bit().constData());
        const bool secondOnline = UsbFinderC_GetDeviceOnLine(second.path.toLocal8Bit().constData());
        if (i == 0 && !firstOnline && secondOnline)
            ended = RunFirmwareGate(first) == GateResult::EndClick;
        else if (i == 1 && firstOnline && !secondOnline)
            ended = RunFirmwareGate(second) == GateResult::EndClick;
    }
    // An unknown wireless device can only go through the gate; the result is not needed, since the
    // next condition excludes it from opening.
    if (!ended && entry.driveIndex == deviceTotal && !entry.wired)
        RunFirmwareGate(entry);
    if (!ended && entry.driveIndex != deviceTotal)
        OpenDevice(entry);

    --selectionBusy;
    // A hot-plug run that arrived meanwhile happens now, after this click has returned,
    // unless the click opened the device and the device list is no longer shown.
    if (rediscoveryPending && selectionBusy == 0) {
        rediscoveryPending = false;
        // Passing this as context drops the call if the page is destroyed first. mainPageActive is
        // read when the timer fires, not now.
        QTimer::singleShot(0, this, []() {
            if (mainPageActive == 0)
                DeviceListUsbChangedCallback();
        });
    }
}

// Order matters: the device and its version are announced first, then the page is switched, and
// the worker starts last, once the flags are set.
void DialogChange::OpenDevice(const DeviceAllInfo &entry)
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigSelectMouseInfo(entry);

    const int rate = receiverRateCode(entry.mode);
    const QString receiverVersion = entry.usbVersion;
    QString flag;
    // Without the image folder no search is made and the version is sent with an empty flag.
    if (QDir(FirmwareImageSearch::BinFolder()).exists()) {
        receiverUpdateAvailable
            = hasOtherImageForCurrentDevice(FirmwareImage::ReceiverType, receiverVersion, rate);
        if (receiverUpdateAvailable)
            flag = QStringLiteral("true");
    }
    emit hub->SigLabelTextB(receiverVersion, flag);
    emit hub->SigChangeMainDialog(1);
    // The page switch registered the open device's hot-plug callback, which names the
    // device's path for the worker. The library queues it to this thread, so it must run
    // before the blocking wait, or the worker can start first and attach to no device.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    Sleep(150);
    // The worker attaches only when it reads 1 here.
    mainPageActive = 1;
    // Both flags are set before StartPass(), so the pass it starts finds them in place.
    workerRunRequest = true;
    if (workerThread)
        workerThread->StartPass();
}

// Decides from the two needs. Mouse only shows a warning and ends the click; receiver only lets it
// continue; both or neither asks the user, who may start pairing. Continue comes from that one
// case alone.
DialogChange::GateResult DialogChange::RunFirmwareGate(const DeviceAllInfo &entry)
{
    const FirmwareNeed need = firmwareNeedOf(entry);
    if (need.recordedMouseVersion.isEmpty()) {
        RunPairing(entry);
        return GateResult::EndClick;
    }

    if (need.mouse && !need.receiver) {
        UpDateWarning warning(nullptr);
        warning.SetWarningText(wiredModeText);
        placeDialogOver(&warning, this, -20, 0);
        runModal(&warning);
        return GateResult::EndClick;
    }
    if (!need.mouse && need.receiver)
        return GateResult::Continue;

    RePair question(nullptr);
    placeDialogOver(&question, this);
    runModal(&question);
    // The click ends whether or not the user agreed; only the pairing depends on the answer.
    if (question.confirmed)
        RunPairing(entry);
    return GateResult::EndClick;
}

void DialogChange::RunPairing(const DeviceAllInfo &entry)
{
    // Both globals are set first, so they already name this device when the dialog is constructed
    // and prepared.
    pairingDeviceSet = true;
    pairingDevice = entry;
    Match pairing(nullptr);
    // Prepared before it is shown; runModal() then holds the click until the dialog closes.
    pairing.PreparePairing();
    placeDialogOver(&pairing, this);
    runModal(&pairing);
}
