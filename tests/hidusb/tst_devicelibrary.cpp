// The device library against its simulated receiver and mouse: threads, the settings
// round trip, partial reports, pairing, upgrade and the raw exchange.
#include "ImageFixtures.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "sensor/DpiEncoder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstring>

namespace
{

const QByteArray Receiver = "sim:receiver4:0";
const QByteArray Wired = "sim:wired:1";

struct Event {
    QByteArray header;
    QByteArray payload;
    QThread *thread;
};

QMutex eventMutex;
QList<Event> events;
FlashDataMap parsedImage;
bool parsedOk = false;

void recordEvent(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    Event e { QByteArray(reinterpret_cast<const char *>(header), headerLength),
        QByteArray(reinterpret_cast<const char *>(payload), payloadLength), QThread::currentThread() };
    if (headerLength > 4 && header[1] == 8 && header[3] == 0 && header[4] == 0
        && payloadLength == SettingsDumpSize) {
        FlashDataMap image;
        std::memset(&image, 0, sizeof(image));
        const bool ok = ProtocolDataParser(payload, &image);
        QMutexLocker lock(&eventMutex);
        parsedOk = ok;
        parsedImage = image;
    }
    QMutexLocker lock(&eventMutex);
    events.append(e);
}

QList<Event> takeEvents()
{
    QMutexLocker lock(&eventMutex);
    QList<Event> out = events;
    events.clear();
    return out;
}

int eventCount()
{
    QMutexLocker lock(&eventMutex);
    return events.size();
}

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

KeyEvent keyEvent(uint8_t action, uint8_t type, uint16_t code, uint32_t delay)
{
    return KeyEvent { action, type, code, delay };
}

// Macros on all twelve keys, each with 70 events and a 30-byte name.
FlashDataMap imageWithFullMacros(uint32_t baseDelay)
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof(image));
    image.reportRate = 16;
    image.dpiStageCount = 5;
    image.angleTune = -30;
    image.reserved17[3] = 0x5A;
    image.reserved143 = 0x77;
    for (int k = 0; k < 12; ++k) {
        image.keyFunction[k] = { uint8_t(KeyFunctionKind::PlayMacro), uint8_t(k), 253 };
        MacroRecord &m = image.macro[k];
        const QByteArray name = QByteArray("Macro-").append(QByteArray(24, char('a' + k)));
        m.nameLength = uint8_t(name.size());
        std::memcpy(m.name, name.constData(), size_t(name.size()));
        m.eventCount = MacroRecord::MaxEvents;
        for (int i = 0; i < MacroRecord::MaxEvents; ++i) {
            const uint8_t type = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 4;
            m.events[i] = keyEvent(uint8_t(i % 2), type, uint16_t(4 + i), baseDelay + uint32_t(i * 37));
        }
        KeyEventsRecord &e = image.keyEvents[k];
        e.count = 2;
        e.events[0] = keyEvent(0, 2, 0x0183, 10);
        e.events[1] = keyEvent(1, 2, 0x0183, 10);
    }
    return image;
}

} // namespace

class TestDeviceLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QDir(SimulationControl::flashFolder()).removeRecursively();
        SimulationControl::loadDefaultScenario();
        SimulationControl::setTimings(30, 5);
        SimulationControl::resetCallCounts();
        takeEvents();
        parsedOk = false;
        QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), recordEvent));
    }

    void cleanup()
    {
        StopUsbChanged();
        UsbServer_Exit();
        QTRY_VERIFY(SimulationControl::libraryIdle());
    }

    void eventsArriveOffTheGuiThread()
    {
        UsbServer_ReadAllFlashData();
        QTRY_COMPARE(eventCount(), 1);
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
        QTRY_COMPARE(hotPlugThreads.size(), 1);
        SimulationControl::plug(Wired);
        QTRY_COMPARE(hotPlugThreads.size(), 2);
        SimulationControl::unplug(Receiver);
        QTRY_COMPARE(hotPlugThreads.size(), 3);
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
        QTRY_COMPARE_WITH_TIMEOUT(receiver.calls, 1, 5000);
        QVERIFY(receiver.online);
        QVERIFY(receiver.barRead);
        QVERIFY(receiver.ledsRead);
        QCOMPARE(bytesOf(receiver.bar), bytesOf(bar));
        QCOMPARE(bytesOf(receiver.leds), bytesOf(leds));
        QVERIFY(receiver.sent);
        // The battery read the slot asked for still arrives after the profile event.
        QTRY_COMPARE(eventCount(), 2);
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
        QTRY_COMPARE(eventCount(), 1);
        QVERIFY(parsedOk);
        QCOMPARE(bytesOf(parsedImage), image);

        // Unplugged, a new library instance, plugged again: the flash still holds it.
        SimulationControl::unplug(Receiver);
        SimulationControl::restartLibrary();
        takeEvents();
        parsedOk = false;
        QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), recordEvent));
        UsbServer_ReadAllFlashData();
        QTRY_COMPARE(eventCount(), 1);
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
        QTRY_COMPARE(eventCount(), 1);
        QCOMPARE(takeEvents().first().payload.size(), 1);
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
        SimulationControl::setBatteryLevel(Wired, 55); // not the bound device: no report
        SimulationControl::setBatteryLevel(Receiver, 42, true);
        QTRY_COMPARE(eventCount(), 1);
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
        QTRY_COMPARE(eventCount(), 1);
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
        QTRY_COMPARE(eventCount(), 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(flags), 3), QByteArray("\x01\x01\xEE", 3));
    }

    void profileSwitchAndFactoryReset()
    {
        FlashDataMap changed = imageWithFullMacros(20);
        QVERIFY(ProtocolDataUpdate(&changed));
        QVERIFY(UsbServer_SetCurrentConfig(2));
        QTRY_COMPARE(eventCount(), 2);
        QList<Event> got = takeEvents();
        QCOMPARE(int(uint8_t(got[0].header[1])), 14);
        QCOMPARE(got[0].payload, QByteArray(1, 2));
        QCOMPARE(int(uint8_t(got[1].header[1])), 10);
        QCOMPARE(int(got[1].payload[2]), 1);
        FlashDataMap other;
        QVERIFY(SimulationControl::storedImage(Receiver, &other));
        QCOMPARE(int(other.reportRate), 1); // profile 2 still holds the factory settings
        QVERIFY(UsbServer_SetCurrentConfig(0));
        QVERIFY(SimulationControl::storedImage(Receiver, &other));
        QCOMPARE(bytesOf(other), bytesOf(changed));
        QTRY_COMPARE(eventCount(), 2);
        takeEvents();

        QVERIFY(UsbServer_SetClearSetting());
        QTRY_VERIFY(eventCount() >= 1);
        QCOMPARE(int(uint8_t(takeEvents().last().header[1])), 9);
        QVERIFY(SimulationControl::storedImage(Receiver, &other));
        QCOMPARE(int(other.reportRate), 1);
        QCOMPARE(int(other.macro[0].eventCount), 0);
    }

    void identityAndAddress()
    {
        const DeviceIdentity receiver = UsbFinderC_GetDeviceInfo(Receiver.constData(), 0);
        QCOMPARE(int(receiver.cid), 23);
        QCOMPARE(int(receiver.mid), 4);
        QCOMPARE(int(receiver.mode), 1);
        SimulationControl::plug(Wired);
        QCOMPARE(int(UsbFinderC_GetDeviceInfo(Wired.constData(), 0).mode) & 0xFA, 2);

        // The record is written only as far as the caller's buffer reaches.
        uint8_t buffer[12];
        std::memset(buffer, 0xCC, sizeof(buffer));
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Receiver.constData(), buffer, 8));
        QCOMPARE(int(buffer[6]), 1);
        QCOMPARE(int(buffer[8]), 0xCC);
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Receiver.constData(), buffer, 10));
        const QByteArray receiverAddress(reinterpret_cast<const char *>(buffer) + 7, 3);
        QCOMPARE(int(buffer[10]), 0xCC);
        // The mouse on the cable names the receiver it is paired with.
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Wired.constData(), buffer, 10));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer) + 7, 3), receiverAddress);
        const uint8_t id[5] = { 0x33, 0x22, 0x11, 0, 1 };
        QVERIFY(UsbFinderC_SetDongleIDToMouse(Wired.constData(), id));
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Wired.constData(), buffer, 10));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer) + 7, 3), QByteArray("\x11\x22\x33"));

        int count = 0;
        const char *const *paths = UsbFinderC_FindHidDevicesByDefaultDeviceId("7A11", "F514", &count);
        QCOMPARE(count, 1);
        QCOMPARE(QByteArray(paths[0]), Receiver);
        UsbFinderC_FindHidDevicesByDeviceId("7A11", "F518", 1, 5, &count);
        QCOMPARE(count, 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_FindHidDevicesByDeviceId"), 1);
    }

    void receiverRecords()
    {
        DongleRGB rgb {};
        rgb.bytes[0] = 3;
        rgb.bytes[9] = 0x42;
        QVERIFY(UsbFinderC_Set4KDongleRGB(Receiver.constData(), &rgb));
        DongleRGB back {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &back));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(back.bytes), 10),
            QByteArray(reinterpret_cast<char *>(rgb.bytes), 10));
        const DongleLightBar bar { 2, 1, 2, 3, 4, 5, 1 };
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(Receiver.constData(), bar.bytes()));
        DongleLightBar barBack {};
        QVERIFY(UsbFinderC_GetDongleRGBBarMode(Receiver.constData(), barBack.bytes()));
        QCOMPARE(bytesOf(barBack), bytesOf(bar));
        const DongleIndicatorLed leds { { 3, 0, 2 } };
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), leds.led));
        DongleIndicatorLed ledsBack {};
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        QCOMPARE(bytesOf(ledsBack), QByteArray("\x03\x00\x02", 3));

        // A refused write is refused once, and the receiver keeps what it had.
        const DongleLightBar otherBar { 5, 9, 9, 9, 0, 0, 1 };
        const DongleIndicatorLed otherLeds { { 1, 1, 1 } };
        DongleRGB otherRgb {};
        otherRgb.bytes[0] = 1;
        SimulationControl::failNextReceiverWrite();
        QVERIFY(!UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), otherLeds.led));
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        QCOMPARE(bytesOf(ledsBack), bytesOf(leds));
        SimulationControl::failNextReceiverWrite();
        QVERIFY(!UsbFinderC_SetDongleRGBBarMode(Receiver.constData(), otherBar.bytes()));
        SimulationControl::failNextReceiverWrite();
        QVERIFY(!UsbFinderC_Set4KDongleRGB(Receiver.constData(), &otherRgb));
        QVERIFY(UsbFinderC_GetDongleRGBBarMode(Receiver.constData(), barBack.bytes()));
        QCOMPARE(bytesOf(barBack), bytesOf(bar));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &back));
        QCOMPARE(int(back.bytes[0]), 3);
        // A read is never refused, and the refusal does not outlive one write.
        SimulationControl::failNextReceiverWrite();
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        QVERIFY(!UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), otherLeds.led));
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), otherLeds.led));
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        QCOMPARE(bytesOf(ledsBack), bytesOf(otherLeds));
        uint8_t mode = 0x73;
        QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), true));
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &mode));
        QCOMPARE(int(mode), 1);
        // A mouse on the cable has no receiver records, and an unplugged receiver
        // answers nothing: the caller's records stay as they were.
        SimulationControl::plug(Wired);
        QVERIFY(!UsbFinderC_Get4KDongleRGBValue(Wired.constData(), &back));
        mode = 0x73;
        QVERIFY(!UsbFinderC_GetLongRangeMode(Wired.constData(), &mode));
        QCOMPARE(int(mode), 0x73);
        SimulationControl::unplug(Receiver);
        for (const QByteArray &absent : { Wired, Receiver }) {
            DongleLightBar untouchedBar { 7, 7, 7, 7, 7, 7, 7 };
            DongleIndicatorLed untouchedLeds { { 7, 7, 7 } };
            QVERIFY(!UsbFinderC_GetDongleRGBBarMode(absent.constData(), untouchedBar.bytes()));
            QVERIFY(!UsbFinderC_GetDongleIndicatorLed(absent.constData(), untouchedLeds.led));
            QCOMPARE(bytesOf(untouchedBar), QByteArray(7, 7));
            QCOMPARE(bytesOf(untouchedLeds), QByteArray(3, 7));
            QVERIFY(!UsbFinderC_SetDongleRGBBarMode(absent.constData(), bar.bytes()));
            QVERIFY(!UsbFinderC_SetDongleIndicatorLed(absent.constData(), leds.led));
        }
    }

    void pairing_data()
    {
        QTest::addColumn<int>("cid");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("result");
        QTest::newRow("paired") << 23 << true << 3;
        QTest::newRow("other customer id") << 5 << true << 2;
        QTest::newRow("no mouse answers") << 23 << false << 2;
    }

    void pairing()
    {
        QFETCH(int, cid);
        QFETCH(bool, succeeds);
        QFETCH(int, result);
        SimulationControl::setPairingSucceeds(succeeds);
        SimulationControl::setTimings(200, 5); // the status read lands while pairing runs
        QVERIFY(UsbServer_EnterDonglePairOnlyCid(uint8_t(cid)));
        UsbServer_ReadDonglePairStatus();
        QTRY_COMPARE(eventCount(), 2);
        const QList<Event> got = takeEvents();
        QCOMPARE(int(uint8_t(got[0].header[1])), 6);
        QCOMPARE(int(got[0].payload[0]), 1); // still pairing
        QCOMPARE(int(got[1].payload[0]), result);
        QVERIFY(got[1].thread != QThread::currentThread());
    }

    void upgrade_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mid");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QByteArray>("fault"); // "header only", "unplug at 20" or none
        QTest::newRow("receiver") << 211 << 4 << QByteArray("VX-R4K") << -1
                                  << QByteArray("p0 p10 p20 p30 p40 p50 p60 p70 p80 p90 p100 d1")
                                  << QByteArray();
        QTest::newRow("mouse") << 210 << 4 << QByteArray("VX-7Pro") << -1
                               << QByteArray("p0 p10 p20 p30 p40 p50 p60 p70 p80 p90 p100 d1")
                               << QByteArray();
        QTest::newRow("fails midway")
            << 211 << 4 << QByteArray("VX-R4K") << 30 << QByteArray("p0 p10 p20 p30 d0") << QByteArray();
        QTest::newRow("other model") << 211 << 7 << QByteArray("VX-R4K") << -1 << QByteArray("d0")
                                     << QByteArray();
        QTest::newRow("other receiver class")
            << 211 << 4 << QByteArray("VX-R8K") << -1 << QByteArray("d0") << QByteArray();
        QTest::newRow("a header without a body")
            << 211 << 4 << QByteArray("VX-R4K") << -1 << QByteArray("d0") << QByteArray("header only");
        QTest::newRow("receiver pulled out at 20 %")
            << 211 << 4 << QByteArray("VX-R4K") << -1 << QByteArray("p0 p10 p20 d0")
            << QByteArray("unplug at 20");
    }

    void upgrade()
    {
        QFETCH(int, type);
        QFETCH(int, mid);
        QFETCH(QByteArray, model);
        QFETCH(int, failAt);
        QFETCH(QByteArray, messages);
        QFETCH(QByteArray, fault);
        static QMutex mutex;
        static QByteArrayList seen;
        static bool unplugAt20;
        seen.clear();
        unplugAt20 = fault == "unplug at 20";
        QByteArray image(fault == "header only" ? 728 : 2000, '\0');
        image[0x10] = 0x07;
        image[0x11] = 0x02;
        image[0x14] = char(type);
        image[0x15] = 23;
        image[0x16] = char(mid);
        std::memcpy(image.data() + 0x57, model.constData(), size_t(model.size()));
        SimulationControl::setUpgradeFailsAt(failAt);
        UsbUpgrade_Start(
            reinterpret_cast<const uint8_t *>(image.constData()), image.size(),
            [](const uint8_t *m) {
                QMutexLocker lock(&mutex);
                if (m[0] == 7)
                    seen.append((m[1] == 1 ? "p" : "d") + QByteArray::number(m[2]));
                if (unplugAt20 && m[0] == 7 && m[1] == 1 && m[2] == 20)
                    SimulationControl::unplug(Receiver);
            },
            10000);
        QTRY_VERIFY([&] {
            QMutexLocker lock(&mutex);
            return !seen.isEmpty() && seen.last().startsWith('d');
        }());
        QCOMPARE(seen.join(' '), messages);
        int count = 5;
        UsbUpgradeC_FindBootDevices(
            reinterpret_cast<const uint8_t *>(image.constData()), image.size(), &count);
        if (messages == "d1") {
            QCOMPARE(count, 0);
        }
        if (!fault.isEmpty())
            QCOMPARE(count, 0);
        if (unplugAt20) {
            // Plugged in again, the receiver waits in boot mode for the image.
            QVERIFY(SimulationControl::plug("sim:boot211:0"));
            UsbUpgradeC_FindBootDevices(
                reinterpret_cast<const uint8_t *>(image.constData()), image.size(), &count);
            QCOMPARE(count, 1);
        }
        if (failAt >= 0) {
            // The receiver now waits in boot mode for a repair, which then succeeds.
            QCOMPARE(count, 1);
            seen.clear();
            UsbUpgrade_Start(
                reinterpret_cast<const uint8_t *>(image.constData()), image.size(),
                [](const uint8_t *m) {
                    QMutexLocker lock(&mutex);
                    if (m[0] == 7 && m[1] == 2)
                        seen.append("d" + QByteArray::number(m[2]));
                },
                10000);
            QTRY_COMPARE(seen.join(' '), QByteArray("d1"));
        }
        if (messages.endsWith("d1") && type == 211) {
            int version = 0;
            QVERIFY(UsbFinderC_GetSlaveVersion(Receiver.constData(), &version));
            QCOMPARE(version, 0x0207);
        }
        if (messages.endsWith("d1") && type == 210)
            QCOMPARE(int(UsbFinderC_GetVersion(Receiver.constData())), 0x0207);
    }

    void scenarioFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("scenario.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"mice":[{"id":"desk","drive":3,"battery":10,"charging":true,"version":"0x0302"}],
                      "devices":[{"kind":"wired","mouse":"desk"},
                                 {"kind":"receiver","class":8,"mouse":"desk","address":[1,2,3],"plugged":false}]})");
        file.close();
        QVERIFY(SimulationControl::loadScenarioFile(path));
        QCOMPARE(SimulationControl::devicePaths(), (QList<QByteArray> { "sim:wired:0", "sim:receiver8:1" }));
        QCOMPARE(int(UsbFinderC_GetDeviceInfo("sim:wired:0", 0).mid), 5);
        QCOMPARE(int(UsbFinderC_GetDeviceInfo("sim:receiver8:1", 0).mid), 0); // unplugged
        QCOMPARE(int(UsbFinderC_GetVersion("sim:wired:0")), 0x0302);
        QVERIFY(UsbServerC_Start("sim:wired:0", "sim:wired:0", recordEvent));
        UsbServer_ReadBatteryLevel();
        QTRY_COMPARE(eventCount(), 1);
        QCOMPARE(takeEvents().first().payload, QByteArray("\x0A\x01\x00\x00", 4));

        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"devices\":[{\"kind\":\"toaster\"}]}");
        file.close();
        QVERIFY(!SimulationControl::loadScenarioFile(path));
        QCOMPARE(SimulationControl::devicePaths().size(), 2);

        // A mouse id names its flash file: one that climbs out of the flash folder is
        // refused before anything is read or written there.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            R"({"mice":[{"id":"../escape","drive":1}],"devices":[{"kind":"wired","mouse":"../escape"}]})");
        file.close();
        QVERIFY(!SimulationControl::loadScenarioFile(path));
        QCOMPARE(SimulationControl::devicePaths().size(), 2);
        SimulationControl::restartLibrary();
        QVERIFY(!QFile::exists(SimulationControl::flashFolder() + QStringLiteral("../escape.flash")));
    }

    void rawExchangeEchoesWithChecksum()
    {
        uint8_t request[RawReportSize] = {};
        uint8_t reply[RawReportSize] = {};
        QVERIFY(!UsbFinderC_ReadWriteDeviceData(request, reply, RawReportSize)); // nothing opened
        QVERIFY(UsbFinderC_OpenDevice(Receiver.constData()));
        for (int i = 0; i < 11; ++i)
            request[i] = uint8_t(0x10 + i);
        QVERIFY(UsbFinderC_ReadWriteDeviceData(request, reply, RawReportSize));
        QCOMPARE(
            QByteArray(reinterpret_cast<char *>(reply), 7), QByteArray(reinterpret_cast<char *>(request), 7));
        uint8_t sum = 0;
        for (int i = 0; i < 39; ++i)
            sum = uint8_t(sum + reply[i]);
        QCOMPARE(int(reply[39]), int(uint8_t(0x55 - sum)));
        QCOMPARE(SimulationControl::lastRawRequest(),
            QByteArray(reinterpret_cast<char *>(request), RawReportSize));
        QVERIFY(!UsbFinderC_ReadWriteDeviceData(request, reply, 20));
    }
};

QTEST_MAIN(TestDeviceLibrary)
#include "tst_devicelibrary.moc"
