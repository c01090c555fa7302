// The device library against its simulated receiver and mouse: its threads, the
// settings round trip, refused writes and partial reports.
#include "ChildRun.h"
#include "DeviceLibraryFixture.h"
#include "ImageFixtures.h"
#include "WaitUntil.h"
#include "core/codecs/DpiEncoder.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/LibraryThread.h"
#include "hidusb/SimulationControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace LibraryEvents;

namespace
{
QList<QThread *> hotPlugThreads;
void recordHotPlug()
{
    hotPlugThreads.append(QThread::currentThread());
}

// A GUI-thread object whose slot calls the library again, as pages do while the
// event thread waits on a blocking queued emit.
class ReentrantReceiver : public QObject
{
    Q_OBJECT
public slots:
    void handle()
    {
        online = UsbFinderC_GetDeviceOnLine(Receiver.constData());
        // The lighting page reads the receiver records while the event thread waits.
        barRead = UsbFinderC_GetDongleRGBBarMode(Receiver.constData(), bar.bytes());
        ledsRead = UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), leds.led);
        FlashDataMap image;
        SimulationControl::storedImage(Receiver, &image);
        sent = ProtocolDataUpdate(&image);
        UsbServer_ReadBatteryLevel();
        ++calls;
    }

public:
    bool online = false;
    bool barRead = false;
    bool ledsRead = false;
    DongleLightBar bar {};
    DongleIndicatorLed leds {};
    bool sent = false;
    int calls = 0;
};
ReentrantReceiver *reentrant = nullptr;

void blockingEvent(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    recordEvent(header, headerLength, payload, payloadLength);
    if (headerLength > 1 && header[1] == 14)
        QMetaObject::invokeMethod(reentrant, "handle", Qt::BlockingQueuedConnection);
}

const char EndChildVariable[] = "VARNDEL_LIBRARY_END_CHILD";
std::atomic<bool> applicationEnded { false };
std::atomic<bool> slowAnswers { false };
std::atomic<bool> answerRunning { false };
std::atomic<int> answersBefore { 0 };
std::atomic<int> answersAfter { 0 };

void countAnswer(const uint8_t *, int, const uint8_t *, int)
{
    if (slowAnswers) {
        answerRunning = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ++(applicationEnded ? answersAfter : answersBefore);
}

// Long: a busy machine can hold the other thread for seconds.
bool waitFor(const std::atomic<bool> &condition)
{
    QDeadlineTimer patience(20000);
    while (!condition && !patience.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition;
}

// A program whose application object ends while an answer is in its callback and
// another is on its way, and which then goes on as a program does while its statics
// are destroyed.
int endChild(int argc, char *argv[])
{
    {
        QCoreApplication app(argc, argv);
        if (!UsbServerC_Start(Receiver.constData(), Receiver.constData(), countAnswer))
            return 2;
        slowAnswers = true;
        UsbServer_ReadAllFlashData();
        if (!waitFor(answerRunning))
            return 3;
        // Due long after the end below, even on a busy machine.
        SimulationControl::setAnswerDelay(500);
        UsbServer_ReadAllFlashData();
    }
    const int answersAtTheEnd = answersBefore;
    applicationEnded = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    std::printf("answers when the application had ended %d, after it %d\n", answersAtTheEnd, answersAfter.load());
    return 0;
}
} // namespace

class TestDeviceLibrary : public DeviceLibraryFixture
{
    Q_OBJECT

private slots:
    // A mouse reports in the order it made its reports: a level it reports after a
    // late answer arrives after that answer.
    void aLateAnswerKeepsItsPlace()
    {
        SimulationControl::setAnswerDelay(200);
        UsbServer_ReadBatteryLevel();
        SimulationControl::setAnswerDelay(0);
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, 37));
        WAIT_COMPARE(eventCount(), 2);
        const QList<Event> events = takeEvents();
        QVERIFY(uint8_t(events.at(0).payload.at(0)) != 37);
        QCOMPARE(int(uint8_t(events.at(1).payload.at(0))), 37);
    }

    // Reports made behind a late answer, spread over the milliseconds it is on its way,
    // arrive in the order made: the due time of one made later never rounds to before
    // the one of a report made earlier.
    void reportsBehindALateAnswerKeepTheirOrder()
    {
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, 0));
        WAIT_COMPARE(eventCount(), 1);
        takeEvents();
        int level = 0;
        int made = 0;
        for (int burst = 0; burst < 20; ++burst) {
            SimulationControl::setAnswerDelay(15);
            UsbServer_ReadBatteryLevel();
            SimulationControl::setAnswerDelay(0);
            ++made;
            for (int i = 0; i < 12; ++i, ++made) {
                QVERIFY(SimulationControl::setBatteryLevel(Receiver, ++level));
                QElapsedTimer spread;
                spread.start();
                while (spread.nsecsElapsed() < 300000) { }
            }
        }
        WAIT_VERIFY2_WITH_TIMEOUT(eventCount() == made, qPrintable(QString::number(eventCount())), 5000);
        int last = 0;
        const QList<Event> events = takeEvents();
        for (int i = 0; i < events.size(); ++i) {
            const int reported = uint8_t(events.at(i).payload.at(0));
            QVERIFY2(reported >= last,
                qPrintable(QStringLiteral("report %1 says %2 after %3").arg(i).arg(reported).arg(last)));
            last = reported;
        }
    }

    // A report behind a slow answer is still on its way while the library looks idle:
    // eventsDelivered waits for it, libraryIdle does not.
    void eventsDeliveredCountsAReportStillOnItsWay()
    {
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, 0));
        WAIT_COMPARE(eventCount(), 1);
        takeEvents();
        SimulationControl::setAnswerDelay(1000);
        UsbServer_ReadBatteryLevel();
        SimulationControl::setAnswerDelay(0);
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, 7));
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QVERIFY2(
            !SimulationControl::eventsDelivered(), "the reports behind the slow answer counted as arrived");
        QCOMPARE(eventCount(), 0);
        WAIT_VERIFY(SimulationControl::eventsDelivered());
        QCOMPARE(eventCount(), 2);
    }

    // A device answers through the handle the library holds for it: an answer on its way
    // when the library lets the device go never arrives, through another device bound
    // then, nor through a new handle to the same device, bound again at once or after
    // another. Started again on the device it holds, the library keeps its handle.
    void anAnswerOfADeviceLetGoNeverArrives_data()
    {
        QTest::addColumn<bool>("letGo");
        QTest::addColumn<QList<QByteArray>>("bindings");
        QTest::addColumn<int>("answers");
        QTest::newRow("another device bound") << true << QList<QByteArray> { Wired } << 1;
        QTest::newRow("the same device bound again") << true << QList<QByteArray> { Receiver } << 1;
        QTest::newRow("bound again after another") << true << QList<QByteArray> { Wired, Receiver } << 1;
        QTest::newRow("started again, never let go") << false << QList<QByteArray> { Receiver } << 2;
    }
    void anAnswerOfADeviceLetGoNeverArrives()
    {
        QFETCH(bool, letGo);
        QFETCH(QList<QByteArray>, bindings);
        QFETCH(int, answers);
        if (bindings.contains(Wired))
            QVERIFY(SimulationControl::plug(Wired));
        SimulationControl::setAnswerDelay(200);
        UsbServer_ReadBatteryLevel();
        SimulationControl::setAnswerDelay(0);
        for (const QByteArray &next : qAsConst(bindings)) {
            if (letGo)
                UsbServer_Exit();
            QVERIFY(UsbServerC_Start(next.constData(), next.constData(), recordEvent));
        }
        // Its answer comes after the one on its way: once it is in, that one had its turn.
        UsbServer_ReadBatteryLevel();
        WAIT_VERIFY2_WITH_TIMEOUT(eventCount() > 0, "the bound device never answered", 5000);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the library stayed busy", 5000);
        QCOMPARE(eventCount(), answers);
    }

    // A mouse asleep, or a receiver pulled out, before a question is asked of it again
    // answers it; once asked, either before the answer is due loses the answer. Many
    // questions fall in the millisecond of the sleep: a check by the millisecond took
    // those sleeps for ones after the question, and lost answers to questions asked later.
    void answersAfterASleepOrAPull_data()
    {
        QTest::addColumn<bool>("pulled");
        QTest::newRow("mouse asleep") << false;
        QTest::newRow("receiver pulled out") << true;
    }
    void answersAfterASleepOrAPull()
    {
        QFETCH(bool, pulled);
        const auto goAway = [pulled] {
            return pulled ? SimulationControl::unplug(Receiver)
                          : SimulationControl::setOnline(Receiver, false);
        };
        const auto comeBack = [pulled] {
            return pulled ? SimulationControl::plug(Receiver) : SimulationControl::setOnline(Receiver, true);
        };
        // Due a millisecond after the question, in the millisecond after the sleep.
        SimulationControl::setAnswerDelay(1);
        int sameMillisecond = 0;
        for (int round = 0; round < 200 && sameMillisecond < 20; ++round) {
            const int64_t sleptAt = LibraryThread::nowMs();
            QVERIFY(goAway());
            QVERIFY(comeBack());
            UsbServer_ReadBatteryLevel();
            sameMillisecond += LibraryThread::nowMs() == sleptAt ? 1 : 0;
            WAIT_VERIFY2_WITH_TIMEOUT(eventCount() == 1,
                qPrintable(
                    QStringLiteral("round %1: the answer to a question asked after the mouse was back never "
                                   "came (%2 in the millisecond of the sleep)")
                        .arg(round)
                        .arg(sameMillisecond)),
                2000);
            takeEvents();
        }
        QVERIFY2(sameMillisecond > 0, "no question fell in the millisecond of a sleep");

        // Due long after the sleep, even on a busy machine.
        SimulationControl::setAnswerDelay(1000);
        UsbServer_ReadBatteryLevel();
        SimulationControl::setAnswerDelay(0);
        QVERIFY(goAway());
        QVERIFY(comeBack());
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the answer never fell due", 5000);
        QCOMPARE(eventCount(), 0);
    }

    void eventsArriveOffTheGuiThread()
    {
        UsbServer_ReadAllFlashData();
        WAIT_COMPARE(eventCount(), 1);
        const Event e = takeEvents().first();
        QVERIFY(e.thread != QThread::currentThread());
        QCOMPARE(e.header.size(), 5);
        QCOMPARE(int(uint8_t(e.header[1])), 8);
        QCOMPARE(int(uint8_t(e.header[3])), 0);
        QCOMPARE(int(uint8_t(e.header[4])), 0);
        QCOMPARE(e.payload.size(), SettingsDumpSize);
        QVERIFY(parsedOk);
        // Factory settings of Drive1: 1000 Hz, eight stages, key 0 the left button.
        QCOMPARE(int(parsedImage.reportRate), 1);
        QCOMPARE(int(parsedImage.dpiStageCount), 8);
        QCOMPARE(DecodeStageDpi(SensorTable(), QStringLiteral("3395"), parsedImage.dpiStage[0]), 400);
        QCOMPARE(DecodeStageDpi(SensorTable(), QStringLiteral("3395"), parsedImage.dpiStage[7]), 26000);
        QCOMPARE(int(parsedImage.keyFunction[0].kind), int(KeyFunctionKind::MouseButton));
        QCOMPARE(int(parsedImage.keyFunction[5].kind), int(KeyFunctionKind::DpiSwitch));
    }

    void hotPlugCallbacksRunOnTheGuiThread()
    {
        hotPlugThreads.clear();
        StartUsbChanged(recordHotPlug, 600);
        WAIT_COMPARE(hotPlugThreads.size(), 1);
        SimulationControl::plug(Wired);
        WAIT_COMPARE(hotPlugThreads.size(), 2);
        SimulationControl::unplug(Receiver);
        WAIT_COMPARE(hotPlugThreads.size(), 3);
        for (QThread *t : hotPlugThreads)
            QCOMPARE(t, QThread::currentThread());
        StopUsbChanged();
        SimulationControl::plug(Receiver);
        QTest::qWait(50);
        QCOMPARE(hotPlugThreads.size(), 3);
    }

    void blockingQueuedSlotMayCallTheLibrary()
    {
        ReentrantReceiver receiver;
        reentrant = &receiver;
        const DongleLightBar bar { 3, 10, 20, 30, 4, 9, 1 };
        const DongleIndicatorLed leds { { 1, 2, 3 } };
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(Receiver.constData(), bar.bytes()));
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), leds.led));
        QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), blockingEvent));
        UsbServer_ReadConfig();
        WAIT_COMPARE_WITH_TIMEOUT(receiver.calls, 1, 5000);
        QVERIFY(receiver.online);
        QVERIFY(receiver.barRead);
        QVERIFY(receiver.ledsRead);
        QCOMPARE(bytesOf(receiver.bar), bytesOf(bar));
        QCOMPARE(bytesOf(receiver.leds), bytesOf(leds));
        QVERIFY(receiver.sent);
        // The battery read the slot asked for still arrives after the profile event.
        WAIT_COMPARE(eventCount(), 2);
        const QList<Event> got = takeEvents();
        QCOMPARE(int(uint8_t(got[0].header[1])), 14);
        QCOMPARE(int(uint8_t(got[1].header[1])), 4);
        reentrant = nullptr;
    }

    void imageRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("image");
        FlashDataMap plain;
        std::memset(&plain, 0, sizeof(plain));
        QTest::newRow("all zero") << bytesOf(plain);
        QTest::newRow("macros on all 12 keys") << bytesOf(imageWithFullMacros(20));
        QTest::newRow("macros with long pauses") << bytesOf(imageWithFullMacros(70000 - 12 * 37));
        FlashDataMap odd = imageWithFullMacros(5);
        odd.macro[15].events[69] = keyEvent(7, 200, 0xFFFF, 0xFFFFFFFF); // unknown kinds stay as they are
        odd.macro[13].name[29] = 'z';
        odd.keyEvents[15].reserved[2] = 9;
        odd.keyFunction[15] = { 0xEE, 0xDD, 0xCC };
        QTest::newRow("records of keys 12 to 15 and unknown events") << bytesOf(odd);
    }

    void imageRoundTrip()
    {
        QFETCH(QByteArray, image);
        FlashDataMap sent;
        std::memcpy(sent.bytes(), image.constData(), FlashDataMapSize);
        QVERIFY(ProtocolDataUpdate(&sent));
        FlashDataMap lastSent;
        QVERIFY(SimulationControl::lastImageSent(&lastSent));
        QCOMPARE(bytesOf(lastSent), image);

        UsbServer_ReadAllFlashData();
        WAIT_COMPARE(eventCount(), 1);
        QVERIFY(parsedOk);
        QCOMPARE(bytesOf(parsedImage), image);

        // Unplugged, a new library instance, plugged again: the flash still holds it.
        SimulationControl::unplug(Receiver);
        SimulationControl::restartLibrary();
        takeEvents();
        parsedOk = false;
        QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), recordEvent));
        UsbServer_ReadAllFlashData();
        WAIT_COMPARE(eventCount(), 1);
        QVERIFY(parsedOk);
        QCOMPARE(bytesOf(parsedImage), image);
    }

    void refusedWritesKeepTheStoredImage_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("mouse offline") << 0;
        QTest::newRow("send fails") << 1;
        QTest::newRow("macros do not fit") << 2;
        QTest::newRow("no device bound") << 3;
    }

    void refusedWritesKeepTheStoredImage()
    {
        QFETCH(int, how);
        FlashDataMap before;
        QVERIFY(SimulationControl::storedImage(Receiver, &before));
        FlashDataMap changed = imageWithFullMacros(20);
        if (how == 0)
            SimulationControl::setOnline(Receiver, false);
        if (how == 1)
            SimulationControl::failNextSend();
        if (how == 2) {
            // Four-byte pauses and raw events on all 16 keys are more than the dump holds.
            for (MacroRecord &m : changed.macro)
                for (KeyEvent &e : m.events)
                    e = keyEvent(3, 9, 0x1234, 0x12345678);
        }
        if (how == 3)
            UsbServer_Exit();
        QVERIFY(!ProtocolDataUpdate(&changed));
        // Nor can a scenario put such an image into the flash behind the library's back.
        if (how == 2)
            QVERIFY(!SimulationControl::setStoredImage(Receiver, changed));
        FlashDataMap after;
        QVERIFY(SimulationControl::storedImage(Receiver, &after));
        QCOMPARE(bytesOf(after), bytesOf(before));
        FlashDataMap last;
        QVERIFY(!SimulationControl::lastImageSent(&last));
        // A failed send is a one-shot: the next one goes through.
        if (how == 1)
            QVERIFY(ProtocolDataUpdate(&changed));
    }

    void offlineMouseAnswersNothing()
    {
        SimulationControl::setOnline(Receiver, false);
        QVERIFY(!UsbFinderC_GetDeviceOnLine(Receiver.constData()));
        UsbServer_ReadAllFlashData();
        UsbServer_ReadBatteryLevel();
        QTest::qWait(30);
        QCOMPARE(eventCount(), 0);
        QVERIFY(!UsbServer_SetCurrentConfig(1));
        SimulationControl::setOnline(Receiver, true);
        QVERIFY(UsbFinderC_GetDeviceOnLine(Receiver.constData()));
        SimulationControl::failNextRead();
        UsbServer_ReadAllFlashData();
        UsbServer_ReadReportRate();
        WAIT_COMPARE(eventCount(), 1);
        QCOMPARE(takeEvents().first().payload.size(), 1);
    }

    // A press of a mouse's own profile button, named by any device it sits behind: the
    // mouse runs that profile whichever device the library is bound to, and reports the
    // switch, then its changed settings, only where the library is bound to it and it
    // answers there.
    void theProfileButtonReportsWhereTheMouseIsBound_data()
    {
        QTest::addColumn<QByteArray>("pressedAt");
        QTest::addColumn<bool>("cablePlugged");
        QTest::addColumn<bool>("asleep");
        QTest::addColumn<bool>("reported");
        QTest::newRow("the bound receiver's mouse") << Receiver << false << false << true;
        QTest::newRow("its cable, awake on the bound receiver") << Wired << true << false << true;
        QTest::newRow("its cable, asleep on the bound receiver") << Wired << true << true << false;
        QTest::newRow("asleep on the bound receiver") << Receiver << false << true << false;
        QTest::newRow("another receiver's mouse") << QByteArray("sim:receiver1:2") << false << false << false;
    }
    void theProfileButtonReportsWhereTheMouseIsBound()
    {
        QFETCH(QByteArray, pressedAt);
        QFETCH(bool, cablePlugged);
        QFETCH(bool, asleep);
        QFETCH(bool, reported);
        if (cablePlugged)
            QVERIFY(SimulationControl::plug(Wired));
        if (asleep)
            QVERIFY(SimulationControl::setOnline(Receiver, false));
        SETTLE_LIBRARY();
        takeEvents();
        QVERIFY(!SimulationControl::pressProfileButton(pressedAt, 4));
        QVERIFY(!SimulationControl::pressProfileButton("no-such-mouse", 2));
        QVERIFY(SimulationControl::pressProfileButton(pressedAt, 2));
        SETTLE_LIBRARY();
        const QList<Event> events = takeEvents();
        if (reported) {
            QCOMPARE(events.size(), 2);
            QCOMPARE(int(uint8_t(events.at(0).header[1])), 14);
            QCOMPARE(events.at(0).payload, QByteArray(1, '\2'));
            QCOMPARE(int(uint8_t(events.at(1).header[1])), 10);
            QCOMPARE(events.at(1).payload, QByteArray::fromHex("00000100000000"));
        } else {
            QCOMPARE(events.size(), 0);
        }
        // The image the mouse runs now is its third profile's.
        FlashDataMap marked;
        QVERIFY(SimulationControl::storedImage(pressedAt, &marked));
        marked.debounceMs = uint8_t(marked.debounceMs == 9 ? 10 : 9);
        QVERIFY(SimulationControl::setStoredImage(pressedAt, marked));
        FlashDataMap third;
        QVERIFY(SimulationControl::storedProfileImage(pressedAt, 2, &third));
        QCOMPARE(int(third.debounceMs), int(marked.debounceMs));
    }

    void partialReports_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("subType");
        QTest::addColumn<int>("length");
        QTest::newRow("DPI LED") << QByteArray("L") << 8 << 0x4C << 8;
        QTest::newRow("light") << QByteArray("S") << 8 << 0xA0 << 9;
        QTest::newRow("current stage") << QByteArray("D") << 8 << 4 << 1;
        QTest::newRow("report rate") << QByteArray("R") << 8 << 0 << 1;
        QTest::newRow("battery") << QByteArray("B") << 4 << 0 << 4;
        QTest::newRow("version") << QByteArray("V") << 18 << 0 << 2;
        QTest::newRow("profile") << QByteArray("C") << 14 << 0 << 1;
    }

    void partialReports()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, type);
        QFETCH(int, subType);
        QFETCH(int, length);
        FlashDataMap image = imageWithFullMacros(20);
        image.dpiStageCurrent = 3;
        image.dpiLedMode = 2;
        image.dpiLedBrightness = 230;
        image.dpiLedSpeed = 5;
        image.dpiLedOn = 1;
        const uint8_t light[7] = { 4, 10, 20, 30, 7, 8, 1 };
        std::memcpy(image.bytes() + 88, light, 7);
        QVERIFY(ProtocolDataUpdate(&image));
        SimulationControl::setBatteryLevel("sim:receiver1:2", 55); // another mouse: no report
        // The bound mouse reports its level whichever way it was changed, here by its cable.
        SimulationControl::setBatteryLevel(Wired, 42, true);
        WAIT_COMPARE(eventCount(), 1);
        takeEvents();

        switch (request[0]) {
        case 'L':
            UsbServer_ReadDPILed();
            break;
        case 'S':
            UsbServer_ReadLedBar();
            break;
        case 'D':
            UsbServer_ReadCurrentDPI();
            break;
        case 'R':
            UsbServer_ReadReportRate();
            break;
        case 'B':
            UsbServer_ReadBatteryLevel();
            break;
        case 'V':
            UsbServer_ReadVersion();
            break;
        case 'C':
            UsbServer_ReadConfig();
            break;
        }
        WAIT_COMPARE(eventCount(), 1);
        const Event e = takeEvents().first();
        QCOMPARE(int(uint8_t(e.header[1])), type);
        QCOMPARE(int(uint8_t(e.header[4])), subType);
        QCOMPARE(e.payload.size(), length);
        const uint8_t *p = reinterpret_cast<const uint8_t *>(e.payload.constData());
        FlashDataMap decoded;
        std::memset(&decoded, 0, sizeof(decoded));
        uint8_t record[8] = {};
        switch (request[0]) {
        case 'L':
            BufferToDPILed(p, decoded.bytes() + 84);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(decoded.bytes()) + 84, 5),
                QByteArray("\x02\xE6\x05\x01\x00", 5)); // byte 88 untouched
            break;
        case 'S':
            BufferToLedBar(p, decoded.bytes() + 88);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(decoded.bytes()) + 88, 8),
                QByteArray(reinterpret_cast<const char *>(light), 7) + QByteArray(1, '\0'));
            break;
        case 'D':
            QCOMPARE(int(p[0]), 3);
            break;
        case 'R':
            QCOMPARE(int(p[0]), 16);
            break;
        case 'B':
            GetDeviceBatteryStatus(p, record);
            QCOMPARE(int(record[0]), 42);
            QCOMPARE(int(record[1]), 1);
            break;
        case 'V':
            QCOMPARE(p[0] | (p[1] << 8), int(UsbFinderC_GetVersion(Receiver.constData())));
            break;
        case 'C':
            QCOMPARE(int(p[0]), 0);
            break;
        }
    }

    void partialDecodersStopAtTheDeliveredPayload()
    {
        static uint8_t flags[8];
        std::memset(flags, 0xEE, sizeof(flags));
        auto decode = [](const uint8_t *header, int, const uint8_t *payload, int) {
            if (header[1] == 10)
                GetDeviceStatusChanged(payload, flags);
            recordEvent(header, 5, payload, 0);
        };
        QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), decode));
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), QByteArray("\x01\x01", 2));
        WAIT_COMPARE(eventCount(), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(flags), 3), QByteArray("\x01\x01\xEE", 3));
    }

    // The application object's end waits for the answer in its callback, and no answer
    // still on its way reaches the program later: it would find the program's statics
    // being destroyed.
    void noAnswerAfterTheApplicationEnds()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(EndChildVariable), QStringLiteral("1"));
        const ChildRun child = runThisProgram(env, 30000);
        QVERIFY2(child.ended, "the child run did not end");
        QVERIFY2(child.exitCode == 0, child.errors.constData());
        QCOMPARE(child.out.trimmed(), QByteArray("answers when the application had ended 1, after it 0"));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(EndChildVariable))
        return endChild(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDeviceLibrary test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_devicelibrary.moc"
