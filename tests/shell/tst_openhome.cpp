#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/ReceiverRecord.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/MacroIni.h"
#include "hidusb/BackendRegistry.h"
#include "hidusb/FlashWriter.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/LibraryThread.h"
#include "hidusb/SimulatedBackend.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/LampLight.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/platform/SystemTray.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "../macro/MacroPageFixture.h"
#include "ComboChoice.h"
#include "DeviceTableCopy.h"
#include "FirmwareFiles.h"
#include "MixSeed.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

using namespace MacroPageFixture;

namespace
{
const QByteArray Receiver("sim:receiver4:0");

// The default devices, whose library can hold a word from the worker thread that the
// window is there, for up to `holdMs` or until released, before the mouse hears it; it
// keeps the last word the mouse heard.
class HeldDriverStatus : public SimulatedBackend
{
public:
    std::atomic<int> holdMs { 0 };
    std::atomic<bool> holding { false };
    std::atomic<bool> released { false };

    static HeldDriverStatus *install()
    {
        FlashWriter::flushAll();
        LibraryThread::instance()->clear();
        auto backend = std::make_shared<HeldDriverStatus>();
        BackendRegistry::install(backend);
        backend->loadScenario(SimulatedBackend::defaultScenario());
        return backend.get();
    }

    // 1 the window is there, 0 it has gone, -1 never told.
    int heard()
    {
        std::lock_guard<std::mutex> lock(m_heardLock);
        return m_heard;
    }

    bool setDriverPresent(bool present) override
    {
        if (present && holdMs > 0 && QThread::currentThread() != qApp->thread()) {
            holding = true;
            QElapsedTimer held;
            held.start();
            while (!released && held.elapsed() < holdMs)
                QThread::msleep(1);
            holding = false;
        }
        // The word and its record in one step: the last one recorded is the last heard.
        std::lock_guard<std::mutex> lock(m_heardLock);
        m_heard = present ? 1 : 0;
        return SimulatedBackend::setDriverPresent(present);
    }

private:
    std::mutex m_heardLock;
    int m_heard = -1;
};
} // namespace

// Opening the plugged receiver from the device list, as a user does after start-up: the
// home page ends up showing what the mouse's settings image holds.
class TestOpenHome : public WindowTest
{
    Q_OBJECT

    QString text(const char *label) { return top->findChild<QLabel *>(QLatin1String(label))->text(); }
    QStringList homeValues()
    {
        return { text("DpiValue"), text("ReportValue"), text("LodValue"), text("DebunceValue"),
            text("ConfigValue") };
    }
    bool markShown(const char *label) { return !top->findChild<QLabel *>(QLatin1String(label))->isHidden(); }

    // The first tile opened and its mouse read: held is what the mouse holds, and the
    // image the pages show from.
    void openFirstTileAndRead(FlashDataMap *held)
    {
        butler->answerWaitNoticeOnceTheReadIsIn();
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::storedImage(Receiver, held));
        WAIT_VERIFY(std::memcmp(SettingsImage::snapshot().bytes(), held->bytes(), FlashDataMapSize) == 0);
    }

    // Starts a pass that attaches the opened mouse again (a settings change reported) and
    // returns once it waits for the GUI thread: the mouse behind the opened receiver is
    // away when the pass looks, so the pass shows the receiver's long-range mode and
    // waits for the pages to take it. The mouse answers again after that look.
    void startPassHeldByThePages()
    {
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        const int asked = SimulationControl::callCount("UsbFinderC_GetLongRangeMode");
        deviceStatusChanged = true;
        workerRunRequest = true;
        workerThread->StartPass();
        // No events run here, so the pass cannot get past its wait for the pages.
        QElapsedTimer waited;
        waited.start();
        while (SimulationControl::callCount("UsbFinderC_GetLongRangeMode") == asked && waited.elapsed() < 5000)
            QThread::msleep(1);
        QVERIFY(SimulationControl::setOnline("mouse1", true));
        QVERIFY2(SimulationControl::callCount("UsbFinderC_GetLongRangeMode") > asked,
            "the pass never asked the receiver for its long-range mode");
        QVERIFY2(!workerThread->isFinished() && SimulationControl::callCount("UsbServerC_Start") == 0,
            "the pass did not wait for the pages");
    }

    // The settings page's factory reset, confirmed; the mouse falls asleep before its new
    // image is read, and nothing asks for it again (the online poll stops).
    void resetAndSleepBeforeTheRead()
    {
        butler->clear();
        butler->setAnswer("ContainReset",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QAbstractButton *>("OK"), Qt::LeftButton); });
        // The mouse has taken the clear when the wait shows; it sleeps before it answers.
        butler->setAnswer("UpDataParam", [](QWidget *notice) {
            QVERIFY(SimulationControl::setOnline("mouse1", false));
            notice->findChild<QTimer *>()->start(0);
        });
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        SimulationControl::failNextRead();
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        QTest::mouseClick(
            top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(butler->seen.mid(0, 2), (QStringList { "ContainReset", "UpDataParam" }));
        onlineTimer->stop();
        // The reset's read may have been asked only once the mouse slept: the loss meant
        // for it must not fall on the read of the next opening.
        SimulationControl::failNextRead(false);
    }

    // The mouse changes its report rate on its own, and the window reads it again: after
    // the mouse's report of the change, or once it is back after the offline notice and
    // the poll that saw it away. Returns once the home page shows `shown`.
    void rereadWithReportRate(uint8_t rate, bool awayFirst, const QString &shown)
    {
        FlashDataMap changed;
        QVERIFY(SimulationControl::storedImage(Receiver, &changed));
        changed.reportRate = rate;
        QVERIFY(SimulationControl::setStoredImage(Receiver, changed));
        if (awayFirst) {
            QVERIFY(SimulationControl::setOnline("mouse1", false));
            deviceOffline = true;
            rereadWhenOnline = true;
            WAIT_VERIFY_WITH_TIMEOUT(!lastOnline, 5000);
            QVERIFY(SimulationControl::setOnline("mouse1", true));
        } else {
            rereadWhenOnline = true;
            deviceStatusChanged = true;
        }
        // The online poll runs every 1300 ms.
        WAIT_COMPARE_WITH_TIMEOUT(text("ReportValue"), shown, 10000);
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
    }

    // Once everything has settled after a leaving: the mouse heard only the leaving's
    // word, was neither bound nor read, and no dialog came up.
    void leftWithoutAttaching()
    {
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), 1);
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 0);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 0);
        QCOMPARE(butler->seen, QStringList());
    }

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
            return seen;
        };
        WAIT_COMPARE(seenSorted(), dialogs);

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

    // Another model's mouse, away from its receiver, opened after the first one was
    // read: its pages show what it last held, and its export must not write the first
    // mouse's settings under its own sensor.
    void exportOfAMouseNotReadYet()
    {
        FlashDataMap first;
        openFirstTileAndRead(&first);
        if (QTest::currentTestFailed())
            return;

        const QByteArray other("sim:receiver2:3");
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        QVERIFY(SimulationControl::setOnline(other, false));
        QVERIFY(SimulationControl::unplug(Receiver));
        QVERIFY(SimulationControl::plug(other));
        WAIT_VERIFY(
            tileButtons.size() == 1 && selectionDeviceList.value(0).path == QString::fromLatin1(other));
        butler->clear();
        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 1);
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(currentDevice.path, QString::fromLatin1(other));

        butler->clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.bin"));
        answerNextFileDialog(path);
        top->findChild<QAbstractButton *>("OutputData")->click();
        WAIT_COMPARE(butler->seen, QStringList({ "MouseOffLine" }));
        QVERIFY(!QFileInfo::exists(path));
        // The file dialog was not asked either.
        QCOMPARE(chooseSaveFileName(nullptr, {}, {}, {}), path);
    }

    // A factory reset whose first receiver write the receiver refuses: the status LED
    // option when the model has one, else the long-range default. The page and the
    // receiver record go on showing what the receiver holds. A status LED default the
    // LED has no option for is not written at all.
    void resetWithARefusedReceiverWrite_data()
    {
        QTest::addColumn<QString>("advanced"); // the model's long-range and status LED defaults
        QTest::addColumn<bool>("longRangeRefused");
        QTest::newRow("status LED refused") << "1, 2" << false;
        QTest::newRow("long range refused, no status LED") << "1, -1" << true;
        QTest::newRow("long range refused, status LED default out of range") << "1, 4" << true;
    }

    void resetWithARefusedReceiverWrite()
    {
        QFETCH(QString, advanced);
        QFETCH(bool, longRangeRefused);
        QString table = DeviceTableCopy::shippedText();
        QVERIFY(table.contains(QStringLiteral("Adveanced=1, 2")));
        table.replace(QStringLiteral("Adveanced=1, 2"), QStringLiteral("Adveanced=") + advanced);
        DeviceTableCopy copy(table);
        QVERIFY(copy.installed());
        QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), false));
        DongleRGB record {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &record));
        record.bytes[0] = 3; // not the model's default
        QVERIFY(UsbFinderC_Set4KDongleRGB(Receiver.constData(), &record));
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        auto *box = top->findChild<QWidget *>("FrameLongMode")->findChild<QAbstractButton *>("checkBox");
        WAIT_VERIFY(!box->isChecked());
        WAIT_COMPARE(int(ReceiverRecord::snapshot().bytes[0]), 3);

        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("ContainReset",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QAbstractButton *>("OK"), Qt::LeftButton); });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        SimulationControl::failNextReceiverWrite();
        QTest::mouseClick(
            top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();

        uint8_t longRange = 0xFF;
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &longRange));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &record));
        QCOMPARE(int(record.bytes[0]), 3);
        QCOMPARE(int(ReceiverRecord::snapshot().bytes[0]), int(record.bytes[0]));
        QCOMPARE(box->isChecked(), longRange != 0);
        if (longRangeRefused)
            QCOMPARE(int(longRange), 0);
    }

    // A mouse asleep when its receiver is opened is read once it wakes, also when the
    // window went back to the list and opened it again while it still slept.
    void sleepingMouseIsReadWhenItWakes_data()
    {
        QTest::addColumn<int>("openings");
        QTest::newRow("opened once") << 1;
        QTest::newRow("opened, back, opened again") << 2;
    }

    void sleepingMouseIsReadWhenItWakes()
    {
        QFETCH(int, openings);
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz, not the factory 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < openings; ++i) {
            if (i > 0) {
                QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
                WAIT_COMPARE(mainPageActive, 0);
                WAIT_COMPARE(tileButtons.size(), 1);
            }
            QTest::mouseClick(tileButtons[0], Qt::LeftButton);
            WAIT_COMPARE(mainPageActive, 1);
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(!QApplication::activeModalWidget());
        }
        QVERIFY(text("ReportValue") != QStringLiteral("2000Hz"));

        QVERIFY(SimulationControl::setOnline("mouse1", true));
        // The online poll runs every 1300 ms.
        WAIT_COMPARE_WITH_TIMEOUT(text("ReportValue"), QStringLiteral("2000Hz"), 10000);
    }

    // The receiver opened while its mouse sleeps; the user pairs with Space, the
    // pairing fails (or is given up) and the dialog is closed. Then the mouse wakes:
    // its image must be read as when no pairing came between.
    void sleepingMouseIsReadAfterAFailedPairing()
    {
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz, not the factory 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        SimulationControl::setTimings(200, 5);
        SimulationControl::setPairingSucceeds(false);
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 1);
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(text("ReportValue") != QStringLiteral("2000Hz"));

        butler->answerPairingUntil(3);
        QTest::keyClick(top, Qt::Key_Space);
        QVERIFY(butler->seen.contains("Match"));
        QCOMPARE(pairState, 3);
        QCOMPARE(int(mainPageActive), 1);

        QVERIFY(SimulationControl::setOnline("mouse1", true));
        // The online poll runs every 1300 ms.
        WAIT_COMPARE_WITH_TIMEOUT(text("ReportValue"), QStringLiteral("2000Hz"), 10000);
        QVERIFY2(SetFlashDebounce(9), "a write after the mouse woke was refused");
    }

    // The opened receiver pairs a mouse of another model with Space. The window, its
    // pages and its cache are the first model's: it goes back to the list, and the
    // first model's cache never takes the new mouse's image.
    void pairedToAnotherModelLeavesTheWindow()
    {
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        const QString cacheName = OpenedDevice::cacheNameRead();
        QVERIFY(!cacheName.isEmpty());
        SimulationControl::addMouse("other", 2);
        FlashDataMap theirs;
        QVERIFY(SimulationControl::storedImage("other", &theirs));
        theirs.debounceMs = uint8_t(held.debounceMs + 5);
        QVERIFY(SimulationControl::setStoredImage("other", theirs));
        QVERIFY(SimulationControl::setPairedMouse(Receiver, "other"));
        SimulationControl::setTimings(100, 5);
        SimulationControl::setPairingSucceeds(true);

        butler->answerPairingUntil(2);
        QTest::keyClick(top, Qt::Key_Space);
        QVERIFY(butler->seen.contains("Match"));
        auto *stack = top->findChild<QStackedWidget *>("stackedWidgetMain");
        WAIT_VERIFY2_WITH_TIMEOUT(
            stack->currentIndex() == 0, "the window stayed open on the other model's mouse", 5000);
        QCOMPARE(int(mainPageActive), 0);
        // Leaving it by hand would have saved the cache: nothing must be left to save.
        FlashDataMap cached;
        if (ReadDeviceInfoFile(cacheName, &cached))
            QVERIFY(std::memcmp(cached.bytes(), theirs.bytes(), FlashDataMapSize) != 0);
        QVERIFY(std::memcmp(SettingsImage::snapshot().bytes(), theirs.bytes(), FlashDataMapSize) != 0);
    }

    // A tile clicked as its receiver is pulled out, before the hot-plug call arrives,
    // while the device link still names the receiver opened before: the opening finds
    // the device gone and the list stays, with no wait or notice over it.
    void tileOfAGoneDeviceOpensNothing_data()
    {
        QTest::addColumn<bool>("pointerOver"); // the tile refreshes itself before the click
        QTest::newRow("clicked") << false;
        QTest::newRow("pointer over it, then clicked") << true;
    }

    void tileOfAGoneDeviceOpensNothing()
    {
        QFETCH(bool, pointerOver);
        const QByteArray other("sim:receiver1:2");
        QVERIFY(SimulationControl::plug(other));
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        QTest::mouseClick(tileOf(other), Qt::LeftButton);
        WAIT_VERIFY_WITH_TIMEOUT(butler->seen.contains("UpDataParam"), 20000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(workerThread->isFinished());
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 2);
        butler->seen.clear();

        QAbstractButton *gone = tileOf(Receiver);
        QVERIFY(gone);
        QVERIFY(SimulationControl::unplug(Receiver));
        if (pointerOver) {
            // The list is not built again yet: the device answers nothing now.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(gone, &enter);
            QVERIFY(!gone->styleSheet().contains("Unknow.png"));
        }
        QTest::mouseClick(gone, Qt::LeftButton);
        // Long enough for two rounds of the wait notice and its time-out.
        QTest::qWait(4000);
        WAIT_VERIFY(workerThread->isFinished());
        auto *stack = top->findChild<QStackedWidget *>("stackedWidgetMain");
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(int(mainPageActive), 0);
        QCOMPARE(butler->seen, QStringList());
    }

    // Key 2 of each receiver's mouse plays Jump, which its file holds too.
    void putJumpOnKey2(const QList<QByteArray> &receivers)
    {
        emptyMacroFolder();
        writeMacro("Jump", "1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        const std::optional<MacroFile::Contents> jump = MacroFile::load("Jump", MacroFolder::path());
        QVERIFY(jump);
        for (const QByteArray &path : receivers) {
            FlashDataMap image;
            QVERIFY(SimulationControl::storedImage(path, &image));
            image.keyFunction[2] = { 6, 2, 1 };
            image.macro[2] = MacroFile::recordFromSteps("Jump", jump->steps);
            QVERIFY(SimulationControl::setStoredImage(path, image));
        }
    }

    // Jump on the macro page with a step added and three cycles, unsaved.
    Macro *editJump()
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        Macro *macros = top->findChild<Macro *>();
        if (!macros)
            return nullptr;
        clickMacro(*macros, "Jump");
        if (!chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5))
            return nullptr;
        macros->NumberEdit->setValue(3);
        return macros;
    }

    int heldRepeatOn(const QByteArray &receiver)
    {
        FlashDataMap held;
        return SimulationControl::storedImage(receiver, &held) ? held.keyFunction[2].p2 : -1;
    }

    QByteArray heldJumpOn(const QByteArray &receiver)
    {
        FlashDataMap held;
        if (!SimulationControl::storedImage(receiver, &held))
            return {};
        return QByteArray(reinterpret_cast<const char *>(&held.macro[2]), sizeof(MacroRecord));
    }

    QByteArray savedJump()
    {
        const MacroRecord record
            = MacroFile::recordFromSteps("Jump", MacroFile::load("Jump", MacroFolder::path())->steps);
        return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
    }

    // The window leaves the mouse while the key page waits to send a saved macro's steps:
    // they reach the mouse before it is let go, with no notice.
    void leavingDuringTheSaveWait_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("stays") << QString();
        QTest::newRow("back arrow") << "UpArrow";
        QTest::newRow("close") << "CloseButton";
    }

    void leavingDuringTheSaveWait()
    {
        QFETCH(QString, leave);
        putJumpOnKey2({ Receiver });
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        WAIT_COMPARE(int(SettingsImage::snapshot().keyFunction[2].kind), 6);
        Macro *macros = editJump();
        QVERIFY(macros);
        const QByteArray before = heldJumpOn(Receiver);
        butler->clear();
        if (!leave.isEmpty()) {
            QAbstractButton *button = shownButton(top, leave);
            QVERIFY(button);
            QTimer::singleShot(0, top, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        }
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(heldJumpOn(Receiver) != before);
        QCOMPARE(heldJumpOn(Receiver).toHex(' '), savedJump().toHex(' '));
        QCOMPARE(heldRepeatOn(Receiver), 3);
        QCOMPARE(butler->seen, QStringList());
    }

    // Back to the list during the wait, and another mouse opened before it ends: the
    // steps went to the mouse they were saved on, and the other mouse keeps its own.
    void anotherMouseOpenedDuringTheSaveWait()
    {
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        putJumpOnKey2({ Receiver, other });
        const QByteArray otherBefore = heldJumpOn(other);
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        QTest::mouseClick(tileOf(Receiver), Qt::LeftButton);
        WAIT_VERIFY_WITH_TIMEOUT(butler->seen.contains("UpDataParam"), 20000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_COMPARE(int(SettingsImage::snapshot().keyFunction[2].kind), 6);
        Macro *macros = editJump();
        QVERIFY(macros);
        butler->clear();
        bool opened = false;
        QTimer::singleShot(0, top, [&] {
            QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
            WAIT_COMPARE(tileButtons.size(), 2);
            QTest::mouseClick(tileOf(other), Qt::LeftButton);
            WAIT_VERIFY_WITH_TIMEOUT(butler->seen.contains("UpDataParam"), 20000);
            WAIT_VERIFY(!QApplication::activeModalWidget());
            WAIT_VERIFY(
                SettingsImage::holdsOpenedDevice() && currentDevice.path == QString::fromLatin1(other));
            opened = true;
        });
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(opened);
        QCOMPARE(heldJumpOn(Receiver).toHex(' '), savedJump().toHex(' '));
        QCOMPARE(heldRepeatOn(Receiver), 3);
        QCOMPARE(heldJumpOn(other).toHex(' '), otherBefore.toHex(' '));
        QCOMPARE(heldRepeatOn(other), 1);
    }

    // The mouse may change while the window is on the list (its own buttons, another
    // computer): once it is opened again, the image held from before is not written back
    // with a change, even when the first read after the opening is lost.
    void reopenedMouseIsNotWrittenFromTheImageBefore()
    {
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 1);

        held.reportRate = 0x10; // 2000 Hz, set away from the window
        held.performance = 0;
        QVERIFY(SimulationControl::setStoredImage(Receiver, held));
        // The poll would ask again for the lost read; the user's change comes first.
        onlineTimer->stop();
        SimulationControl::failNextRead();
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        clickTheOneTile(butler);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(currentDevice.path, QString::fromLatin1(Receiver));

        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        auto *performance = top->findChild<QAbstractButton *>("Performance");
        QTest::mouseClick(performance, Qt::LeftButton);
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(Receiver, &stored));
        QCOMPARE(int(stored.reportRate), 0x10);
        QCOMPARE(int(stored.performance), 0);
        QVERIFY(!performance->isChecked());

        // Once the mouse is read, its image is what the pages show and write.
        onlineTimer->start();
        WAIT_VERIFY_WITH_TIMEOUT(
            std::memcmp(SettingsImage::snapshot().bytes(), stored.bytes(), FlashDataMapSize) == 0, 10000);
        WAIT_COMPARE(text("ReportValue"), QStringLiteral("2000Hz"));
    }

    // The mouse resets itself at the user's request and falls asleep before its new image
    // is read; the window is left then, or opened again while the mouse's read is lost and
    // left once more. The model's cache, which fills the pages while the mouse sleeps,
    // must not keep the settings the mouse had before its reset.
    void cacheAfterAResetNotReadYet_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::newRow("back arrow") << "back";
        QTest::newRow("close button") << "close";
        QTest::newRow("back, opened again unread, back") << "reopen";
    }

    void cacheAfterAResetNotReadYet()
    {
        QFETCH(QString, leaving);
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz, not the factory 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        const QString cacheName = DeviceInfoFile::CacheName(currentDevice);
        // The model's first opening leaves a cache of what it read.
        FlashDataMap cached;
        QVERIFY(ReadDeviceInfoFile(cacheName, &cached));
        QCOMPARE(int(cached.reportRate), 0x10);

        resetAndSleepBeforeTheRead();
        if (QTest::currentTestFailed())
            return;
        FlashDataMap cleared;
        QVERIFY(SimulationControl::storedImage(Receiver, &cleared));
        QVERIFY(cleared.reportRate != 0x10);
        QCOMPARE(int(SettingsImage::snapshot().reportRate), 0x10);

        if (leaving == QLatin1String("close")) {
            QAbstractButton *close = shownButton(top, "CloseButton");
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
            WAIT_VERIFY(!top->isVisible());
        } else {
            backToTheList(top, 1);
        }
        if (leaving == QLatin1String("reopen")) {
            QVERIFY(SimulationControl::setOnline("mouse1", true));
            // Every read until the check: the online poll asks again for a read lost, and
            // on a loaded machine its answer could come before the check.
            SimulationControl::failReads(1000);
            butler->clear();
            butler->answerWaitNoticeOncePagesFilled();
            butler->setAnswer("MouseOffLine",
                [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
            clickTheOneTile(butler);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(int(SettingsImage::snapshot().reportRate), 0x10);
            SimulationControl::failReads(0);
            backToTheList(top, 1);
        }

        const bool kept = ReadDeviceInfoFile(cacheName, &cached);
        QVERIFY2(!kept || std::memcmp(cached.bytes(), cleared.bytes(), FlashDataMapSize) == 0,
            "the cache holds settings the mouse had before its reset");
    }

    // A read asked just before the window left the mouse answers only once the mouse is
    // opened again, and the mouse changed its settings in between: the opening must not
    // take that answer for its own read. Pages and cache show what the mouse holds now.
    void anAnswerFromBeforeTheLeavingIsNotTheReopeningsRead()
    {
        FlashDataMap before;
        openFirstTileAndRead(&before);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished() && SimulationControl::libraryIdle()
            && !SettingsImage::awaitsAnswers() && !QApplication::activeModalWidget());
        QCOMPARE(text("ReportValue"), QStringLiteral("1000Hz"));
        onlineTimer->stop();
        // Due long after the leaving and the opening below, even on a busy machine.
        SimulationControl::setAnswerDelay(2500);
        SettingsImage::requestFullRead();
        SimulationControl::setAnswerDelay(0);
        FlashDataMap now = before;
        now.reportRate = 0x10; // 2000 Hz, set on the mouse while the window shows the list
        QVERIFY(SimulationControl::setStoredImage(Receiver, now));

        QTest::mouseClick(shownButton(top, "UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 1);
        QVERIFY2(!SimulationControl::eventsDelivered(), "the answer came before the opening");
        butler->clear();
        butler->answerWaitNoticeOnceTheReadIsIn();
        clickTheOneTile(butler);
        if (QTest::currentTestFailed())
            return;
        onlineTimer->start();
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::eventsDelivered() && workerThread->isFinished()
                && !SettingsImage::awaitsAnswers() && !QApplication::activeModalWidget(),
            10000);
        QCoreApplication::processEvents();
        FlashDataMap shown = SettingsImage::snapshot();
        QVERIFY2(std::memcmp(shown.bytes(), now.bytes(), FlashDataMapSize) == 0,
            "the window holds what the mouse held before it was left");
        QCOMPARE(text("ReportValue"), QStringLiteral("2000Hz"));
        backToTheList(top, 1);
        FlashDataMap cached;
        QVERIFY(ReadDeviceInfoFile(DeviceInfoFile::CacheName(currentDevice), &cached));
        QCOMPARE(int(cached.reportRate), 0x10);
    }

    // Leavings and openings again of the same mouse in a seeded mix, with questions asked
    // just before each leaving that the mouse answers late (its whole image, its report
    // rate, its stage), some answered only after the opening, the mouse changing its
    // settings while the list shows, and the opening's own read lost or not: once all is
    // answered, the window holds and shows what the mouse holds.
    void reopeningsMixedWithLateAnswers()
    {
        // A failed round is replayed with REOPEN_SEED set to the seed it printed.
        bool seedValid = true;
        const quint32 seed = mixSeed("REOPEN_SEED", &seedValid);
        QVERIFY2(seedValid, "REOPEN_SEED is not a number");
        QRandomGenerator random(seed);
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        const QString rateOfHeld = text("ReportValue");
        QElapsedTimer elapsed;
        elapsed.start();
        int rounds = 0;
        for (int round = 0; round < 8 && elapsed.elapsed() < 45000; ++round) {
            QByteArray log = QStringLiteral("seed %1, round %2:").arg(seed).arg(round).toUtf8();
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && workerThread->isFinished()
                    && !SettingsImage::awaitsAnswers() && !QApplication::activeModalWidget(),
                log.constData(), 10000);
            QCoreApplication::processEvents();
            onlineTimer->stop();
            for (int asked = random.bounded(3); asked > 0; --asked) {
                const int delay = random.bounded(2) ? 1500 + random.bounded(1000) : random.bounded(300);
                SimulationControl::setAnswerDelay(delay);
                switch (random.bounded(3)) {
                case 0:
                    log += " read " + QByteArray::number(delay);
                    SettingsImage::requestFullRead();
                    break;
                case 1:
                    log += " rate " + QByteArray::number(delay);
                    SettingsImage::askDeviceState(SettingsImage::DeviceState::ReportRate);
                    break;
                default:
                    log += " stage " + QByteArray::number(delay);
                    SettingsImage::askDeviceState(SettingsImage::DeviceState::CurrentStage);
                    break;
                }
            }
            SimulationControl::setAnswerDelay(0);
            FlashDataMap now = held;
            if (random.bounded(2)) {
                now.reportRate = random.bounded(2) ? 0x10 : held.reportRate;
                now.dpiStageCurrent = uint8_t(random.bounded(2) ? 1 : held.dpiStageCurrent);
                log += " changed";
            }
            QTest::mouseClick(shownButton(top, "UpArrow"), Qt::LeftButton);
            WAIT_COMPARE(mainPageActive, 0);
            WAIT_COMPARE(tileButtons.size(), 1);
            QVERIFY(SimulationControl::setStoredImage(Receiver, now));
            const bool lost = random.bounded(3) == 0;
            if (lost)
                log += " lost";
            SimulationControl::failNextRead(lost);
            butler->clear();
            butler->answerWaitNoticeOnceTheReadIsIn();
            butler->setAnswer("MouseOffLine",
                [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
            QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
            WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("UpDataParam"), log.constData(), 20000);
            onlineTimer->start();
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && workerThread->isFinished()
                    && !SettingsImage::awaitsAnswers() && SettingsImage::holdsReadOfOpenedDevice()
                    && !QApplication::activeModalWidget(),
                log.constData(), 15000);
            QCoreApplication::processEvents();
            SimulationControl::failNextRead(false);
            const FlashDataMap shown = SettingsImage::snapshot();
            QVERIFY2(std::memcmp(shown.bytes(), now.bytes(), FlashDataMapSize) == 0,
                log + ": the window holds another image than the mouse");
            QVERIFY2(text("ReportValue") == (now.reportRate == 0x10 ? QStringLiteral("2000Hz") : rateOfHeld),
                log + ": the home page shows " + text("ReportValue").toUtf8());
            rounds = round + 1;
        }
        qInfo("%d rounds, seed %u", rounds, seed);
        QVERIFY2(rounds >= 3, "fewer than three rounds in the time");
    }

    // The profile list switches the mouse to its third profile, which is read, and back to
    // the first, whose read has not come when the window is left: the model's cache must
    // not take the third profile's image for what the mouse holds.
    void cacheAfterAProfileSwitchNotReadYet()
    {
        FlashDataMap first;
        QVERIFY(SimulationControl::storedImage(Receiver, &first));
        first.reportRate = 0x10; // 2000 Hz on the first profile, the third keeps 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, first));
        openFirstTileAndRead(&first);
        if (QTest::currentTestFailed())
            return;
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        WAIT_VERIFY(profiles->isEnabled() && profiles->count() == 4);
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        QVERIFY(chooseComboItem(profiles, 2));
        WAIT_COMPARE(text("ReportValue"), QStringLiteral("1000Hz"));
        FlashDataMap third;
        QVERIFY(SimulationControl::storedImage(Receiver, &third));
        WAIT_VERIFY(std::memcmp(SettingsImage::snapshot().bytes(), third.bytes(), FlashDataMapSize) == 0);

        // Nothing asks for the first profile's image before the window is left.
        onlineTimer->stop();
        QVERIFY(chooseComboItem(profiles, 0));
        FlashDataMap now;
        QVERIFY(SimulationControl::storedImage(Receiver, &now));
        QCOMPARE(std::memcmp(now.bytes(), first.bytes(), FlashDataMapSize), 0);
        backToTheList(top, 1);
        onlineTimer->start();

        FlashDataMap cached;
        const bool kept = ReadDeviceInfoFile(DeviceInfoFile::CacheName(currentDevice), &cached);
        QVERIFY2(!kept || std::memcmp(cached.bytes(), now.bytes(), FlashDataMapSize) == 0,
            "the cache holds a profile the mouse has left");
    }

    // Openings and leavings of the mouse mixed at random with profile switches (their read
    // coming or not) and factory resets whose read does not come, the mouse's settings
    // changed away from the window in between: each time the window is left, the model's
    // cache stays as it was, goes, or takes what the mouse holds then.
    void cacheMixedWithSwitchesAndResets()
    {
        // A failed round is replayed with OPENHOME_SEED set to the seed it printed.
        bool seedValid = true;
        const quint32 seed = mixSeed("OPENHOME_SEED", &seedValid);
        QVERIFY2(seedValid, "OPENHOME_SEED is not a number");
        QRandomGenerator random(seed);
        QByteArray log = QStringLiteral("seed %1").arg(seed).toUtf8();
        // The helpers' checks do not know the seed: it is named once any check failed.
        const NameSeedOnFailure nameSeed(log);
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        auto stored = [] {
            FlashDataMap image;
            SimulationControl::storedImage(Receiver, &image);
            return image;
        };
        auto heldIs = [](const FlashDataMap &image) {
            return std::memcmp(SettingsImage::snapshot().bytes(), image.bytes(), FlashDataMapSize) == 0;
        };
        const uint8_t rates[] = { 0x08, 0x02, 0x10, 0x20 };
        for (int round = 0; round < 8; ++round) {
            log = QStringLiteral("seed %1, round %2").arg(seed).arg(round).toUtf8();
            // Changed away from the window: its own buttons, another computer.
            QVERIFY2(SimulationControl::setOnline("mouse1", true), log.constData());
            FlashDataMap away = stored();
            away.reportRate = rates[random.bounded(4)];
            QVERIFY2(SimulationControl::setStoredImage(Receiver, away), log.constData());
            butler->clear();
            butler->answerWaitNoticeOncePagesFilled();
            butler->setAnswer("MouseOffLine",
                [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
            clickTheOneTile(butler);
            if (QTest::currentTestFailed())
                return;
            onlineTimer->start();
            WAIT_VERIFY2_WITH_TIMEOUT(heldIs(stored()), log.constData(), 10000);
            const QString cacheName = DeviceInfoFile::CacheName(currentDevice);

            const int step = random.bounded(3);
            if (step == 0) {
                const bool readComes = random.bounded(2) == 0;
                auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
                WAIT_VERIFY2(profiles->isEnabled() && profiles->count() == 4, log.constData());
                QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
                if (!readComes)
                    onlineTimer->stop();
                QVERIFY2(chooseComboItem(profiles, (profiles->currentIndex() + 1 + random.bounded(3)) % 4),
                    log.constData());
                if (readComes)
                    WAIT_VERIFY2_WITH_TIMEOUT(heldIs(stored()), log.constData(), 10000);
            } else if (step == 1) {
                resetAndSleepBeforeTheRead();
                if (QTest::currentTestFailed())
                    return;
            }

            FlashDataMap before;
            const bool cachedBefore = ReadDeviceInfoFile(cacheName, &before);
            const FlashDataMap holds = stored();
            backToTheList(top, 1);
            FlashDataMap after;
            const bool cachedAfter = ReadDeviceInfoFile(cacheName, &after);
            auto same = [](const FlashDataMap &a, const FlashDataMap &b) {
                return std::memcmp(a.bytes(), b.bytes(), FlashDataMapSize) == 0;
            };
            QVERIFY2(!cachedAfter || (cachedBefore && same(after, before)) || same(after, holds),
                log + ": the cache holds settings the mouse does not hold");
        }
    }

    // While the window leaves the mouse, the online poll comes due with a re-read waiting
    // (the mouse reported a change of its settings), or a hot-plug call is already queued
    // (the mouse just put on its cable): either runs inside the leaving's wait, and must
    // not bind the mouse, tell it the window is back or read it after it was told the
    // window has left.
    void nothingStartsWhileLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("hotPlug");
        QTest::newRow("back arrow, poll") << "UpArrow" << false;
        QTest::newRow("close, poll") << "CloseButton" << false;
        QTest::newRow("back arrow, hot-plug") << "UpArrow" << true;
        QTest::newRow("close, hot-plug") << "CloseButton" << true;
    }

    void nothingStartsWhileLeaving()
    {
        QFETCH(QString, leave);
        QFETCH(bool, hotPlug);
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QAbstractButton *button = shownButton(top, leave);
        QVERIFY(button);
        butler->clear();
        SimulationControl::resetCallCounts();
        static int passes = 0;
        passes = 0;
        Worker::afterStartForTests = [] { ++passes; };
        // Queued now, or due at the first look at the event queue: inside the leaving's
        // wait, which takes its time as a user's does.
        if (hotPlug) {
            QVERIFY(SimulationControl::plug("sim:wired:1"));
        } else {
            rereadWhenOnline = true;
            deviceStatusChanged = true;
            onlineTimer->start(0);
        }
        Clock::setManual(false);
        QTest::mouseClick(button, Qt::LeftButton);
        Clock::setManual(true);
        Worker::afterStartForTests = nullptr;
        if (!hotPlug)
            onlineTimer->start(1300);
        QCOMPARE(passes, 0);
        leftWithoutAttaching();
    }

    // A pass of the worker that attaches the mouse again (its settings changed, and it is
    // away by now) waits for the pages to show the receiver's long-range mode; the window
    // starts leaving meanwhile. Once it has begun, the pass neither binds the mouse nor
    // tells it the window is back, nor asks it for anything.
    void passUnderWayWhenLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("back arrow") << "UpArrow";
        QTest::newRow("close") << "CloseButton";
    }

    void passUnderWayWhenLeaving()
    {
        QFETCH(QString, leave);
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QAbstractButton *button = shownButton(top, leave);
        QVERIFY(button);
        butler->clear();
        SimulationControl::resetCallCounts();
        startPassHeldByThePages();
        if (QTest::currentTestFailed())
            return;

        Clock::setManual(false);
        QTest::mouseClick(button, Qt::LeftButton);
        Clock::setManual(true);
        leftWithoutAttaching();
    }

    // Leavings by the back arrow with a hot-plug call queued (the mouse put on or taken
    // off its cable), the online poll due with a re-read waiting and a pass under way, in
    // a seeded mix: no leaving binds, reads or tells the mouse the window is back once it
    // has begun.
    void leavingMixedWithHotPlugsAndPolls()
    {
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        const QByteArray cable("sim:wired:1");
        bool cablePlugged = false;
        static int passes = 0;
        QRandomGenerator random(1357);
        QElapsedTimer time;
        time.start();
        int rounds = 0;
        for (int round = 0; round < 8 && time.elapsed() < 40000; ++round) {
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(!QApplication::activeModalWidget());
            WAIT_VERIFY(SimulationControl::libraryIdle());
            QCoreApplication::processEvents();
            QAbstractButton *back = shownButton(top, "UpArrow");
            QVERIFY(back);
            butler->clear();
            SimulationControl::resetCallCounts();
            const int mix = 1 + random.bounded(7);
            // The mouse on its cable is never away.
            if ((mix & 4) && !currentDevice.wired) {
                startPassHeldByThePages();
                if (QTest::currentTestFailed())
                    return;
            }
            passes = 0;
            Worker::afterStartForTests = [] { ++passes; };
            if (mix & 1) {
                cablePlugged = !cablePlugged;
                QVERIFY(cablePlugged ? SimulationControl::plug(cable) : SimulationControl::unplug(cable));
            }
            if (mix & 2) {
                rereadWhenOnline = true;
                deviceStatusChanged = true;
                onlineTimer->start(0);
            }
            Clock::setManual(false);
            QTest::mouseClick(back, Qt::LeftButton);
            Clock::setManual(true);
            Worker::afterStartForTests = nullptr;
            onlineTimer->start(1300);
            const QString where = QStringLiteral("round %1, mix %2").arg(round).arg(mix);
            QVERIFY2(passes == 0, qPrintable(where));
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(SimulationControl::libraryIdle());
            QCoreApplication::processEvents();
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == 1, qPrintable(where));
            QVERIFY2(SimulationControl::callCount("UsbServerC_Start") == 0, qPrintable(where));
            QVERIFY2(SimulationControl::callCount("UsbServer_ReadAllFlashData") == 0, qPrintable(where));
            QVERIFY2(butler->seen.isEmpty(), qPrintable(where + ": " + butler->seen.join(' ')));
            QCOMPARE(int(mainPageActive), 0);

            // Opened again from the list: the receiver, or the mouse on its cable.
            WAIT_COMPARE(tileButtons.size(), 1);
            butler->clear();
            butler->answerWaitNoticeOncePagesFilled();
            QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
            WAIT_COMPARE(int(mainPageActive), 1);
            rounds = round + 1;
        }
        qInfo("%d rounds", rounds);
    }

    // Hidden to the tray from the configuration window, the mouse was told the window has
    // gone. A re-read while hidden (the mouse reported a change of its settings, or it
    // answered again after the offline notice) still reads it, but the mouse hears that
    // the window is back only when it comes back from the tray.
    void rereadWhileInTheTray_data()
    {
        QTest::addColumn<bool>("awayFirst");
        QTest::newRow("change reported") << false;
        QTest::newRow("back after the offline notice") << true;
    }

    void rereadWhileInTheTray()
    {
        QFETCH(bool, awayFirst);
        SystemTray::pin(true);
        struct Unpin {
            ~Unpin() { SystemTray::unpin(); }
        } unpin;
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QTest::mouseClick(shownButton(top, "MinButton"), Qt::LeftButton);
        QVERIFY(!top->isVisible());
        SimulationControl::resetCallCounts();

        QVERIFY(held.reportRate != 0x10);
        rereadWithReportRate(0x10, awayFirst, QStringLiteral("2000Hz"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!top->isVisible());
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), 0);

        emit top->tray()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(top->isVisible());
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), 1);
    }

    // Minimising, re-reads while hidden (a change reported, or the mouse back after the
    // offline notice) and restores by the tray's click or double-click, in a seeded mix:
    // the mouse hears that the window is back only from a restore by click, or from a
    // re-read once the window is shown again.
    void trayMixedWithRereads()
    {
        SystemTray::pin(true);
        struct Unpin {
            ~Unpin() { SystemTray::unpin(); }
        } unpin;
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator random(2024);
        QElapsedTimer time;
        time.start();
        int rounds = 0;
        uint8_t rate = held.reportRate;
        QVERIFY(rate != 0x10);
        const QString heldRate = text("ReportValue");
        // A re-read of the mouse, whose report rate is changed on its own: returns once
        // the home page shows the new rate.
        auto reread = [&](bool awayFirst) {
            rate = rate == 0x10 ? held.reportRate : 0x10; // 2000 Hz or the mouse's own
            rereadWithReportRate(rate, awayFirst, rate == 0x10 ? QStringLiteral("2000Hz") : heldRate);
        };
        for (int round = 0; round < 6 && time.elapsed() < 60000; ++round) {
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(!QApplication::activeModalWidget());
            WAIT_VERIFY(SimulationControl::libraryIdle());
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("round %1").arg(round);
            QTest::mouseClick(shownButton(top, "MinButton"), Qt::LeftButton);
            QVERIFY(!top->isVisible());
            SimulationControl::resetCallCounts();
            for (int rereads = random.bounded(3); rereads > 0; --rereads) {
                reread(random.bounded(2));
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == 0, qPrintable(where));
            const bool click = random.bounded(2);
            emit top->tray()->activated(click ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick);
            QVERIFY(top->isVisible());
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == (click ? 1 : 0),
                qPrintable(where));
            // Shown again, a re-read tells the mouse as at any attach.
            SimulationControl::resetCallCounts();
            reread(random.bounded(2));
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == 1, qPrintable(where));
            rounds = round + 1;
        }
        qInfo("%d rounds", rounds);
    }

    // Minimising and coming back (to the tray, or minimised where there is none) mixed at
    // random with passes that attach the opened mouse again (a change of its settings
    // reported), started just before or after the window goes, some of them held in their
    // word that the window is there: whatever the order, the last word the mouse heard
    // says what the window is, gone while it is minimised and there once it is back.
    void minimiseMixedWithAttachingPasses()
    {
        // A failed round is replayed with MINIMISE_SEED set to the seed it printed.
        bool seedValid = true;
        const quint32 seed = mixSeed("MINIMISE_SEED", &seedValid);
        QVERIFY2(seedValid, "MINIMISE_SEED is not a number");
        QRandomGenerator random(seed);
        HeldDriverStatus *library = HeldDriverStatus::install();
        const auto unpin = qScopeGuard([] { SystemTray::unpin(); });
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        onlineTimer->stop();
        auto settle = [&](const QByteArray &log) {
            WAIT_VERIFY2_WITH_TIMEOUT(workerThread->isFinished() && SimulationControl::libraryIdle()
                    && SimulationControl::eventsDelivered() && !QApplication::activeModalWidget(),
                log.constData(), 10000);
            QCoreApplication::processEvents();
        };
        auto startAttachingPass = [] {
            deviceStatusChanged = true;
            workerRunRequest = true;
            workerThread->StartPass();
        };
        settle("opened");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(library->heard(), 1);
        QElapsedTimer elapsed;
        elapsed.start();
        int rounds = 0;
        for (int round = 0; round < 12 && elapsed.elapsed() < 40000; ++round) {
            QByteArray log = QStringLiteral("seed %1, round %2:").arg(seed).arg(round).toUtf8();
            const bool tray = random.bounded(2) == 0;
            SystemTray::pin(tray);
            log += tray ? " tray" : " minimised";
            // A pass under way as the window goes: held in its word, or let run.
            const int before = random.bounded(3);
            library->released = false;
            library->holdMs = before == 2 ? 300 : 0;
            if (before > 0) {
                log += before == 2 ? " pass held" : " pass";
                startAttachingPass();
                QElapsedTimer waited;
                waited.start();
                while (before == 2 && !library->holding && waited.elapsed() < 5000)
                    QThread::msleep(1);
                QVERIFY2(before < 2 || library->holding, log + ": the pass never told the mouse");
                if (before == 1)
                    QThread::usleep(random.bounded(3000));
            }
            QTest::mouseClick(shownButton(top, "MinButton"), Qt::LeftButton);
            library->released = true;
            WAIT_VERIFY2(tray ? !top->isVisible() : top->isMinimized(), log.constData());
            // A pass while the window is away.
            if (random.bounded(2) == 0) {
                log += " pass while away";
                startAttachingPass();
            }
            settle(log);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(library->heard() == 0, log + ": the mouse was told the window is there");

            // Back, with a pass racing it or not.
            library->holdMs = 0;
            const bool racing = random.bounded(2) == 0;
            if (racing) {
                log += " back racing a pass";
                startAttachingPass();
                QThread::usleep(random.bounded(3000));
            } else {
                log += " back";
            }
            if (top->isMinimized())
                top->showNormal();
            else
                emit top->tray()->activated(QSystemTrayIcon::Trigger);
            WAIT_VERIFY2(top->isVisible() && !top->isMinimized(), log.constData());
            settle(log);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(library->heard() == 1, log + ": the mouse was told the window has gone");
            rounds = round + 1;
        }
        qInfo("%d rounds, seed %u", rounds, seed);
        QVERIFY2(rounds >= 3, "fewer than three rounds in the time");
    }

    // Opens the listed device at path and waits until its opening is over: read when its
    // mouse answers, shown from its cache or the factory values when it sleeps.
    void openTileOf(const QByteArray &path)
    {
        QAbstractButton *tile = tileOf(path);
        QVERIFY2(tile, "the device is not listed");
        butler->clear();
        butler->answerWaitNoticeOnceTheReadIsIn();
        QTest::mouseClick(tile, Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 1);
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(currentDevice.path, QString::fromLatin1(path));
    }

    // The battery gauge of the configuration window's top bar.
    QLabel *gaugeLabel(const char *name) { return top->findChild<Dialog *>()->findChild<QLabel *>(QLatin1String(name)); }
    QString batteryText() { return gaugeLabel("label_2")->text(); }
    QString linkIcon() { return gaugeLabel("label_4")->styleSheet(); }
    bool chargingShown() { return !gaugeLabel("label")->isHidden(); }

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
            const QString log = QStringLiteral("round %1, %2 %3").arg(round).arg(mouse.id).arg(
                awake ? "awake" : "asleep");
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

    // Language switches, hiding to the tray (or minimising where there is none) and
    // coming back, mixed at random with the mouse going to sleep and waking, some of them
    // while the window is away or the mouse sleeps: none of them writes to the mouse, and
    // in each language every page shows what it showed before in it, what the mouse holds.
    void languageAndTrayMixedWithTheMouseAway()
    {
        // A failed round is replayed with OPENHOME_SEED set to the seed it printed.
        bool seedValid = true;
        const quint32 seed = mixSeed("OPENHOME_SEED", &seedValid);
        QVERIFY2(seedValid, "OPENHOME_SEED is not a number");
        QRandomGenerator random(seed);
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        FlashDataMap own;
        QVERIFY(SimulationControl::storedImage(Receiver, &own));
        own.reportRate = 0x10;
        own.debounceMs = 12;
        own.dpiStageCurrent = 2;
        own.sleepTime = 3;
        QVERIFY(SimulationControl::setStoredImage(Receiver, own));
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        onlineTimer->start();
        const auto unpin = qScopeGuard([] { SystemTray::unpin(); });
        auto *languages = top->findChild<FormSetting *>()->findChild<QComboBox *>("comboBox");
        auto click = [this](const char *name) {
            QTest::mouseClick(top->findChild<QAbstractButton *>(QLatin1String(name)), Qt::LeftButton);
        };
        auto hide = [&](bool tray) {
            SystemTray::pin(tray);
            click("MinButton");
            WAIT_VERIFY(tray ? !top->isVisible() : top->isMinimized());
        };
        auto comeBack = [&](int way) {
            if (top->isMinimized())
                top->showNormal();
            else if (way == 0)
                top->menu()->actions().first()->trigger();
            else
                emit top->tray()->activated(
                    way == 1 ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick);
            WAIT_VERIFY(top->isVisible() && !top->isMinimized());
        };
        auto chooseLanguage = [&](int language) {
            click("FormSetting");
            // A user's click comes after what the window still has to handle.
            QTest::qWait(0);
            QVERIFY(chooseComboItem(languages, language));
            QCOMPARE(languageIndex, language);
        };
        auto shownNow = [&] {
            QMap<QString, QString> shown = pagesShown(top);
            shown.insert(QStringLiteral("PreVier"), homeValues().join(QLatin1Char('|')));
            return shown;
        };
        QMap<int, QMap<QString, QString>> shownIn;
        shownIn[0] = shownNow();
        WAIT_VERIFY(SimulationControl::libraryIdle());
        SimulationControl::takeImagesTaken();
        QElapsedTimer elapsed;
        elapsed.start();
        for (int round = 0; round < 10; ++round) {
            QByteArray log = QStringLiteral("seed %1, round %2:").arg(seed).arg(round).toUtf8();
            const bool away = random.bounded(3) == 0;
            if (away) {
                // Found away by the next write, which it refuses.
                QVERIFY(SimulationControl::setOnline("mouse1", false));
                emit PostMsg::Instance()->SigMouseOffLineo(0);
                WAIT_VERIFY2_WITH_TIMEOUT(deviceOffline, log.constData(), 10000);
                WAIT_VERIFY2(!QApplication::activeModalWidget(), log.constData());
            }
            if (away)
                log += " away";
            for (int step = 0; step < 3; ++step) {
                if (random.bounded(2) == 0) {
                    const int language = random.bounded(3);
                    log += " language " + QByteArray::number(language);
                    chooseLanguage(language);
                } else {
                    const bool tray = random.bounded(2) == 0;
                    const int way = random.bounded(3);
                    log += (tray ? " tray " : " minimised ") + QByteArray::number(way);
                    hide(tray);
                    comeBack(way);
                }
                if (QTest::currentTestFailed())
                    return;
            }
            if (away) {
                const bool hidden = random.bounded(2) == 0;
                const bool tray = random.bounded(2) == 0;
                log += hidden ? (tray ? " back while in the tray" : " back while minimised") : " back";
                if (hidden)
                    hide(tray);
                QVERIFY(SimulationControl::setOnline("mouse1", true));
                WAIT_VERIFY2_WITH_TIMEOUT(!deviceOffline, log.constData(), 10000);
                if (hidden)
                    comeBack(random.bounded(3));
            }
            // The mouse back, the window still reads it and asks again what it lost while
            // the mouse slept; the library is idle between those questions, and the image
            // sent back once they are answered belongs to this round, not the next.
            WAIT_VERIFY2_WITH_TIMEOUT(workerThread->isFinished() && SimulationControl::libraryIdle()
                    && !SettingsImage::awaitsAnswers() && !QApplication::activeModalWidget()
                    && std::memcmp(SettingsImage::snapshot().bytes(), held.bytes(), FlashDataMapSize) == 0,
                log.constData(), 10000);
            if (!shownIn.contains(languageIndex)) {
                shownIn[languageIndex] = shownNow();
            } else {
                const QMap<QString, QString> &before = shownIn[languageIndex];
                WAIT_VERIFY2_WITH_TIMEOUT(shownNow() == before,
                    qPrintable(log + '\n' + shownDifferences(before, shownNow())), 5000);
            }
            FlashDataMap holds;
            QVERIFY(SimulationControl::storedImage(Receiver, &holds));
            QVERIFY2(std::memcmp(holds.bytes(), held.bytes(), FlashDataMapSize) == 0, log.constData());
            // Only the read after the mouse woke sends its image back, as after every
            // full read: the very image it holds.
            const QList<FlashDataMap> sent = SimulationControl::takeImagesTaken();
            QVERIFY2(away || sent.isEmpty(), log + ": an image was sent to the mouse");
            for (const FlashDataMap &image : sent)
                QVERIFY2(std::memcmp(image.bytes(), held.bytes(), FlashDataMapSize) == 0,
                    log + ": the mouse was sent another image");
        }
        QVERIFY2(elapsed.elapsed() < 90000, "ten rounds took over 90 s");
    }

    // A device that answers its identity request blank for a while (still starting up)
    // when its tile is clicked is still the one the library is bound to and read from,
    // not the device opened before it.
    void deviceStartingUpIsTheOneRead()
    {
        const QByteArray other("sim:receiver2:3");
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug(other));
        WAIT_COMPARE(tileButtons.size(), 2);
        QTest::mouseClick(tileOf(Receiver), Qt::LeftButton);
        WAIT_VERIFY_WITH_TIMEOUT(butler->seen.contains("UpDataParam"), 20000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SettingsImage::holdsOpenedDevice());
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 2);

        QVERIFY(SimulationControl::setIdentityBlankAnswers(other, 10));
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        QTest::mouseClick(tileOf(other), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 1);
        QCOMPARE(currentDevice.path, QString::fromLatin1(other));
        QCOMPARE(devicePath, other);
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(other, &held));
        WAIT_VERIFY_WITH_TIMEOUT(SettingsImage::holdsOpenedDevice()
                && std::memcmp(SettingsImage::snapshot().bytes(), held.bytes(), FlashDataMapSize) == 0,
            10000);
    }
};

QTEST_MAIN(TestOpenHome)
#include "tst_openhome.moc"
