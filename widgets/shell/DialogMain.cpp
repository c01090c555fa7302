#include "widgets/shell/DialogMain.h"
#include "ui_DialogMain.h"

#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/KeyMacroBindings.h"
#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/StorageRefusals.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareChecks.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/ProcessEnd.h"
#include "core/platform/Registry.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "core/settings/PictureFile.h"
#include "core/settings/QtTranslations.h"
#include "core/settings/ReceiverModes.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/dialogs/ContainReset.h"
#include "widgets/dialogs/MouseOffLine.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/firmware/Match.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/platform/SystemTray.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogChange.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QtDebug>
#include <algorithm>

DialogMain::DialogMain(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogMain)
{
    ui->setupUi(this);
    LoadLanguageTexts();
    MigrateLegacyLanguage();
    languageIndex = storedLanguageIndex();
    skinPath = PictureFile::skinFolder() + QStringLiteral("/Dialog/");

    // Only the device list shows at start: the configuration window and its pages are
    // built after the first paint, or at once by whatever needs them earlier.
    selectionPage = new DialogChange(ui->stackedWidgetMain);
    ui->stackedWidgetMain->addWidget(selectionPage);
    ui->stackedWidgetMain->setCurrentWidget(selectionPage);
    // Until then, a key or a click on this window builds it before it is handled: a tile,
    // the repair button or the pairing key reach the pages' objects.
    qApp->installEventFilter(this);

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(size());

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    PostMsg::Connect(SIGNAL(SigChangeMainDialog(int)), this, SLOT(SlotChangeMainDialog(int)));
    PostMsg::Connect(SIGNAL(SigChangeSize(int)), this, SLOT(SlotChangeSize(int)));
    // Queued: the notice waits for the user in a loop of its own, and a writer that
    // raises it would otherwise wait inside that loop while a refill of the page
    // arrives, then put back on its control what it showed before the refill.
    PostMsg::Connect(SIGNAL(SigMouseOffLineo(int)), this, SLOT(SlotMouseOffLine(int)), Qt::QueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpPageLight()), this, SLOT(SlotUpPageLight()));
    // Queued like the offline notice: raised from a job or a page, shown from the loop.
    PostMsg::Connect(SIGNAL(SigStorageRefused(QString, bool)), this, SLOT(SlotStorageRefused(QString, bool)),
        Qt::QueuedConnection);
    PostMsg::Connect(
        SIGNAL(SigDeviceCacheKept(QString)), this, SLOT(SlotDeviceCacheKept(QString)), Qt::QueuedConnection);
    StorageRefusals::watch();

    // Its picture is read when it first shows, not at start.
    trayIcon = new QSystemTrayIcon;
    trayIcon->setToolTip(AppName);

    emit PostMsg::Instance()->SigLanguageSameA(languageIndex);
    emit PostMsg::Instance()->SigLanguageSameB(languageIndex);
    emit PostMsg::Instance()->SigAllLanguage(languageIndex);
}

DialogMain::~DialogMain()
{
    qApp->removeEventFilter(this);
    // The tray icon has no parent; it must go before the application object.
    delete trayIcon;
    delete ui;
}

void DialogMain::StopForExit()
{
    qApp->removeEventFilter(this);
    if (configWindow)
        configWindow->StopForExit();
    StopUsbChanged();
    delete trayIcon;
    trayIcon = nullptr;
}

Dialog *DialogMain::ConfigWindow()
{
    if (configWindow)
        return configWindow;
    qApp->removeEventFilter(this);
    // Everything as if it had been built with the rest of the window: under the fonts the
    // stack had before they were scaled, told the languages this window announced, then
    // scaled.
    QWidget unscaled;
    if (fontsScaled)
        unscaled.setFont(unscaledStackFont);
    configWindow = new Dialog(fontsScaled ? &unscaled : ui->stackedWidgetMain);
    ui->stackedWidgetMain->addWidget(configWindow);
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigLanguageSameA(languageIndex);
    emit hub->SigLanguageSameB(languageIndex);
    emit hub->SigAllLanguage(languageIndex);
    if (fontsScaled)
        ScaleWidgetFonts(configWindow, fontScale);
    return configWindow;
}

void DialogMain::ScaleFonts(float factor)
{
    if (!fontsScaled)
        unscaledStackFont = ui->stackedWidgetMain->font();
    fontsScaled = true;
    fontScale = factor;
    ScaleWidgetFonts(this, factor);
}

bool DialogMain::event(QEvent *event)
{
    // Built once the first frame is out, so that it never delays it.
    if (event->type() == QEvent::Paint && !configWindow && !configWindowQueued) {
        configWindowQueued = true;
        // Styled at once too, while nothing waits, rather than on the tile click.
        QTimer::singleShot(0, this, [this] { ConfigWindow()->ensurePolished(); });
    }
    return QDialog::event(event);
}

bool DialogMain::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this)
            ConfigWindow();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void DialogMain::LoadLanguageTexts()
{
    LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
}

void DialogMain::MigrateLegacyLanguage()
{
    auto legacy = openUserRegistryKey(QStringLiteral("Software/%1/%1/%1").arg(AppName));
    const int legacyIndex = legacy->value(QStringLiteral("LanguageIndex")).toInt();
    // Only a language of ours replaces the choice stored: any other value would read as
    // English, and the user's own choice would be gone.
    // The old record goes only once the choice stands in the new store: a store that
    // cannot be written keeps it for the next start.
    if ((legacyIndex == 1 || legacyIndex == 2)
        && !MacroIni::Instance()->WriteValue(
            QStringLiteral("Language"), QStringLiteral("Language"), QString::number(legacyIndex)))
        return;
    legacy->remove(QStringLiteral("LanguageIndex"));
}

void DialogMain::DelayMs(int ms)
{
    waitProcessingEvents(ms);
}

void DialogMain::SlotChangeMainDialog(int index)
{
    uiInputEnabled = true;
    if (index == 0) {
        emit PostMsg::Instance()->SigSecondPageChange();
        mainPageActive = 0;
        // A pairing that ends later leaves the window on the list.
        pairRestoreMainPage = false;
        emit PostMsg::Instance()->SigMainPageChange();
        SettingsImage::release();
        Sleep(TimeScale::scaled(100));
        ui->stackedWidgetMain->setCurrentWidget(selectionPage);
        StartUsbChanged(DeviceListUsbChangedCallback, 600);
    } else if (index == 1) {
        Dialog *window = ConfigWindow();
        window->PreloadBackground();
        ui->stackedWidgetMain->setCurrentWidget(window);
        StartUsbChanged(MainPageUsbChangedCallback, 600);
    }
}

void DialogMain::SlotChangeSize(int index)
{
    if (index == 0)
        Worker::WindowShown(false, true);
    else if (index == 1)
        UsbServer_SetPCDriverStatus(false);
    if (index == 0 || index == 2) {
        CreateTrayActions();
        CreateTrayMenu();
        trayIcon->setContextMenu(trayMenu);
        if (trayIcon->icon().isNull())
            trayIcon->setIcon(QIcon(skinPath + QStringLiteral("Logo.png")));
        if (!trayConnected) {
            connect(trayIcon, &QSystemTrayIcon::activated, this, &DialogMain::on_activatedSysTrayIcon);
            trayConnected = true;
        }
        if (SystemTray::available()) {
            hide();
            trayIcon->show();
        } else {
            // Without a tray a hidden window could never come back: minimise it
            // instead, and treat its restore like the tray's open entry.
            minimisedWithoutTray = true;
            showMinimized();
        }
    } else if (index == 1 || index == 3) {
        closeUnderWay = true;
        qDebug("close");
        // A macro saved just before still has its steps to send while the mouse is bound.
        KeyMacroBindings::sendWaitingSaves();
        StopUsbChanged();
        DelayMs(TimeScale::scaled(200));
        SettingsImage::release();
        close();
    }
}

void DialogMain::CreateTrayActions()
{
    // The menu of an earlier hide is replaced, so its texts follow the language. The
    // old one goes only after the tray icon holds the new one: the tray keeps its own
    // reference to its menu until it is given another.
    if (trayMenu)
        trayMenu->deleteLater();
    trayMenu = nullptr;
    if (openMainAction)
        openMainAction->deleteLater();
    if (exitAction)
        exitAction->deleteLater();
    openMainAction = new QAction(openMainText, this);
    exitAction = new QAction(exitText, this);
    connect(openMainAction, SIGNAL(triggered()), this, SLOT(slotActionMain()));
    connect(exitAction, SIGNAL(triggered()), this, SLOT(slotActionExitApp()));
}

void DialogMain::CreateTrayMenu()
{
    trayMenu = new QMenu(this);
    trayMenu->addAction(openMainAction);
    trayMenu->addSeparator();
    trayMenu->addAction(exitAction);
}

void DialogMain::slotActionMain()
{
    show();
    TellTheMouseTheWindowIsBack();
    HideTrayIconLater();
}

void DialogMain::TellTheMouseTheWindowIsBack()
{
    Worker::WindowShown(true, ui->stackedWidgetMain->currentIndex() == 1);
}

void DialogMain::HideTrayIconLater()
{
    // The menu's entry and the icon's clicks run inside the tray's own mouse event;
    // hiding the icon there destroys the object still delivering it. Hide it once that
    // event is done.
    QTimer::singleShot(0, this, [this] {
        if (trayIcon && isVisible())
            trayIcon->hide();
    });
}

void DialogMain::slotActionExitApp()
{
    // Quitting from the tray ends the process at once: no cache, and no device call but
    // for a macro saved just before, whose steps still wait to go to the mouse's keys
    // while the file already holds them.
    KeyMacroBindings::sendWaitingSaves();
    delete trayIcon;
    trayIcon = nullptr;
    EndProcess(0);
}

void DialogMain::on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        // The tray shows its context menu itself; a second, modal run of the same menu
        // would nest inside the tray's mouse event.
        break;
    case QSystemTrayIcon::DoubleClick:
        show();
        Worker::WindowShown(true, false);
        HideTrayIconLater();
        break;
    case QSystemTrayIcon::Trigger:
        slotActionMain();
        break;
    default:
        break;
    }
}

void DialogMain::SlotUpPageLight()
{
}

void DialogMain::SlotAllLanguage(int index)
{
    UseQtTranslations(index);
    openMainText = languageText(LanguageTables::home, QStringLiteral("OpenMain"), index);
    exitText = languageText(LanguageTables::home, QStringLiteral("Exit"), index);
}

void DialogMain::SlotMouseOffLine(int index)
{
    // Raised just before the window went back to the list: no mouse is open there, and
    // nothing would close the notice once the mouse is back.
    if (!configWindow || ui->stackedWidgetMain->currentWidget() != configWindow)
        return;
    offlineNoticeKind = index;
    MouseOffLine notice(nullptr);
    placeDialogOver(&notice, this, 0, -20);
    deviceOffline = true;
    rereadWhenOnline = true;
    runModal(&notice);
}

void DialogMain::SlotStorageRefused(QString folder, bool retried)
{
    // A change tried again is saved later; one refused for good (a link, a path too long)
    // must not be promised a save.
    showStorageNotice(
        retried ? QStringLiteral("DialogStorageRefused") : QStringLiteral("DialogStorageNotKept"), folder);
}

void DialogMain::SlotDeviceCacheKept(QString folder)
{
    showStorageNotice(QStringLiteral("DialogCacheKept"), folder);
}

void DialogMain::showStorageNotice(const QString &key, const QString &folder)
{
    // One of a kind at a time: a second refusal while it stands tells nothing new.
    if (storageNoticesShown.contains(key))
        return;
    storageNoticesShown.insert(key);
    UpDateWarning notice(nullptr);
    notice.SetWarningText(languageText(LanguageTables::infoTips, key), folder);
    placeDialogOver(&notice, this, 0, -20);
    runModal(&notice);
    storageNoticesShown.remove(key);
}

void DialogMain::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && minimisedWithoutTray && !isMinimized()) {
        minimisedWithoutTray = false;
        TellTheMouseTheWindowIsBack();
    }
}

void DialogMain::closeEvent(QCloseEvent *event)
{
    // Ended at once, the process would leave a macro saved just before off its keys and
    // the device cache without the last changes, and the mouse would never hear that the
    // window went. The leaving's own close() runs inside this one and does nothing: the
    // window closes here once it is done.
    if (!closeUnderWay) {
        if (ui->stackedWidgetMain->currentIndex() == 1 && configWindow)
            configWindow->WindowClosed();
        else
            emit PostMsg::Instance()->SigChangeSize(3);
    }
    QDialog::closeEvent(event);
}

void DialogMain::keyPressEvent(QKeyEvent *event)
{
    if (macroRecording)
        return;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F12:
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key opens once: its repeats, once the dialog it opened has closed,
        // would open it again.
        if (!event->isAutoRepeat())
            emit PostMsg::Instance()->SigEnterKey();
        return;
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            PairingShortcut();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void DialogMain::PairingShortcut()
{
    // The settings page keeps the wired-mode text this may show.
    ConfigWindow();
    auto runPairing = [this](bool fromConfigWindow) {
        Match match(nullptr);
        match.PreparePairing();
        placeDialogOver(&match, this);
        runModal(&match);
        // The configuration window may have gone back to the list meanwhile: nothing to
        // bind then.
        if (!fromConfigWindow)
            SettingsImage::rebindAfterPairing(devicePath, DeviceDataCallback);
        else if (mainPageActive == 1)
            RebindAfterPairing(devicePath);
    };

    if (ui->stackedWidgetMain->currentIndex() == 1) {
        pairingDeviceSet = true;
        runPairing(true);
        return;
    }
    if (selectionDeviceList.size() != 1 || selectionDeviceList.first().wired)
        return;
    const DeviceAllInfo e = selectionDeviceList.first();
    const FirmwareNeed need = firmwareNeedOf(e);
    if (need.recordedMouseVersion.isEmpty() || need.mouse == need.receiver) {
        pairingDeviceSet = false;
        runPairing(false);
    } else if (need.mouse) {
        UpDateWarning warning(nullptr);
        warning.SetWarningText(wiredModeText);
        placeDialogOver(&warning, this, -20, 0);
        runModal(&warning);
    } else {
        ContainReset offer(nullptr);
        offer.SetText(newVersionTipsText);
        placeDialogOver(&offer, this, -20, 0);
        runModal(&offer);
        // The receiver may have been pulled out while the offer was open: the image is
        // for the receiver it was about, and the library would flash whichever one of
        // the model it finds.
        const bool stillListed = std::any_of(selectionDeviceList.cbegin(), selectionDeviceList.cend(),
            [&e](const DeviceAllInfo &entry) { return entry.path == e.path && !entry.wired; });
        if (offer.confirmed && stillListed) {
            UpDateRepair repair(nullptr);
            placeDialogOver(&repair, this);
            // Flashes the receiver image firmwareNeedOf left in repairImageList.
            repair.StartUpgrade(e);
            runModal(&repair);
        }
    }
}

void DialogMain::mousePressEvent(QMouseEvent *event)
{
    pressGlobalPos = event->globalPos();
    pressWindowPos = pos();
    dragOffset = pressGlobalPos - pressWindowPos;
}

void DialogMain::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::LeftButton && !isMaximized() && !dragOffset.isNull())
        move(event->globalPos() - dragOffset);
}

void DialogMain::mouseReleaseEvent(QMouseEvent *)
{
    dragOffset = QPoint();
}
