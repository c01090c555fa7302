// The settings image between the GUI thread, the library thread, two mice and the
// profiles of one mouse: nothing a writer or the device did may be lost.
#include "DeviceLibraryFixture.h"
#include "DeviceRead.h"
#include "FloodWatch.h"
#include "ImageFixtures.h"
#include "MixSeed.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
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
#include <QtTest>
#include <cstring>
#include <functional>

namespace
{
// Values a mouse stores, a macro on every key.
FlashDataMap storableImage(uint8_t seed)
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof image);
    image.reportRate = 1;
    image.dpiStageCount = 4;
    image.dpiStageCurrent = 1;
    image.debounceMs = 4;
    for (int s = 0; s < FlashDataMap::StageCount; ++s)
        image.dpiStage[s] = DpiStage { uint8_t(s + seed), uint8_t(s + seed), 0, 10, 20, 30 };
    for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
        image.keyFunction[k] = KeyFunction { 1, uint8_t(k + 1), 0 };
        image.macro[k].nameLength = 1;
        image.macro[k].name[0] = char('A' + k);
        image.macro[k].eventCount = 1;
        image.macro[k].events[0] = KeyEvent { 0, 1, uint16_t(4 + k), seed };
    }
    return image;
}

// The device-event callback of a mouse whose reports of a clear (event 9) are lost
// while loseClearReports is set.
bool loseClearReports = true;
int clearReportsLost = 0;
void DeviceDataCallbackLosingClears(
    const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    if (loseClearReports && header && headerLength > 1 && header[1] == 9) {
        ++clearReportsLost;
        return;
    }
    DeviceDataCallback(header, headerLength, payload, payloadLength);
}

// The device-event callback of a mouse out of reach while mouseAway is set: nothing it
// does reaches the application, not even the report of its own profile button.
bool mouseAway = false;
void DeviceDataCallbackUnlessAway(
    const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    if (!mouseAway)
        DeviceDataCallback(header, headerLength, payload, payloadLength);
}

// The device-event callback of a mouse whose answers about parts of its image (its
// stage, rate, lights) are lost: only its full images arrive of what it answers.
void DeviceDataCallbackLosingPartAnswers(
    const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    if (header && headerLength > 1 && header[1] == DeviceEvent::Report && payloadLength != SettingsDumpSize)
        return;
    DeviceDataCallback(header, headerLength, payload, payloadLength);
}

bool hasMacros(const FlashDataMap &image)
{
    for (int k = 0; k < FlashDataMap::KeyCount; ++k)
        if (image.macro[k].eventCount == 0)
            return false;
    return true;
}
} // namespace

// Holds the library thread inside a blocking delivery until the GUI thread processes
// events, so a test can act on the GUI thread while a device answer waits behind it.
class LibraryGate : public QObject
{
    Q_OBJECT
public:
    LibraryGate()
    {
        PostMsg::Connect(SIGNAL(SigBattery(bool, int, bool)), this, SLOT(SlotBattery(bool, int, bool)),
            Qt::BlockingQueuedConnection);
    }
    ~LibraryGate() override { PostMsg::Detach(this); }
public slots:
    void SlotBattery(bool, int, bool) { }
};

class TestSettingsImage : public QObject
{
    Q_OBJECT

    QByteArray firstPath;
    QByteArray secondPath;
    LibraryGate *gate = nullptr;

    void openDevice(const QByteArray &path)
    {
        currentDevice = DeviceAllInfo();
        currentDevice.path = QString::fromLatin1(path);
        currentDevice.cidMid = 0x0117;
        currentDevice.driveIndex = 0;
        currentDevice.online = true;
        devicePath = path;
        QVERIFY(UsbServerC_Start(path.constData(), path.constData(), DeviceDataCallback));
    }

    void settle() { SETTLE_LIBRARY(); }

    // The mouse reports that it changed something itself (a status-change report with the
    // one flag raised: 0 its stage, 1 its rate, 2 its settings, 5 its lights).
    static void reportOwnChange(int flag)
    {
        QByteArray flags(7, '\0');
        flags[flag] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::StatusChanged), flags);
    }

    // Everything the library sends from now on waits until the GUI thread runs events.
    void holdLibrary()
    {
        SimulationControl::injectEvent(SimulationControl::eventHeader(4), QByteArray(4, '\0'));
    }

    // The mouse holds image and the application has read it.
    void startFrom(const FlashDataMap &image)
    {
        QVERIFY(ProtocolDataUpdate(&image));
        SettingsImage::requestFullRead();
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(image));
    }

    // As the worker binds the opened mouse, whose image the application has then read.
    void bindOpenedAndStartFrom(const FlashDataMap &image, DeviceEventCallback callback = DeviceDataCallback)
    {
        const DeviceAllInfo mouse = currentDevice;
        OpenedDevice::select(mouse);
        QVERIFY(SettingsImage::bind(firstPath, mouse, callback));
        startFrom(image);
    }

    FlashDataMap stored(const QByteArray &path)
    {
        FlashDataMap image;
        std::memset(&image, 0, sizeof image);
        if (!SimulationControl::storedImage(path, &image))
            qWarning("no stored image");
        return image;
    }

    FlashDataMap storedProfile(int profile)
    {
        FlashDataMap image;
        std::memset(&image, 0, sizeof image);
        if (!SimulationControl::storedProfileImage(firstPath, profile, &image))
            qWarning("no stored image");
        return image;
    }

    // The opened mouse holds the first image on profile 0 and the second on profile 1;
    // it is on profile 0, which the application has read and knows as profile 0.
    void startOnTwoProfiles(
        uint8_t firstSeed, uint8_t secondSeed, DeviceEventCallback callback = DeviceDataCallback)
    {
        const FlashDataMap second = storableImage(secondSeed);
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(SimulationControl::setStoredImage(firstPath, second));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        settle();
        bindOpenedAndStartFrom(storableImage(firstSeed), callback);
        QCOMPARE(bytesOf(storedProfile(1)), bytesOf(second));
        QVERIFY(!SettingsImage::holdsOtherProfile());
    }

private slots:
    void initTestCase() { gate = new LibraryGate; }

    void cleanupTestCase()
    {
        settle();
        delete gate;
    }

    void init()
    {
        const QList<QByteArray> paths = LibraryEvents::loadTwoReceivers();
        QCOMPARE(paths.size(), 2);
        firstPath = paths.at(0);
        secondPath = paths.at(1);
        ResetGlobals();
        loseClearReports = true;
        clearReportsLost = 0;
        mouseAway = false;
        openDevice(firstPath);
    }

    void cleanup()
    {
        settle();
        Clock::setManual(false);
    }

    // A full image asked for before a write answers after it: the write stays on the
    // mouse and in the image, and the image is read again.
    void staleFullImageKeepsTheWrite()
    {
        startFrom(storableImage(1));
        SimulationControl::resetCallCounts();

        holdLibrary();
        SettingsImage::requestFullRead();
        QVERIFY(SetFlashDebounce(9));
        settle();

        QCOMPARE(int(stored(firstPath).debounceMs), 9);
        QCOMPARE(int(SettingsImage::snapshot().debounceMs), 9);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 2);
    }

    // Full reads and writes cross on both threads for many rounds; every write ends
    // on the mouse's flash, and the image equals it.
    void readsAndWritesCrossing()
    {
        startFrom(storableImage(2));
        FlashDataMap expected = SettingsImage::snapshot();
        const int rounds = 300;
        for (int round = 0; round < rounds; ++round) {
            if (round % 3 == 0)
                SettingsImage::requestFullRead();
            const int stage = round % FlashDataMap::StageCount;
            const int key = round % FlashDataMap::KeyCount;
            const uint8_t value = uint8_t(round & 0x7F);
            if (round % 2 == 0) {
                QVERIFY2(
                    SetFlashDPIColor(stage, value, value + 1, value + 2), qPrintable(QString::number(round)));
                expected.dpiStage[stage].red = value;
                expected.dpiStage[stage].green = uint8_t(value + 1);
                expected.dpiStage[stage].blue = uint8_t(value + 2);
            } else {
                QVERIFY2(SetFlashKey(key, 1, value, 0), qPrintable(QString::number(round)));
                expected.keyFunction[key] = KeyFunction { 1, value, 0 };
            }
            if (round % 7 == 0)
                QCoreApplication::processEvents();
        }
        settle();

        const FlashDataMap onMouse = stored(firstPath);
        for (int s = 0; s < FlashDataMap::StageCount; ++s)
            QVERIFY2(std::memcmp(&onMouse.dpiStage[s], &expected.dpiStage[s], sizeof(DpiStage)) == 0,
                qPrintable(QStringLiteral("stage %1").arg(s)));
        for (int k = 0; k < FlashDataMap::KeyCount; ++k)
            QVERIFY2(std::memcmp(&onMouse.keyFunction[k], &expected.keyFunction[k], sizeof(KeyFunction)) == 0,
                qPrintable(QStringLiteral("key %1").arg(k)));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(onMouse));
    }

    void resetFlagsBelongToTheirRead_data()
    {
        QTest::addColumn<int>(
            "next"); // 0 the same mouse later, 1 another mouse bound, 2 another mouse chosen
        QTest::newRow("another mouse's image") << 1;
        QTest::newRow("another mouse opened") << 2;
    }

    // A factory reset whose read is lost clears nothing of another mouse, bound or
    // opened after it.
    void resetFlagsBelongToTheirRead()
    {
        QFETCH(int, next);
        Clock::setManual(true);
        startFrom(storableImage(3));

        SimulationControl::failNextRead();
        SimulationControl::injectEvent(SimulationControl::eventHeader(9), QByteArray(1, '\0'));
        settle();
        QVERIFY(resetKeyDefaultsPending);

        if (next == 2) {
            DeviceAllInfo record = currentDevice;
            record.path = QString::fromLatin1(secondPath);
            SelectDeviceAndStartWorker(record);
            QVERIFY(!resetKeyDefaultsPending);
        }
        openDevice(secondPath);
        const FlashDataMap second = storableImage(4);
        QVERIFY(ProtocolDataUpdate(&second));
        SettingsImage::requestFullRead();
        settle();

        QVERIFY(hasMacros(SettingsImage::snapshot()));
        QVERIFY(hasMacros(stored(secondPath)));
        QVERIFY(!resetKeyDefaultsPending && !resetReadPending);
    }

    // A full read of the mouse opened before answers after the user has chosen another:
    // the answer is not taken for the new mouse's image, which is read again.
    void readOfTheMouseOpenedBefore()
    {
        startFrom(storableImage(3));
        SimulationControl::setAnswerDelay(600);
        SettingsImage::requestFullRead();
        DeviceAllInfo record = currentDevice;
        record.path = QString::fromLatin1(secondPath);
        SelectDeviceAndStartWorker(record);
        SimulationControl::resetCallCounts();
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::eventsDelivered(), "the first mouse never answered", 5000);
        SimulationControl::setAnswerDelay(0);
        settle();

        QVERIFY2(SimulationControl::callCount("UsbServer_ReadAllFlashData") == 1,
            "the first mouse's answer was taken for the image of the mouse chosen since");
    }

    // The mouse cleared itself and the read of its new settings is lost: the read asked
    // again brings them, and the reset ends on it (the receiver keeps the defaults the
    // reset wrote, so it is not read).
    void lostResetReadIsAskedAgain()
    {
        Clock::setManual(true);
        bindOpenedAndStartFrom(storableImage(3));

        SimulationControl::failNextRead();
        QVERIFY(SettingsImage::clearDeviceSettings());
        settle();
        QVERIFY(resetKeyDefaultsPending && resetReadPending);

        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        SimulationControl::resetCallCounts();
        SettingsImage::askAgainForLostReads();
        settle();

        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
        QVERIFY(!resetKeyDefaultsPending && !resetReadPending);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetLongRangeMode"), 0);
        QVERIFY(!hasMacros(SettingsImage::snapshot()));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(stored(firstPath)));
    }

    // The window went back to the list just after a pairing, while its read was on its
    // way: the image the library was already handing over when it let go, and a
    // question about the mouse's state, ask nothing, and nothing is owed, not even once
    // the answer limit has passed.
    void nothingIsAskedAfterTheRelease()
    {
        Clock::setManual(true);
        bindOpenedAndStartFrom(storableImage(4));
        QByteArray dump;
        QVERIFY(SettingsDumpCodec::encode(stored(firstPath), &dump));

        // The pairing's end takes the image as not the mouse's until a read brings it.
        holdLibrary();
        QVERIFY(SettingsImage::rebindAfterPairing(firstPath, DeviceDataCallback));
        SettingsImage::askDeviceState(SettingsImage::DeviceState::Battery);
        SettingsImage::release();
        settle();
        SimulationControl::resetCallCounts();
        const QByteArray header = SimulationControl::eventHeader(8, 0);
        QVERIFY(emitFromDeviceThread([&] {
            DeviceDataCallback(reinterpret_cast<const uint8_t *>(header.constData()), header.size(),
                reinterpret_cast<const uint8_t *>(dump.constData()), dump.size());
        }));
        // As a report of a changed state would ask.
        SettingsImage::askDeviceState(SettingsImage::DeviceState::LightBar);
        settle();
        QVERIFY(!SettingsImage::awaitsAnswers());

        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        SettingsImage::askAgainForLostReads();
        settle();
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 0);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadBatteryLevel"), 0);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadLedBar"), 0);
        QVERIFY(!SettingsImage::awaitsAnswers());
    }

    // Our clear's report was still on its way when the window let the mouse go, so it
    // never came. Opened again, the mouse's read is owed (it was switched to another
    // profile, or its settings changed while it was away): that read is asked, by the
    // online check or by the write it holds back, and the write lands on what it reads.
    void earlierClearHoldsBackNoRead_data()
    {
        QTest::addColumn<bool>("switchProfile");
        QTest::newRow("profile switch, online check") << true;
        QTest::newRow("changed while away, write") << false;
    }

    void earlierClearHoldsBackNoRead()
    {
        QFETCH(bool, switchProfile);
        Clock::setManual(true);
        bindOpenedAndStartFrom(storableImage(6));
        holdLibrary();
        QVERIFY(SettingsImage::clearDeviceSettings());
        SettingsImage::release();
        settle();

        QVERIFY(SettingsImage::bind(firstPath, currentDevice, DeviceDataCallback));
        // Profile 1 holds other settings than profile 0, where the mouse stays.
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(SimulationControl::setStoredImage(firstPath, storableImage(7)));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        settle();
        SettingsImage::requestFullRead();
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(stored(firstPath)));

        if (switchProfile) {
            QVERIFY(SettingsImage::switchProfile(1));
            settle();
            SettingsImage::askAgainForLostReads();
        } else {
            QVERIFY(SimulationControl::setStoredImage(firstPath, storableImage(8)));
            SettingsImage::oweFullRead();
            QVERIFY(!SetFlashDebounce(12));
        }
        settle();
        const FlashDataMap held = stored(firstPath);
        QCOMPARE(bytesOf(held), bytesOf(storableImage(switchProfile ? 7 : 8)));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held));
        QVERIFY(SetFlashDebounce(12));
        FlashDataMap expected = held;
        expected.debounceMs = 12;
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(expected));
    }

    // A full read given up as lost answers after all, once the mouse has taken another
    // profile and the read asked again for it waits: that late answer holds the profile
    // left, and is neither shown as the new profile's nor written back to it.
    void lateAnswerOfALostRead()
    {
        Clock::setManual(true);
        startOnTwoProfiles(11, 12);

        SimulationControl::setAnswerDelay(700);
        SettingsImage::requestFullRead();
        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        QVERIFY(SettingsImage::switchProfile(1));
        SettingsImage::askAgainForLostReads();
        SimulationControl::setAnswerDelay(0);
        // Both answers are due within two delays.
        QTest::qWait(1400);
        settle();

        QCOMPARE(bytesOf(storedProfile(1)), bytesOf(storableImage(12)));
        QCOMPARE(bytesOf(storedProfile(0)), bytesOf(storableImage(11)));
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(storableImage(12)));
        // The switch's report of changed settings came with a read given up ahead of the
        // one asked again: an answer taken in that read's name may hold what the mouse had
        // before, so the change is read again, as the worker's re-read pass does.
        QVERIFY(rereadWhenOnline || rereadDeferred);
        SettingsImage::requestFullRead();
        settle();
        QVERIFY(SetFlashDebounce(13));
        FlashDataMap expected = storableImage(12);
        expected.debounceMs = 13;
        QCOMPARE(bytesOf(storedProfile(1)), bytesOf(expected));
    }

    // Our clear's report (event 9) is lost while the window stays on the mouse: the mouse
    // has cleared itself, or, pressed on its own profile button, left the profile shown,
    // or changed out of reach. Once the report is past the answer limit, the read the
    // window owes is asked like any lost one, and the next write lands on what it reads.
    void lostClearReportHoldsBackNoRead_data()
    {
        QTest::addColumn<int>("then"); // 0 nothing more, 1 profile button, 2 changed out of reach
        QTest::newRow("cleared") << 0;
        QTest::newRow("profile button") << 1;
        QTest::newRow("changed out of reach") << 2;
    }

    void lostClearReportHoldsBackNoRead()
    {
        QFETCH(int, then);
        Clock::setManual(true);
        startOnTwoProfiles(14, 15);
        const DeviceAllInfo mouse = currentDevice;
        QVERIFY(SettingsImage::bind(firstPath, mouse, DeviceDataCallbackLosingClears));

        QVERIFY(SettingsImage::clearDeviceSettings());
        settle();
        QCOMPARE(clearReportsLost, 1);
        if (then == 1) {
            // The mouse's own button: its report comes, the settings change it raises
            // falls inside the re-read throttle.
            rereadTimer.restart();
            QVERIFY(SimulationControl::setStoredImage(firstPath, storableImage(16)));
            QVERIFY(UsbServer_SetCurrentConfig(1));
            QVERIFY(SimulationControl::setStoredImage(firstPath, storableImage(17)));
            settle();
            QVERIFY(!rereadWhenOnline);
        } else if (then == 2) {
            QVERIFY(SimulationControl::setStoredImage(firstPath, storableImage(17)));
            SettingsImage::oweFullRead();
        }
        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        SettingsImage::askAgainForLostReads();
        settle();

        const FlashDataMap held = stored(firstPath);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(held));
        QVERIFY(SetFlashDebounce(12));
        FlashDataMap expected = held;
        expected.debounceMs = 12;
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(expected));
    }

    // Reads answered late or given up as lost, profile switches, writes and factory resets
    // whose report may be lost, in a seeded mix (SETTINGSIMAGE_SEED replays one): once
    // every answer is in and the owed reads are asked, the image is what the mouse holds
    // for its profile, and every profile holds only its own settings and the writes made
    // while it was active.
    void lostAnswersMixedWithChanges()
    {
        Clock::setManual(true);
        // Seed 1 unless one is given; a given one is read as every mix reads its seed.
        bool valid = true;
        const quint32 seed
            = qEnvironmentVariableIsSet("SETTINGSIMAGE_SEED") ? mixSeed("SETTINGSIMAGE_SEED", &valid) : 1;
        QVERIFY2(valid, "SETTINGSIMAGE_SEED is not a number");
        QRandomGenerator random(seed);
        startOnTwoProfiles(21, 22);
        QVERIFY(SettingsImage::bind(firstPath, currentDevice, DeviceDataCallbackLosingClears));
        FlashDataMap expected[2] = { storableImage(21), storableImage(22) };
        int active = 0;
        // Real time: the manual clock stands still meanwhile.
        const int AnswerDelayMs = 300;
        QElapsedTimer sinceLate;
        QStringList steps;
        QElapsedTimer time;
        time.start();
        // Each round takes some of these steps, in this order.
        for (int round = 0; round < 40 && time.elapsed() < 20000; ++round) {
            if (random.bounded(10) < 7) {
                SimulationControl::setAnswerDelay(AnswerDelayMs);
                SettingsImage::requestFullRead();
                steps << "read";
            }
            if (random.bounded(2)) {
                // Reads on their way are given up as lost; their answers come later, but
                // before the answers of the next reads lost.
                if (sinceLate.isValid() && sinceLate.elapsed() <= AnswerDelayMs)
                    QTest::qWait(int(AnswerDelayMs + 50 - sinceLate.elapsed()));
                // Those answers are due now; on a loaded machine the library may not have
                // sent them yet, and a read given up twice is lost for good.
                WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "late answers never came", 10000);
                Clock::advance(SettingsImage::ReadAnswerLimitMs + 500);
                sinceLate.start();
                steps << "time";
            }
            if (random.bounded(2)) {
                const int profile = random.bounded(2);
                if (SettingsImage::switchProfile(profile))
                    active = profile;
                steps << QStringLiteral("profile %1").arg(profile);
            }
            if (random.bounded(2)) {
                const int debounce = 1 + random.bounded(15);
                if (SetFlashDebounce(debounce))
                    expected[active].debounceMs = uint8_t(debounce);
                steps << QStringLiteral("debounce %1").arg(debounce);
            }
            if (random.bounded(2)) {
                SettingsImage::askAgainForLostReads();
                steps << "check";
            }
            if (random.bounded(10) == 0) {
                loseClearReports = random.bounded(2);
                if (SettingsImage::clearDeviceSettings()) {
                    active = 0;
                    expected[0] = storedProfile(0);
                    expected[1] = storedProfile(1);
                }
                steps << (loseClearReports ? QStringLiteral("clear, report lost") : QStringLiteral("clear"));
            }
            QTest::qWait(random.bounded(100));
        }
        SimulationControl::setAnswerDelay(0);
        // Every answer asked so far is due within the delay.
        QTest::qWait(AnswerDelayMs + 100);
        for (int check = 0; check < 6; ++check) {
            settle();
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 500);
            SettingsImage::askAgainForLostReads();
        }
        settle();
        const QString where = QStringLiteral("seed %1: %2").arg(seed).arg(steps.join(", "));
        QVERIFY2(!SettingsImage::awaitsAnswers(), qPrintable(where));
        for (int profile = 0; profile < 2; ++profile) {
            const QString difference = firstDifference(storedProfile(profile), expected[profile]);
            QVERIFY2(difference.isEmpty(),
                qPrintable(QStringLiteral("profile %1 %2; %3").arg(profile).arg(difference, where)));
        }
        const QString difference = firstDifference(SettingsImage::snapshot(), expected[active]);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("image %1; %2").arg(difference, where)));
    }

    // A read given up as lost, and the read asked again for it, are on their way when the
    // mouse reports that it changed its settings itself; then the lost read's late answer
    // comes, with the settings before the change. That answer is not the read that brings
    // the change: the change is read again, nothing goes back over it meanwhile, and the
    // image ends as the mouse holds it.
    void lostReadAnsweringAfterTheMousesOwnChange()
    {
        Clock::setManual(true);
        rereadTimer.start();
        // Past the re-read throttle.
        Clock::advance(5000);
        bindOpenedAndStartFrom(storableImage(3));
        QByteArray lateAnswer;
        QVERIFY(SettingsDumpCodec::encode(stored(firstPath), &lateAnswer));
        SimulationControl::failNextRead();
        SettingsImage::requestFullRead();
        settle();
        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);

        const FlashDataMap changed = storableImage(4);
        QVERIFY(SimulationControl::setStoredImage(firstPath, changed));
        holdLibrary();
        QByteArray flags(7, '\0');
        flags[2] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::StatusChanged), flags);
        SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::Report), lateAnswer);
        // Gives the read up and asks again; its answer comes after the two above.
        SettingsImage::askAgainForLostReads();
        settle();
        QVERIFY2(rereadWhenOnline, "the late answer was taken for the read that brings the change");
        QVERIFY2(sameImage(stored(firstPath), changed),
            qPrintable(
                "the late answer went back over the change: " + firstDifference(stored(firstPath), changed)));

        // As the worker's re-read pass does.
        SettingsImage::requestFullRead();
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(changed));
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(changed));
    }

    // The mouse reports a change of its own while a full read is on its way: that read's
    // answer comes after the report, so it brings the change. It asks no read of its own,
    // and the next write of one setting goes out on what it brought. With two reads on
    // their way, the first answer to come is taken in the older read's name, and brings
    // the change as well.
    void aReadOnItsWayBringsTheChangeReported_data()
    {
        QTest::addColumn<int>("readsOnTheirWay");
        QTest::newRow("one read") << 1;
        QTest::newRow("two reads, the older not answered yet") << 2;
    }
    void aReadOnItsWayBringsTheChangeReported()
    {
        QFETCH(int, readsOnTheirWay);
        Clock::setManual(true);
        rereadTimer.start();
        // Past the re-read throttle.
        Clock::advance(5000);
        bindOpenedAndStartFrom(storableImage(3));
        const FlashDataMap changed = storableImage(4);
        QVERIFY(SimulationControl::setStoredImage(firstPath, changed));
        SimulationControl::resetCallCounts();
        if (readsOnTheirWay == 2) {
            // Still within its answer limit when the change is reported.
            SimulationControl::failNextRead();
            SettingsImage::requestFullRead();
            settle();
        }

        holdLibrary();
        reportOwnChange(2);
        SettingsImage::requestFullRead();
        settle();
        QVERIFY2(!rereadWhenOnline && !rereadDeferred, "the change asked a read of its own");
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(changed));
        QVERIFY2(SetFlashDebounce(9), "the write was refused after the read that brought the change");
        FlashDataMap expected = changed;
        expected.debounceMs = 9;
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(expected));
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), readsOnTheirWay);
    }

    // The mouse changes one part of its image with its own button and reports it: the
    // part's own answer brings the change, and the next write of another setting goes out
    // on it at once, with no full read waited for.
    void aPartsOwnAnswerBringsTheMousesChange_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("stage") << 0;
        QTest::newRow("rate") << 1;
        QTest::newRow("lights") << 5;
        QTest::newRow("stage indicator") << 3;
    }
    void aPartsOwnAnswerBringsTheMousesChange()
    {
        QFETCH(int, flag);
        Clock::setManual(true);
        bindOpenedAndStartFrom(storableImage(3));
        FlashDataMap changed = storableImage(3);
        if (flag == 0)
            changed.dpiStageCurrent = 3;
        else if (flag == 1)
            changed.reportRate = 0x04;
        else if (flag == 5)
            changed.lightMode = 2;
        else
            changed.dpiLedMode = 1;
        QVERIFY(SimulationControl::setStoredImage(firstPath, changed));
        SimulationControl::resetCallCounts();

        reportOwnChange(flag);
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(changed));
        QVERIFY2(SetFlashDebounce(9), "the write was refused after the part's answer brought the change");
        FlashDataMap expected = changed;
        expected.debounceMs = 9;
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(expected));
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 0);
    }

    // The mouse changes its settings, or one part of them, twice: first while a read is on
    // its way, which is then given up and asked again; then while the read asked again is on
    // its way. The first read answers late, with the first change only: that answer is
    // taken, but leaves the second change unread, so neither a write nor the image going
    // back puts the first change over the second.
    void aChangeReportedAgainWaitsForTheLaterRead_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("settings") << 2;
        QTest::newRow("stage") << 0;
        QTest::newRow("rate") << 1;
        QTest::newRow("lights") << 5;
    }
    void aChangeReportedAgainWaitsForTheLaterRead()
    {
        QFETCH(int, flag);
        // What the mouse holds after its change number `step`.
        const auto changedBy = [flag](FlashDataMap image, uint8_t step) {
            if (flag == 2)
                return storableImage(uint8_t(10 + step));
            if (flag == 0)
                image.dpiStageCurrent = step;
            else if (flag == 1)
                image.reportRate = uint8_t(1 + step);
            else
                image.lightMode = step;
            return image;
        };
        Clock::setManual(true);
        rereadTimer.start();
        Clock::advance(5000);
        bindOpenedAndStartFrom(storableImage(3), DeviceDataCallbackLosingPartAnswers);
        // The mouse answers neither read; the first answers late below.
        SimulationControl::failReads(2);
        SettingsImage::requestFullRead();
        settle();
        const FlashDataMap first = changedBy(storableImage(3), 1);
        QVERIFY(SimulationControl::setStoredImage(firstPath, first));
        reportOwnChange(flag);
        settle();
        QByteArray lateAnswer;
        QVERIFY(SettingsDumpCodec::encode(first, &lateAnswer));

        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        SimulationControl::resetCallCounts();
        SettingsImage::askAgainForLostReads();
        settle();
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
        const FlashDataMap second = changedBy(first, 2);
        QVERIFY(SimulationControl::setStoredImage(firstPath, second));
        reportOwnChange(flag);
        settle();

        SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::Report), lateAnswer);
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(first));
        QVERIFY2(!SetFlashDebounce(9), "a write went out before the second change was read");
        QVERIFY2(sameImage(stored(firstPath), second),
            qPrintable(
                "the first change went over the second: " + firstDifference(stored(firstPath), second)));
    }

    // Two profile switches within the re-read throttle: the second change is read at
    // the end of the window, and meanwhile no write puts the old profile's image on
    // the new profile.
    void profileSwitchesWithinTheThrottle()
    {
        Clock::setManual(true);
        rereadTimer.start();
        Clock::advance(5000);
        startFrom(storableImage(5));

        QVERIFY(UsbServer_SetCurrentConfig(1));
        settle();
        QVERIFY(rereadWhenOnline && deviceStatusChanged);
        rereadWhenOnline = deviceStatusChanged = false; // taken by the worker's pass

        Clock::advance(1000);
        QVERIFY(UsbServer_SetCurrentConfig(2));
        settle();
        const FlashDataMap secondProfile = stored(firstPath);
        SimulationControl::resetCallCounts();
        QVERIFY(!SetFlashDebounce(11));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(secondProfile));

        ReadDeferredStatus();
        QVERIFY(!rereadWhenOnline); // still inside the window
        Clock::advance(2500);
        ReadDeferredStatus();
        QVERIFY(rereadWhenOnline && deviceStatusChanged);

        SettingsImage::requestFullRead();
        settle();
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(secondProfile));
        QVERIFY(SetFlashDebounce(11));
        QCOMPARE(int(stored(firstPath).debounceMs), 11);
    }

    // The indicator's state asked after a full image answers after a write of the
    // indicator: the answer holds what the mouse had before the write, and neither the
    // image nor the mouse may go back to it.
    void indicatorAnswerAfterAFullImageKeepsTheWrite()
    {
        FlashDataMap image = storableImage(6);
        image.dpiLedOn = 1;
        image.dpiLedMode = 1;
        image.dpiLedBrightness = 16;
        startFrom(image);

        SimulationControl::setAnswerDelay(800);
        deviceDataReady = false;
        SettingsImage::requestFullRead();
        WAIT_VERIFY_WITH_TIMEOUT(deviceDataReady, 5000);
        QVERIFY(SetFlashDPILedMode(2));
        QVERIFY(SetFlashDPILedBright(255));
        // Every answer asked so far is due within two delays.
        QTest::qWait(2000);
        SimulationControl::setAnswerDelay(0);
        settle();

        // The next write of anything else sends the image whole.
        QVERIFY(SetFlashDebounce(3));
        QCOMPARE(int(stored(firstPath).dpiLedMode), 2);
        QCOMPARE(int(stored(firstPath).dpiLedBrightness), 255);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(stored(firstPath)));
    }

    // A full image waits to go back until the mouse names its profile. The mouse went out
    // of reach meanwhile and may have changed there (another computer): while its read is
    // owed, and while that read is on its way once asked again, the image held does not go
    // back over the mouse's own settings.
    void sendBackWaitsForTheMousesRead_data()
    {
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("read owed") << false;
        QTest::newRow("read asked again, on its way") << true;
    }
    void sendBackWaitsForTheMousesRead()
    {
        QFETCH(bool, askedAgain);
        startOnTwoProfiles(4, 5);
        SettingsImage::sendOnceProfileNamed(); // as after every full image taken
        SettingsImage::deviceWentAway();
        const FlashDataMap theirs = storableImage(8);
        QVERIFY(SimulationControl::setStoredImage(firstPath, theirs));
        if (askedAgain) {
            holdLibrary();
            SimulationControl::resetCallCounts();
            SettingsImage::askAgainForLostReads();
            QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
        }

        SettingsImage::noteProfile(0); // the profile the image was read from
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(theirs));
        settle();
        QCOMPARE(bytesOf(stored(firstPath)), bytesOf(theirs));
    }

    // The mouse was out of reach, and its own profile button took another profile there,
    // unreported. An import chosen for the profile shown while the mouse's read is owed
    // goes to no profile: it is refused, and the read is asked at once.
    void importWaitsForTheOwedRead()
    {
        startOnTwoProfiles(11, 12, DeviceDataCallbackUnlessAway);
        SettingsImage::deviceWentAway();
        mouseAway = true;
        QVERIFY(UsbServer_SetCurrentConfig(1));
        settle();
        mouseAway = false;
        SimulationControl::resetCallCounts();

        QVERIFY(!SetFlashImage(storableImage(20)));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
        QCOMPARE(bytesOf(storedProfile(0)), bytesOf(storableImage(11)));
        QCOMPARE(bytesOf(storedProfile(1)), bytesOf(storableImage(12)));
        settle();
        QCOMPARE(bytesOf(storedProfile(1)), bytesOf(storableImage(12)));
    }

    // A mouse paired to the receiver while a firmware run flashed waits for its model
    // check. A read asked before the run and answered after it, before the check, may
    // carry that mouse's image: it is not taken, and nothing is asked of the mouse for it.
    // The check then reads the new mouse, and writes nothing of the first to it.
    void imageAnsweredBeforeThePairingCheck()
    {
        bindOpenedAndStartFrom(storableImage(1));
        SimulationControl::addMouse(QStringLiteral("m3"), 1);
        const FlashDataMap theirs = storableImage(9);
        QVERIFY(SimulationControl::setStoredImage("m3", theirs));

        SimulationControl::setAnswerDelay(600);
        SettingsImage::requestFullRead();
        SettingsImage::holdForFirmwareRun(true);
        QVERIFY(SimulationControl::setPairedMouse(firstPath, QStringLiteral("m3")));
        QVERIFY(SettingsImage::holdPairingForFirmwareRun());
        SettingsImage::holdForFirmwareRun(false);
        SimulationControl::resetCallCounts();
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::eventsDelivered(), "the read asked before the run never answered", 5000);
        settle();
        SimulationControl::setAnswerDelay(0);
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(storableImage(1)));
        QVERIFY(SettingsImage::pairingCheckOwed());
        QVERIFY2(FloodWatch::questionsAsked() == 0, "asked before the check:" + FloodWatch::questionCounts());
        QVERIFY2(FloodWatch::deviceWritesMade() == 0,
            "written before the check:" + FloodWatch::deviceWriteCounts());
        for (const char *question : FloodWatch::DeviceQuestions)
            QVERIFY2(SimulationControl::callCount(question) == 0, question);

        QVERIFY(SettingsImage::receiverPairedMouse(true));
        settle();
        QVERIFY(!SettingsImage::pairingCheckOwed());
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(theirs));
        QCOMPARE(bytesOf(stored("m3")), bytesOf(theirs));
    }

    // The window forgets what the old mouse showed before the new one is asked anything,
    // or an answer that came first would be cleared. The report again while it forgets
    // (it comes on another thread) binds once more and asks the one read itself.
    void pairedMouseAskedOnceTheOldIsForgotten()
    {
        bindOpenedAndStartFrom(storableImage(1));
        SimulationControl::addMouse(QStringLiteral("m3"), 1);
        const FlashDataMap theirs = storableImage(9);
        QVERIFY(SimulationControl::setStoredImage("m3", theirs));
        settle();
        QVERIFY(SimulationControl::setPairedMouse(firstPath, QStringLiteral("m3")));
        SimulationControl::resetCallCounts();
        QList<int> askedAtForget;
        std::function<void()> forget = [&] {
            askedAtForget << FloodWatch::questionsAsked();
            if (askedAtForget.size() == 1 && !SettingsImage::receiverPairedMouse(true, forget))
                askedAtForget << -1;
        };
        QVERIFY(SettingsImage::receiverPairedMouse(true, forget));
        settle();
        QCOMPARE(askedAtForget, (QList<int> { 0, 0 }));
        QVERIFY2(SimulationControl::callCount("UsbServer_ReadAllFlashData") == 1, FloodWatch::questionCounts());
        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(theirs));
    }
};

QTEST_MAIN(TestSettingsImage)
#include "tst_settingsimage.moc"
