#include "DeviceRead.h"
#include "ImageFixtures.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "hidusb/BackendRegistry.h"
#include "hidusb/FlashWriter.h"
#include "hidusb/LibraryThread.h"
#include "hidusb/SimulatedBackend.h"
#include "hidusb/SimulationControl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

// Stands in for the pages: blocking image slots that log when they ran and on which thread.
class PageProbe : public QObject
{
    Q_OBJECT
public:
    // The emit hooks add from the worker thread while the test reads: every use locks.
    std::mutex mutex;
    QStringList log;
    QList<QByteArray> images;
    bool allOnGuiThread = true;

    void add(const QString &entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        log << entry;
    }
    QStringList entries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    void slotRan(const QString &name, const FlashDataMap *image = nullptr)
    {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        if (image)
            images << QByteArray(reinterpret_cast<const char *>(image), sizeof *image);
        add(QStringLiteral("slot ") + name);
    }

public slots:
    void SlotUpDataButtonUIButton(FlashDataMap DataMap) { slotRan("key", &DataMap); }
    void SlotUpDataLightUILight(FlashDataMap DataMap) { slotRan("light", &DataMap); }
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap) { slotRan("sensor", &DataMap); }
    void SlotForm() { slotRan("form"); }
    void SlotFormReset() { slotRan("reset"); }
};

// How a settings change put off by the re-read throttle meets a read asked after it.
enum class PutOff { ProfileReadAnswered, ProfileReadOnItsWay, SettingsAlone };

// A pass that comes to attach waits here (Worker::beforeAttachForTests) until the test
// lets it go, as a busy machine may hold the worker thread; never for longer than 20 s.
std::atomic<bool> passHeld { false };
std::atomic<bool> passLetGo { false };
void holdThePass()
{
    passHeld = true;
    QElapsedTimer held;
    held.start();
    while (!passLetGo && held.elapsed() < 20000)
        QThread::msleep(1);
}

// The default devices, whose mouse gives the next `asleepAnswers` online questions
// "offline" and is awake from then on: a mouse waking between two questions.
class WakingMouse : public SimulatedBackend
{
public:
    std::atomic<int> asleepAnswers { 0 };

    static WakingMouse *install()
    {
        FlashWriter::flushAll();
        LibraryThread::instance()->clear();
        auto backend = std::make_shared<WakingMouse>();
        BackendRegistry::install(backend);
        backend->loadScenario(SimulatedBackend::defaultScenario());
        return backend.get();
    }

    bool online(const QByteArray &path) override
    {
        int asleep = asleepAnswers.load();
        while (asleep > 0)
            if (asleepAnswers.compare_exchange_weak(asleep, asleep - 1))
                return false;
        return SimulatedBackend::online(path);
    }
};

class TestWorker : public QObject
{
    Q_OBJECT

    PageProbe *probe = nullptr;
    Worker *worker = nullptr;
    QList<QMetaObject::Connection> hooks;

    void runPass()
    {
        worker->start();
        WAIT_VERIFY(worker->isFinished());
    }

    static int attachCalls()
    {
        return SimulationControl::callCount("UsbServerC_Start")
            + SimulationControl::callCount("UsbServer_SetPCDriverStatus")
            + SimulationControl::callCount("UsbServer_ReadAllFlashData");
    }

    // The receiver of the default scenario with its mouse online, opened.
    static QByteArray openOnlineReceiver()
    {
        const QByteArray path = "sim:receiver4:0";
        DeviceAllInfo record;
        record.path = QString::fromLatin1(path);
        IdentifyDevice(record, path.constData());
        emit PostMsg::Instance()->SigSelectMouseInfo(record);
        devicePath = path;
        return path;
    }

    // A mouse that does not answer, with a cache file: its pass waits in the page
    // slots until this thread runs events.
    static QByteArray openOfflineMouse()
    {
        const QByteArray path = "offline-mouse";
        DeviceAllInfo record;
        record.path = QString::fromLatin1(path);
        record.cidMid = 0x0117;
        emit PostMsg::Instance()->SigSelectMouseInfo(record);
        devicePath = path;
        WriteDeviceInfoFile(deviceCacheName, fittedPatternImage(1, 13));
        return path;
    }

    // Runs events until no pass runs and the library has delivered everything.
    void settle()
    {
        QVERIFY2(
            runEventsUntilQuiet([this] { return worker->isFinished() && SimulationControl::libraryIdle(); }),
            "the worker or the library stayed busy");
    }

private slots:
    void init()
    {
        PostMsg *hub = PostMsg::Instance();
        probe = new PageProbe;
        // Direct hooks run on the emitting thread at the moment of the emit, before the
        // blocking delivery to the probe.
        hooks << connect(hub, &PostMsg::SigUpDataLightUIButton, [this] { probe->add("emit key"); })
              << connect(hub, &PostMsg::SigUpDataLightLight, [this] { probe->add("emit light"); })
              << connect(hub, &PostMsg::SigUpDataLightSensor, [this] { probe->add("emit sensor"); })
              << connect(hub, &PostMsg::SigForm, [this] { probe->add("emit form"); })
              << connect(hub, &PostMsg::SigFormReset, [this] { probe->add("emit reset"); });
        PostMsg::ClearFailedConnections();
        const auto blocking = Qt::BlockingQueuedConnection;
        PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), probe,
            SLOT(SlotUpDataButtonUIButton(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigUpDataLightLight(FlashDataMap)), probe,
            SLOT(SlotUpDataLightUILight(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigUpDataLightSensor(FlashDataMap)), probe,
            SLOT(SlotUpDataSenSorUISensor(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigForm()), probe, SLOT(SlotForm()), blocking);
        PostMsg::Connect(SIGNAL(SigFormReset()), probe, SLOT(SlotFormReset()), blocking);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());

        ResetGlobals();
        mainPageActive = 1;
        SimulationControl::loadDefaultScenario();
        SimulationControl::resetCallCounts();
        worker = new Worker;
        workerThread = worker;
        DeviceAllInfo device;
        device.path = QStringLiteral("offline-mouse");
        device.cidMid = 0x0117;
        emit PostMsg::Instance()->SigSelectMouseInfo(device);
        QDir(AppDataDir() + "/Device_Info").removeRecursively();
    }

    void cleanup()
    {
        for (const auto &hook : hooks)
            disconnect(hook);
        hooks.clear();
        PostMsg::Detach(probe);
        delete probe;
        passLetGo = true;
        Clock::setManual(false);
        worker->Stop();
        // Long: on a busy machine the other thread can be held for seconds.
        QVERIFY2(worker->wait(20000), "the worker pass did not end");
        // Once no pass runs: a pass reads the hook as it comes to attach.
        Worker::beforeAttachForTests = nullptr;
        delete worker;
        workerThread = nullptr;
    }

    void selectionSetsDeviceAndCacheName()
    {
        QCOMPARE(currentDevice.path, QStringLiteral("offline-mouse"));
        QCOMPARE(deviceCacheName, QStringLiteral("Device_CID17_MID01.bin"));
    }

    void nothingWithoutRunRequest()
    {
        WriteDeviceInfoFile(deviceCacheName, fittedPatternImage(1, 13));
        workerRunRequest = false;
        deviceDataReady = true;
        runPass();
        QCOMPARE(probe->entries(), QStringList());
        QVERIFY(deviceDataReady);
        QVERIFY(!deviceOffline);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceOnLine"), 0);
        QCOMPARE(attachCalls(), 0);
    }

    void offlineFillsFromCache()
    {
        const FlashDataMap cached = fittedPatternImage(1, 13);
        WriteDeviceInfoFile(deviceCacheName, cached);
        runPass();
        // Each copy reached its page, on the GUI thread, before the next one went out.
        QCOMPARE(probe->entries(),
            QStringList({ "emit key", "slot key", "emit light", "slot light", "emit sensor", "slot sensor",
                "emit form", "slot form" }));
        QVERIFY(probe->allOnGuiThread);
        const QByteArray bytes = bytesOf(cached);
        QCOMPARE(probe->images, QList<QByteArray>({ bytes, bytes, bytes }));
        QVERIFY(deviceOffline);
        QVERIFY(!currentDevice.online);
        QVERIFY(!deviceDataReady);
        QVERIFY(!workerRunRequest);
        // Attached all the same, so the device's events arrive once it answers.
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 1);
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), 1);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
    }

    void offlineWithoutCacheResets()
    {
        runPass();
        QCOMPARE(probe->entries(), QStringList({ "emit reset", "slot reset" }));
        QVERIFY(deviceOffline);
        QCOMPARE(attachCalls(), 3);
    }

    void offlineWithShortCacheResets()
    {
        QDir().mkpath(AppDataDir() + "/Device_Info");
        QFile file(AppDataDir() + "/Device_Info/" + deviceCacheName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("0000000A") + QByteArray(10, '\x07'));
        file.close();
        runPass();
        QCOMPARE(probe->entries(), QStringList({ "emit reset", "slot reset" }));
    }

    void hiddenConfigurationWindowAttachesNothing()
    {
        mainPageActive = 0;
        runPass();
        QCOMPARE(probe->entries(), QStringList());
        QVERIFY(!deviceOffline);
        QVERIFY(!workerRunRequest);
    }

    void unchangedSecondPassIsQuiet()
    {
        runPass();
        QCOMPARE(probe->entries().size(), 2);
        SimulationControl::resetCallCounts();
        workerRunRequest = true;
        runPass();
        QCOMPARE(probe->entries().size(), 2);
        // Only the online test of a device last seen offline.
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceOnLine"), 1);
        QCOMPARE(attachCalls(), 0);
    }

    void onlineFullReadReachesThePages()
    {
        const QByteArray path = openOnlineReceiver();
        QSignalSpy param(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        runPass();
        WAIT_COMPARE(probe->entries().size(), 8);
        QCOMPARE(probe->entries(),
            QStringList({ "emit key", "slot key", "emit light", "slot light", "emit sensor", "slot sensor",
                "emit form", "slot form" }));
        QVERIFY(probe->allOnGuiThread);
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(path, &stored));
        const QByteArray bytes = bytesOf(stored);
        QCOMPARE(probe->images, QList<QByteArray>({ bytes, bytes, bytes }));
        WAIT_COMPARE(param.count(), 1);
        QCOMPARE(param.first().first().toInt(), 0);
        QVERIFY(currentDevice.online);
        QVERIFY(deviceDataReady);
        QVERIFY(!deviceOffline);
        QCOMPARE(attachCalls(), 3);
        WAIT_VERIFY(SimulationControl::libraryIdle());

        // Same device, same state: no second attach, until the configuration window was left.
        workerRunRequest = true;
        runPass();
        QCOMPARE(attachCalls(), 3);
        emit PostMsg::Instance()->SigMainPageChange();
        workerRunRequest = true;
        runPass();
        QCOMPARE(attachCalls(), 6);
        WAIT_VERIFY(SimulationControl::libraryIdle());
    }

    void reReadAnnouncement_data()
    {
        QTest::addColumn<bool>("statusChanged");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QList<int>>("params");
        QTest::newRow("plain attach") << false << false << QList<int> { 0 };
        QTest::newRow("import or reset runs") << false << true << QList<int> {};
        QTest::newRow("device reported a change") << true << false << QList<int> { 1 };
        QTest::newRow("change reported while busy") << true << true << QList<int> { 1 };
    }
    void reReadAnnouncement()
    {
        QFETCH(bool, statusChanged);
        QFETCH(bool, busy);
        QFETCH(QList<int>, params);
        openOnlineReceiver();
        deviceStatusChanged = statusChanged;
        settingsBusy = busy;
        QSignalSpy param(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        runPass();
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QList<int> got;
        for (const auto &args : qAsConst(param))
            got << args.first().toInt();
        QCOMPARE(got, params);
        QVERIFY(!deviceStatusChanged);
        WAIT_COMPARE(probe->entries().size(), 8);
    }
    void pollEvery1300ms()
    {
        QVERIFY(onlineTimer);
        QCOMPARE(onlineTimer->parent(), worker);
        QCOMPARE(onlineTimer->interval(), 1300);
        QVERIFY(onlineTimer->isActive());
    }

    void pollWithWindowHidden_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("staysOffline");
        QTest::newRow("mode 0 keeps polling") << 0 << true;
        QTest::newRow("other mode stops") << 4 << false;
    }
    void pollWithWindowHidden()
    {
        QFETCH(int, mode);
        QFETCH(bool, staysOffline);
        mainPageActive = 0;
        deviceOffline = true;
        currentDevice.mode = uint8_t(mode);
        QSignalSpy closed(PostMsg::Instance(), &PostMsg::SigCloseOffOnline);
        worker->SlotCheckOnline();
        QCOMPARE(deviceOffline.load(), staysOffline);
        QCOMPARE(closed.count(), 0);
    }

    void pollQuietWhileUpgradeRuns()
    {
        deviceOffline = true;
        upgradeIdle = false;
        attachedOnline = true;
        rereadWhenOnline = true;
        QSignalSpy closed(PostMsg::Instance(), &PostMsg::SigCloseOffOnline);
        worker->SlotCheckOnline();
        QVERIFY(deviceOffline);
        QVERIFY(attachedOnline);
        // No re-read pass: the re-read asked for is the full read the run's end owes.
        QVERIFY(!rereadWhenOnline);
        QVERIFY(!worker->isRunning());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceOnLine"), 0);
    }

    void pollSeesTheDeviceReturn_data()
    {
        QTest::addColumn<bool>("reread");
        QTest::newRow("no re-read asked for") << false;
        QTest::newRow("re-read asked for") << true;
    }
    void pollSeesTheDeviceReturn()
    {
        QFETCH(bool, reread);
        const QByteArray path = openOnlineReceiver();
        SimulationControl::setOnline(path, false);
        runPass(); // offline: filled from nothing, attached
        QVERIFY(deviceOffline);
        SimulationControl::resetCallCounts();
        QSignalSpy closed(PostMsg::Instance(), &PostMsg::SigCloseOffOnline);
        rereadWhenOnline = reread;

        worker->SlotCheckOnline();
        QCOMPARE(closed.count(), 0);
        QVERIFY(deviceOffline);

        SimulationControl::setOnline(path, true);
        worker->SlotCheckOnline();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!deviceOffline);
        QVERIFY(lastOnline);
        QVERIFY(!rereadWhenOnline);
        WAIT_VERIFY(worker->isFinished());
        // The re-read pass attaches again, because the poll forgot the attached state.
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), reread ? 1 : 0);
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), reread ? 1 : 0);
        WAIT_VERIFY(SimulationControl::libraryIdle());
        // Either way the mouse is read once, the read owed since it went off line, and
        // the pages get its own settings in place of what they showed meanwhile.
        WAIT_COMPARE(probe->entries().mid(2).size(), 8);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
    }

    // A re-read pass (the mouse reported a change of its settings, or answered the poll
    // after the offline notice) that finds the mouse gone again: the pages keep the
    // settings read from it, in place of the model's older cache or the factory values,
    // and the mouse is read once it answers.
    void rereadPassOfAMouseGoneAgain_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("changeReported");
        QTest::newRow("cache, change reported") << true << true;
        QTest::newRow("cache, notice") << true << false;
        QTest::newRow("no cache, change reported") << false << true;
        QTest::newRow("no cache, notice") << false << false;
    }

    void rereadPassOfAMouseGoneAgain()
    {
        QFETCH(bool, cached);
        QFETCH(bool, changeReported);
        const QByteArray path = openOnlineReceiver();
        if (cached)
            WriteDeviceInfoFile(deviceCacheName, fittedPatternImage(1, 13));
        runPass();
        settle();
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(path, &stored));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(stored));
        QCOMPARE(probe->entries().size(), 8);
        probe->log.clear();
        probe->images.clear();

        // Asked for the re-read, then gone before its pass looks.
        if (changeReported)
            deviceStatusChanged = true;
        else
            attachedOnline = false; // as the poll leaves it when the mouse answered the notice
        rereadWhenOnline = true;
        QVERIFY(SimulationControl::setOnline(path, false));
        worker->SlotCheckOnline();
        settle();
        QCOMPARE(probe->entries(), QStringList());
        QVERIFY(deviceOffline);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(stored));

        // Back, it is read and its own settings reach the pages.
        QVERIFY(SimulationControl::setOnline(path, true));
        worker->SlotCheckOnline();
        settle();
        WAIT_VERIFY(probe->entries().contains("slot light"));
        QCOMPARE(probe->images.last(), bytesOf(stored));
    }

    // A start while a pass runs: the pass under way looked at the device opened before,
    // so a pass of its own must follow for the device opened meanwhile.
    void startDuringAPassIsNotLost()
    {
        openOfflineMouse();
        workerRunRequest = true;
        worker->StartPass();
        // Held in its first page slot: this thread runs no events.
        QElapsedTimer held;
        held.start();
        // A wait for a condition, long: a busy machine can hold the other thread for seconds.
        while (!probe->entries().contains("emit key") && held.elapsed() < 20000)
            QThread::usleep(200);
        QVERIFY2(probe->entries().contains("emit key"), "the pass never reached the pages");

        const QByteArray receiver = openOnlineReceiver();
        workerRunRequest = true;
        worker->StartPass();
        settle();
        QCOMPARE(SettingsImage::boundDevice().path, QString::fromLatin1(receiver));
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 2);
        QVERIFY(currentDevice.online);
        QVERIFY(!workerRunRequest);
        // The cache's copies, then the receiver's full read.
        WAIT_COMPARE(probe->entries().size(), 16);
    }

    // A full image of the device read before clears the request as it arrives; it may
    // come between a starter's request and the first step of its pass, which must run
    // all the same for the device opened meanwhile.
    void startedPassOutlivesAnArrivingImage()
    {
        const QByteArray receiver = openOnlineReceiver();
        workerRunRequest = false; // set by the starter, then cleared by the image
        worker->StartPass();
        settle();
        QCOMPARE(SettingsImage::boundDevice().path, QString::fromLatin1(receiver));
        QCOMPARE(attachCalls(), 3);
    }

    // Openings, leavings and starts in a random order, with events run or not in
    // between: once all has settled, the library is bound to the device opened last.
    void theDeviceOpenedLastIsBound()
    {
        QRandomGenerator random(7);
        int rounds = 0;
        QElapsedTimer time;
        time.start();
        for (int round = 0; round < 150 && time.elapsed() < 4000; ++round) {
            QByteArray opened;
            const int steps = 1 + random.bounded(4);
            for (int step = 0; step < steps; ++step) {
                opened = random.bounded(2) ? openOnlineReceiver() : openOfflineMouse();
                if (random.bounded(3) == 0)
                    emit PostMsg::Instance()->SigMainPageChange();
                workerRunRequest = true;
                worker->StartPass();
                const int turns = random.bounded(3);
                for (int turn = 0; turn < turns; ++turn)
                    QCoreApplication::processEvents();
            }
            settle();
            if (QTest::currentTestFailed())
                return;
            rounds = round + 1;
            QVERIFY2(SettingsImage::boundDevice().path == QString::fromLatin1(opened),
                qPrintable(QStringLiteral("round %1: bound to %2, opened %3")
                               .arg(round)
                               .arg(SettingsImage::boundDevice().path, QString::fromLatin1(opened))));
        }
        qInfo("%d rounds", rounds);
    }

    void pollOfflineDeviceStaysOffline()
    {
        deviceOffline = true;
        attachedOnline = true;
        rereadWhenOnline = true;
        QSignalSpy closed(PostMsg::Instance(), &PostMsg::SigCloseOffOnline);
        worker->SlotCheckOnline();
        QVERIFY(deviceOffline);
        QVERIFY(!lastOnline);
        QVERIFY(!attachedOnline); // the next pass attaches again
        QVERIFY(rereadWhenOnline);
        QCOMPARE(closed.count(), 0);
    }

    // The mouse changes its settings on its own (its profile button) and reports it, as
    // the dispatcher leaves the report; the polls that follow must have it read again.
    // Returns what it holds now.
    FlashDataMap changeSettingsOnTheMouse(const QByteArray &path)
    {
        FlashDataMap changed;
        if (!SimulationControl::storedImage(path, &changed))
            return changed;
        changed.debounceMs = uint8_t(changed.debounceMs % 20 + 1); // another value each time
        SimulationControl::setStoredImage(path, changed);
        rereadWhenOnline = true;
        deviceStatusChanged = true;
        return changed;
    }

    // Polls as the timer does, each followed by what it started, until the pages show
    // the image or the polls are used up.
    bool pollUntilThePagesShow(const FlashDataMap &image, int polls)
    {
        for (int poll = 0; poll < polls; ++poll) {
            worker->SlotCheckOnline();
            settle();
            const QList<QByteArray> images = probe->images;
            if (!images.isEmpty() && images.last() == bytesOf(image))
                return true;
        }
        return false;
    }

    // A mouse that wakes at some point of the opening: once it answers, a change it
    // reports is read, whichever of the online questions it first answered.
    void mouseWakingDuringTheOpeningIsReadOnItsChanges_data()
    {
        QTest::addColumn<int>("asleepAnswers");
        QTest::newRow("awake at the opening") << 0;
        QTest::newRow("wakes between the pass's two questions") << 1;
        QTest::newRow("wakes after the pass") << 2;
    }

    void mouseWakingDuringTheOpeningIsReadOnItsChanges()
    {
        QFETCH(int, asleepAnswers);
        WakingMouse *mouse = WakingMouse::install();
        const QByteArray path = openOnlineReceiver();
        mouse->asleepAnswers = asleepAnswers;
        runPass();
        settle();
        const FlashDataMap changed = changeSettingsOnTheMouse(path);
        QVERIFY2(pollUntilThePagesShow(changed, 3), "the mouse's change was never read");
        QVERIFY(lastOnline);
        QVERIFY(!deviceOffline);
    }

    // Opens the online receiver's mouse with the online checks the test's own, on the
    // manual clock past the re-read throttle, and reads it: its path and the profile it
    // named.
    // The mouse changes its own debounce in its flash, as a button on it would; held is
    // what it then holds.
    static bool changeTheMousesDebounce(const QByteArray &path, FlashDataMap *held)
    {
        if (!SimulationControl::storedImage(path, held))
            return false;
        held->debounceMs = uint8_t(held->debounceMs % 20 + 1);
        return SimulationControl::setStoredImage(path, *held);
    }

    void openOnManualClock(QByteArray *path, int *profile)
    {
        onlineTimer->stop();
        Clock::setManual(true);
        Clock::advance(2 * 3000);
        *path = openOnlineReceiver();
        QSignalSpy named(PostMsg::Instance(), &PostMsg::SigUpDataConfigUI);
        runPass();
        settle();
        for (const QList<QVariant> &args : qAsConst(named))
            if (args.at(0).toInt() == 4)
                *profile = args.at(1).toInt();
        QVERIFY2(*profile >= 0, "the mouse named no profile");
    }

    // The online check starts a pass for the mouse's report that its settings changed (its
    // profile button, whose report of the profile owes that profile's read), or for its
    // answer after the offline notice (its read owed since it was away). A busy machine
    // holds the pass before it asks its read while the online check runs again, or while
    // a mouse pairs to the receiver (the receiver's report, or a pairing of ours ending), or
    // a write is refused for the read owed:
    // that read is the pass's, and one read brings the mouse's settings. A pass that
    // attaches nothing (the window starts leaving) leaves the read owed to the online
    // check, which asks it once.
    void aHeldPassAndTheReadOwedAreOne_data()
    {
        QTest::addColumn<bool>("noticeEnds"); // else the profile button
        // 0 the online check, 1 a mouse paired, 2 leaving begins, 3 a write tried, 4 our
        // pairing ends
        QTest::addColumn<int>("meanwhile");
        QTest::newRow("profile button, online check") << false << 0;
        QTest::newRow("profile button, mouse paired") << false << 1;
        QTest::newRow("profile button, our pairing ends") << false << 4;
        QTest::newRow("profile button, leaving begins") << false << 2;
        QTest::newRow("notice's end, online check") << true << 0;
        QTest::newRow("notice's end, a write tried") << true << 3;
    }

    void aHeldPassAndTheReadOwedAreOne()
    {
        QFETCH(bool, noticeEnds);
        QFETCH(int, meanwhile);
        QByteArray path;
        int profile = -1;
        openOnManualClock(&path, &profile);
        if (QTest::currentTestFailed())
            return;
        if (noticeEnds) {
            // Away when a write tried it: the notice stands until the mouse answers.
            SettingsImage::oweFullRead();
            deviceOffline = true;
            rereadWhenOnline = true;
        } else {
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t((profile + 1) % 4)));
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && rereadWhenOnline,
                "the change reported asked no re-read", 10000);
        }
        // What the mouse holds now, which its read must bring: not what the pages show.
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(path, &held));
        held.debounceMs = uint8_t(SettingsImage::snapshot().debounceMs % 20 + 1);
        QVERIFY(SimulationControl::setStoredImage(path, held));
        settle();
        SimulationControl::resetCallCounts();

        passHeld = passLetGo = false;
        Worker::beforeAttachForTests = holdThePass;
        const auto letGo = qScopeGuard([] { passLetGo = true; });
        worker->SlotCheckOnline();
        WAIT_VERIFY2_WITH_TIMEOUT(passHeld, "the online check started no pass that attaches", 10000);
        if (meanwhile == 0) {
            worker->SlotCheckOnline();
        } else if (meanwhile == 1) {
            SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::PairResult),
                QByteArray(1, char(DeviceEvent::MousePaired)));
        } else if (meanwhile == 2) {
            worker->StopAttaching();
        } else if (meanwhile == 3) {
            QVERIFY(!SetFlashDebounce(held.debounceMs % 20 + 1));
        } else {
            QVERIFY(SettingsImage::bindForPairing(path, DeviceDataCallback));
            QVERIFY(SettingsImage::rebindAfterPairing(path, DeviceDataCallback));
        }
        // What that asked is answered before the pass goes on.
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 10000);
        passLetGo = true;
        settle();
        QVERIFY2(pollUntilThePagesShow(held, 3), "the mouse's settings never reached the pages");
        const int reads = SimulationControl::callCount("UsbServer_ReadAllFlashData");
        QVERIFY2(reads == 1, qPrintable(QStringLiteral("the mouse was read %1 times").arg(reads)));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held));
    }

    // The profile button pressed again inside the re-read throttle: its report of the
    // profile owes that profile's read, and the settings change it reports next is put off
    // to the throttle's end. The owed read, asked after both reports, brings the change:
    // the throttle's end asks no second one, whether that read was answered by then or is
    // still on its way. A change reported with no read asked after it is still read at the
    // throttle's end.
    void aChangePutOffInsideTheThrottle_data()
    {
        QTest::addColumn<int>("putOffRow");
        QTest::newRow("profile button, its read answered") << int(PutOff::ProfileReadAnswered);
        QTest::newRow("profile button, its read on its way") << int(PutOff::ProfileReadOnItsWay);
        QTest::newRow("settings alone") << int(PutOff::SettingsAlone);
    }

    void aChangePutOffInsideTheThrottle()
    {
        QFETCH(int, putOffRow);
        const PutOff putOff = PutOff(putOffRow);
        QByteArray path;
        int profile = -1;
        openOnManualClock(&path, &profile);
        if (QTest::currentTestFailed())
            return;
        // The first press, past the throttle: read at once, and the throttle starts.
        profile = (profile + 1) % 4;
        QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && rereadWhenOnline,
            "the first change reported asked no re-read", 10000);
        worker->SlotCheckOnline();
        settle();
        QVERIFY2(!rereadWhenOnline && !rereadDeferred, "the first change was not read at once");

        // The second, inside the throttle.
        Clock::advance(2000);
        SimulationControl::resetCallCounts();
        FlashDataMap held;
        if (putOff == PutOff::SettingsAlone) {
            QVERIFY(changeTheMousesDebounce(path, &held));
            QByteArray flags(7, '\0');
            flags[2] = 1;
            SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::StatusChanged), flags);
        } else {
            profile = (profile + 1) % 4;
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
        }
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && rereadDeferred,
            "the change reported inside the throttle was not put off", 10000);
        if (putOff != PutOff::SettingsAlone)
            QVERIFY(SimulationControl::storedImage(path, &held));
        // An online check inside the throttle asks the read owed; the next comes past the
        // throttle's end, within the answer limit of that read.
        if (putOff == PutOff::ProfileReadOnItsWay)
            SimulationControl::setAnswerDelay(1000);
        worker->SlotCheckOnline();
        if (putOff == PutOff::ProfileReadOnItsWay) {
            SimulationControl::setAnswerDelay(0);
            Clock::advance(1500);
            worker->SlotCheckOnline();
            WAIT_VERIFY2_WITH_TIMEOUT(
                SimulationControl::eventsDelivered() && SimulationControl::libraryIdle(),
                "the slow answer never came", 10000);
        }
        settle();
        Clock::advance(1500);
        QVERIFY2(pollUntilThePagesShow(held, 3), "the mouse's settings never reached the pages");
        worker->SlotCheckOnline();
        settle();
        QVERIFY(!rereadDeferred && !rereadWhenOnline);
        const int reads = SimulationControl::callCount("UsbServer_ReadAllFlashData");
        QVERIFY2(reads == 1, qPrintable(QStringLiteral("the change cost %1 full reads").arg(reads)));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held));
    }

    // A settings change the mouse reports is left to a full read asked before the online
    // check would read it with its wait: one on its way at the report, or, put off by the
    // re-read throttle, one asked after it. That read is lost (given up, dropped for the
    // mouse asleep a while, or answered in the name of a read given up before the change):
    // the online check reads the change as its own, with the wait notice, and one read more.
    void aChangeLeftToALostReadIsReadWithItsWait_data()
    {
        QTest::addColumn<bool>("putOff");
        QTest::addColumn<int>("loss"); // 0 given up, 1 asleep, 2 answered in an older name
        QTest::addColumn<int>("readsMade");
        QTest::newRow("a read on its way at the report, given up") << false << 0 << 2;
        QTest::newRow("a read on its way at the report, the mouse asleep") << false << 1 << 2;
        QTest::newRow("put off, a read asked after it, given up") << true << 0 << 2;
        // The pass's read is answered in the name of the read before it, which the indicator's
        // answer since has made stale: read once more.
        QTest::newRow("put off, a read asked after it, answered as an older one") << true << 2 << 4;
    }
    void aChangeLeftToALostReadIsReadWithItsWait()
    {
        QFETCH(bool, putOff);
        QFETCH(int, loss);
        QFETCH(int, readsMade);
        QByteArray path;
        int profile = -1;
        openOnManualClock(&path, &profile);
        if (QTest::currentTestFailed())
            return;
        FlashDataMap held;
        QVERIFY(changeTheMousesDebounce(path, &held));
        SimulationControl::resetCallCounts();
        QSignalSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        // The mouse never answers the first read asked.
        SimulationControl::failReads(1);
        if (loss == 2) {
            // Given up before the change, as the online check does first.
            SettingsImage::requestFullRead();
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 100);
            ReadDeferredStatus();
        }
        QByteArray flags(7, '\0');
        flags[2] = 1;
        if (putOff) {
            // An earlier change's re-read has just been asked.
            rereadTimer.restart();
            SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::StatusChanged), flags);
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && rereadDeferred,
                "the change reported inside the throttle was not put off", 10000);
            Clock::advance(1000);
            // Answered after the throttle's end; its answer is taken for the read given up.
            if (loss == 2)
                SimulationControl::setAnswerDelay(500);
            SettingsImage::requestFullRead();
            // The throttle's end, within the answer limit of that read.
            Clock::advance(2100);
            worker->SlotCheckOnline();
            QVERIFY2(!rereadWhenOnline && !rereadDeferred, "the change was not left to the read asked");
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the read never came", 10000);
            SimulationControl::setAnswerDelay(0);
            settle();
        } else {
            SettingsImage::requestFullRead();
            SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::StatusChanged), flags);
            WAIT_VERIFY2_WITH_TIMEOUT(
                SimulationControl::eventsDelivered(), "the change was never reported", 10000);
            settle();
            QVERIFY2(!rereadWhenOnline && !rereadDeferred, "the change was not left to the read asked");
        }

        if (loss == 0) {
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        } else if (loss == 1) {
            // The online check finds the mouse asleep, and drops what it was asked.
            QVERIFY(SimulationControl::setOnline(path, false));
            worker->SlotCheckOnline();
            settle();
            QVERIFY(SimulationControl::setOnline(path, true));
        }
        QVERIFY2(pollUntilThePagesShow(held, 3), "the mouse's change never reached the pages");
        // Polls enough for a wait asked after the pages showed the change.
        for (int poll = 0; poll < 2; ++poll) {
            worker->SlotCheckOnline();
            settle();
        }
        QList<int> params;
        for (const QList<QVariant> &args : qAsConst(waits))
            params << args.at(0).toInt();
        QVERIFY2(params == QList<int> { 1 }, "the change was read again without its wait notice");
        const int reads = SimulationControl::callCount("UsbServer_ReadAllFlashData");
        QVERIFY2(reads == readsMade, qPrintable(QStringLiteral("the change cost %1 full reads").arg(reads)));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held));
    }

    // A settings change the mouse reports while a pairing holds the page (the pass the poll
    // starts for it binds nothing), then the binding after the pairing reads the mouse
    // anew, which brings the change: no later pass raises a wait or a read for it.
    void aChangeReportedWhileAPairingHoldsThePage()
    {
        QByteArray path;
        int profile = -1;
        openOnManualClock(&path, &profile);
        if (QTest::currentTestFailed())
            return;
        FlashDataMap held;
        QVERIFY(changeTheMousesDebounce(path, &held));

        // The pairing takes the page and the receiver, as the pairing dialog does.
        mainPageActive = 0;
        QVERIFY(SettingsImage::bindForPairing(path, DeviceDataCallback));
        QByteArray flags(7, '\0');
        flags[2] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::StatusChanged), flags);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && rereadWhenOnline,
            "the change reported asked no re-read", 10000);
        worker->SlotCheckOnline();
        settle();

        // The dialog closes and gives the page back; the mouse is bound and read anew.
        mainPageActive = 1;
        SimulationControl::resetCallCounts();
        QSignalSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        QVERIFY(SettingsImage::rebindAfterPairing(path, DeviceDataCallback));
        settle();
        QVERIFY2(pollUntilThePagesShow(held, 3), "the mouse's settings never reached the pages");
        // Any later pass (the mouse's own report of its battery, say) finds nothing to do.
        workerRunRequest = true;
        worker->StartPass();
        settle();
        worker->SlotCheckOnline();
        settle();
        for (const QList<QVariant> &args : qAsConst(waits))
            QVERIFY2(args.at(0).toInt() != 1, "a wait was raised for the change the pairing's read brought");
        const int reads = SimulationControl::callCount("UsbServer_ReadAllFlashData");
        QVERIFY2(reads == 1, qPrintable(QStringLiteral("the change cost %1 full reads").arg(reads)));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held));
    }

    // Openings, leavings, a mouse waking at any of the online questions and changes it
    // reports, in a seeded order: every change the awake mouse reports reaches the pages
    // within a few polls.
    void wakingMouseChangesMixedWithOpenings()
    {
        WakingMouse *mouse = WakingMouse::install();
        const QByteArray path = openOnlineReceiver();
        QRandomGenerator random(4242);
        mouse->asleepAnswers = random.bounded(3);
        runPass();
        settle();
        QElapsedTimer time;
        time.start();
        int rounds = 0;
        for (int round = 0; round < 40 && time.elapsed() < 8000; ++round) {
            bool reopen = random.bounded(2);
            if (random.bounded(3) == 0) {
                // Away when a write tried it: the offline notice and a poll that sees it
                // away; the user may go back to the list meanwhile, where the poll stops.
                QVERIFY(SimulationControl::setOnline(path, false));
                deviceOffline = true;
                rereadWhenOnline = true;
                worker->SlotCheckOnline();
                settle();
                if (random.bounded(2)) {
                    mainPageActive = 0;
                    emit PostMsg::Instance()->SigMainPageChange();
                    worker->SlotCheckOnline();
                    mainPageActive = 1;
                    reopen = true;
                }
                QVERIFY(SimulationControl::setOnline(path, true));
            }
            // Awake from one of the next online questions on.
            mouse->asleepAnswers = random.bounded(3);
            if (reopen) {
                emit PostMsg::Instance()->SigMainPageChange();
                workerRunRequest = true;
                worker->StartPass();
                settle();
            }
            for (int poll = random.bounded(3); poll > 0; --poll) {
                worker->SlotCheckOnline();
                settle();
            }
            if (QTest::currentTestFailed())
                return;
            const FlashDataMap changed = changeSettingsOnTheMouse(path);
            QVERIFY2(pollUntilThePagesShow(changed, 4),
                qPrintable(QStringLiteral("round %1: the mouse's change was never read").arg(round)));
            rounds = round + 1;
        }
        qInfo("%d rounds", rounds);
    }
};

QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
