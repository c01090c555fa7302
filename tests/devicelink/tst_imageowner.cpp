// Every settings image belongs to the mouse and the profile it was read from: device
// and profile switches, reads in flight, late answers and factory resets on two
// simulated mice, with the library thread held in a blocking slot as the pages' slots
// hold it. Nothing a write or the device did may end on another mouse or profile.
#include "DeviceLibraryFixture.h"
#include "DeviceRead.h"
#include "ImageFixtures.h"
#include "MixRun.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/FactoryReset.h"
#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimulationControl.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <functional>
#include <utility>

namespace
{
// Values a mouse stores, with a macro on every key, distinct for each seed.
FlashDataMap ownImage(uint8_t seed)
{
    FlashDataMap image = storablePatternImage();
    image.debounceMs = uint8_t(seed % 16);
    for (int s = 0; s < FlashDataMap::StageCount; ++s)
        image.dpiStage[s] = DpiStage { uint8_t(s + seed), uint8_t(s + seed), 0, seed, uint8_t(seed + 1), 30 };
    for (int k = 0; k < FlashDataMap::KeyCount; ++k)
        image.macro[k].events[0].delay = seed;
    return image;
}

DeviceAllInfo recordOf(const QByteArray &path)
{
    DeviceAllInfo device;
    device.path = QString::fromLatin1(path);
    device.cidMid = 0x0117;
    device.driveIndex = 0;
    device.mode = 1;
    device.online = true;
    return device;
}
} // namespace

// Stands in for the pages: blocking image slots like theirs, each image kept; the
// battery slot holds the library thread until the GUI thread runs events.
class Pages : public QObject
{
    Q_OBJECT
public:
    QList<QByteArray> images;
    std::function<void()> onImage; // runs inside the blocking slot, as a page's write would
    std::atomic<bool> holding { false };

    Pages()
    {
        // Runs on the library thread at the emit, before the blocking delivery below.
        connect(PostMsg::Instance(), &PostMsg::SigBattery, this, [this] { holding = true; }, Qt::DirectConnection);
        const auto blocking = Qt::BlockingQueuedConnection;
        PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), this,
            SLOT(SlotUpDataButtonUIButton(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigBattery(bool, int, bool)), this, SLOT(SlotBattery(bool, int, bool)), blocking);
    }
    ~Pages() override { PostMsg::Detach(this); }

public slots:
    void SlotUpDataButtonUIButton(FlashDataMap DataMap)
    {
        images << bytesOf(DataMap);
        if (onImage)
            onImage();
    }
    void SlotBattery(bool, int, bool) { }
};

class TestImageOwner : public QObject
{
    Q_OBJECT

    QByteArray pathA;
    QByteArray pathB;
    Pages *pages = nullptr;
    Worker *worker = nullptr;
    // What each mouse holds per profile at the start of a test.
    FlashDataMap held[2][4];

    void settle() { SETTLE_LIBRARY(); }

    // Everything the library delivers from now on waits until the GUI thread runs
    // events; returns once the library thread is inside the device callback. Waits
    // without running events, or the hold would end at once.
    void holdLibrary()
    {
        // Nothing queued ahead: a delivery already waiting on this thread would keep
        // the hold from being reached.
        settle();
        pages->holding = false;
        SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::Battery), QByteArray(4, '\0'));
        QElapsedTimer waited;
        waited.start();
        // A wait for a condition, long: a busy machine can hold the other thread for seconds.
        while (!pages->holding && waited.elapsed() < 20000)
            QThread::usleep(200);
        QVERIFY2(pages->holding, "the library thread never reached the hold");
    }

    // Runs no events meanwhile, so a hold stays: an online pass waits for no page.
    void runPass()
    {
        worker->start();
        // Long: on a busy machine the other thread can be held for seconds.
        QVERIFY2(worker->wait(20000), "the worker's pass did not end");
    }

    // The way the hot-plug callback opens a device, then the worker's pass.
    void openAndRead(const QByteArray &path)
    {
        SelectDeviceAndStartWorker(recordOf(path));
        runPass();
        settle();
    }

    // As the window goes back to the list: the library lets the device go.
    static void backToTheList()
    {
        emit PostMsg::Instance()->SigMainPageChange();
        SettingsImage::release();
    }

    static FlashDataMap stored(const QByteArray &mouse, int profile)
    {
        FlashDataMap image;
        std::memset(&image, 0, sizeof image);
        if (!SimulationControl::storedProfileImage(mouse, profile, &image))
            qWarning("no profile %d on %s", profile, mouse.constData());
        return image;
    }

    // Each mouse's flash per profile equals held, with the listed exceptions.
    QString flashDifference()
    {
        for (int m = 0; m < 2; ++m) {
            for (int p = 0; p < 4; ++p) {
                const QString difference = firstDifference(stored(m == 0 ? "m1" : "m2", p), held[m][p]);
                if (!difference.isEmpty())
                    return QStringLiteral("mouse %1 profile %2: %3").arg(m + 1).arg(p).arg(difference);
            }
        }
        return QString();
    }

    // Profile 1's image shown: a write lands on profile 1 alone.
    void writeLandsOnProfileOne()
    {
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][1]));
        QVERIFY(SetFlashDebounce(9));
        settle();
        held[0][1].debounceMs = 9;
        QCOMPARE(flashDifference(), QString());
    }

private slots:
    void initTestCase()
    {
        pages = new Pages;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    void cleanupTestCase()
    {
        settle();
        delete pages;
    }

    void init()
    {
        QDir(SimulationControl::flashFolder()).removeRecursively();
        const QList<QByteArray> paths
            = LibraryEvents::loadTwoReceivers({ LibraryEvents::mouse(QStringLiteral("fresh")) });
        QCOMPARE(paths.size(), 2);
        pathA = paths.at(0);
        pathB = paths.at(1);

        // Four distinct profiles on each mouse, profile 0 active; no application bound.
        for (int m = 0; m < 2; ++m) {
            const QByteArray path = m == 0 ? pathA : pathB;
            QVERIFY(UsbServerC_Start(path.constData(), path.constData(), nullptr));
            for (int p = 3; p >= 0; --p) {
                QVERIFY(UsbServer_SetCurrentConfig(uint8_t(p)));
                held[m][p] = ownImage(uint8_t(10 * m + p + 1));
                QVERIFY(SimulationControl::setStoredImage(path, held[m][p]));
            }
        }
        settle();

        ResetGlobals();
        mainPageActive = 1;
        worker = new Worker;
        onlineTimer->stop(); // passes run when a test says so
        workerThread = nullptr;
        pages->images.clear();
        pages->onImage = nullptr;
        openAndRead(pathA);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][0]));
        pages->images.clear();
        SimulationControl::resetCallCounts();
    }

    void cleanup()
    {
        pages->onImage = nullptr;
        settle();
        Clock::setManual(false);
        delete worker;
        worker = nullptr;
        workerThread = nullptr;
    }

    // A write right after the switch to profile 1 is refused: profile 1 keeps its own
    // image; once its image arrived, the write lands on profile 1 alone.
    void writeRightAfterAProfileSwitch()
    {
        QVERIFY(SettingsImage::switchProfile(1));
        QVERIFY(!SetFlashDebounce(9));
        settle();
        QCOMPARE(flashDifference(), QString());

        SettingsImage::requestFullRead();
        settle();
        writeLandsOnProfileOne();
    }

    void profileButtonWhileAReadIsOnItsWay_data()
    {
        QTest::addColumn<bool>("firstRead");
        QTest::newRow("first read of a binding") << true;
        QTest::newRow("read again") << false;
    }

    // The mouse's own profile button pressed once the mouse has answered a full read: the
    // image that arrives is of the profile before the press, and the report of the press
    // comes after it. Neither the image's write-back nor a write carries it to the new
    // profile; once the new profile's image arrived, a write lands on it alone.
    void profileButtonWhileAReadIsOnItsWay()
    {
        QFETCH(bool, firstRead);
        if (firstRead)
            openAndRead(pathB);
        holdLibrary();
        if (firstRead) {
            SelectDeviceAndStartWorker(recordOf(pathA));
            runPass();
        } else {
            SettingsImage::requestFullRead();
        }
        QVERIFY(UsbServer_SetCurrentConfig(1)); // the button, as the mouse reports it
        settle();
        QCOMPARE(flashDifference(), QString());
        QVERIFY(!SetFlashDebounce(9));
        settle();
        QCOMPARE(flashDifference(), QString());

        SettingsImage::askAgainForLostReads(); // what the online poll does
        settle();
        writeLandsOnProfileOne();
    }

    void profileButtonAfterAPartReport_data()
    {
        QTest::addColumn<int>("subType");
        QTest::newRow("current stage") << int(DeviceEvent::CurrentStage);
        QTest::newRow("report rate") << int(DeviceEvent::ReportRateOrImage);
    }

    // The mouse reports a part of its image (its DPI button, its report-rate key), then
    // its profile button is pressed while a page's slot holds the library thread: the
    // image with that part goes back to the profile it came from or nowhere, never onto
    // the profile the press chose.
    void profileButtonAfterAPartReport()
    {
        QFETCH(int, subType);
        holdLibrary();
        const char value = subType == DeviceEvent::CurrentStage ? '\x02' : '\x20';
        SimulationControl::injectEvent(
            SimulationControl::eventHeader(DeviceEvent::Report, subType), QByteArray(1, value));
        QVERIFY(UsbServer_SetCurrentConfig(1));
        settle();
        QCOMPARE(firstDifference(stored("m1", 1), held[0][1]), QString());
    }

    // A full read asked on profile 0 and answered after the switch to profile 1 is
    // dropped: no write at all, and profile 1 is not overwritten by profile 0.
    void readInFlightAcrossAProfileSwitch()
    {
        holdLibrary();
        SettingsImage::requestFullRead();
        QVERIFY(SettingsImage::switchProfile(1));
        settle();
        QCOMPARE(flashDifference(), QString());
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][1]));
    }

    void deviceOpenedBeforeItIsBound_data()
    {
        QTest::addColumn<bool>("hotPlug");
        QTest::newRow("tile click") << false;
        QTest::newRow("hot-plug callback") << true;
    }

    // B opened but the library still bound to A, then B bound with its image not yet
    // arrived: writes for B are refused and land nowhere; once B's image arrived, a
    // write lands on B alone.
    void deviceOpenedBeforeItIsBound()
    {
        QFETCH(bool, hotPlug);
        if (hotPlug) {
            SelectDeviceAndStartWorker(recordOf(pathB));
        } else {
            emit PostMsg::Instance()->SigSelectMouseInfo(recordOf(pathB));
        }
        QVERIFY(!SetFlashDebounce(9));
        settle();
        QCOMPARE(flashDifference(), QString());

        if (!hotPlug) {
            // A pass before the hot-plug callback names B's path binds A again: A's
            // image is not shown for B.
            workerRunRequest = true;
            runPass();
            settle();
            QCOMPARE(pages->images.size(), 0);
            OpenedDevice::setLibraryPath(pathB); // as the page's hot-plug callback does
        }
        holdLibrary();
        workerRunRequest = true;
        runPass();
        QVERIFY(!SetFlashDebounce(10));
        settle();
        QCOMPARE(flashDifference(), QString());
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[1][0]));

        QVERIFY(SetFlashDebounce(11));
        settle();
        held[1][0].debounceMs = 11;
        QCOMPARE(flashDifference(), QString());
    }

    // A's read in flight while the user opens B: with no write, B keeps its image and
    // the pages never see A's image as B's.
    void readOfTheOldDeviceInFlight()
    {
        holdLibrary();
        SettingsImage::requestFullRead();
        SelectDeviceAndStartWorker(recordOf(pathB));
        runPass();
        settle();
        QCOMPARE(flashDifference(), QString());
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[1][0]));
        for (const QByteArray &shown : qAsConst(pages->images))
            QCOMPARE(shown, bytesOf(held[1][0]));
    }

    void slowAnswerOfAMouseOpenedAgain_data()
    {
        QTest::addColumn<bool>("otherBetween");
        QTest::addColumn<bool>("userWrite"); // else changed on the mouse while away
        QTest::addColumn<bool>("newHandle"); // the answer comes through the new opening
        QTest::newRow("A between, the user's write") << true << true << false;
        QTest::newRow("A between, changed on the mouse") << true << false << false;
        QTest::newRow("A between, the user's write, new handle") << true << true << true;
        QTest::newRow("A between, changed on the mouse, new handle") << true << false << true;
        QTest::newRow("straight back, the user's write") << false << true << false;
        QTest::newRow("straight back, changed on the mouse") << false << false << false;
    }

    // B answers a full read late. The window goes back to the list with that answer on its
    // way, after B changed (the user's write, or on the mouse while away), opens A, maybe,
    // and B again before the answer is due. The late answer is of a read the window gave
    // up with the binding it was asked through, even when the mouse sends it through the
    // new one, just before the read of the new opening: the window shows only B's settings
    // as they are now, and the next write lands on them.
    void slowAnswerOfAMouseOpenedAgain()
    {
        QFETCH(bool, otherBetween);
        QFETCH(bool, userWrite);
        QFETCH(bool, newHandle);
        openAndRead(pathB);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[1][0]));
        QByteArray lateAnswer;
        QVERIFY(SettingsDumpCodec::encode(held[1][0], &lateAnswer));
        // No read counts as lost on a slow machine: the answer limit is not what is tested.
        Clock::setManual(true);
        // Through the new opening, the one answer to the read is the one sent there.
        SimulationControl::failNextRead(newHandle);
        SimulationControl::setAnswerDelay(1500);
        SettingsImage::requestFullRead();
        SimulationControl::setAnswerDelay(0);
        if (userWrite) {
            QVERIFY(SetFlashDebounce(9));
            held[1][0].debounceMs = 9;
        }
        backToTheList();
        if (!userWrite) {
            held[1][0] = ownImage(77);
            QVERIFY(SimulationControl::setStoredImage(pathB, held[1][0]));
        }
        if (otherBetween) {
            SelectDeviceAndStartWorker(recordOf(pathA));
            runPass();
            // What A answers before the list is A's, whatever comes after it.
            settle();
            backToTheList();
        }
        pages->images.clear();
        SelectDeviceAndStartWorker(recordOf(pathB));
        if (newHandle) {
            // The opening's pass, with the mouse's late answer between its binding and its read.
            QVERIFY(SettingsImage::bind(pathB, recordOf(pathB), DeviceDataCallback));
            SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::Report), lateAnswer);
            SettingsImage::requestFullRead();
        } else {
            runPass();
        }
        QVERIFY2(newHandle || !SimulationControl::eventsDelivered(),
            "the slow answer came before B was opened again");
        QVERIFY2(runEventsUntilQuiet(SimulationControl::eventsDelivered), "the answers never came");

        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[1][0]));
        QVERIFY(!pages->images.isEmpty());
        for (const QByteArray &shown : qAsConst(pages->images))
            QCOMPARE(shown, bytesOf(held[1][0]));
        QVERIFY(SetFlashDebounce(12));
        settle();
        held[1][0].debounceMs = 12;
        QCOMPARE(flashDifference(), QString());
    }

    // Between the clear command and its report a write is refused: the reset stands,
    // and the wait starts with no page counted as refilled.
    void writeBetweenClearAndItsReport()
    {
        FlashDataMap factory;
        QVERIFY(SimulationControl::storedImage("fresh", &factory));
        lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = true;
        bool refusedInWait = false;
        bool flagsClearedInWait = false;
        holdLibrary();
        const FactoryReset::Result result = FactoryReset::run([] { return true; },
            [&] {
                flagsClearedInWait = !lightPageRefreshed && !sensorPageRefreshed && !keyPageRefreshed;
                refusedInWait = !SetFlashDebounce(9);
            });
        QCOMPARE(result, FactoryReset::Result::Done);
        QVERIFY(flagsClearedInWait);
        QVERIFY(refusedInWait);
        settle();
        QCOMPARE(firstDifference(stored("m1", 0), factory), QString());
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(factory));
    }

    void lateAnswerAfterAWrite_data()
    {
        QTest::addColumn<bool>("slowDevice");
        QTest::newRow("held up by a page's slot") << false;
        QTest::newRow("from a slow device") << true;
    }

    // A read answered after more than the answer limit does not replace a write made
    // meanwhile: held up by a page's slot it is still the read it answers, and from a
    // slow device, once its read counts as lost, it is an answer nobody asked for.
    void lateAnswerAfterAWrite()
    {
        QFETCH(bool, slowDevice);
        Clock::setManual(true);
        if (slowDevice) {
            SimulationControl::setAnswerDelay(200);
            SettingsImage::requestFullRead();
            SimulationControl::setAnswerDelay(0);
            QVERIFY(SetFlashDebounce(9));
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            QTest::qWait(400);
        } else {
            holdLibrary();
            SettingsImage::requestFullRead();
            QVERIFY(SetFlashDebounce(9));
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            SettingsImage::requestFullRead();
        }
        settle();
        held[0][0].debounceMs = 9;
        QCOMPARE(flashDifference(), QString());
        QCOMPARE(int(SettingsImage::snapshot().debounceMs), 9);
    }

    void lostReadIsAskedAgain_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("upgrading");
        QTest::addColumn<int>("waitedMs");
        QTest::addColumn<bool>("askedAgain");
        const int lost = int(SettingsImage::ReadAnswerLimitMs + 1000);
        QTest::newRow("lost, the mouse on line") << true << false << lost << true;
        QTest::newRow("lost, the mouse off line") << false << false << lost << false;
        QTest::newRow("lost, a firmware upgrade running") << true << true << lost << false;
        QTest::newRow("still within the limit") << true << false << int(SettingsImage::ReadAnswerLimitMs - 1000)
                                                << false;
    }

    // A read the mouse never answered is asked again at the worker's next check, and
    // the pages get what the mouse holds instead of keeping what they had.
    void lostReadIsAskedAgain()
    {
        QFETCH(bool, online);
        QFETCH(bool, upgrading);
        QFETCH(int, waitedMs);
        QFETCH(bool, askedAgain);
        Clock::setManual(true);
        // Changed on the mouse itself; the read of it is lost.
        held[0][0] = ownImage(77);
        QVERIFY(SimulationControl::setStoredImage(pathA, held[0][0]));
        SimulationControl::failNextRead();
        SettingsImage::requestFullRead();
        settle();
        QVERIFY(pages->images.isEmpty());

        if (!online)
            QVERIFY(SimulationControl::setOnline(pathA, false));
        upgradeIdle = !upgrading;
        Clock::advance(waitedMs);
        SimulationControl::resetCallCounts();
        worker->SlotCheckOnline();
        upgradeIdle = true;
        settle();
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), askedAgain ? 1 : 0);
        QCOMPARE(pages->images.size(), askedAgain ? 1 : 0);
        if (askedAgain) {
            QCOMPARE(pages->images.last(), bytesOf(held[0][0]));
            QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][0]));
        }
        QCOMPARE(flashDifference(), QString());
        if (askedAgain)
            return;
        // Back on line or done upgrading, the read still owed: asked at the next check.
        QVERIFY(SimulationControl::setOnline(pathA, true));
        Clock::advance(SettingsImage::ReadAnswerLimitMs);
        worker->SlotCheckOnline();
        settle();
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][0]));
    }

    void lostDeviceStateIsAskedAgain_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("the window on the mouse") << false;
        QTest::newRow("the window gone back to the list") << true;
    }

    // After an image the battery, the version and the profile are asked. An answer lost
    // is asked again at the worker's check, one the mouse gave by itself meanwhile is
    // not; once the window has left the mouse, nothing is awaited or asked again.
    void lostDeviceStateIsAskedAgain()
    {
        QFETCH(bool, released);
        Clock::setManual(true);
        QVERIFY(SimulationControl::setOnline(pathA, false));
        SettingsImage::askDeviceState();
        settle();
        QVERIFY(SimulationControl::setOnline(pathA, true));
        QVERIFY(SimulationControl::setBatteryLevel(pathA, 50));
        settle();
        QVERIFY(SettingsImage::awaitsAnswers());
        if (released)
            SettingsImage::release();
        QCOMPARE(SettingsImage::awaitsAnswers(), !released);

        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        SimulationControl::resetCallCounts();
        QSignalSpy versions(PostMsg::Instance(), &PostMsg::SigSetver);
        QSignalSpy profiles(PostMsg::Instance(), &PostMsg::SigUpDataConfigUI);
        worker->SlotCheckOnline();
        settle();
        const int askedAgain = released ? 0 : 1;
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadBatteryLevel"), 0);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadVersion"), askedAgain);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadConfig"), askedAgain);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 0);
        QCOMPARE(versions.count(), askedAgain);
        QCOMPARE(profiles.count(), askedAgain);
        QVERIFY(!SettingsImage::awaitsAnswers());
    }

    void lostChangeReadIsAskedAgain_data()
    {
        using State = SettingsImage::DeviceState;
        QTest::addColumn<int>("part");
        QTest::addColumn<QByteArray>("call");
        QTest::newRow("current stage") << int(State::CurrentStage) << QByteArray("UsbServer_ReadCurrentDPI");
        QTest::newRow("report rate") << int(State::ReportRate) << QByteArray("UsbServer_ReadReportRate");
        QTest::newRow("light bar") << int(State::LightBar) << QByteArray("UsbServer_ReadLedBar");
        QTest::newRow("DPI indicator") << int(State::DpiIndicator) << QByteArray("UsbServer_ReadDPILed");
        QTest::newRow("battery") << int(State::Battery) << QByteArray("UsbServer_ReadBatteryLevel");
    }

    // What the mouse says it changed by itself is read. A lost answer is asked again at
    // the worker's check, unless a full image has come since: it holds the part, and
    // asks for the battery anew.
    void lostChangeReadIsAskedAgain()
    {
        QFETCH(int, part);
        QFETCH(QByteArray, call);
        Clock::setManual(true);
        for (const bool imageSince : { false, true }) {
            QVERIFY(SimulationControl::setOnline(pathA, false));
            SettingsImage::askDeviceState(SettingsImage::DeviceState(part));
            settle();
            QVERIFY(SimulationControl::setOnline(pathA, true));
            if (imageSince) {
                SettingsImage::requestFullRead();
                settle();
            }
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            SimulationControl::resetCallCounts();
            worker->SlotCheckOnline();
            settle();
            QCOMPARE(SimulationControl::callCount(call.constData()), imageSince ? 0 : 1);
            QVERIFY(!SettingsImage::awaitsAnswers());
        }
    }

    void answerAskedBeforeAWrite_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("afterARead");
        using State = SettingsImage::DeviceState;
        for (bool afterARead : { false, true }) {
            const char *when = afterARead ? ", asked after a read" : "";
            QTest::addRow("current stage%s", when)
                << int(State::CurrentStage) << int(offsetof(FlashDataMap, dpiStageCurrent)) << afterARead;
            QTest::addRow("report rate%s", when)
                << int(State::ReportRate) << int(offsetof(FlashDataMap, reportRate)) << afterARead;
        }
    }

    // The mouse answers a question with what it had then; a write of the user's that
    // reached it before the answer arrived is not undone by that answer: the answer is
    // dropped and the question asked again. Also when a full read was on its way before
    // the question (the mouse said the part changed) and the write is made while the
    // pages fill from that read's image.
    void answerAskedBeforeAWrite()
    {
        QFETCH(int, part);
        QFETCH(int, offset);
        QFETCH(bool, afterARead);
        const bool stage = part == int(SettingsImage::DeviceState::CurrentStage);
        const int value = stage ? (held[0][0].dpiStageCurrent + 1) % held[0][0].dpiStageCount
                                : (held[0][0].reportRate == 1 ? 2 : 1);
        auto write = [&] { return stage ? SetFlashCurrentDPI(value) : SetFlashReportRate(value); };
        if (afterARead) {
            holdLibrary();
            SettingsImage::requestFullRead();
            SettingsImage::askDeviceState(SettingsImage::DeviceState(part));
            bool written = false;
            pages->onImage = [&] {
                if (!written)
                    written = write();
            };
            settle();
            pages->onImage = nullptr;
            QVERIFY(written);
        } else {
            SimulationControl::setAnswerDelay(200);
            SettingsImage::askDeviceState(SettingsImage::DeviceState(part));
            SimulationControl::setAnswerDelay(0);
            QVERIFY(write());
            settle();
        }
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle() && !SettingsImage::awaitsAnswers(), 5000);
        settle();
        QCOMPARE(int(stored("m1", 0).bytes()[offset]), value);
        QCOMPARE(int(SettingsImage::snapshot().bytes()[offset]), value);
    }

    void answerOfAGivenUpQuestion_data()
    {
        using State = SettingsImage::DeviceState;
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("offset");
        QTest::newRow("current stage")
            << int(State::CurrentStage) << int(offsetof(FlashDataMap, dpiStageCurrent));
        QTest::newRow("report rate") << int(State::ReportRate) << int(offsetof(FlashDataMap, reportRate));
        QTest::newRow("light bar") << int(State::LightBar) << int(offsetof(FlashDataMap, lightSpeed));
        QTest::newRow("DPI indicator")
            << int(State::DpiIndicator) << int(offsetof(FlashDataMap, dpiLedSpeed));
    }

    // A slow mouse's answer to a question given up after the answer limit comes after
    // the user changed that part and the question was asked again. It answers the
    // question given up, with what the mouse had before the change: it is not taken for
    // the newer question's answer, so the next change the user makes does not send the
    // old value back over the user's, not even for a while.
    void answerOfAGivenUpQuestion()
    {
        QFETCH(int, part);
        QFETCH(int, offset);
        using State = SettingsImage::DeviceState;
        // Values a report of the light bar or the indicator may hold.
        fitToRanges(held[0][0]);
        QVERIFY(SimulationControl::setStoredImage(pathA, held[0][0]));
        SettingsImage::requestFullRead();
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][0]));
        rereadWhenOnline = rereadDeferred = deviceStatusChanged = false;

        const int before = byteAt(held[0][0], offset);
        std::function<bool(int)> write;
        int value = 0;
        switch (State(part)) {
        case State::CurrentStage:
            value = (before + 1) % held[0][0].dpiStageCount;
            write = SetFlashCurrentDPI;
            break;
        case State::ReportRate:
            value = before == 1 ? 2 : 1;
            write = SetFlashReportRate;
            break;
        case State::LightBar:
            value = (before + 1) % 10;
            write = SetFlashLightSpeed;
            break;
        default:
            value = before % 5 + 1;
            write = SetFlashDPILedSpeed;
            break;
        }
        Clock::setManual(true);
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        SimulationControl::setAnswerDelay(500);
        SettingsImage::askDeviceState(State(part));
        // The user's change reaches the mouse while the answer is on its way.
        QVERIFY(write(value));
        held[0][0].bytes()[offset] = uint8_t(value);
        SimulationControl::takeImagesTaken();
        // Given up, and asked again: its answer comes well after the old one.
        SimulationControl::setAnswerDelay(3000);
        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        worker->SlotCheckOnline();
        SimulationControl::setAnswerDelay(0);
        // The old answer has arrived; the new one has not.
        QTest::qWait(qMax(0, 1500 - int(sinceAsked.elapsed())));
        QVERIFY(SetFlashDebounce(9));
        held[0][0].debounceMs = 9;
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::eventsDelivered(), 10000);
        settle();
        // Whatever is still owed is asked and answered.
        for (int check = 0; check < 3; ++check) {
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            worker->SlotCheckOnline();
            // Long: on a busy machine the other thread can be held for seconds.
            QVERIFY(worker->wait(20000));
            WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::eventsDelivered(), 10000);
            settle();
        }
        QVERIFY(!SettingsImage::awaitsAnswers());
        // Not even for a while did the mouse get the old value back.
        for (const FlashDataMap &taken : SimulationControl::takeImagesTaken())
            QCOMPARE(byteAt(taken, offset), value);
        QCOMPARE(flashDifference(), QString());
        QCOMPARE(firstDifference(SettingsImage::snapshot(), held[0][0]), QString());
    }

    // The profile asked before a factory reset is answered after the clear went out:
    // the mouse is on profile 0 after the reset, and its reset image is its own.
    void profileAnswerInFlightOverAReset()
    {
        QVERIFY(SettingsImage::switchProfile(2));
        settle();
        SettingsImage::requestFullRead();
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][2]));
        // The switch's settings-change re-read is long done (the read above).
        rereadDeferred = false;
        rereadWhenOnline = false;
        deviceStatusChanged = false;
        FlashDataMap factory;
        QVERIFY(SimulationControl::storedImage("fresh", &factory));
        holdLibrary();
        SettingsImage::askDeviceState(SettingsImage::DeviceState::Profile);
        QCOMPARE(FactoryReset::run([] { return true; }, nullptr), FactoryReset::Result::Done);
        settle();
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle() && !SettingsImage::awaitsAnswers(), 5000);
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(factory));
        Clock::setManual(true);
        for (int check = 0; check < 5; ++check) {
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            worker->SlotCheckOnline();
            settle();
        }
        QVERIFY(!SettingsImage::holdsOtherProfile());
        QVERIFY(SetFlashDebounce(9));
        settle();
        QCOMPARE(int(stored("m1", 0).debounceMs), 9);
    }

    void pulledOutMouseIsReadAgain_data()
    {
        QTest::addColumn<bool>("pulledOut");
        QTest::addColumn<bool>("windowLeft");
        QTest::newRow("pulled out during a firmware run") << true << false;
        QTest::newRow("pulled out, the window gone to the list") << true << true;
        QTest::newRow("never pulled out") << false << false;
    }

    // A mouse pulled out and plugged in again may come back changed, its battery and
    // settings among it: once it answers, the worker's check reads it again. Nothing is
    // read of a mouse that stayed, or once the window has left it.
    void pulledOutMouseIsReadAgain()
    {
        QFETCH(bool, pulledOut);
        QFETCH(bool, windowLeft);
        // A firmware run keeps the window on the mouse while it is out.
        upgradeIdle = false;
        if (pulledOut) {
            QVERIFY(SimulationControl::unplug(pathA));
            MainPageUsbChangedCallback();
            QVERIFY(SimulationControl::setBatteryLevel(pathA, 42));
            QVERIFY(SimulationControl::setStoredImage(pathA, held[0][1]));
            QVERIFY(SimulationControl::plug(pathA));
        }
        MainPageUsbChangedCallback();
        upgradeIdle = true;
        if (windowLeft) {
            SettingsImage::release();
            // As a firmware run ending on the list does.
            SettingsImage::oweFullRead();
        }
        settle();

        SimulationControl::resetCallCounts();
        QSignalSpy batteries(PostMsg::Instance(), &PostMsg::SigBattery);
        worker->SlotCheckOnline();
        settle();
        const bool read = pulledOut && !windowLeft;
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), int(read));
        QVERIFY(!SettingsImage::awaitsAnswers());
        if (!read)
            return;
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][1]));
        QVERIFY(!batteries.isEmpty());
        QCOMPARE(batteries.last().at(1).toInt(), 42);
    }

    void writeWhileTheReadIsOwed_data()
    {
        QTest::addColumn<bool>("pulledOut"); // else asleep while its read was lost
        QTest::newRow("pulled out and plugged in again") << true;
        QTest::newRow("asleep while its read was lost") << false;
    }

    // The mouse was out of reach and came back changed (another computer, its own
    // buttons). Until its owed read arrives, the image held from before is not its own:
    // it is not sent as it stands, and a write is refused and asks for the read at once,
    // instead of putting the old image back over the change. Once read, a write keeps
    // the change.
    void writeWhileTheReadIsOwed()
    {
        QFETCH(bool, pulledOut);
        upgradeIdle = false; // the window stays on the mouse while it is out
        FlashDataMap changed = held[0][0];
        changed.dpiStage[0].red = uint8_t(changed.dpiStage[0].red + 1);
        if (pulledOut) {
            QVERIFY(SimulationControl::unplug(pathA));
            MainPageUsbChangedCallback();
            QVERIFY(SimulationControl::setStoredImage(pathA, changed));
            QVERIFY(SimulationControl::plug(pathA));
            MainPageUsbChangedCallback();
        } else {
            Clock::setManual(true);
            QVERIFY(SimulationControl::setOnline("m1", false));
            SettingsImage::requestFullRead();
            settle();
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            SettingsImage::askAgainForLostReads();
            QVERIFY(SimulationControl::setStoredImage(pathA, changed));
            QVERIFY(SimulationControl::setOnline("m1", true));
        }
        settle();
        QVERIFY(SettingsImage::awaitsAnswers());
        SimulationControl::resetCallCounts();
        SimulationControl::takeImagesTaken();

        // The image as it stands, as a receiver light change sends it, stays here too.
        SendFlashData();
        QVERIFY(!SetFlashDebounce(9));
        settle();
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(changed));
        // Only the read image goes back, as after every read.
        for (const FlashDataMap &taken : SimulationControl::takeImagesTaken())
            QCOMPARE(firstDifference(taken, changed), QString());
        QVERIFY(SetFlashDebounce(9));
        settle();
        held[0][0] = changed;
        held[0][0].debounceMs = 9;
        QCOMPARE(flashDifference(), QString());
    }

    // Event 9 of A delivered after the user opened B belongs to A: nothing is armed
    // for B, and A's image is neither shown as B's nor cleared on B.
    void resetReportOfTheOldDevice()
    {
        SelectDeviceAndStartWorker(recordOf(pathB));
        SimulationControl::injectEvent(
            SimulationControl::eventHeader(DeviceEvent::SettingsCleared), QByteArray(1, '\0'));
        settle();
        QVERIFY(!resetKeyDefaultsPending && !resetReadPending);
        workerRunRequest = true;
        runPass();
        settle();
        QCOMPARE(flashDifference(), QString());
        QVERIFY(!pages->images.isEmpty());
        for (const QByteArray &shown : qAsConst(pages->images))
            QCOMPARE(shown, bytesOf(held[1][0]));
    }

    // Questions about the parts of the image (the current stage, the report rate, the
    // light bar, the DPI indicator) answered slowly, some given up and asked again, mixed
    // with the user's changes of those parts and of other settings, profile switches
    // (from the window and the mouse's button), full reads and openings of the other
    // mouse, and slow full reads left on their way as the window goes back to the list
    // and opens the other mouse, maybe, and the same one again before the answer comes.
    // Once each round has settled, every profile of both mice holds exactly what
    // the user set, and the image is the opened mouse's. A failed run is replayed with
    // PARTANSWERS_SEED set to the seed it printed.
    void partAnswersMixedWithChanges()
    {
        QByteArray log;
        MixRun mix("PARTANSWERS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        // Every profile holds values a report of a part may carry.
        SettingsImage::release();
        for (int m = 0; m < 2; ++m) {
            const QByteArray path = m == 0 ? pathA : pathB;
            QVERIFY(UsbServerC_Start(path.constData(), path.constData(), nullptr));
            for (int p = 3; p >= 0; --p) {
                QVERIFY(UsbServer_SetCurrentConfig(uint8_t(p)));
                fitToRanges(held[m][p]);
                QVERIFY(SimulationControl::setStoredImage(path, held[m][p]));
            }
        }
        settle();
        QVERIFY(SettingsImage::bind(pathA, recordOf(pathA), DeviceDataCallback));
        SettingsImage::requestFullRead();
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held[0][0]));
        Clock::setManual(true);

        const QByteArray paths[2] = { pathA, pathB };
        int opened = 0;
        int active[2] = { 0, 0 };
        using State = SettingsImage::DeviceState;
        const State parts[4]
            = { State::CurrentStage, State::ReportRate, State::LightBar, State::DpiIndicator };
        const int rates[] = { 1, 2, 4, 8, 16, 32, 64 };

        // The part asked about last: the user changes it more often than others.
        int lastAsked = 0;
        // A change the user makes; an acknowledged one is what the profile holds.
        auto change = [&] {
            FlashDataMap &image = held[opened][active[opened]];
            const int kind = random.bounded(2) == 0 ? lastAsked : int(random.bounded(6));
            int value = 0;
            std::size_t offset = 0;
            bool written = false;
            switch (kind) {
            case 0:
                value = int(random.bounded(int(image.dpiStageCount)));
                offset = offsetof(FlashDataMap, dpiStageCurrent);
                written = SetFlashCurrentDPI(value);
                break;
            case 1:
                value = rates[random.bounded(7)];
                offset = offsetof(FlashDataMap, reportRate);
                written = SetFlashReportRate(value);
                break;
            case 2:
                value = int(random.bounded(10));
                offset = offsetof(FlashDataMap, lightSpeed);
                written = SetFlashLightSpeed(value);
                break;
            case 3:
                value = int(random.bounded(1, 6));
                offset = offsetof(FlashDataMap, dpiLedSpeed);
                written = SetFlashDPILedSpeed(value);
                break;
            default:
                value = int(random.bounded(16));
                offset = offsetof(FlashDataMap, debounceMs);
                written = SetFlashDebounce(value);
                break;
            }
            log += " set " + QByteArray::number(int(offset)) + "=" + QByteArray::number(value)
                + (written ? "" : " refused");
            if (written)
                image.bytes()[offset] = uint8_t(value);
        };
        bool gaveUpSinceDelivered = false;
        auto allDelivered = [&] {
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), log.constData(), 10000);
            settle();
            gaveUpSinceDelivered = false;
        };
        // The online poll's check after the answer limit: what was given up is asked again.
        // A read given up is taken for lost twice the limit after it was asked: an answer
        // later than that may be taken for a newer read's, so none is let be that late.
        auto giveUp = [&](int delayMs) {
            if (gaveUpSinceDelivered)
                allDelivered();
            gaveUpSinceDelivered = true;
            log += " give up";
            SimulationControl::setAnswerDelay(delayMs);
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            worker->SlotCheckOnline();
            SimulationControl::setAnswerDelay(0);
            // Long: on a busy machine the other thread can be held for seconds.
            QVERIFY2(worker->wait(20000), log.constData());
        };

        for (mix.startRounds(20000); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2:").arg(mix.seed()).arg(mix.round()).toUtf8();
            const int steps = int(random.bounded(2, 10));
            for (int step = 0; step < steps && !QTest::currentTestFailed(); ++step) {
                switch (random.bounded(11)) {
                case 0: {
                    // A question outlives its give-up: asked again, slower, after the
                    // user changed that part, and its answer comes in between.
                    lastAsked = int(random.bounded(4));
                    const int delayMs = int(random.bounded(100, 600));
                    log += " ask " + QByteArray::number(int(parts[lastAsked])) + " late "
                        + QByteArray::number(delayMs);
                    QElapsedTimer asked;
                    asked.start();
                    SimulationControl::setAnswerDelay(delayMs);
                    SettingsImage::askDeviceState(parts[lastAsked]);
                    SimulationControl::setAnswerDelay(0);
                    if (random.bounded(4) != 0)
                        change();
                    giveUp(delayMs + int(random.bounded(1500)));
                    QTest::qWait(qMax(0, delayMs + 100 - int(asked.elapsed())));
                    break;
                }
                case 1: {
                    lastAsked = int(random.bounded(4));
                    const State part = parts[lastAsked];
                    const int delayMs = int(random.bounded(900));
                    log += " ask " + QByteArray::number(int(part)) + " late " + QByteArray::number(delayMs);
                    SimulationControl::setAnswerDelay(delayMs);
                    SettingsImage::askDeviceState(part);
                    SimulationControl::setAnswerDelay(0);
                    break;
                }
                case 2:
                case 3:
                case 4:
                    change();
                    break;
                case 5:
                    // Asked again slower than before at times: the user sees the old
                    // answer's time out.
                    giveUp(int(random.bounded(2)) * int(random.bounded(2000)));
                    break;
                case 6: {
                    const int profile = int(random.bounded(4));
                    if (random.bounded(2) == 0) {
                        log += " switch " + QByteArray::number(profile);
                        if (SettingsImage::switchProfile(profile))
                            active[opened] = profile;
                    } else {
                        // The mouse's button, pressed with nothing on its way: whatever the
                        // mouse said before the press and we answer after it (a change, or
                        // an image sent back) would race the press itself.
                        allDelivered();
                        log += " button " + QByteArray::number(profile);
                        QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
                        active[opened] = profile;
                        allDelivered();
                    }
                    break;
                }
                case 7:
                    log += " read";
                    SimulationControl::setAnswerDelay(int(random.bounded(2)) * int(random.bounded(900)));
                    SettingsImage::requestFullRead();
                    SimulationControl::setAnswerDelay(0);
                    break;
                case 8:
                    if (random.bounded(3) == 0) {
                        opened = 1 - opened;
                        log += " open " + paths[opened];
                        SelectDeviceAndStartWorker(recordOf(paths[opened]));
                        runPass();
                    }
                    break;
                case 9: {
                    // The settings change after the slow read is asked, by the user or on
                    // the mouse while the list shows: its answer would put back what the
                    // mouse held before.
                    const int delayMs = int(random.bounded(1200, 1800));
                    log += " slow read " + QByteArray::number(delayMs);
                    SimulationControl::setAnswerDelay(delayMs);
                    SettingsImage::requestFullRead();
                    SimulationControl::setAnswerDelay(0);
                    const bool onTheMouse = random.bounded(2) == 0;
                    if (!onTheMouse)
                        change();
                    log += " list";
                    backToTheList();
                    if (onTheMouse) {
                        FlashDataMap &image = held[opened][active[opened]];
                        image.debounceMs = uint8_t((image.debounceMs + 1 + random.bounded(15)) % 16);
                        log += " debounce " + QByteArray::number(image.debounceMs) + " on the mouse";
                        QVERIFY(SimulationControl::setStoredImage(paths[opened], image));
                    }
                    if (random.bounded(2) == 0) {
                        log += " open " + paths[1 - opened] + ", list";
                        SelectDeviceAndStartWorker(recordOf(paths[1 - opened]));
                        runPass();
                        backToTheList();
                    }
                    log += " open " + paths[opened];
                    SelectDeviceAndStartWorker(recordOf(paths[opened]));
                    runPass();
                    break;
                }
                default: {
                    // Answers arrive while the user looks.
                    const int waitMs = int(random.bounded(1000));
                    log += " wait " + QByteArray::number(waitMs);
                    QTest::qWait(waitMs);
                    break;
                }
                }
            }
            if (QTest::currentTestFailed())
                return;
            // Settled: every answer in, every question owed asked and answered.
            allDelivered();
            for (int check = 0; check < 8 && SettingsImage::awaitsAnswers(); ++check) {
                giveUp(0);
                allDelivered();
            }
            QVERIFY2(!SettingsImage::awaitsAnswers(), log.constData());
            qInfo("%s", log.constData());
            const QString difference = flashDifference();
            QVERIFY2(difference.isEmpty(), qPrintable(log + ": " + difference));
            const QString shown = firstDifference(SettingsImage::snapshot(), held[opened][active[opened]]);
            QVERIFY2(shown.isEmpty(), qPrintable(log + ": the image " + shown));
        }
    }

    // Writes with distinct values mixed with full reads, late answers, profile switches
    // (from the list and the mouse's button), device switches, unplugging, pairings and
    // factory resets, some while a page's slot holds the library thread and some from
    // inside that slot: every acknowledged write ends on
    // the mouse and profile it was made for, and no profile holds another's image.
    void nothingLostUnderLoad()
    {
        FlashDataMap factory;
        QVERIFY(SimulationControl::storedImage("fresh", &factory));
        const QByteArray paths[2] = { pathA, pathB };
        int opened = 0;
        int active[2] = { 0, 0 };
        quint32 counter = 0;
        int acknowledged = 0;
        QRandomGenerator random(35);

        // One write with a value no other write has; an acknowledged one goes into held.
        auto write = [&] {
            ++counter;
            const int stage = int(counter % FlashDataMap::StageCount);
            const uint8_t r = uint8_t(counter >> 16), g = uint8_t(counter >> 8), b = uint8_t(counter);
            if (!SetFlashDPIColor(stage, r, g, b))
                return;
            ++acknowledged;
            DpiStage &target = held[opened][active[opened]].dpiStage[stage];
            target.red = r;
            target.green = g;
            target.blue = b;
        };
        pages->onImage = [&] {
            if (random.bounded(3) == 0)
                write();
        };

        for (int round = 0; round < 160; ++round) {
            const bool hold = random.bounded(3) == 0;
            if (hold)
                holdLibrary();
            switch (random.bounded(12)) {
            case 0:
            case 1:
            case 2:
                write();
                write();
                break;
            case 3:
                SettingsImage::requestFullRead();
                write();
                break;
            case 4: {
                const int profile = int(random.bounded(4));
                if (random.bounded(2) == 0) {
                    // The mouse's own button, at times with a read on its way. A write
                    // before its report arrives would race the press itself: none then,
                    // not even from a page's slot. The press comes while the library
                    // thread is held, so it never falls between an answer and our
                    // reply to it, as no test could time it.
                    if (!hold)
                        holdLibrary();
                    if (random.bounded(2) == 0)
                        SettingsImage::requestFullRead();
                    const auto writeOnImage = std::exchange(pages->onImage, nullptr);
                    if (UsbServer_SetCurrentConfig(uint8_t(profile)))
                        active[opened] = profile;
                    settle();
                    pages->onImage = writeOnImage;
                } else if (SettingsImage::switchProfile(profile)) {
                    active[opened] = profile;
                }
                write();
                if (random.bounded(2) == 0)
                    SettingsImage::requestFullRead();
                break;
            }
            case 5:
            case 6:
                opened = 1 - opened;
                SelectDeviceAndStartWorker(recordOf(paths[opened]));
                write();
                runPass();
                write();
                break;
            case 7:
                QVERIFY(SimulationControl::unplug(paths[opened]));
                write();
                QVERIFY(SimulationControl::plug(paths[opened]));
                SettingsImage::requestFullRead();
                break;
            case 8:
                // The wait runs once the mouse cleared itself; writes from then on count.
                FactoryReset::run([] { return true; },
                    [&] {
                        for (FlashDataMap &profile : held[opened])
                            profile = factory;
                        active[opened] = 0;
                        write();
                        settle();
                    });
                break;
            case 9:
                // A pairing binds the library to the receiver for itself; the
                // configuration window binds its device again once it ends.
                QVERIFY(SettingsImage::bindForPairing(paths[opened], nullptr));
                write();
                QVERIFY(SettingsImage::rebindAfterPairing(paths[opened], DeviceDataCallback));
                write();
                break;
            case 10: {
                // A question about the current stage answered late, and the stage
                // written before the answer comes.
                SimulationControl::setAnswerDelay(int(random.bounded(60)));
                SettingsImage::askDeviceState(SettingsImage::DeviceState::CurrentStage);
                SimulationControl::setAnswerDelay(0);
                FlashDataMap &image = held[opened][active[opened]];
                const int stage = int(random.bounded(int(image.dpiStageCount)));
                if (SetFlashCurrentDPI(stage))
                    image.dpiStageCurrent = uint8_t(stage);
                write();
                // The answer is due by then: a later hold must not wait behind it.
                QTest::qWait(70);
                settle();
                QCOMPARE(flashDifference(), QString());
                break;
            }
            default:
                if (SettingsImage::holdsOtherProfile())
                    SettingsImage::requestFullRead();
                settle();
                write();
                break;
            }
            // A hold ends here at the latest: a second one would wait behind it.
            if (hold || random.bounded(2) == 0)
                settle();
        }
        settle();
        pages->onImage = nullptr;
        QCOMPARE(flashDifference(), QString());
        // The run wrote something worth checking.
        QVERIFY2(acknowledged > 50, qPrintable(QString::number(acknowledged)));
    }
};

QTEST_MAIN(TestImageOwner)
#include "tst_imageowner.moc"
