/*
 * Drives the application's top window as a user would, through PostMsg signals, button clicks and
 * mouse or key events, then checks its visibility, the page shown and how many calls reached the
 * simulated USB library. Page 0 of the stack is the device list and page 1 the configuration
 * window, and many expected call counts depend on which one shows. A ModalButler answers modal
 * dialogs, so an answer is registered before the action that opens its dialog. Tests also write
 * shared globals such as devicePath, macroRecording and mainPageActive directly, and several put
 * them back by hand as their last step.
 */
#include "widgets/shell/DialogMain.h"

#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/dialogs/MouseOffLine.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/platform/SystemTray.h"

#include "FirmwareFiles.h"
#include "GuiThreadSpy.h"
#include "ModalButler.h"
#include "TopWindowFixture.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// What the user does with the top window: minimise, the tray, quit, the offline
// notice, its keys and pairing shortcut, and dragging it.
class TestDialogMainControls : public TopWindowFixture
{
    Q_OBJECT

private slots:
    // The column statusCalls holds the total once the window is back, so 2 stands for one call on
    // the way down and one on the way up. Request 2 is paired with the list and request 0 with the
    // configuration window.
    void minimiseAndComeBack_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("statusCalls");
        QTest::newRow("from the device list: no device call") << 2 << 0 << 0;
        QTest::newRow("from the configuration window: driver status 0, then 1") << 0 << 1 << 2;
    }

    // Checks the call count twice, because it adds up: first after minimising, then after showing
    // the window again.
    void minimiseAndComeBack()
    {
        QFETCH(int, request);
        QFETCH(int, page);
        QFETCH(int, statusCalls);
        stack()->setCurrentIndex(page);
        emit PostMsg::Instance()->SigChangeSize(request);
        // The offscreen desktop has no tray: the window is minimised, not hidden away.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        WAIT_VERIFY(window->isMinimized() || !window->isVisible());
        // A total of 2 in the row means that one call must have been made by now; a total of 0
        // means none.
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), statusCalls ? 1 : 0);
        window->showNormal();
        WAIT_VERIFY(!window->isMinimized());
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), statusCalls);
        QVERIFY(window->isVisible());
    }

    // Hides the window under two languages in turn and reads the menu after the second hide, so
    // texts kept from the first hide would show up as a mismatch.
    void trayMenuFollowsTheLanguageOfTheLastHide()
    {
        emit PostMsg::Instance()->SigAllLanguage(0);
        emit PostMsg::Instance()->SigChangeSize(2);
        // Brings the window back first, so that the second request hides a window that is showing.
        window->showNormal();
        emit PostMsg::Instance()->SigAllLanguage(2);
        emit PostMsg::Instance()->SigChangeSize(2);
        const QList<QAction *> actions = window->menu()->actions();
        // The menu is the open entry, a separator and the quit entry, in that order; the indexes
        // below rely on it.
        QCOMPARE(actions.size(), 3);
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(!actions[0]->text().isEmpty());
        QCOMPARE(actions[0]->text(), QString::fromUtf8("開啟主視窗"));
        QCOMPARE(actions[2]->text(), QString::fromUtf8("結束"));
        // Goes back to language 0, where the test began.
        emit PostMsg::Instance()->SigAllLanguage(0);
    }

    // Hidden twice to a real tray: the icon answers one activation once, and the first
    // menu goes only once the icon holds the second.
    void hidingToTheTrayTwice()
    {
        // With the tray pinned, the same request hides the window and shows the icon, although the
        // offscreen desktop has no tray of its own.
        SystemTray::pin(true);
        stack()->setCurrentIndex(1);
        emit PostMsg::Instance()->SigChangeSize(2);
        QVERIFY(!window->isVisible());
        QVERIFY(window->tray()->isVisible());
        // The logo is read when the icon first shows.
        QVERIFY(!window->tray()->icon().pixmap(16).isNull());
        // A QPointer turns null when the menu is deleted, so the test can wait for that without
        // touching freed memory.
        QPointer<QMenu> first = window->menu();
        // Starts out as the first menu, which the later comparison rejects, so a pass needs the
        // handler below to have stored the second one.
        QObject *heldWhenFirstWent = first;
        // Samples the icon's menu at the moment the first one is destroyed. Null here would mean
        // the icon was left without a menu for a while.
        connect(first, &QObject::destroyed, [&] { heldWhenFirstWent = window->tray()->contextMenu(); });
        emit PostMsg::Instance()->SigChangeSize(2);
        WAIT_VERIFY(first.isNull());
        QVERIFY(heldWhenFirstWent);
        QCOMPARE(heldWhenFirstWent, window->menu());

        // Stands in for a click on the icon. The window must be back as soon as the signal
        // returns, while the icon may take some turns of the event loop to go.
        emit window->tray()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(window->isVisible());
        WAIT_VERIFY(!window->tray()->isVisible());
        // One activation gives one call. A handler connected again by the second hide would answer
        // twice and make it 2.
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), 1);
    }

    // The tray shows its context menu itself and runs the chosen entry inside its own
    // mouse event: the window must not run the menu a second time, and the entry must
    // not take the icon away while that event is still being delivered.
    void restoreFromTheTrayMenu()
    {
        SystemTray::pin(true);
        deviceCacheNameRead = QStringLiteral("Device_CID17_MID05.bin");
        const QString cache = DeviceInfoFile::CachePath(deviceCacheNameRead);
        // Removes any cache file left behind, so that the size checked at the end can come only
        // from this window's closing.
        QFile::remove(cache);
        stack()->setCurrentIndex(1);
        QWidget *configWindow = stack()->widget(1);
        QTest::mouseClick(configWindow->findChild<QAbstractButton *>("MinButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(window->tray()->isVisible());

        bool menuRunByTheWindow = false;
        // If the window ran the menu modally, this timer would fire inside the menu's own loop and
        // close it, so the test fails with a message and does not hang. Otherwise no popup is open
        // when it fires.
        QTimer::singleShot(0, this, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menuRunByTheWindow = true;
                popup->close();
            }
        });
        emit window->tray()->activated(QSystemTrayIcon::Context);
        QVERIFY2(!menuRunByTheWindow, "the window ran the tray's menu itself");
        // Lets the timer fire now, since it writes to a local variable of this test.
        QTest::qWait(0);

        QAction *open = window->menu()->actions().first();
        // Runs the entry in a direct call, as the tray does inside its mouse event. The icon is
        // checked straight afterwards, before any later event can hide it.
        open->trigger();
        QVERIFY(window->isVisible());
        QVERIFY2(window->tray()->isVisible(), "the icon went while its own event was delivered");
        WAIT_VERIFY(!window->tray()->isVisible());
        // One call came from the minimise button on the configuration window and one from the
        // restore.
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), 2);

        // Still running: the window closes the ordinary way and keeps the device cache.
        QTest::mouseClick(configWindow->findChild<QAbstractButton *>("CloseButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        // The file is four bytes longer than the flash image, so a missing or shortened write
        // fails here.
        QCOMPARE(QFile(cache).size(), 4 + qint64(sizeof flashDataMap));
    }

    // The reasons are stored as plain ints and cast back to the enum in the test. The page matters
    // because a trigger makes its driver call on the configuration window and not on the list.
    void trayActivation_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("statusCalls");
        QTest::newRow("double click restores without a driver call")
            << int(QSystemTrayIcon::DoubleClick) << 1 << 0;
        QTest::newRow("trigger on the configuration window") << int(QSystemTrayIcon::Trigger) << 1 << 1;
        QTest::newRow("trigger on the device list") << int(QSystemTrayIcon::Trigger) << 0 << 0;
        QTest::newRow("middle click does nothing") << int(QSystemTrayIcon::MiddleClick) << 1 << 0;
    }

    void trayActivation()
    {
        QFETCH(int, reason);
        QFETCH(int, page);
        QFETCH(int, statusCalls);
        stack()->setCurrentIndex(page);
        // Hides the window and shows the icon directly, not through SigChangeSize, so that the
        // calls counted below come from the activation alone.
        window->hide();
        window->tray()->show();
        window->on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason(reason));
        const bool restores = reason != int(QSystemTrayIcon::MiddleClick);
        QCOMPARE(window->isVisible(), restores);
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), statusCalls);
        // The activation is the icon's own event: the icon goes only once it is done.
        QVERIFY2(window->tray()->isVisible(), "the icon went while its own event was delivered");
        // One turn of the event loop is enough for the postponed hiding of the icon to run.
        QTest::qWait(0);
        QCOMPARE(window->tray()->isVisible(), !restores);
        // After the middle click the icon is still showing, so it is taken down by hand.
        window->tray()->hide();
    }

    // Quitting must do its three library steps once each: report the driver status, stop the
    // hot-plug watch and shut the library down. A count of 2 would mean that a step ran again
    // while the window closed.
    void quitStopsTheDeviceLinkAndCloses()
    {
        emit PostMsg::Instance()->SigChangeSize(1);
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), 1);
        QCOMPARE(calls("StopUsbChanged"), 1);
        QCOMPARE(calls("UsbServer_Exit"), 1);
        QVERIFY(!window->isVisible());
    }

    void offlineNotice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("offline") << 0;
        QTest::newRow("time-out") << 1;
    }

    // Raises the notice by signal and checks three things: that it is deferred, which globals it
    // sets, and where it is placed over the window.
    void offlineNotice()
    {
        QFETCH(int, kind);
        // The notice is about the opened mouse: the configuration window shows.
        stack()->setCurrentIndex(1);
        // Both flags start as false, so finding them true later proves that raising the notice set
        // them.
        deviceOffline = false;
        rereadWhenOnline = false;
        ModalButler butler;
        QRect placed;
        // The geometry is copied while the dialog is open, because it cannot be asked once the
        // dialog is gone. Rejecting it then ends the modal loop.
        butler.setAnswer("MouseOffLine", [&](QWidget *w) {
            placed = w->geometry();
            static_cast<QDialog *>(w)->reject();
        });
        emit PostMsg::Instance()->SigMouseOffLineo(kind);
        // The notice comes on the next turn of events, after its raiser has returned.
        QVERIFY(butler.seen.isEmpty());
        WAIT_COMPARE_WITH_TIMEOUT(butler.seen, QStringList({ "MouseOffLine" }), 5000);
        QCOMPARE(offlineNoticeKind, kind);
        QVERIFY(deviceOffline);
        QVERIFY(rereadWhenOnline);
        const QPoint corner = window->mapToGlobal(QPoint(0, 0));
        // The notice is centred across the window and sits 20 px above the middle. In a window 600
        // px high, a notice 200 px high starts at (600 - 200) / 2 - 20 = 180 px from the top.
        QCOMPARE(placed.x(), corner.x() + (window->width() - placed.width()) / 2);
        QCOMPARE(placed.y(), corner.y() + (window->height() - placed.height()) / 2 - 20);
    }

    // Nobody clicks the notice of an offline mouse: the window's own online poll hears
    // the mouse again and the notice goes by itself.
    void offlineNoticeClosesWhenThePollFindsTheMouse()
    {
        const QByteArray receiver = "sim:receiver4:0";
        // The test rests on the window's worker thread and a running poll timer, so it stops here
        // if either is missing.
        QVERIFY(workerThread && onlineTimer && onlineTimer->isActive());
        stack()->setCurrentIndex(1);
        // These globals describe an opened mouse on the configuration window with no firmware
        // upgrade under way.
        devicePath = receiver;
        mainPageActive = 1;
        upgradeIdle = true;
        deviceOffline = false;
        SimulationControl::setOnline(receiver, false);

        ModalButler butler;
        QPointer<QWidget> notice;
        butler.setAnswer("MouseOffLine", [&](QWidget *w) {
            notice = w;
            // The mouse returns only now, so a poll that ran before the notice opened cannot have
            // found it.
            SimulationControl::setOnline(receiver, true);
        });
        bool closedByTest = false;
        QTimer fallback;
        fallback.setSingleShot(true);
        connect(&fallback, &QTimer::timeout, [&] {
            closedByTest = true;
            if (notice)
                notice->close();
        });
        // Gives the poll three intervals and a second more. With an interval of 1000 ms the
        // fallback fires after 4000 ms, and the wait below lasts up to 5000 ms, so the fallback
        // has its say before the wait runs out.
        fallback.start(3 * onlineTimer->interval() + 1000);

        emit PostMsg::Instance()->SigMouseOffLineo(0);
        WAIT_VERIFY_WITH_TIMEOUT(!butler.seen.isEmpty(), 3 * onlineTimer->interval() + 2000);
        // Stopped before the check, so that a late time-out cannot change the flag or touch the
        // notice.
        fallback.stop();
        QVERIFY2(!closedByTest, "the notice stayed open until the test closed it");
        QCOMPARE(butler.seen, QStringList({ "MouseOffLine" }));
        QVERIFY(!deviceOffline);
        // The poll asks for a re-read of the returned mouse; let that pass end here.
        WAIT_VERIFY_WITH_TIMEOUT(workerThread->isFinished(), 5000);
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        // Clears the flag set above, now that the worker and the library are idle.
        mainPageActive = 0;
    }

    // Return and Enter raise SigEnterKey once, unless a macro is being recorded. The Escape and
    // F12 rows expect no signal.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<int>("enterSignals");
        QTest::newRow("return") << int(Qt::Key_Return) << false << 1;
        QTest::newRow("enter") << int(Qt::Key_Enter) << false << 1;
        QTest::newRow("return while recording") << int(Qt::Key_Return) << true << 0;
        QTest::newRow("escape") << int(Qt::Key_Escape) << false << 0;
        QTest::newRow("escape while recording") << int(Qt::Key_Escape) << true << 0;
        QTest::newRow("f12") << int(Qt::Key_F12) << false << 0;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, recording);
        QFETCH(int, enterSignals);
        // Sets the recording state directly, with no macro page involved. It is a global, so the
        // last line clears it again.
        macroRecording = recording;
        QSignalSpy enter(PostMsg::Instance(), &PostMsg::SigEnterKey);
        QTest::keyClick(window, Qt::Key(key));
        QCOMPARE(enter.count(), enterSignals);
        QVERIFY(window->isVisible()); // Escape never closes the application
        macroRecording = false;
    }

    // Runs five cases in a row on one window. The list entry is changed and put back between them,
    // because a change left in place would alter the next case.
    void spaceShortcut()
    {
        ModalButler butler;
        // One wireless device listed: with no recorded firmware version it pairs.
        QCOMPARE(selectionDeviceList.size(), 1);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList({ "Match" }));
        // Pairing from the list leaves this flag unset; the last case, from the configuration
        // window, expects it set.
        QVERIFY(!pairingDeviceSet);
        QCOMPARE(calls("UsbServerC_Start"), 1);

        // Two listed devices: nothing.
        butler.seen.clear();
        // A copy of the same entry will do, since this case is about the number of listed devices.
        selectionDeviceList.append(selectionDeviceList.first());
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList());
        selectionDeviceList.removeLast();

        // One device on a cable: nothing to pair.
        selectionDeviceList.first().wired = true;
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList());
        selectionDeviceList.first().wired = false;

        // While recording a macro no key reaches the window.
        macroRecording = true;
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList());
        macroRecording = false;

        // On the configuration window it always pairs the open device.
        stack()->setCurrentIndex(1);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList({ "Match" }));
        QVERIFY(pairingDeviceSet);
    }

    // Paired by Space on the configuration window and closed with the close button:
    // the device events and the window's own hot-plug callback work again.
    void spaceShortcutGivesTheWindowItsCallbacksBack()
    {
        QCOMPARE(selectionDeviceList.size(), 1);
        currentDevice = selectionDeviceList.first();
        devicePath = currentDevice.path.toUtf8();
        // Binds the data callback before the pairing, so that there is a working link to be given
        // back afterwards.
        QVERIFY(UsbServerC_Start(devicePath.constData(), devicePath.constData(), DeviceDataCallback));
        StartUsbChanged(MainPageUsbChangedCallback, 600);
        mainPageActive = 1;
        stack()->setCurrentIndex(1);
        SimulationControl::setTimings(100, 5);
        SimulationControl::setPairingSucceeds(true);

        ModalButler butler;
        // Keeps the pairing dialog open until pairState is 2, the value checked below, so the
        // dialog is closed after a pairing that has finished.
        butler.answerPairingUntil(2);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList({ "Match" }));
        QCOMPARE(pairState, 2);
        // The window still counts as being on the configuration window, which the unplug check
        // below starts from.
        QCOMPARE(mainPageActive.load(), 1);

        // The battery event is emitted on the library thread.
        GuiThreadSpy battery(PostMsg::Instance(), &PostMsg::SigBattery);
        // The event reaches PostMsg only if the device data callback is bound to this path again.
        QVERIFY(SimulationControl::setBatteryLevel(devicePath, 30));
        WAIT_VERIFY2_WITH_TIMEOUT(battery.count() > 0, "the battery event never arrived", 5000);

        // Going back to page 0 shows that the window's own hot-plug callback is in place again
        // after the dialog closed.
        QVERIFY(SimulationControl::unplug(devicePath));
        WAIT_VERIFY2_WITH_TIMEOUT(
            stack()->currentIndex() == 0, "unplugging did not return to the list", 5000);
    }

    // Both ways into the pairing dialog are tried, as each has its own code to run when the dialog
    // ends.
    void pairingEndsAfterTheWindowLeft_data()
    {
        QTest::addColumn<bool>("bySpace");
        QTest::newRow("Space on the configuration window") << true;
        QTest::newRow("the settings page's pair button") << false;
    }

    // The window goes back to the list while a pairing runs, as the hot-plug does when
    // the mouse is gone: when the pairing ends, the window stays on the list, the list
    // keeps its own hot-plug callback and nothing is bound for the mouse.
    void pairingEndsAfterTheWindowLeft()
    {
        QFETCH(bool, bySpace);
        QCOMPARE(selectionDeviceList.size(), 1);
        currentDevice = selectionDeviceList.first();
        devicePath = currentDevice.path.toUtf8();
        StartUsbChanged(MainPageUsbChangedCallback, 600);
        mainPageActive = 1;
        stack()->setCurrentIndex(1);

        ModalButler butler;
        bool paired = false;
        // Polls from inside the modal dialog: it clicks the match button until a pairing runs,
        // then sends the window to the list and only then closes the dialog. The timer belongs to
        // the dialog and is destroyed with it.
        butler.setAnswer("Match", [&paired](QWidget *w) {
            auto *timer = new QTimer(w);
            QObject::connect(timer, &QTimer::timeout, w, [w, &paired] {
                auto *button = w->findChild<QAbstractButton *>("MatchButton");
                if (!pairingActive) {
                    // The button may still be disabled on the first ticks, so the click is tried
                    // again on a later one.
                    if (button->isEnabled())
                        button->click();
                    return;
                }
                paired = true;
                // Must come before the reject, because the test is about a pairing that ends when
                // the window has already left.
                emit PostMsg::Instance()->SigChangeMainDialog(0);
                static_cast<QDialog *>(w)->reject();
            });
            timer->start(20);
        });
        // Resets the counters just before the pairing, so that a flash read made during the setup
        // does not count in the check below.
        SimulationControl::resetCallCounts();
        if (bySpace)
            QTest::keyClick(window, Qt::Key_Space);
        else
            window->findChild<QAbstractButton *>("pushButton_2")->click();
        QCOMPARE(butler.seen, QStringList({ "Match" }));
        // Without this check, a dialog that closed before any pairing began would let the
        // remaining checks pass for nothing.
        QVERIFY2(paired, "the pairing never started");
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(mainPageActive.load(), 0);
        // A read of the flash here would mean that the window had opened the mouse again after
        // leaving it.
        QCOMPARE(calls("UsbServer_ReadAllFlashData"), 0);

        // A device plugged in now is listed.
        SimulationControl::addMouse("second", 1);
        using Kind = SimulationControl::DeviceKind;
        const QByteArray second = SimulationControl::addDevice(Kind::Receiver, "second", 4, 1, 210, false);
        // The receiver was added to the simulation but not plugged in, so the list can grow from 1
        // to 2 only through a hot-plug event heard now.
        QVERIFY(SimulationControl::plug(second));
        WAIT_COMPARE_WITH_TIMEOUT(selectionDeviceList.size(), 2, 5000);
    }

    // The listed receiver (4 kHz, its mouse recorded at v1.05, the receiver at v1.02)
    // against the images in bin.
    void spaceShortcutFirmwareTable_data()
    {
        QTest::addColumn<int>("mouseImage");
        QTest::addColumn<int>("receiverImage");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("nothing new: pairing") << 0x0105 << 0x0102 << false << QStringList { "Match" };
        QTest::newRow("both new: pairing") << 0x0106 << 0x0103 << false << QStringList { "Match" };
        QTest::newRow("new mouse image only: firmware notice")
            << 0x0106 << 0x0102 << false << QStringList { "UpDateWarning" };
        QTest::newRow("new receiver image, offer refused")
            << 0x0105 << 0x0103 << false << QStringList { "ContainReset" };
        QTest::newRow("new receiver image, offer taken")
            << 0x0105 << 0x0103 << true << QStringList { "ContainReset", "UpDateRepair" };
    }

    // Writes a mouse image and a receiver image into a temporary folder, presses Space, and checks
    // which dialogs came and which version the receiver holds afterwards.
    void spaceShortcutFirmwareTable()
    {
        QFETCH(int, mouseImage);
        QFETCH(int, receiverImage);
        QFETCH(bool, confirm);
        QFETCH(QStringList, dialogs);
        QTemporaryDir bin;
        FirmwareImageSearch::SetBinFolder(bin.path());
        ConfigIni *config = ConfigIni::Instance();
        writeFirmwareFile(bin.path(), "m.bin",
            makeFirmwareImage(210, 23, 4, config->ReadValue("Drive1", "MM").toLatin1(), mouseImage));
        writeFirmwareFile(bin.path(), "r.bin",
            makeFirmwareImage(211, 23, 4, config->ReadValue("Drive1", "D4M").toLatin1(), receiverImage));
        // The mouse's version comes from the registry, so it is recorded before the key press;
        // without one, the shortcut goes straight to pairing.
        FirmwareRegistry::WriteMouseVersion(0, "v1.05");
        QCOMPARE(selectionDeviceList.size(), 1);
        // The table assumes a receiver at v1.02, so a different simulated version must stop the
        // test here.
        QCOMPARE(selectionDeviceList.first().usbVersion, QString("v1.02"));

        ModalButler butler;
        butler.setAnswer("ContainReset",
            [confirm](QWidget *w) { w->findChild<QAbstractButton *>(confirm ? "OK" : "Cancel")->click(); });
        QString warning;
        butler.setAnswer("UpDateWarning", [&](QWidget *w) {
            for (const QLabel *label : w->findChildren<QLabel *>())
                warning += label->text();
            static_cast<QDialog *>(w)->reject();
        });
        bool autoStarted = false;
        QString result;
        butler.setAnswer("UpDateRepair", [&](QWidget *w) {
            // Read while the dialog exists. It tells whether the flashing was started by the
            // shortcut's offer and not by a click.
            autoStarted = static_cast<UpDateRepair *>(w)->check.automaticStart;
            // The dialog cannot be dismissed while the receiver is flashed; its OK button
            // comes back when the run has ended.
            auto *ok = w->findChild<QAbstractButton *>("NewHong_2");
            WAIT_VERIFY_WITH_TIMEOUT(ok->isVisible(), 10000);
            // The result text is copied before the click, which ends the dialog.
            result = w->findChild<QLabel *>("ToolText_2")->text();
            ok->click();
        });
        SimulationControl::setTimings(0, 5);
        // Keeps its own copy of the path, because the list entry may change while the dialogs run.
        const QByteArray receiverPath = selectionDeviceList.first().path.toUtf8();
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, dialogs);
        QCOMPARE(autoStarted, dialogs.contains("UpDateRepair"));
        const bool flashed = dialogs.contains("UpDateRepair");
        if (flashed)
            QCOMPARE(result, languageText(LanguageTables::update, "DialogUpgradeSuccess"));
        int version = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(receiverPath.constData(), &version));
        // Asks the receiver itself: after a flash it must report 0x0103, and in the other rows
        // still 0x0102.
        QCOMPARE(version, flashed ? receiverImage : 0x0102);
        QVERIFY(upgradeIdle);
        if (dialogs.contains("UpDateWarning")) {
            QVERIFY(!warning.isEmpty());
            QCOMPARE(warning, languageText(LanguageTables::home, "WiredMode"));
        }
        if (dialogs.contains("ContainReset") || dialogs.contains("UpDateWarning")) {
            // Centred over the window, 20 px to the left.
            const QRect r = butler.geometries.first();
            // For a dialog 420 px wide, the left edge lies (1020 - 420) / 2 - 20 = 280 px from the
            // window's left edge.
            QCOMPARE(r.x(), window->mapToGlobal(QPoint(0, 0)).x() + (1020 - r.width()) / 2 - 20);
        }
        // The temporary folder is deleted when the test returns, so the search must not go on
        // pointing at it.
        FirmwareImageSearch::SetBinFolder(QString());
        openFirmwareRegistry()->remove("MouseVer234");
    }

    // The update offer is answered after its receiver has been pulled out and another
    // receiver of the same model plugged in: the offer was about the receiver that left,
    // so nothing is flashed, neither the new one nor anything else.
    void updateOfferAnsweredAfterItsReceiverLeft()
    {
        QTemporaryDir bin;
        FirmwareImageSearch::SetBinFolder(bin.path());
        ConfigIni *config = ConfigIni::Instance();
        // With a new receiver image and no mouse image in the folder, the shortcut makes the
        // receiver offer.
        writeFirmwareFile(bin.path(), "r.bin",
            makeFirmwareImage(211, 23, 4, config->ReadValue("Drive1", "D4M").toLatin1(), 0x0103));
        FirmwareRegistry::WriteMouseVersion(0, "v1.05");
        QCOMPARE(selectionDeviceList.size(), 1);
        const QByteArray offered = selectionDeviceList.first().path.toUtf8();
        SimulationControl::addMouse("other", 1);
        using Kind = SimulationControl::DeviceKind;
        const QByteArray other = SimulationControl::addDevice(Kind::Receiver, "other", 4, 1, 210, false);

        ModalButler butler;
        butler.setAnswer("ContainReset", [&](QWidget *w) {
            QVERIFY(SimulationControl::unplug(offered));
            QVERIFY(SimulationControl::plug(other));
            // OK is clicked only once the list shows the other receiver; clicked earlier, it would
            // not test the swap.
            WAIT_VERIFY2_WITH_TIMEOUT(
                selectionDeviceList.size() == 1 && selectionDeviceList.first().path.toUtf8() == other,
                "the list never showed the other receiver", 5000);
            w->findChild<QAbstractButton *>("OK")->click();
        });
        // Should the flash dialog open after all, this answer ends it, so that the checks below
        // can report the failure.
        butler.setAnswer("UpDateRepair", [](QWidget *w) {
            auto *ok = w->findChild<QAbstractButton *>("NewHong_2");
            WAIT_VERIFY_WITH_TIMEOUT(ok->isVisible(), 10000);
            ok->click();
        });
        SimulationControl::setTimings(0, 5);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen.first(), QString("ContainReset"));
        // Waits for the library to finish, so that a flash still running could not slip past the
        // version check.
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 10000);
        int version = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(other.constData(), &version));
        QCOMPARE(version, 0x0102);
        // Covers any other target too: no upgrade may have been started for any device.
        QCOMPARE(calls("UsbUpgrade_Start"), 0);
        QVERIFY(upgradeIdle);
        FirmwareImageSearch::SetBinFolder(QString());
        openFirmwareRegistry()->remove("MouseVer234");
    }

    // The buttons column is the set of buttons held during the drag, so left and right together is
    // a case of its own and must not move the window.
    void dragMovesOnlyWithTheLeftButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left") << int(Qt::LeftButton) << true;
        QTest::newRow("right") << int(Qt::RightButton) << false;
        QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << false;
    }

    void dragMovesOnlyWithTheLeftButton()
    {
        QFETCH(int, buttons);
        QFETCH(bool, moves);
        window->move(100, 100);
        const QPoint start = window->pos();
        const QPoint grab(500, 5);
        // The button that caused the press is the left one in all rows; only the held buttons
        // differ. The rows thus test the held state.
        QMouseEvent press(QEvent::MouseButtonPress, grab, window->mapToGlobal(grab), Qt::LeftButton,
            Qt::MouseButtons(buttons), Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        const QPoint to = window->mapToGlobal(grab) + QPoint(40, 30);
        QMouseEvent move(QEvent::MouseMove, grab + QPoint(40, 30), to, Qt::NoButton,
            Qt::MouseButtons(buttons), Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        // From (100, 100) the left-button drag must end at (140, 130), the same 40 and 30 px the
        // pointer moved.
        QCOMPARE(window->pos(), moves ? start + QPoint(40, 30) : start);
        // Ends the drag with no button held, so that no press is left open in the window.
        QMouseEvent release(
            QEvent::MouseButtonRelease, grab, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    }
};

QTEST_MAIN(TestDialogMainControls)
#include "tst_dialogmaincontrols.moc"
