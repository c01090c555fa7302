// Opening a receiver from the device list: the home page and the other pages show what
// the opened mouse holds (its image, its later reports, its level and profile), and
// nothing of the mouse opened before, also while it sleeps or its read is late or lost.

#include "core/devicelink/ReceiverRecord.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/MacroIni.h"
#include "hidusb/BackendRegistry.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/LibraryThread.h"
#include "hidusb/SimulatedBackend.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ComboChoice.h"
#include "FirmwareFiles.h"
#include "ModalButler.h"
#include "OpenHomeTest.h"
#include "PagesShown.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstring>
#include <utility>

class TestOpenHomeValues : public OpenHomeTest
{
    Q_OBJECT

    bool markShown(const char *label) { return !top->findChild<QLabel *>(QLatin1String(label))->isHidden(); }

    // The battery gauge of the configuration window's top bar.
    QLabel *gaugeLabel(const char *name)
    {
        return top->findChild<Dialog *>()->findChild<QLabel *>(QLatin1String(name));
    }
    QString batteryText() { return gaugeLabel("label_2")->text(); }
    QString linkIcon() { return gaugeLabel("label_4")->styleSheet(); }
    bool chargingShown() { return !gaugeLabel("label")->isHidden(); }

private slots:
    void homePageShowsTheImage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("rateCode"); // -1: as the mouse left the factory
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("stageCode"); // -1: the stage as it is; else code with no step bits
        QTest::addColumn<int>("lodCode");
        QTest::addColumn<int>("debounce");
        QTest::addColumn<int>("mouseImage"); // version of a mouse image in bin, 0 for none
        QTest::addColumn<QStringList>("shown"); // DPI, rate, lift-off, debounce, profile
        QTest::addColumn<bool>("mouseMark");

        // The factory image: stage 2 of eight is current, 800 DPI at 1000 Hz.
        QTest::newRow("factory settings")
            << 0 << -1 << -1 << -1 << -1 << -1 << 0
            << QStringList { "800", "1000Hz", "1mm", "4ms", "Profile 1" } << false;
        QTest::newRow("2000 Hz, stage 4, 2 mm, 10 ms, newer mouse image")
            << 0 << 0x10 << 3 << -1 << 2 << 10 << 0x0106
            << QStringList { "3200", "2000Hz", "2mm", "10ms", "Profile 1" } << true;
        // 26000 DPI is stored in 200-DPI steps; the code of 15000 needs the range byte's
        // high bits. The sensor offers no 0.7 mm, but that is what the mouse holds.
        QTest::newRow("coarse steps, Simplified Chinese")
            << 1 << 0x40 << 7 << -1 << 3 << 0 << 0x0105
            << QStringList { "26000", "8000Hz", "0.7mm", "0ms", "配置1" } << false;
        QTest::newRow("ten-bit code, 125 Hz")
            << 2 << 0x08 << 5 << 299 << 1 << 15 << 0
            << QStringList { "15000", "125Hz", "1mm", "15ms", "設定檔1" } << false;
    }

    void homePageShowsTheImage()
    {
        QFETCH(int, language);
        QFETCH(int, rateCode);
        QFETCH(int, stage);
        QFETCH(int, stageCode);
        QFETCH(int, lodCode);
        QFETCH(int, debounce);
        QFETCH(int, mouseImage);
        QFETCH(QStringList, shown);
        QFETCH(bool, mouseMark);

        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        if (rateCode >= 0)
            image.reportRate = uint8_t(rateCode);
        if (stage >= 0)
            image.dpiStageCurrent = uint8_t(stage);
        if (stageCode >= 0)
            SetStageCode(&image.dpiStage[image.dpiStageCurrent], stageCode, 0x00, true);
        if (lodCode >= 0)
            image.liftOffDistance = uint8_t(lodCode);
        if (debounce >= 0)
            image.debounceMs = uint8_t(debounce);
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        if (mouseImage) {
            const QByteArray model = ConfigIni::Instance()->ReadValue("Drive1", "MM").toLatin1();
            writeFirmwareFile(
                bin->path(), "m.bin", makeFirmwareImage(210, 23, 4, model, quint32(mouseImage)));
        }
        MacroIni::Instance()->WriteValue("Language", "Language", QString::number(language));

        openTheOneTile();
        // The version and the profile come as events after the read.
        WAIT_COMPARE(homeValues(), shown);
        WAIT_COMPARE(text("MouseValue"), QStringLiteral("v1.05"));
        QCOMPARE(text("DongleValue"), QStringLiteral("v1.02"));
        QCOMPARE(markShown("MouseUp"), mouseMark);
        QVERIFY(!markShown("DongleUp"));
        // The wait notice saw every page filled: no offline or time-out notice followed.
        // Other firmware in bin opens the upgrade dialog by itself, as the version arrives.
        QStringList dialogs { "UpDataParam" };
        if (mouseMark)
            dialogs << "UpDateRepair";
        // The upgrade dialog opens a moment after the version shows: wait for it, so it
        // cannot open during the next test instead.
        const auto seenSorted = [this] {
            QStringList seen = butler->seen;
            seen.sort();
            return seen.join(QStringLiteral(", "));
        };
        WAIT_COMPARE(seenSorted(), dialogs.join(QStringLiteral(", ")));

        // A picture of the opened device for people reviewing a change.
        const QString folder = AppDir() + "/../screenshots";
        QDir().mkpath(folder);
        QVERIFY(top->grab().save(folder + QStringLiteral("/home-%1.png").arg(language)));
    }

    void laterEventsFollow()
    {
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        // The list shows "Profile 1" before the mouse names its profile too: its answer
        // must not come after the reports below.
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        WAIT_VERIFY(profiles->isEnabled() && profiles->count() == 4);
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));

        // The mouse switched to 4000 Hz and to its third profile. The rate report makes
        // the window ask the mouse for its profile: the answer (the first, as the
        // simulated mouse stays there) comes before the switch is reported.
        SimulationControl::injectEvent(SimulationControl::eventHeader(8, 0), QByteArray(1, char(0x20)));
        WAIT_COMPARE(text("ReportValue"), QStringLiteral("4000Hz"));
        WAIT_VERIFY(SimulationControl::libraryIdle());
        // The window now owes the third profile's image; the poll would read it from the
        // simulated mouse, which never left the first.
        onlineTimer->stop();
        SimulationControl::injectEvent(SimulationControl::eventHeader(14), QByteArray(1, char(2)));
        WAIT_COMPARE(text("ConfigValue"), QStringLiteral("Profile 3"));
        QCOMPARE(profiles->count(), 4);
        QVERIFY(profiles->isEnabled());

        // A profile report of another length leaves one item, disabled.
        SimulationControl::injectEvent(SimulationControl::eventHeader(14), QByteArray(2, char(1)));
        WAIT_COMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QCOMPARE(profiles->count(), 1);
        QVERIFY(!profiles->isEnabled());
        QCOMPARE(butler->seen, QStringList { "UpDataParam" });
    }

    // The 20K-fps switch and the long-range box show what the opened mouse and its
    // receiver hold after every opening, whatever was shown for the device before, and
    // the performance switch leaves the 20K-fps switch as the mouse stores it.
    void advancedSwitchesShowTheOpenedDevice_data()
    {
        QTest::addColumn<bool>("firstOn");
        QTest::newRow("on, then off") << true;
        QTest::newRow("off, then on") << false;
    }

    void advancedSwitchesShowTheOpenedDevice()
    {
        QFETCH(bool, firstOn);
        // The one listed device: a mouse of the model with both switches.
        const QByteArray receiver("sim:receiver2:3");
        QVERIFY(SimulationControl::unplug(Receiver));
        QVERIFY(SimulationControl::plug(receiver));
        auto holdState = [&](bool on) {
            FlashDataMap image;
            QVERIFY(SimulationControl::storedImage(receiver, &image));
            image.kfps20 = on ? 1 : 0;
            image.performance = 0;
            QVERIFY(SimulationControl::setStoredImage(receiver, image));
            QVERIFY(UsbFinderC_SetLongRangeMode(receiver.constData(), on));
        };
        auto kfps = [this] { return top->findChild<QAbstractButton *>("KFPS"); };
        auto longRange = [this] {
            return top->findChild<QWidget *>("FrameLongMode")->findChild<QAbstractButton *>("checkBox");
        };

        holdState(firstOn);
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        WAIT_COMPARE(kfps()->isChecked(), firstOn);
        WAIT_COMPARE(longRange()->isChecked(), firstOn);

        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(tileButtons.size(), 1);
        holdState(!firstOn);
        butler->clear();
        clickTheOneTile(butler);
        if (QTest::currentTestFailed())
            return;
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(receiver, &held));
        QCOMPARE(int(held.kfps20), firstOn ? 0 : 1);
        WAIT_COMPARE(kfps()->isChecked(), !firstOn);
        WAIT_COMPARE(longRange()->isChecked(), !firstOn);
        uint8_t receiverMode = 0xFF;
        QVERIFY(UsbFinderC_GetLongRangeMode(receiver.constData(), &receiverMode));
        QCOMPARE(int(receiverMode), firstOn ? 0 : 1);

        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        auto *performance = top->findChild<QAbstractButton *>("Performance");
        FlashDataMap stored;
        QTest::mouseClick(performance, Qt::LeftButton);
        QVERIFY(SimulationControl::storedImage(receiver, &stored));
        QCOMPARE(int(stored.performance), 1);
        QTest::mouseClick(performance, Qt::LeftButton);
        QVERIFY(SimulationControl::storedImage(receiver, &stored));
        QCOMPARE(int(stored.performance), 0);
        QCOMPARE(int(stored.kfps20), firstOn ? 0 : 1);
        QCOMPARE(kfps()->isChecked(), !firstOn);
        QCOMPARE(butler->seen, QStringList { "UpDataParam" });
    }

    // A mouse asleep when its receiver is opened: the window shows nothing of the mouse
    // opened before it, neither its battery nor its profile nor its settings.
    void sleepingMouseShowsNothingOfTheOneBefore_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("never read before") << false;
        QTest::newRow("read once before") << true;
    }

    void sleepingMouseShowsNothingOfTheOneBefore()
    {
        QFETCH(bool, cached);
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz
        image.debounceMs = 12;
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, 80, true));
        QVERIFY(SimulationControl::setBatteryLevel(other, 35, false));
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);

        // Built with the configuration window, after the first paint.
        auto profiles = [this] { return top->findChild<QComboBox *>("ProjectChoose"); };
        QStringList ownValues;
        if (cached) {
            openTileOf(other);
            WAIT_COMPARE(batteryText(), QStringLiteral("35%"));
            WAIT_VERIFY(profiles()->isEnabled() && profiles()->count() == 4);
            QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
            ownValues = homeValues();
            backToTheList(top, 2);
        }

        openTileOf(Receiver);
        WAIT_COMPARE(batteryText(), QStringLiteral("80%"));
        QVERIFY(chargingShown());
        // The mouse has named its profile: the list is its own.
        WAIT_VERIFY(profiles()->isEnabled() && profiles()->count() == 4);
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        QVERIFY(chooseComboItem(profiles(), 2));
        WAIT_COMPARE(text("ConfigValue"), QStringLiteral("Profile 3"));
        WAIT_COMPARE(text("ReportValue"), QStringLiteral("2000Hz"));
        backToTheList(top, 2);

        QVERIFY(SimulationControl::setOnline("mouse3", false));
        openTileOf(other);
        // Its own values where it has any (its cache), else the factory ones; no level and
        // no profile until it says them.
        const QStringList expected
            = cached ? ownValues : QStringList { "2400", "1000Hz", "1mm", "8ms", "Profile 1" };
        QCOMPARE(homeValues(), expected);
        QCOMPARE(batteryText(), QStringLiteral("--"));
        QVERIFY(!chargingShown());
        QVERIFY2(linkIcon().contains("/DialogChange/DisOnline.png"), qPrintable(linkIcon()));
        QCOMPARE(text("MouseValue"), QStringLiteral("--"));
        QCOMPARE(profiles()->count(), 1);
        QVERIFY(!profiles()->isEnabled());

        // Once it wakes, it is read and shows its own.
        QVERIFY(SimulationControl::setOnline("mouse3", true));
        WAIT_COMPARE_WITH_TIMEOUT(batteryText(), QStringLiteral("35%"), 10000);
        QVERIFY2(linkIcon().contains("/Dialog/OnLineWifi.png"), qPrintable(linkIcon()));
        WAIT_COMPARE(profiles()->count(), 4);
        QVERIFY(profiles()->isEnabled());
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QVERIFY(!chargingShown());
        // Its firmware version too, on the home page and the settings page alike.
        const QString version = QStringLiteral("v1.05");
        WAIT_COMPARE(text("MouseValue"), version);
        QCOMPARE(top->findChild<FormSetting *>()->findChild<QLabel *>("label_7")->text(), version);
    }

    // A receiver whose mouse sleeps, and its status-LED report (event 21): the panel shows
    // the option this receiver holds, whether the pages are filled from the model's cache
    // or with the factory values, and never the one of the receiver opened before, which
    // the shared record still holds until this mouse's first read.
    void statusLedReportOfAReceiverWhoseMouseSleeps_data()
    {
        QTest::addColumn<bool>("cached"); // the model's cache fills the pages, else the factory values
        QTest::newRow("from the cache") << true;
        QTest::newRow("factory values") << false;
    }

    void statusLedReportOfAReceiverWhoseMouseSleeps()
    {
        QFETCH(bool, cached);
        // Two models with a status LED; the receivers hold options that are not their
        // models' defaults (2 and 1).
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        for (const auto &receiver : { qMakePair(Receiver, 3), qMakePair(other, 2) }) {
            DongleRGB record {};
            QVERIFY(UsbFinderC_Get4KDongleRGBValue(receiver.first.constData(), &record));
            record.bytes[0] = uint8_t(receiver.second);
            QVERIFY(UsbFinderC_Set4KDongleRGB(receiver.first.constData(), &record));
        }
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        // Built with the configuration window, after the first paint.
        auto checkedOption = [this] {
            const QWidget *panel = top->findChild<QWidget *>("FrameOneLed");
            const char *names[3] = { "ReUntil", "ReUntil_2", "ReUntil_3" };
            for (int i = 0; i < 3; ++i)
                if (panel->findChild<QAbstractButton *>(QLatin1String(names[i]))->isChecked())
                    return i + 1;
            return 0;
        };

        if (cached) {
            openTileOf(other);
            WAIT_COMPARE(checkedOption(), 2);
            backToTheList(top, 2);
        }
        openTileOf(Receiver);
        WAIT_COMPARE(int(ReceiverRecord::snapshot().bytes[0]), 3);
        WAIT_COMPARE(checkedOption(), 3);
        backToTheList(top, 2);

        QVERIFY(SimulationControl::setOnline("mouse3", false));
        openTileOf(other);
        QCOMPARE(checkedOption(), 2);

        SimulationControl::injectEvent(SimulationControl::eventHeader(21), QByteArray());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QCOMPARE(checkedOption(), 2);
        DongleRGB held {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(other.constData(), &held));
        QCOMPARE(int(held.bytes[0]), 2);
    }

    // Openings of two receivers in a row, their mice awake or asleep in turn, their
    // levels changing in between: every opening shows the opened mouse's own level,
    // charging mark and profile, or none while it sleeps, never the other one's.
    void switchesShowOnlyTheOpenedMouse()
    {
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        auto profiles = [this] { return top->findChild<QComboBox *>("ProjectChoose"); };

        struct Mouse {
            QByteArray path;
            const char *id;
        };
        const Mouse mice[2] = { { Receiver, "mouse1" }, { other, "mouse3" } };
        QRandomGenerator random(20261214);
        QElapsedTimer spent;
        spent.start();
        for (int round = 0; round < 8 && spent.elapsed() < 60000; ++round) {
            const Mouse &mouse = mice[round % 2];
            const bool awake = random.bounded(3) != 0;
            const int level = 5 + random.bounded(90);
            const bool charging = random.bounded(2) != 0;
            QVERIFY(SimulationControl::setBatteryLevel(mouse.path, level, charging));
            QVERIFY(SimulationControl::setOnline(mouse.id, awake));
            const QString log
                = QStringLiteral("round %1, %2 %3").arg(round).arg(mouse.id).arg(awake ? "awake" : "asleep");
            openTileOf(mouse.path);
            if (awake) {
                WAIT_VERIFY2(batteryText() == QStringLiteral("%1%").arg(level), qPrintable(log));
                QVERIFY2(linkIcon().contains("/Dialog/OnLineWifi.png"), qPrintable(log));
                WAIT_VERIFY2(profiles()->isEnabled() && profiles()->count() == 4, qPrintable(log));
                QVERIFY2(chargingShown() == charging, qPrintable(log));
                QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
            } else {
                QVERIFY2(batteryText() == QStringLiteral("--") && !chargingShown(), qPrintable(log));
                QVERIFY2(linkIcon().contains("/DialogChange/DisOnline.png"), qPrintable(log));
                QVERIFY2(!profiles()->isEnabled() && profiles()->count() == 1, qPrintable(log));
            }
            backToTheList(top, 2);
        }
    }

    // A mouse whose own settings hold a value the home page has no text for: the page
    // shows none for it rather than the value of the mouse opened before.
    void oddValueOfTheOpenedMouseShowsNothingOfTheOneBefore_data()
    {
        QTest::addColumn<int>("field"); // offset in the image
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown"); // index in homeValues()
        QTest::newRow("rate code of no rate") << int(offsetof(FlashDataMap, reportRate)) << 3 << 1;
        QTest::newRow("lift-off of no height") << int(offsetof(FlashDataMap, liftOffDistance)) << 9 << 2;
        QTest::newRow("debounce past the list") << int(offsetof(FlashDataMap, debounceMs)) << 200 << 3;
    }

    void oddValueOfTheOpenedMouseShowsNothingOfTheOneBefore()
    {
        QFETCH(int, field);
        QFETCH(int, value);
        QFETCH(int, shown);
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz
        image.liftOffDistance = 2;
        image.debounceMs = 12;
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        QVERIFY(SimulationControl::storedImage(other, &image));
        image.bytes()[field] = uint8_t(value);
        QVERIFY(SimulationControl::setStoredImage(other, image));
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);

        openTileOf(Receiver);
        WAIT_COMPARE(homeValues().mid(1, 3), (QStringList { "2000Hz", "2mm", "12ms" }));
        backToTheList(top, 2);
        openTileOf(other);
        WAIT_VERIFY(SettingsImage::holdsOpenedDevice());
        QStringList expected { "800", "1000Hz", "1mm", "4ms", "Profile 1" };
        expected[shown] = QString();
        WAIT_COMPARE(homeValues(), expected);
    }

    // A test's start while the library instance of the test before still works on its
    // mouse, here a task that ends by storing an image in the mouse's flash as an image
    // sent back after a read does: that write lands before the start empties the flash
    // folder, and the next test's mouse starts with its factory settings. A late write
    // once carried a lift-off of no height into the next row of the test above, whose
    // home page then showed none.
    void startLeavesNothingOfTheTestBefore()
    {
        FlashDataMap factory;
        QVERIFY(SimulationControl::storedImage(Receiver, &factory));
        FlashDataMap changed = factory;
        changed.liftOffDistance = 9;
        const auto before = std::dynamic_pointer_cast<SimulatedBackend>(BackendRegistry::current());
        QVERIFY(before);
        const QString folder = SimulationControl::flashFolder();
        QVERIFY(QDir().mkpath(folder));
        std::atomic<int> step { 0 };
        // Stores once the folder is gone, or after a second.
        LibraryThread::instance()->post([before, changed, folder, &step] {
            step = 1;
            QElapsedTimer waited;
            waited.start();
            while (QDir(folder).exists() && waited.elapsed() < 1000)
                QThread::yieldCurrentThread();
            before->setStoredImage(Receiver, changed);
            step = 2;
        });
        WAIT_VERIFY(step > 0);
        cleanup();
        init();
        WAIT_COMPARE(int(step), 2);
        FlashDataMap fresh;
        QVERIFY(SimulationControl::storedImage(Receiver, &fresh));
        QCOMPARE(int(fresh.liftOffDistance), int(factory.liftOffDistance));
        QVERIFY(std::memcmp(fresh.bytes(), factory.bytes(), FlashDataMapSize) == 0);
    }

    // The wait notice of an opening stands until the pages show the opened mouse's own
    // settings: fills the mouse opened before brought without a notice of its own (here
    // its read when it woke) do not count, also when the new mouse's read is lost and
    // asked again. Real time: the notice's job and the asking again wait on the clock.
    void waitNoticeStandsUntilTheOpenedMouseIsRead()
    {
        struct RealTime {
            RealTime() { Clock::setManual(false); }
            ~RealTime() { Clock::setManual(true); }
        } realTime;
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(other, &image));
        image.reportRate = 0x10; // 2000 Hz; the first mouse holds 1000 Hz
        image.debounceMs = 12;
        QVERIFY(SimulationControl::setStoredImage(other, image));
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);

        openTileOf(Receiver);
        QVERIFY(SimulationControl::setOnline("mouse1", true));
        WAIT_VERIFY_WITH_TIMEOUT(SettingsImage::holdsReadOfOpenedDevice(), 10000);
        WAIT_COMPARE(homeValues().mid(1, 3), (QStringList { "1000Hz", "1mm", "4ms" }));
        backToTheList(top, 2);

        butler->clear();
        QStringList shownAtClose;
        bool rateAtClose = false;
        QObject closeWatch;
        butler->setAnswer("UpDataParam", [&](QWidget *notice) {
            connect(static_cast<QDialog *>(notice), &QDialog::finished, &closeWatch, [&] {
                shownAtClose = homeValues().mid(1, 3);
                rateAtClose = top->findChild<QAbstractButton *>("Button2000HZ")->isChecked();
            });
        });
        SimulationControl::failNextRead();
        QTest::mouseClick(tileOf(other), Qt::LeftButton);
        WAIT_VERIFY_WITH_TIMEOUT(!shownAtClose.isEmpty(), 15000);
        QCOMPARE(shownAtClose, (QStringList { "2000Hz", "1mm", "12ms" }));
        QVERIFY(rateAtClose);
        QCOMPARE(butler->seen, QStringList { "UpDataParam" });
    }

    // An opening whose first read never comes in the wait: once the wait has ended, the
    // pages show what the opened model last held (its cache) or the factory values, as for
    // its mouse away at the opening, never the mouse opened before; the read, when it
    // comes at last, fills every page with the mouse's own image.
    void openingWhoseReadNeverComesShowsNothingOfTheOneBefore_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("with a cache of the model") << true;
        QTest::newRow("without one") << false;
    }

    void openingWhoseReadNeverComesShowsNothingOfTheOneBefore()
    {
        QFETCH(bool, cached);
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        // Each mouse holds settings off the factory values, in every page.
        auto holdOwn = [](const QByteArray &path, int seed) {
            FlashDataMap image;
            QVERIFY(SimulationControl::storedImage(path, &image));
            image.reportRate = seed % 2 ? 0x10 : 0x08; // 2000 Hz, 125 Hz
            image.debounceMs = uint8_t(10 + seed);
            image.dpiStageCurrent = uint8_t(seed % 4);
            image.sleepTime = uint8_t(seed % 2 ? 3 : 12);
            image.angleTune = int8_t(seed % 2 ? 5 : -7);
            image.kfps20 = uint8_t(seed % 2);
            image.lightMode = uint8_t(seed % 2 ? 2 : 3);
            image.lightBrightness = uint8_t(2 + seed);
            std::swap(image.keyFunction[1], image.keyFunction[2]);
            QVERIFY(SimulationControl::setStoredImage(path, image));
        };
        holdOwn(Receiver, 1);
        holdOwn(other, 2);
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });

        if (cached) {
            // Its first opening leaves the model's cache; the mouse changes its settings after.
            openTileOf(other);
            WAIT_VERIFY(SettingsImage::holdsReadOfOpenedDevice());
            backToTheList(top, 2);
            holdOwn(other, 4);
        }
        // What the pages show with the mouse away at its opening: its model's cache, or the
        // factory values.
        QVERIFY(SimulationControl::setOnline("mouse3", false));
        openTileOf(other);
        const QMap<QString, QString> modelValues = pagesShown(top);
        backToTheList(top, 2);
        QVERIFY(SimulationControl::setOnline("mouse3", true));

        openTileOf(Receiver);
        WAIT_VERIFY(SettingsImage::holdsReadOfOpenedDevice());
        const QMap<QString, QString> firstMouse = pagesShown(top);
        QVERIFY(!shownDifferences(firstMouse, modelValues).isEmpty());
        backToTheList(top, 2);

        // The read is lost, and nothing asks for it again until the poll runs.
        onlineTimer->stop();
        SimulationControl::failNextRead();
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        QTest::mouseClick(tileOf(other), Qt::LeftButton);
        WAIT_VERIFY_WITH_TIMEOUT(butler->seen.contains("MouseOffLine"), 15000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(butler->seen, (QStringList { "UpDataParam", "MouseOffLine" }));
        WAIT_VERIFY(workerThread->isFinished());
        QVERIFY(!SettingsImage::holdsReadOfOpenedDevice());
        const QMap<QString, QString> unread = pagesShown(top);
        QVERIFY2(unread == modelValues, qPrintable(shownDifferences(modelValues, unread)));

        // The read comes at last: every page shows the mouse's own image, which a fresh
        // read leaves as it is.
        onlineTimer->start();
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(other, &held));
        WAIT_VERIFY_WITH_TIMEOUT(SettingsImage::holdsReadOfOpenedDevice()
                && std::memcmp(SettingsImage::snapshot().bytes(), held.bytes(), FlashDataMapSize) == 0,
            10000);
        // The questions asked after each image (battery, version, profile) answer in turn:
        // on a loaded machine they all take longer than the default five seconds.
        WAIT_VERIFY_WITH_TIMEOUT(
            SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers(), 10000);
        QCoreApplication::processEvents();
        const QMap<QString, QString> own = pagesShown(top);
        QVERIFY(!shownDifferences(own, modelValues).isEmpty());
        QSignalSpy shown(PostMsg::Instance(), &PostMsg::SigForm);
        SettingsImage::requestFullRead();
        QVERIFY2(shown.wait(10000), "the mouse was not read again");
        WAIT_VERIFY_WITH_TIMEOUT(
            SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers(), 10000);
        QCoreApplication::processEvents();
        const QMap<QString, QString> again = pagesShown(top);
        QVERIFY2(again == own, qPrintable(shownDifferences(own, again)));
    }

    // A language chosen while the opened mouse sleeps and nothing of it is cached: the
    // profile the list and the home page show is in the new language too.
    void languageWhileTheMouseSleeps()
    {
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        openTileOf(Receiver);
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));

        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        QVERIFY(chooseComboItem(top->findChild<FormSetting *>()->findChild<QComboBox *>("comboBox"), 1));
        QCOMPARE(languageIndex, 1);
        QCOMPARE(text("ConfigValue"), QStringLiteral("配置1"));
        QCOMPARE(top->findChild<QComboBox *>("ProjectChoose")->itemText(0), QStringLiteral("配置1"));
    }
};

QTEST_MAIN(TestOpenHomeValues)
#include "tst_openhomevalues.moc"
