/*
 * Keeps the device selection page in step with the connected devices: a hot-plug call empties and
 * refills the global device list, then has one tile built per entry, and a tile click hands that
 * entry's index to the opener. Discovery and clicks share a busy count and a pending flag, so a
 * hot-plug call arriving in the middle of either is postponed instead of replacing tiles in use.
 * The page must exist before discovery can run, because the free functions and static methods
 * reach it through selectionPage. The rest dresses the page from the skin folder, fills its texts
 * for the chosen language and passes window, language and repair requests on as hub signals.
 */
#include "widgets/shell/DialogChange.h"

#include "ui_DialogChange.h"

#include "core/devicelink/DeviceRecords.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/PictureCache.h"
#include "widgets/common/PopupListView.h"
#include "widgets/common/StyleWhenShown.h"
#include "widgets/dialogs/LanguageChoice.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/shell/DeviceOpener.h"

#include <QLabel>
#include <QPainter>
#include <QPair>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

// Set by the constructor and cleared by the destructor; null means there is no page to rebuild.
DialogChange *selectionPage = nullptr;
// SlotAllLanguage fills these texts. They are kept apart from the labels because the hint switches
// between two of them and each tile rebuild needs the offline tip again.
QString pleaseConnectText;
QString repairDeviceText;
QString deviceOfflineText;
QString pairTipsText;
QString newVersionTipsText;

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
// A flag and not a count: three hot-plug calls during one run lead to a single further run, which
// reads the current state anyway.
bool rediscoveryPending = false;

// Does one full pass. The caller has checked selectionPage, which is used here without a test, and
// has raised selectionBusy.
void runDiscovery()
{
    selectionPage->ShowRepairHint(!FirmwareRegistry::ReadUpdateFailInfo().isEmpty());

    const DeviceIdLists ids = ReadDeviceIdLists();

    selectionDeviceList.clear();
    selectionDeviceMirror.clear();

    usbPidList = ConfigTable::usbProductIds();
    wirelessPidList = ConfigTable::wirelessProductIds(1);
    wireless2PidList = ConfigTable::wirelessProductIds(2);
    wireless4PidList = ConfigTable::wirelessProductIds(4);
    wireless8PidList = ConfigTable::wirelessProductIds(8);
    deviceProductIds = ids.productIds.toVector();

    EnumerateSelectionDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
    // A tile knows its device only by index, so a refilled list needs new tiles: an old tile 2
    // would otherwise open whatever device now stands at index 2.
    DialogChange::BuildDeviceTiles();

    // An open repair dialog looks again at the changed set of devices, but a repair already
    // running is not disturbed.
    if (repairDialog && repairDialog->isVisible() && !repairRunning)
        emit PostMsg::Instance()->SigRepairCheckUpdate();
}
} // namespace

void DeviceListUsbChangedCallback()
{
    if (!selectionPage)
        return;
    // Whoever holds the count picks the flag up: the loop below if a discovery is running, the end
    // of slotButtonClicked() if it is a click.
    if (selectionBusy > 0) {
        rediscoveryPending = true;
        DialogChange::DeviceListChangedDuringClick();
        return;
    }
    ++selectionBusy;
    do {
        // Cleared before the pass, not after it: a call that arrives during the pass sets it again
        // and the loop goes round once more. Clearing it afterwards would lose that change.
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
    // The members are filled by position: label_2 is the connect hint, label_3 the click hint,
    // then the right arrow before the left. Swapping two of the same type still compiles. NoApear
    // only lends its font.
    m_tiles.reset(new DeviceTiles({ this, ui->stackedWidget, ui->label_2, ui->label_3, ui->RightButton,
        ui->LeftButton, ui->NoApear }));
    m_opener.reset(new DeviceOpener(this));

    selectionPage = this;
    deviceListUsbChanged = DeviceListUsbChangedCallback;
    // Needed before ApplySkin(), which builds its picture urls from this folder; the background
    // painting reads it again later.
    selectionPicturePath = PictureFile::skinFolder() + QStringLiteral("/DialogChange/");

    ApplySkin();

    ui->label_2->show();
    ui->label_3->show();
    ui->RightButton->hide();
    ui->LeftButton->hide();

    PostMsg::Connect(SIGNAL(SigLanguageSameA(int)), this, SLOT(SlotSameLanguageA(int)));
    PostMsg::Connect(SIGNAL(SigUpDateButton(bool)), this, SLOT(SlotUpDateButton(bool)));
    PostMsg::Connect(SIGNAL(SigEnterKey()), this, SLOT(SlotEnterKey()));

    // Comes before SlotAllLanguage() below, which chooses the hint's text by whether this button
    // is hidden.
    ui->Repair->setVisible(!FirmwareRegistry::ReadUpdateFailInfo().isEmpty());

    deviceTotal = ConfigTable::deviceTotal();

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);

    ui->FindVer->hide();

    // Registered last, since the callback builds tiles with m_tiles and the offline texts, which
    // have to be in place by then.
    StartUsbChanged(DeviceListUsbChangedCallback, 600);
}

DialogChange::~DialogChange()
{
    PostMsg::Detach(this);
    // A page created later has already put itself here, and must not be unregistered by the older
    // one going away.
    if (selectionPage == this)
        selectionPage = nullptr;
    // The tiles work on child widgets of this page, so they go while those still exist; delete ui
    // frees only the struct of pointers, and the children follow in QWidget's destructor.
    m_tiles.reset();
    delete ui;
}

void DialogChange::ApplySkin()
{
    const QString &p = selectionPicturePath;
    const QString w = PictureFile::skinFolder() + QStringLiteral("/WarningDialog/");
    auto url
        = [](const QString &folder, const char *file) { return selectionPictureUrl(folder, QLatin1String(file)); };
    auto hoverButton
        = [&](const QString &folder, const char *normal, const char *hover, const char *pressed) {
              // One arg() call with three strings replaces all the markers in a single pass.
              // Chained calls would search the inserted paths too, and a folder with "%2" in its
              // name would spoil the sheet.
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
        // "Right" gives Right.png, and RightClick.png under the pointer. A border-image is
        // stretched to the button, while the background-image of hoverButton keeps its own size.
        const QString sheet
            = QStringLiteral("QToolButton{border-image:%1;}QToolButton:hover{border-image:%2;}")
                  .arg(selectionPictureUrl(p, name + QStringLiteral(".png")),
                      selectionPictureUrl(p, name + QStringLiteral("Click.png")));
        StyleWhenShown::setStyleSheet(button, sheet);
    }
    // The list first: a box restyled without one makes a default list and lays it out.
    auto *popup = new PopupListView(ui->comboBox);
    popup->setStyleSheet(
        QStringLiteral("QListView::item:selected,QListView::item:hover{background:%1;}").arg(selectColor));
    ui->comboBox->setView(popup);
    ui->comboBox->setMaxVisibleItems(5);
    // combobox-popup:0 asks for a scrolling list instead of a menu-like popup, for which a style
    // may ignore the limit of five visible rows set above.
    ui->comboBox->setStyleSheet(
        QStringLiteral(
            "QComboBox{combobox-popup:0;border:1px solid gray;color:%1;border-image:%2;}"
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
    // The list is captured by value because the function runs after ApplySkin() has returned.
    // Colours and paths are therefore those read now, not at the time the notice appears.
    new StyleWhenShown(ui->FindVer, [noticeSheets] {
        for (const auto &widgetSheet : noticeSheets)
            widgetSheet.first->setStyleSheet(widgetSheet.second);
    });
}

bool DialogChange::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->frameChange && event->type() == QEvent::Paint) {
        // Painted ahead of the frame's own paint event, which still follows because the filter
        // does not consume it. The painter ends with this block, as a widget can have only one
        // active painter at a time.
        QPainter painter(ui->frameChange);
        painter.drawPixmap(ui->frameChange->rect(),
            PictureCache::instance().pixmap(selectionPicturePath + QStringLiteral("MainBack.png")));
    }
    return QWidget::eventFilter(watched, event);
}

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
    // The page does not resize the window itself. It sends 2 to minimise and 3 to close, where the
    // configuration window sends 0 and 1.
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
    // Tested before the move, so count - 2 means the next page is the last. With four tiles there
    // are two pages: at index 0 the test 0 == 2 - 2 holds, the arrows swap and page 1 is shown.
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
    // Also tested before the move: from index 1 the step leads to the first page, where nothing
    // lies to the left.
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
    // Placed by the size it opens with: an ending that named a folder left it taller.
    repairDialog->ResetUi();
    placeDialogOver(repairDialog, this);
    // Modal through show() rather than exec(), so this slot returns at once without a nested event
    // loop, and a later discovery can ask the visible dialog to check again.
    repairDialog->setModal(true);
    emit PostMsg::Instance()->SigRepairCheckUpdate();
    repairDialog->show();
}

void DialogChange::on_comboBox_activated(int index)
{
    chooseLanguage(index, &PostMsg::SigLanguageSameB, this);
}

void DialogChange::SlotSameLanguageA(int index)
{
    // Only mirrors a language chosen elsewhere; with the signals blocked, the box does not report
    // the new index as a change of its own.
    const QSignalBlocker blocker(ui->comboBox);
    ui->comboBox->setCurrentIndex(index);
}

void DialogChange::SlotUpDateButton(bool IsHide)
{
    // The argument is inverted: true hides the repair button and brings back the request to
    // connect a device.
    ShowRepairHint(!IsHide);
}

void DialogChange::SlotEnterKey()
{
    // The notice goes first, so with both showing one press closes it and the next opens the
    // repair. isVisible() is also false while the whole page is hidden, so Enter then does nothing
    // here.
    if (ui->FindVer->isVisible())
        ui->FindVer->hide();
    else if (ui->Repair->isVisible())
        on_Repair_clicked();
}

void DialogChange::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    // isHidden() and not isVisible(): the constructor calls this before the page is shown, when no
    // child counts as visible yet, while isHidden() tells the button's own setting.
    if (ui->Repair->isHidden())
        ui->label_2->setText(languageText(home, QStringLiteral("PleaseEnter"), index));
    ui->label_3->setText(languageText(home, QStringLiteral("ClickIn"), index));
    pleaseConnectText = languageText(home, QStringLiteral("PleaseEnter"), index);
    deviceOfflineText = languageText(infoTips, QStringLiteral("DialogOffline"), index);
    pairTipsText = languageText(home, QStringLiteral("PairTips_z"), index);
    repairDeviceText = languageText(home, QStringLiteral("RepairDevice"), index);
    if (!ui->Repair->isHidden())
        ui->label_2->setText(repairDeviceText);
    // The table needs its qualifier: inside a widget's method a bare "update" would find
    // QWidget::update() first.
    ui->FindVerlaebl->setText(languageText(LanguageTables::update, QStringLiteral("UpgradeTips"), index));
    ui->NewHong->setText(languageText(common, QStringLiteral("OK"), index));
    ui->NoApear->setText(languageText(home, QStringLiteral("NoApear"), index));
    newVersionTipsText = languageText(home, QStringLiteral("NewVerTips"), index);

    // Changes the tip on the existing tiles without rebuilding them; BuildDeviceTiles() joins the
    // same two lines for new ones.
    m_tiles->SetOfflineTip(deviceOfflineText + QLatin1Char('\n') + pairTipsText);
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
    // A choice the store did not take is not shown as made.
    if (!MacroIni::Instance()->WriteValue(QStringLiteral("FindNew"), QStringLiteral("IsShow"),
            checked ? QStringLiteral("1") : QStringLiteral("0"))) {
        // The click brings the state after it, so !checked is the one before: if ticking could not
        // be stored, checked is true and the box goes back to unticked.
        const QSignalBlocker blocker(ui->NoApear);
        ui->NoApear->setChecked(!checked);
    }
}

void DialogChange::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Blocked so that resetting the box to its first entry is not reported as a change.
        const QSignalBlocker blocker(ui->comboBox);
        ui->retranslateUi(this);
        ui->comboBox->setCurrentIndex(0);
    }
    QWidget::changeEvent(event);
}

int DialogChange::TileIndexOf(const QObject *tileWidget)
{
    return DeviceTiles::IndexOf(tileWidget);
}

bool DialogChange::RefreshDeviceEntry(int i)
{
    return DeviceTiles::RefreshEntry(i);
}

bool DialogChange::RefreshDeviceTile(int i)
{
    return DeviceTiles::RefreshTile(i);
}

void DialogChange::BuildDeviceTiles()
{
    if (selectionPage)
        selectionPage->m_tiles->Build(deviceOfflineText + QLatin1Char('\n') + pairTipsText);
}

void DialogChange::DeviceListChangedDuringClick()
{
    // The callback comes here whenever selectionBusy is above zero, so the opener may also be told
    // during a discovery run with no click in progress.
    if (selectionPage)
        selectionPage->m_opener->DeviceListChanged();
}

void DialogChange::slotButtonClicked()
{
    // Taken as a number before anything else runs, so the tile itself is not needed later. With
    // three devices the valid indexes are 0 to 2, and a leftover "btn3" is refused below.
    const int i = TileIndexOf(sender());
    // The list can change after the tiles were built; a stale tile does nothing.
    if (i < 0 || i >= selectionDeviceList.size())
        return;

    // A count, because a click can fall inside a discovery's nested event loop: it then goes from
    // 1 to 2 and back to 1, and the discovery's own loop handles the pending flag.
    ++selectionBusy;
    m_opener->ClickTile(i);

    --selectionBusy;
    // A hot-plug run that arrived meanwhile happens now, after this click has returned,
    // unless the click opened the device and the device list is no longer shown.
    if (rediscoveryPending && selectionBusy == 0) {
        rediscoveryPending = false;
        // Queued, so the tile whose click is still being delivered is not replaced under it. With
        // the page as context the call is dropped if the page is destroyed, and mainPageActive is
        // read when the timer fires, not now.
        QTimer::singleShot(0, this, []() {
            if (mainPageActive == 0)
                DeviceListUsbChangedCallback();
        });
    }
}
