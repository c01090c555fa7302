#include "shell/DialogMain.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/DeviceEventDispatcher.h"
#include "devicelink/DeviceInfoFile.h"
#include "devicelink/MainPageUsbChangedCallback.h"
#include "devicelink/Worker.h"
#include "dialogs/MouseOffLine.h"
#include "firmware/FirmwareImageSearch.h"
#include "firmware/FirmwareRegistry.h"
#include "firmware/UpDateRepair.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "keys/Buttoninterface.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/SystemTray.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageTables.h"
#include "settings/MacroIni.h"

#include "FirmwareFiles.h"
#include "ModalButler.h"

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

// The top window as start-up builds it, against the simulated receiver.
class TestDialogMain : public QObject
{
    Q_OBJECT

    DialogMain *window = nullptr;

    static std::unique_ptr<RegistryKey> legacyKey()
    {
        return openUserRegistryKey(QStringLiteral("Software/%1/%1/%1").arg(AppName));
    }
    QStackedWidget *stack() const { return window->findChild<QStackedWidget *>("stackedWidgetMain"); }
    static int calls(const char *function) { return SimulationControl::callCount(function); }

private slots:
    void initTestCase() { Clock::setManual(true); }

    void init()
    {
        SimulationControl::loadDefaultScenario();
        PostMsg::ClearFailedConnections();
        ResetGlobals();
        window = new DialogMain(nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY2(stack()->count() == 2, "the configuration window is built after the first paint");
        SimulationControl::resetCallCounts();
    }

    void cleanup()
    {
        SystemTray::unpin();
        delete window;
        window = nullptr;
    }

    void buildsBothPagesWithoutFailedConnections()
    {
        QCOMPARE(window->size(), QSize(1020, 700));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(stack()->widget(0)->metaObject()->className(), "DialogChange");
        QCOMPARE(stack()->widget(1)->metaObject()->className(), "Dialog");
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    // Where the device thread and the worker wait for a page: the design's 22 blocking
    // connections and no others. Receivers not built yet are left out.
    void blockingConnectionsAreTheDesignOnes()
    {
        const QStringList design = {
            "SigUpDataConfigUI -> Buttoninterface::SlotUpDataConfigUI",
            "SigUpDataLightUIButton -> Buttoninterface::SlotUpDataButtonUIButton",
            "SigUpDataLightLight -> LampLight::SlotUpDataLightUILight",
            "SigUpDataLightSensor -> Sensor::SlotUpDataSenSorUISensor",
            "SigUpDataLightSensor -> Advanced::SlotUpDataSenSorUISensor",
            "SigUpDataReportRate -> Sensor::SlotUpDataReportRate",
            "SigUpDataDPI -> Sensor::SlotUpDataDPI",
            "SigUpDataDPILed -> LampLight::SlotUpDataDPILed",
            "SigBattery -> Dialog::SlotBattery",
            "SigRGBValue -> LampLight::SlotRGBValue",
            "SigRGBValue -> FormSetting::SlotRGBValue",
            "SigRGBValue -> LedInfo::SlotRGBValue",
            "SigLongRangeMode -> FormSetting::SlotLongRangeMode",
            "SigLongRangeMode -> Advanced::SlotLongRangeMode",
            "SigForm -> LampLight::SlotForm",
            "SigForm -> FormSetting::SlotForm",
            "SigForm -> Advanced::SlotForm",
            "SigFormReset -> Sensor::SlotFormReset",
            "SigFormReset -> LampLight::SlotFormResetLight",
            "SigFormReset -> Buttoninterface::SlotFormResetButton",
            "SigFormReset -> FormSetting::SlotFormResetForm",
            "SigFormReset -> Advanced::SlotFormReset",
        };
        QCOMPARE(design.size(), 22);
        QStringList made;
        for (QString c : PostMsg::BlockingConnections())
            made << c.remove(QRegularExpression("\\([^)]*\\)"));
        made.sort();
        QSet<QString> classes;
        for (const QObject *o : window->findChildren<QObject *>())
            classes.insert(QString::fromLatin1(o->metaObject()->className()));
        // Dialogs the pages build without a parent.
        for (const QWidget *w : QApplication::topLevelWidgets())
            classes.insert(QString::fromLatin1(w->metaObject()->className()));
        QStringList expected;
        for (const QString &c : design) {
            if (classes.contains(c.section(" -> ", 1).section("::", 0, 0)))
                expected << c;
        }
        expected.sort();
        QCOMPARE(made, expected);
        QVERIFY(expected.size() >= 17);
    }

    // Start-up shows the device list first; the configuration window is built once that
    // has been painted, and stays behind it.
    void configurationWindowIsBuiltAfterTheFirstPaint()
    {
        delete window;
        window = new DialogMain(nullptr);
        QCOMPARE(stack()->count(), 1);
        window->show();
        QTRY_VERIFY2(stack()->count() == 2, "the configuration window was not built after the first paint");
        QCOMPARE(stack()->widget(1)->objectName(), QStringLiteral("Dialog"));
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    // Whatever reaches for the configuration window before that builds it at once.
    void earlyUseBuildsTheConfigurationWindow_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<int>("page");
        QTest::newRow("a key") << "key" << 0;
        QTest::newRow("a click on the device list") << "click" << 0;
        QTest::newRow("the switch to the configuration window") << "switch" << 1;
    }
    void earlyUseBuildsTheConfigurationWindow()
    {
        QFETCH(QString, use);
        QFETCH(int, page);
        delete window;
        window = new DialogMain(nullptr); // never shown, so never painted
        QCOMPARE(stack()->count(), 1);
        if (use == "key")
            QTest::keyClick(window, Qt::Key_F12);
        else if (use == "click")
            QTest::mouseClick(stack()->widget(0), Qt::LeftButton, {}, QPoint(500, 650));
        else
            emit PostMsg::Instance()->SigChangeMainDialog(1);
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->currentIndex(), page);
        QVERIFY(workerThread);
    }

    // Built late, the pages still get the language the window announced at its start.
    void configurationWindowTakesTheStoredLanguage()
    {
        delete window;
        MacroIni::Instance()->WriteValue("Language", "Language", "2");
        wiredModeText.clear();
        window = new DialogMain(nullptr);
        QVERIFY(wiredModeText.isEmpty());
        window->show();
        QTRY_VERIFY2(stack()->count() == 2, "the configuration window was not built after the first paint");
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        QCOMPARE(wiredModeText, languageText(LanguageTables::home, "WiredMode", 2));
        auto *keyPage = window->findChild<Buttoninterface *>();
        QVERIFY(keyPage);
        QCOMPARE(keyPage->findChild<QLabel *>("label_3")->text(),
            languageText(LanguageTables::key, "DebounceTime", 2));
    }

    // In English no page shows a Chinese word: every text on show comes from the
    // language tables, none is left from the forms, whose default texts are Chinese.
    void englishPagesShowNoChineseText()
    {
        const auto chinese = [](const QString &text) {
            return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
        };
        stack()->setCurrentIndex(1);
        QStringList found;
        for (const char *button : { "PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton",
                 "Advanced", "FormSetting" }) {
            QTest::mouseClick(stack()->currentWidget()->findChild<QAbstractButton *>(button), Qt::LeftButton);
            for (QWidget *w : stack()->currentWidget()->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                QString text;
                if (auto *label = qobject_cast<QLabel *>(w))
                    text = label->text();
                else if (auto *b = qobject_cast<QAbstractButton *>(w))
                    text = b->text();
                else if (auto *box = qobject_cast<QComboBox *>(w))
                    text = box->currentText();
                if (chinese(text))
                    found << QStringLiteral("%1 %2 %3: %4")
                                 .arg(button, w->metaObject()->className(), w->objectName(), text);
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Scaled before the configuration window exists, its fonts end as if the whole tree
    // had been scaled at once.
    void configurationWindowFontsAreScaledLikeTheRest_data()
    {
        QTest::addColumn<float>("factor");
        QTest::newRow("120 dpi") << 0.8f;
        QTest::newRow("192 dpi") << 0.5f;
    }
    void configurationWindowFontsAreScaledLikeTheRest()
    {
        QFETCH(float, factor);
        auto fonts = [this] {
            QStringList sizes;
            for (const QWidget *w : window->findChildren<QWidget *>())
                sizes << QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(w->metaObject()->className()), w->objectName())
                             .arg(w->font().toString());
            return sizes;
        };
        delete window;
        window = new DialogMain(nullptr);
        window->ConfigWindow();
        window->ScaleFonts(factor);
        const QStringList scaledAtOnce = fonts();
        delete window;
        window = new DialogMain(nullptr);
        window->ScaleFonts(factor);
        window->ConfigWindow();
        QCOMPARE(fonts(), scaledAtOnce);
    }

    void legacyLanguageIsMigrated_data()
    {
        QTest::addColumn<int>("legacy");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("legacy 2 over stored 1") << 2 << "1" << 2;
        QTest::newRow("legacy 0 leaves the store") << 0 << "1" << 1;
    }
    void legacyLanguageIsMigrated()
    {
        QFETCH(int, legacy);
        QFETCH(QString, stored);
        QFETCH(int, expectedIndex);
        delete window;
        MacroIni::Instance()->WriteValue("Language", "Language", stored);
        legacyKey()->setValue("LanguageIndex", QString::number(legacy));

        window = new DialogMain(nullptr);
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language"), QString::number(expectedIndex));
        QCOMPARE(languageIndex, expectedIndex);
        QVERIFY(!legacyKey()->contains("LanguageIndex"));
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
    }

    void pageSwitchBackToTheList()
    {
        stack()->setCurrentIndex(1);
        mainPageActive = 1;
        uiInputEnabled = false;
        QStringList order;
        auto a = connect(PostMsg::Instance(), &PostMsg::SigSecondPageChange, [&] { order << "second"; });
        auto b = connect(PostMsg::Instance(), &PostMsg::SigMainPageChange,
            [&] { order << QString("main %1").arg(mainPageActive); });
        emit PostMsg::Instance()->SigChangeMainDialog(0);
        disconnect(a);
        disconnect(b);
        QCOMPARE(order, QStringList({ "second", "main 0" }));
        QVERIFY(uiInputEnabled);
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(calls("UsbServer_Exit"), 1);
        QCOMPARE(calls("StartUsbChanged"), 1);

        emit PostMsg::Instance()->SigChangeMainDialog(1);
        QCOMPARE(stack()->currentIndex(), 1);
        QCOMPARE(calls("StartUsbChanged"), 2);
    }

    void otherPageIndexOnlyEnablesInput()
    {
        uiInputEnabled = false;
        emit PostMsg::Instance()->SigChangeMainDialog(7);
        QVERIFY(uiInputEnabled);
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(calls("UsbServer_Exit"), 0);
        QCOMPARE(calls("StartUsbChanged"), 0);
    }

    void minimiseAndComeBack_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("statusCalls");
        QTest::newRow("from the device list: no device call") << 2 << 0 << 0;
        QTest::newRow("from the configuration window: driver status 0, then 1") << 0 << 1 << 2;
    }
    void minimiseAndComeBack()
    {
        QFETCH(int, request);
        QFETCH(int, page);
        QFETCH(int, statusCalls);
        stack()->setCurrentIndex(page);
        emit PostMsg::Instance()->SigChangeSize(request);
        // The offscreen desktop has no tray: the window is minimised, not hidden away.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        QTRY_VERIFY(window->isMinimized() || !window->isVisible());
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), statusCalls ? 1 : 0);
        window->showNormal();
        QTRY_VERIFY(!window->isMinimized());
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), statusCalls);
        QVERIFY(window->isVisible());
    }

    void trayMenuFollowsTheLanguageOfTheLastHide()
    {
        emit PostMsg::Instance()->SigAllLanguage(0);
        emit PostMsg::Instance()->SigChangeSize(2);
        window->showNormal();
        emit PostMsg::Instance()->SigAllLanguage(2);
        emit PostMsg::Instance()->SigChangeSize(2);
        const QList<QAction *> actions = window->menu()->actions();
        QCOMPARE(actions.size(), 3);
        QVERIFY(actions[1]->isSeparator());
        QVERIFY(!actions[0]->text().isEmpty());
        QCOMPARE(actions[0]->text(), QString::fromUtf8("開啟主視窗"));
        QCOMPARE(actions[2]->text(), QString::fromUtf8("結束"));
        emit PostMsg::Instance()->SigAllLanguage(0);
    }

    // Hidden twice to a real tray: the icon answers one activation once, and the first
    // menu goes only once the icon holds the second.
    void hidingToTheTrayTwice()
    {
        SystemTray::pin(true);
        stack()->setCurrentIndex(1);
        emit PostMsg::Instance()->SigChangeSize(2);
        QVERIFY(!window->isVisible());
        QVERIFY(window->tray()->isVisible());
        // The logo is read when the icon first shows.
        QVERIFY(!window->tray()->icon().pixmap(16).isNull());
        QPointer<QMenu> first = window->menu();
        QObject *heldWhenFirstWent = first;
        connect(first, &QObject::destroyed, [&] { heldWhenFirstWent = window->tray()->contextMenu(); });
        emit PostMsg::Instance()->SigChangeSize(2);
        QTRY_VERIFY(first.isNull());
        QVERIFY(heldWhenFirstWent);
        QCOMPARE(heldWhenFirstWent, window->menu());

        emit window->tray()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(window->isVisible());
        QTRY_VERIFY(!window->tray()->isVisible());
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
        QFile::remove(cache);
        stack()->setCurrentIndex(1);
        QWidget *configWindow = stack()->widget(1);
        QTest::mouseClick(configWindow->findChild<QAbstractButton *>("MinButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(window->tray()->isVisible());

        bool menuRunByTheWindow = false;
        QTimer::singleShot(0, this, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menuRunByTheWindow = true;
                popup->close();
            }
        });
        emit window->tray()->activated(QSystemTrayIcon::Context);
        QVERIFY2(!menuRunByTheWindow, "the window ran the tray's menu itself");
        QTest::qWait(0);

        QAction *open = window->menu()->actions().first();
        open->trigger();
        QVERIFY(window->isVisible());
        QVERIFY2(window->tray()->isVisible(), "the icon went while its own event was delivered");
        QTRY_VERIFY(!window->tray()->isVisible());
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), 2);

        // Still running: the window closes the ordinary way and keeps the device cache.
        QTest::mouseClick(configWindow->findChild<QAbstractButton *>("CloseButton"), Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QCOMPARE(QFile(cache).size(), 4 + qint64(sizeof flashDataMap));
    }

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
        window->hide();
        window->on_activatedSysTrayIcon(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(window->isVisible(), reason != int(QSystemTrayIcon::MiddleClick));
        QCOMPARE(calls("UsbServer_SetPCDriverStatus"), statusCalls);
    }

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
    void offlineNotice()
    {
        QFETCH(int, kind);
        deviceOffline = false;
        rereadWhenOnline = false;
        ModalButler butler;
        QRect placed;
        butler.setAnswer("MouseOffLine", [&](QWidget *w) {
            placed = w->geometry();
            static_cast<QDialog *>(w)->reject();
        });
        emit PostMsg::Instance()->SigMouseOffLineo(kind);
        QCOMPARE(butler.seen, QStringList({ "MouseOffLine" }));
        QCOMPARE(offlineNoticeKind, kind);
        QVERIFY(deviceOffline);
        QVERIFY(rereadWhenOnline);
        const QPoint corner = window->mapToGlobal(QPoint(0, 0));
        QCOMPARE(placed.x(), corner.x() + (window->width() - placed.width()) / 2);
        QCOMPARE(placed.y(), corner.y() + (window->height() - placed.height()) / 2 - 20);
    }

    // Nobody clicks the notice of an offline mouse: the window's own online poll hears
    // the mouse again and the notice goes by itself.
    void offlineNoticeClosesWhenThePollFindsTheMouse()
    {
        const QByteArray receiver = "sim:receiver4:0";
        QVERIFY(workerThread && onlineTimer && onlineTimer->isActive());
        devicePath = receiver;
        mainPageActive = 1;
        upgradeIdle = true;
        deviceOffline = false;
        SimulationControl::setOnline(receiver, false);

        ModalButler butler;
        QPointer<QWidget> notice;
        butler.setAnswer("MouseOffLine", [&](QWidget *w) {
            notice = w;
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
        fallback.start(3 * onlineTimer->interval() + 1000);

        emit PostMsg::Instance()->SigMouseOffLineo(0);
        fallback.stop();
        QVERIFY2(!closedByTest, "the notice stayed open until the test closed it");
        QCOMPARE(butler.seen, QStringList({ "MouseOffLine" }));
        QVERIFY(!deviceOffline);
        // The poll asks for a re-read of the returned mouse; let that pass end here.
        QTRY_VERIFY_WITH_TIMEOUT(workerThread->isFinished(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        mainPageActive = 0;
    }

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
        macroRecording = recording;
        QSignalSpy enter(PostMsg::Instance(), &PostMsg::SigEnterKey);
        QTest::keyClick(window, Qt::Key(key));
        QCOMPARE(enter.count(), enterSignals);
        QVERIFY(window->isVisible()); // Escape never closes the application
        macroRecording = false;
    }

    void spaceShortcut()
    {
        ModalButler butler;
        // One wireless device listed: with no recorded firmware version it pairs.
        QCOMPARE(selectionDeviceList.size(), 1);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList({ "Match" }));
        QVERIFY(!pairingDeviceSet);
        QCOMPARE(calls("UsbServerC_Start"), 1);

        // Two listed devices: nothing.
        butler.seen.clear();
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
        QVERIFY(UsbServerC_Start(devicePath.constData(), devicePath.constData(), DeviceDataCallback));
        StartUsbChanged(MainPageUsbChangedCallback, 600);
        mainPageActive = 1;
        stack()->setCurrentIndex(1);
        SimulationControl::setTimings(100, 5);
        SimulationControl::setPairingSucceeds(true);

        ModalButler butler;
        int ticks = 0;
        butler.setAnswer("Match", [&ticks](QWidget *w) {
            auto *timer = new QTimer(w);
            QObject::connect(timer, &QTimer::timeout, w, [w, &ticks] {
                auto *button = w->findChild<QAbstractButton *>("MatchButton");
                if (pairState == 0 && button->isEnabled())
                    button->click();
                else if (pairState == 2 || ++ticks > 250)
                    w->findChild<QAbstractButton *>("CloseButton")->click();
            });
            timer->start(20);
        });
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, QStringList({ "Match" }));
        QCOMPARE(pairState, 2);
        QCOMPARE(mainPageActive.load(), 1);

        QSignalSpy battery(PostMsg::Instance(), &PostMsg::SigBattery);
        QVERIFY(SimulationControl::setBatteryLevel(devicePath, 30));
        QTRY_VERIFY2_WITH_TIMEOUT(!battery.isEmpty(), "the battery event never arrived", 5000);

        QVERIFY(SimulationControl::unplug(devicePath));
        QTRY_VERIFY2_WITH_TIMEOUT(
            stack()->currentIndex() == 0, "unplugging did not return to the list", 5000);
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
        FirmwareRegistry::WriteMouseVersion(0, "v1.05");
        QCOMPARE(selectionDeviceList.size(), 1);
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
            autoStarted = static_cast<UpDateRepair *>(w)->automaticStart;
            // The dialog cannot be dismissed while the receiver is flashed; its OK button
            // comes back when the run has ended.
            auto *ok = w->findChild<QAbstractButton *>("NewHong_2");
            QTRY_VERIFY_WITH_TIMEOUT(ok->isVisible(), 10000);
            result = w->findChild<QLabel *>("ToolText_2")->text();
            ok->click();
        });
        SimulationControl::setTimings(0, 5);
        const QByteArray receiverPath = selectionDeviceList.first().path.toUtf8();
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(butler.seen, dialogs);
        QCOMPARE(autoStarted, dialogs.contains("UpDateRepair"));
        const bool flashed = dialogs.contains("UpDateRepair");
        if (flashed)
            QCOMPARE(result, languageText(LanguageTables::update, "DialogUpgradeSuccess"));
        int version = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(receiverPath.constData(), &version));
        QCOMPARE(version, flashed ? receiverImage : 0x0102);
        QVERIFY(upgradeIdle);
        if (dialogs.contains("UpDateWarning")) {
            QVERIFY(!warning.isEmpty());
            QCOMPARE(warning, languageText(LanguageTables::home, "WiredMode"));
        }
        if (dialogs.contains("ContainReset") || dialogs.contains("UpDateWarning")) {
            // Centred over the window, 20 px to the left.
            const QRect r = butler.geometries.first();
            QCOMPARE(r.x(), window->mapToGlobal(QPoint(0, 0)).x() + (1020 - r.width()) / 2 - 20);
        }
        FirmwareImageSearch::SetBinFolder(QString());
        openFirmwareRegistry()->remove("MouseVer234");
    }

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
        QMouseEvent press(QEvent::MouseButtonPress, grab, window->mapToGlobal(grab), Qt::LeftButton,
            Qt::MouseButtons(buttons), Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
        const QPoint to = window->mapToGlobal(grab) + QPoint(40, 30);
        QMouseEvent move(QEvent::MouseMove, grab + QPoint(40, 30), to, Qt::NoButton,
            Qt::MouseButtons(buttons), Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QCOMPARE(window->pos(), moves ? start + QPoint(40, 30) : start);
        QMouseEvent release(
            QEvent::MouseButtonRelease, grab, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &release);
    }
};

QTEST_MAIN(TestDialogMain)
#include "tst_dialogmain.moc"
