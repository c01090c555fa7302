// The device-event dispatcher against the simulated receiver and mouse: every event
// is delivered on the library's own thread, and the pages are stood in for by one
// GUI-thread recorder connected the way the pages connect.
#include "DeviceLibraryFixture.h"
#include "ImageFixtures.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/ImageRanges.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "core/platform/Registry.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <cstring>

typedef QMap<int, int> ByteChanges;
Q_DECLARE_METATYPE(ByteChanges)

namespace
{

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

ByteChanges differences(const FlashDataMap &before, const FlashDataMap &after)
{
    ByteChanges changed;
    for (int i = 0; i < FlashDataMapSize; ++i)
        if (before.bytes()[i] != after.bytes()[i])
            changed.insert(i, after.bytes()[i]);
    return changed;
}

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool recordCleared(const void *record, size_t size)
{
    const auto *b = static_cast<const uint8_t *>(record);
    return std::all_of(b, b + size, [](uint8_t v) { return v == 0; });
}

// The storable pattern with a DPI indicator and a mouse light a mouse holds: the mouse's
// reports of those parts are taken only then.
FlashDataMap storableImageWithHeldLights()
{
    FlashDataMap image = storablePatternImage();
    image.dpiLedMode = 2;
    image.dpiLedSpeed = 4;
    image.dpiLedOn = 1;
    image.lightMode = 5;
    image.lightSpeed = 3;
    image.lightBrightness = 8;
    image.lightOn = 1;
    return image;
}

// A mouse that keeps no profiles: it answers the profile question without one.
void withoutProfiles(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    if (headerLength > 1 && header[1] == DeviceEvent::Profile) {
        const uint8_t none[2] = { 0, 0 };
        DeviceDataCallback(header, headerLength, none, 2);
        return;
    }
    DeviceDataCallback(header, headerLength, payload, payloadLength);
}
} // namespace

// Stands in for the pages: one slot per dispatcher signal, connected blocking where
// the pages connect blocking, recording calls in the order they ran on the GUI thread.
class PageRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    QList<FlashDataMap> images;
    bool allOnGuiThread = true;

    PageRecorder()
    {
        const auto blocking = Qt::BlockingQueuedConnection;
        PostMsg::Connect(
            SIGNAL(SigBattery(bool, int, bool)), this, SLOT(SlotBattery(bool, int, bool)), blocking);
        PostMsg::Connect(SIGNAL(SigUpDataReportRate(int)), this, SLOT(SlotUpDataReportRate(int)), blocking);
        PostMsg::Connect(SIGNAL(SigUpDataDPI(int)), this, SLOT(SlotUpDataDPI(int)), blocking);
        PostMsg::Connect(
            SIGNAL(SigUpDataDPILed(FlashDataMap)), this, SLOT(SlotUpDataDPILed(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), this,
            SLOT(SlotUpDataButton(FlashDataMap)), blocking);
        PostMsg::Connect(
            SIGNAL(SigUpDataLightLight(FlashDataMap)), this, SLOT(SlotUpDataLight(FlashDataMap)), blocking);
        PostMsg::Connect(
            SIGNAL(SigUpDataLightSensor(FlashDataMap)), this, SLOT(SlotUpDataSensor(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigForm()), this, SLOT(SlotForm()), blocking);
        PostMsg::Connect(SIGNAL(SigUpDataConfigUI(int, int, bool)), this,
            SLOT(SlotUpDataConfigUI(int, int, bool)), blocking);
        PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)), blocking);
        PostMsg::Connect(SIGNAL(SigLongRangeMode(bool)), this, SLOT(SlotLongRangeMode(bool)), blocking);
        PostMsg::Connect(SIGNAL(SigIsUsb(bool, bool)), this, SLOT(SlotIsUsb(bool, bool)));
        PostMsg::Connect(SIGNAL(SigSetver(int)), this, SLOT(SetVer(int)));
    }
    ~PageRecorder() override { PostMsg::Detach(this); }

    void clear()
    {
        calls.clear();
        images.clear();
    }

public slots:
    void SlotBattery(bool charging, int level, bool showValue)
    {
        add(QStringLiteral("SigBattery(%1,%2,%3)").arg(text(charging)).arg(level).arg(text(showValue)));
    }
    void SlotUpDataReportRate(int code) { add(QStringLiteral("SigUpDataReportRate(%1)").arg(code)); }
    void SlotUpDataDPI(int stage) { add(QStringLiteral("SigUpDataDPI(%1)").arg(stage)); }
    void SlotUpDataDPILed(FlashDataMap image) { addImage(QStringLiteral("SigUpDataDPILed"), image); }
    void SlotUpDataButton(FlashDataMap image) { addImage(QStringLiteral("SigUpDataLightUIButton"), image); }
    void SlotUpDataLight(FlashDataMap image) { addImage(QStringLiteral("SigUpDataLightLight"), image); }
    void SlotUpDataSensor(FlashDataMap image) { addImage(QStringLiteral("SigUpDataLightSensor"), image); }
    void SlotForm() { add(QStringLiteral("SigForm")); }
    void SlotUpDataConfigUI(int total, int index, bool enabled)
    {
        add(QStringLiteral("SigUpDataConfigUI(%1,%2,%3)").arg(total).arg(index).arg(text(enabled)));
    }
    void SlotRGBValue(DongleRGB *record) { add(QStringLiteral("SigRGBValue(%1)").arg(record->bytes[0])); }
    void SlotLongRangeMode(bool on) { add(QStringLiteral("SigLongRangeMode(%1)").arg(text(on))); }
    void SlotIsUsb(bool usb, bool visible)
    {
        add(QStringLiteral("SigIsUsb(%1,%2)").arg(text(usb), text(visible)));
    }
    void SetVer(int index) { add(QStringLiteral("SigSetver(%1)").arg(index)); }

private:
    void add(const QString &call)
    {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        calls.append(call);
    }
    void addImage(const QString &name, const FlashDataMap &image)
    {
        add(name);
        images.append(image);
    }
};

class TestDeviceEvents : public QObject
{
    Q_OBJECT

    QByteArray receiverPath;
    QByteArray wiredPath;
    PageRecorder *pages = nullptr;

    void writeScenario()
    {
        using namespace LibraryEvents;
        const QList<QByteArray> paths
            = loadScenario({ mouse(QStringLiteral("m1"), 1,
                               { { "battery", 77 }, { "charging", false }, { "version", "0x0203" } }) },
                { receiver(QStringLiteral("m1"), { 1, 2, 3 }), wired(QStringLiteral("m1")) });
        QCOMPARE(paths.size(), 2);
        receiverPath = paths.at(0);
        wiredPath = paths.at(1);
    }

    // The opened device as the worker leaves it: the dispatcher bound to it.
    void openDevice(const QByteArray &path, bool wired, int driveIndex = 0)
    {
        currentDevice = DeviceAllInfo();
        currentDevice.path = QString::fromLatin1(path);
        currentDevice.cidMid = uint16_t(0x17 | ((driveIndex + 1) << 8));
        currentDevice.driveIndex = driveIndex;
        currentDevice.wired = wired;
        currentDevice.online = true;
        devicePath = path;
        QVERIFY(UsbServerC_Start(path.constData(), path.constData(), DeviceDataCallback));
    }

    void settle() { SETTLE_LIBRARY(); }

    // Puts the pattern on the mouse and has the library deliver it as a full read.
    void fullRead(const FlashDataMap &onDevice)
    {
        QVERIFY(ProtocolDataUpdate(&onDevice));
        SettingsImage::requestFullRead();
        settle();
    }

    static QStringList fullImageSignals()
    {
        return { "SigUpDataLightUIButton", "SigUpDataLightLight", "SigUpDataLightSensor", "SigForm" };
    }
    // The profile of a mouse not named yet, asked ahead of its first full read.
    static QStringList profileFirst() { return { "SigUpDataConfigUI(4,0,true)" }; }
    // The answers to the reads a full image asks for: DPI LED, battery, version, profile.
    static QStringList followUpSignals()
    {
        return { "SigUpDataDPILed", "SigBattery(false,77,true)", "SigSetver(0)",
            "SigUpDataConfigUI(4,0,true)" };
    }

private slots:
    void initTestCase()
    {
        pages = new PageRecorder;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    void cleanupTestCase()
    {
        settle();
        delete pages;
    }

    void init()
    {
        // Each test starts with factory receivers: a receiver's options are kept in the
        // simulation's folder across loads of the scenario.
        const QString folder = SimulationControl::flashFolder();
        for (const QString &file : QDir(folder).entryList({ QStringLiteral("*.receiver") }, QDir::Files))
            QFile::remove(folder + file);
        writeScenario();
        SimulationControl::resetCallCounts();
        ResetGlobals();
        workerRunRequest = true;
        showBatteryValue = 1;
        openDevice(receiverPath, false);
        pages->clear();
    }

    void cleanup()
    {
        Clock::setManual(false);
        settle();
    }

    void partialEvents_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<ByteChanges>("changes");
        QTest::addColumn<QStringList>("signalsInOrder");
        QTest::addColumn<bool>("echoed");

        auto header = [](int type, int subType = 0, int status = 0) {
            return SimulationControl::eventHeader(type, subType, status);
        };
        const ByteChanges none;
        const QStringList nothing;
        // The mouse names its profile, asked before a report's image goes back.
        const QString named = QStringLiteral("SigUpDataConfigUI(4,0,true)");

        QTest::newRow("battery") << header(4) << bytes({ 55, 1, 0, 0 }) << none
                                 << QStringList { "SigBattery(true,55,true)" } << false;
        QTest::newRow("battery, short payload") << header(4) << bytes({ 55, 1 }) << none << nothing << false;
        QTest::newRow("report rate echo") << header(8, 0) << bytes({ 0x10 }) << ByteChanges { { 0, 0x10 } }
                                          << QStringList { "SigUpDataReportRate(16)", named } << true;
        QTest::newRow("report rate, status 1")
            << header(8, 0, 1) << bytes({ 0x10 }) << none << nothing << false;
        QTest::newRow("report rate, 2 bytes")
            << header(8, 0) << bytes({ 0x10, 0 }) << none << nothing << false;
        QTest::newRow("four-byte header is sub-type 0")
            << header(8, 0).left(4) << bytes({ 0x20 }) << ByteChanges { { 0, 0x20 } }
            << QStringList { "SigUpDataReportRate(32)", named } << true;
        QTest::newRow("one-byte header is type 0")
            << bytes({ 8 }) << bytes({ 0x10 }) << none << nothing << false;
        QTest::newRow("current stage") << header(8, 4) << bytes({ 3 }) << ByteChanges { { 2, 3 } }
                                       << QStringList { "SigUpDataDPI(3)", named } << true;
        QTest::newRow("DPI indicator") << header(8, 0x4C) << bytes({ 2, 60, 3, 1, 0, 0, 0, 0 })
                                       << ByteChanges { { 84, 2 }, { 85, 60 }, { 86, 3 }, { 87, 1 } }
                                       << QStringList { "SigUpDataDPILed" } << false;
        QTest::newRow("DPI indicator, 7 bytes")
            << header(8, 0x4C) << bytes({ 2, 60, 3, 1, 0, 0, 0 }) << none << nothing << false;
        QTest::newRow("light bar") << header(8, 0xA0) << bytes({ 3, 10, 20, 30, 4, 5, 1, 0, 0 })
                                   << ByteChanges { { 88, 3 }, { 89, 10 }, { 90, 20 }, { 91, 30 }, { 92, 4 },
                                          { 93, 5 }, { 94, 1 } }
                                   << QStringList { "SigUpDataLightLight" } << false;
        QTest::newRow("light bar, 10 bytes")
            << header(8, 0xA0) << bytes({ 3, 10, 20, 30, 4, 5, 1, 0, 0, 0 }) << none << nothing << false;
        QTest::newRow("full image, status 1")
            << header(8, 0, 1) << QByteArray(SettingsDumpSize, '\x01') << none << nothing << false;
        QTest::newRow("full image that does not decode")
            << header(8, 0) << QByteArray(SettingsDumpSize, '\x5A') << none << nothing << false;
        QTest::newRow("unknown report") << header(8, 0x10) << bytes({ 1 }) << none << nothing << false;
        QTest::newRow("profile") << header(14) << bytes({ 2 }) << none
                                 << QStringList { "SigUpDataConfigUI(4,2,true)" } << false;
        QTest::newRow("profile, 2 bytes") << header(14) << bytes({ 2, 0 }) << none
                                          << QStringList { "SigUpDataConfigUI(0,0,false)" } << false;
        QTest::newRow("receiver record")
            << header(21) << QByteArray() << none << QStringList { "SigRGBValue(3)" } << false;
        QTest::newRow("long range off") << header(23) << QByteArray(10, '\0') << none
                                        << QStringList { "SigLongRangeMode(false)" } << false;
        QTest::newRow("long range, 9 bytes") << header(23) << QByteArray(9, '\0') << none << nothing << false;
        QTest::newRow("status change, short") << header(10) << bytes({ 1, 1, 1 }) << none << nothing << false;
        QTest::newRow("unknown type") << header(30) << bytes({ 1 }) << none << nothing << false;
    }

    // Each event changes exactly the bytes it names and reaches the pages with exactly
    // its signals; only the report-rate and stage reports send the image back, once the
    // mouse has named its profile again.
    void partialEvents()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, payload);
        QFETCH(ByteChanges, changes);
        QFETCH(QStringList, signalsInOrder);
        QFETCH(bool, echoed);

        const FlashDataMap before = storablePatternImage();
        flashDataMap = before;
        dongleRGB.bytes[0] = 3;

        SimulationControl::injectEvent(header, payload);
        settle();

        QCOMPARE(pages->calls, signalsInOrder);
        QVERIFY(pages->allOnGuiThread);
        QCOMPARE(differences(before, flashDataMap), changes);
        for (const FlashDataMap &copy : qAsConst(pages->images))
            QCOMPARE(bytesOf(copy), bytesOf(flashDataMap));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), echoed ? 1 : 0);
        if (echoed) {
            FlashDataMap sent;
            QVERIFY(SimulationControl::lastImageSent(&sent));
            QCOMPARE(bytesOf(sent), bytesOf(flashDataMap));
        }
    }

    // A report of a value no mouse holds (a stage the mouse has not, a rate no button
    // shows, an indicator effect, speed or on flag, or a light mode or level off the
    // panels' ranges) is not taken: the pages could not show it, the image would go back
    // to the mouse with it, and the model's cache and an export of it would be refused
    // when read again.
    void reportsOfValuesNoMouseHolds_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("state"); // the SettingsImage::DeviceState it answers
        QTest::addColumn<QByteArray>("odd");
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QString>("heldSignal");
        QTest::addColumn<bool>("echoed"); // the image patched with a held value goes back

        using State = SettingsImage::DeviceState;
        const QByteArray stage = SimulationControl::eventHeader(8, 4);
        const QByteArray rate = SimulationControl::eventHeader(8, 0);
        const QByteArray indicator = SimulationControl::eventHeader(8, 0x4C);
        const QByteArray bar = SimulationControl::eventHeader(8, 0xA0);
        const FlashDataMap fitted = fittedPatternImage();
        const int count = fitted.dpiStageCount;
        const int otherStage = (fitted.dpiStageCurrent + 1) % count;
        const QString stageSignal = QStringLiteral("SigUpDataDPI(%1)").arg(otherStage);
        auto stageRow = [&](const char *name, int value) {
            QTest::newRow(name) << stage << int(State::CurrentStage) << QByteArray(1, char(value))
                                << QByteArray(1, char(otherStage)) << stageSignal << true;
        };
        stageRow("stage at the count", count);
        stageRow("stage 8 of at most 8", 8);
        stageRow("stage 255", 255);
        auto rateRow = [&](const char *name, int value) {
            QTest::newRow(name) << rate << int(State::ReportRate) << QByteArray(1, char(value))
                                << QByteArray(1, '\x20') << QStringLiteral("SigUpDataReportRate(32)") << true;
        };
        rateRow("rate code between two rates", 3);
        rateRow("rate code 0", 0);
        rateRow("rate code 255", 255);
        // Effect, brightness byte, speed, on flag, and four bytes the image does not keep.
        const QByteArray heldIndicator = bytes({ 2, 180, 4, 1, 0, 0, 0, 0 });
        auto indicatorRow = [&](const char *name, std::initializer_list<int> values) {
            QTest::newRow(name) << indicator << int(State::DpiIndicator) << bytes(values) << heldIndicator
                                << QStringLiteral("SigUpDataDPILed") << false;
        };
        indicatorRow("indicator effect 0", { 0, 180, 4, 1, 0, 0, 0, 0 });
        indicatorRow("indicator effect 3", { 3, 180, 4, 1, 0, 0, 0, 0 });
        indicatorRow("indicator speed 0", { 2, 180, 0, 1, 0, 0, 0, 0 });
        indicatorRow("indicator speed 6", { 2, 180, 6, 1, 0, 0, 0, 0 });
        indicatorRow("indicator on flag 2", { 2, 180, 4, 2, 0, 0, 0, 0 });
        // Mode, red, green, blue, speed and brightness levels less one, on flag, and two
        // bytes the image does not keep.
        const QByteArray heldBar = bytes({ 6, 10, 20, 30, 9, 9, 1, 0, 0 });
        auto barRow = [&](const char *name, std::initializer_list<int> values) {
            QTest::newRow(name) << bar << int(State::LightBar) << bytes(values) << heldBar
                                << QStringLiteral("SigUpDataLightLight") << false;
        };
        barRow("light mode 0", { 0, 10, 20, 30, 9, 9, 1, 0, 0 });
        barRow("light mode 7", { 7, 10, 20, 30, 9, 9, 1, 0, 0 });
        barRow("light speed 11", { 6, 10, 20, 30, 10, 9, 1, 0, 0 });
        barRow("light brightness 11", { 6, 10, 20, 30, 9, 10, 1, 0, 0 });
        barRow("light on flag 2", { 6, 10, 20, 30, 9, 9, 2, 0, 0 });
    }

    void reportsOfValuesNoMouseHolds()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, state);
        QFETCH(QByteArray, odd);
        QFETCH(QByteArray, held);
        QFETCH(QString, heldSignal);
        QFETCH(bool, echoed);

        const FlashDataMap before = fittedPatternImage();
        QVERIFY(ImageRanges::fits(before));
        flashDataMap = before;
        // Asked while the mouse was away, so its own answer never comes: the odd report
        // answers the question.
        QVERIFY(SimulationControl::setOnline("m1", false));
        SettingsImage::askDeviceState(SettingsImage::DeviceState(state));
        settle();
        QVERIFY(SimulationControl::setOnline("m1", true));
        QVERIFY(SettingsImage::awaitsAnswers());

        SimulationControl::injectEvent(header, odd);
        settle();

        QVERIFY(!SettingsImage::awaitsAnswers());
        QCOMPARE(pages->calls, QStringList());
        QCOMPARE(differences(before, flashDataMap), ByteChanges());
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);

        // A report of values the mouse can hold is still taken: its signal, then, where
        // the image goes back, the profile named before it does.
        SimulationControl::injectEvent(header, held);
        settle();
        QVERIFY(differences(before, flashDataMap) != ByteChanges());
        QVERIFY(ImageRanges::fits(flashDataMap));
        QCOMPARE(pages->calls.value(0), heldSignal);
        QCOMPARE(pages->calls.size(), echoed ? 2 : 1);
        if (echoed)
            QCOMPARE(pages->calls.last(), profileFirst().first());
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), echoed ? 1 : 0);
    }

    // The mouse's reports of its parts in a random mix, of values it may hold or not, each
    // sent back where it goes back: the image and every image the mouse took hold only
    // values a mouse stores in those parts, and held values are still taken.
    void mixedReportsKeepThePartsStorable()
    {
        FlashDataMap start = storableImageWithHeldLights();
        QVERIFY(ProtocolDataUpdate(&start));
        flashDataMap = start;
        SimulationControl::takeImagesTaken();
        auto partsHeld = [](const FlashDataMap &image) {
            return ImageRanges::misfitWithin(image, 0, 2).isEmpty() && image.dpiStageCurrent < image.dpiStageCount
                && ImageRanges::misfitWithin(image, offsetof(FlashDataMap, dpiLedMode), 11).isEmpty();
        };
        QVERIFY(partsHeld(start));

        QRandomGenerator random(20261214);
        // A byte that is at times one of the values the field may hold, at times any.
        auto byteNear = [&](int low, int high) {
            return random.bounded(2) ? low + random.bounded(high - low + 1) : random.bounded(256);
        };
        const int rates[] = { 1, 2, 4, 8, 16, 32, 64 };
        int taken = 0;
        QElapsedTimer spent;
        spent.start();
        for (int round = 0; round < 120 && spent.elapsed() < 20000; ++round) {
            pages->clear();
            switch (random.bounded(4)) {
            case 0:
                SimulationControl::injectEvent(SimulationControl::eventHeader(8, 4), bytes({ byteNear(0, 4) }));
                break;
            case 1:
                SimulationControl::injectEvent(SimulationControl::eventHeader(8, 0),
                    bytes({ random.bounded(2) ? rates[random.bounded(7)] : random.bounded(256) }));
                break;
            case 2:
                SimulationControl::injectEvent(SimulationControl::eventHeader(8, 0x4C),
                    bytes({ byteNear(1, 2), random.bounded(256), byteNear(1, 5), byteNear(0, 1), 0, 0, 0, 0 }));
                break;
            default:
                SimulationControl::injectEvent(SimulationControl::eventHeader(8, 0xA0),
                    bytes({ byteNear(1, 6), random.bounded(256), random.bounded(256), random.bounded(256),
                        byteNear(0, 9), byteNear(0, 9), byteNear(0, 1), 0, 0 }));
                break;
            }
            settle();
            if (!pages->calls.isEmpty())
                ++taken;
            QVERIFY2(partsHeld(flashDataMap), qPrintable(QStringLiteral("round %1").arg(round)));
        }
        QVERIFY(taken > 0);
        for (const FlashDataMap &sent : SimulationControl::takeImagesTaken())
            QVERIFY(partsHeld(sent));
    }

    void fullImage_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("longRange");
        QTest::addColumn<QStringList>("receiverSignals");

        // The receiver's long-range state is announced off as well as on: the box must
        // not keep the state of the device opened before. A Drive1 receiver leaves the
        // factory with status-LED option 2, its model's default.
        QTest::newRow("through the receiver")
            << false << false
            << QStringList { "SigIsUsb(false,true)", "SigRGBValue(2)", "SigLongRangeMode(false)" };
        QTest::newRow("long range on")
            << false << true
            << QStringList { "SigIsUsb(false,true)", "SigRGBValue(2)", "SigLongRangeMode(true)" };
        QTest::newRow("on the cable") << true << false << QStringList { "SigIsUsb(true,true)" };
    }

    // A full read rebuilds the image, sends it back, asks for the rest and hands the
    // pages their copies in order.
    void fullImage()
    {
        QFETCH(bool, wired);
        QFETCH(bool, longRange);
        QFETCH(QStringList, receiverSignals);

        if (wired)
            openDevice(wiredPath, true);
        if (!wired)
            QVERIFY(UsbFinderC_SetLongRangeMode(receiverPath.constData(), longRange));
        lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = true;
        const FlashDataMap onDevice = storableImageWithHeldLights();
        fullRead(onDevice);

        QCOMPARE(pages->calls, profileFirst() + receiverSignals + fullImageSignals() + followUpSignals());
        QVERIFY(pages->allOnGuiThread);
        QCOMPARE(bytesOf(flashDataMap), bytesOf(onDevice));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bytesOf(pages->images.at(i)), bytesOf(onDevice));
        // The image read is sent straight back: the pattern write plus the echo.
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 2);
        FlashDataMap sent;
        QVERIFY(SimulationControl::lastImageSent(&sent));
        QCOMPARE(bytesOf(sent), bytesOf(onDevice));
        for (const char *read : { "UsbServer_ReadDPILed", "UsbServer_ReadBatteryLevel", "UsbServer_ReadVersion" })
            QVERIFY2(SimulationControl::callCount(read) == 1, read);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadConfig"), 2); // before the image and after
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Get4KDongleRGBValue"), wired ? 0 : 1);
        QCOMPARE(deviceCacheNameRead, QStringLiteral("Device_CID17_MID01.bin"));
        QVERIFY(deviceDataReady);
        QVERIFY(!workerRunRequest);
        QVERIFY(!lightPageRefreshed && !sensorPageRefreshed && !keyPageRefreshed);
    }

    // The image read goes back once the mouse has named its profile; a mouse without
    // profiles gets it back on its answer all the same.
    void fullImageOfAMouseWithoutProfiles()
    {
        QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), withoutProfiles));
        const FlashDataMap onDevice = storablePatternImage();
        fullRead(onDevice);
        QCOMPARE(pages->calls.count(QStringLiteral("SigUpDataConfigUI(0,0,false)")), 2);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 2);
        FlashDataMap sent;
        QVERIFY(SimulationControl::lastImageSent(&sent));
        QCOMPARE(bytesOf(sent), bytesOf(onDevice));
    }

    void factoryReset_data()
    {
        QTest::addColumn<int>("driveIndex");
        QTest::addColumn<QList<int>>("keptKeys");
        QTest::addColumn<QStringList>("resetSignals");
        QTest::addColumn<int>("statusLed");
        QTest::addColumn<int>("longRange");

        // Drive1: Adveanced "1, 2"; no combination-key defaults.
        QTest::newRow("long range and status LED defaults")
            << 0 << QList<int>() << QStringList { "SigRGBValue(2)", "SigLongRangeMode(true)" } << 2 << 1;
        // Drive2: Adveanced "-1, -1"; KeyParam4 and KeyParam5 are combination keys. The
        // simulated receiver, a Drive1 one, keeps the options it left the factory with.
        QTest::newRow("combination-key defaults") << 1 << QList<int> { 3, 4 } << QStringList() << 2 << 1;
        // Drive3: Adveanced "0, 1".
        QTest::newRow("long range off by default")
            << 2 << QList<int>() << QStringList { "SigRGBValue(1)", "SigLongRangeMode(false)" } << 1 << 0;
        // No such group: a list without items applies nothing and clears every key.
        QTest::newRow("model missing from the table") << 7 << QList<int>() << QStringList() << 2 << 1;
    }

    // Event 9 applies the model's defaults and asks for the image again; that first
    // full read skips the receiver and clears the key records, the next one does neither.
    void factoryReset()
    {
        QFETCH(int, driveIndex);
        QFETCH(QList<int>, keptKeys);
        QFETCH(QStringList, resetSignals);
        QFETCH(int, statusLed);
        QFETCH(int, longRange);

        openDevice(receiverPath, false, driveIndex);
        const FlashDataMap onDevice = storableImageWithHeldLights();
        QVERIFY(ProtocolDataUpdate(&onDevice));
        SimulationControl::resetCallCounts();

        SimulationControl::injectEvent(SimulationControl::eventHeader(9), QByteArray(1, '\0'));
        settle();

        QCOMPARE(pages->calls,
            resetSignals + profileFirst() + QStringList { "SigIsUsb(false,true)" } + fullImageSignals()
                + followUpSignals());
        QCOMPARE(SimulationControl::callCount("UsbServer_SetBatteryOptimizeEnable"), 1);
        // The full read skips the receiver; only a default option reads the record it
        // goes into.
        const bool optionDefault = resetSignals.contains(QStringLiteral("SigRGBValue(%1)").arg(statusLed));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Get4KDongleRGBValue"), optionDefault ? 1 : 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetLongRangeMode"), 0);
        DongleRGB receiver {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(receiverPath.constData(), &receiver));
        QCOMPARE(int(receiver.bytes[0]), statusLed);
        uint8_t mode = 0x73;
        QVERIFY(UsbFinderC_GetLongRangeMode(receiverPath.constData(), &mode));
        QCOMPARE(int(mode), longRange);

        for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
            const bool kept = keptKeys.contains(k);
            QVERIFY2(recordCleared(&flashDataMap.keyEvents[k], sizeof(KeyEventsRecord)) != kept,
                qPrintable(QStringLiteral("key-event record %1").arg(k)));
            QVERIFY2(recordCleared(&flashDataMap.macro[k], sizeof(MacroRecord)) != kept,
                qPrintable(QStringLiteral("macro record %1").arg(k)));
            if (kept) {
                QVERIFY(
                    std::memcmp(&flashDataMap.keyEvents[k], &onDevice.keyEvents[k], sizeof(KeyEventsRecord))
                    == 0);
                QVERIFY(std::memcmp(&flashDataMap.macro[k], &onDevice.macro[k], sizeof(MacroRecord)) == 0);
            }
        }
        QCOMPARE(bytesOf(flashDataMap).left(144), bytesOf(onDevice).left(144));
        FlashDataMap sent;
        QVERIFY(SimulationControl::lastImageSent(&sent));
        QCOMPARE(bytesOf(sent), bytesOf(flashDataMap));
        QVERIFY(keyDefaultList.isEmpty());
        QVERIFY(!resetKeyDefaultsPending && !resetReadPending);

        // The next full read reads the receiver again and leaves the keys alone.
        pages->clear();
        SimulationControl::resetCallCounts();
        fullRead(onDevice);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Get4KDongleRGBValue"), 1);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetLongRangeMode"), 1);
        QCOMPARE(bytesOf(flashDataMap), bytesOf(onDevice));
        QCOMPARE(pages->calls.first(), QStringLiteral("SigIsUsb(false,true)"));
        QCOMPARE(pages->calls.contains(QStringLiteral("SigLongRangeMode(true)")), longRange == 1);
    }

    // The shared receiver record still holds what the receiver of the device opened
    // before reported, until the opened device's full read refills it: the reset's
    // default status-LED option goes to the opened receiver with that receiver's own
    // other bytes, and the other receiver keeps its record.
    void resetKeepsTheReceiversOwnBytes()
    {
        SimulationControl::addMouse(QStringLiteral("m2"), 1, true);
        const QByteArray before = SimulationControl::addDevice(
            SimulationControl::DeviceKind::Receiver, QStringLiteral("m2"), 4, 1);
        DongleRGB othersRecord {};
        DongleRGB ownRecord {};
        for (int i = 0; i < 10; ++i) {
            othersRecord.bytes[i] = uint8_t(0x90 + i);
            ownRecord.bytes[i] = uint8_t(0x40 + i);
        }
        othersRecord.bytes[0] = 3;
        ownRecord.bytes[0] = 1;
        QVERIFY(UsbFinderC_Set4KDongleRGB(before.constData(), &othersRecord));
        QVERIFY(UsbFinderC_Set4KDongleRGB(receiverPath.constData(), &ownRecord));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(before.constData(), &dongleRGB));

        SimulationControl::injectEvent(SimulationControl::eventHeader(9), QByteArray(1, '\0'));
        settle();

        // Drive1's default option is 2.
        DongleRGB expected = ownRecord;
        expected.bytes[0] = 2;
        DongleRGB own {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(receiverPath.constData(), &own));
        QCOMPARE(bytesOf(own), bytesOf(expected));
        QCOMPARE(bytesOf(dongleRGB), bytesOf(expected));
        QCOMPARE(pages->calls.first(), QStringLiteral("SigRGBValue(2)"));
        DongleRGB others {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(before.constData(), &others));
        QCOMPARE(bytesOf(others), bytesOf(othersRecord));
    }

    void rereadThrottle_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("rereads");
        QTest::newRow("2 s apart") << 2000 << 1;
        QTest::newRow("exactly 3 s apart") << 3000 << 1;
        QTest::newRow("3.5 s apart") << 3500 << 2;
    }

    // Settings-change flags closer than 3 s to the last accepted one ask for no re-read.
    void rereadThrottle()
    {
        QFETCH(int, gapMs);
        QFETCH(int, rereads);

        Clock::setManual(true);
        rereadTimer.start();
        Clock::advance(5000);
        QByteArray flags(7, '\0');
        flags[2] = 1;
        int requests = 0;
        for (int i = 0; i < 2; ++i) {
            if (i > 0)
                Clock::advance(gapMs);
            deviceStatusChanged = rereadWhenOnline = false;
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            settle();
            QCOMPARE(deviceStatusChanged.load(), rereadWhenOnline.load());
            requests += deviceStatusChanged ? 1 : 0;
        }
        QCOMPARE(requests, rereads);
        QVERIFY(pages->calls.isEmpty());
    }

    // The other flags ask the device for the changed values, in a fixed order.
    void statusChangeReads()
    {
        flashDataMap = storableImageWithHeldLights();
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), bytes({ 1, 1, 0, 1, 0, 1, 1 }));
        settle();
        // Answers in the order asked: stage, report rate, battery, light bar, DPI LED, then
        // the profile, asked after the first and still on its way when the second wants it.
        QCOMPARE(pages->calls,
            (QStringList { "SigUpDataDPI(1)", "SigUpDataReportRate(1)", "SigBattery(false,77,true)",
                "SigUpDataLightLight", "SigUpDataDPILed", "SigUpDataConfigUI(4,0,true)" }));
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadConfig"), 1);
        QVERIFY(!deviceStatusChanged);
    }

    // The window follows the mouse from its receiver to its cable while a full read through
    // the receiver is on its way: the library's handle to the receiver closes, and that read
    // is never answered. It goes with the receiver: the cable's read is taken for its own,
    // and no read is left waiting (each later change would cost one read more).
    void readThroughTheReceiverLeftForTheCable()
    {
        DeviceAllInfo mouse = currentDevice;
        QVERIFY(SettingsImage::bind(receiverPath, mouse, DeviceDataCallback));
        fullRead(storableImageWithHeldLights());
        QVERIFY(!SettingsImage::awaitsAnswers());

        SimulationControl::setAnswerDelay(1500);
        SettingsImage::requestFullRead();
        mouse.path = QString::fromLatin1(wiredPath);
        mouse.wired = true;
        currentDevice = mouse;
        devicePath = wiredPath;
        FlashDataMap onMouse = storableImageWithHeldLights();
        onMouse.debounceMs = uint8_t(onMouse.debounceMs + 2);
        QVERIFY(SimulationControl::setStoredImage(wiredPath, onMouse));
        SimulationControl::resetCallCounts();
        QVERIFY(SettingsImage::bind(wiredPath, mouse, DeviceDataCallback));
        SettingsImage::requestFullRead();
        SimulationControl::setAnswerDelay(0);
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::eventsDelivered(), "the cable's read never answered", 5000);
        settle();

        QCOMPARE(bytesOf(SettingsImage::snapshot()), bytesOf(onMouse));
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 1);
        QVERIFY2(!SettingsImage::awaitsAnswers(), "a read is still awaited on the cable");
    }

    // The version report names the mouse's version and records it for the model.
    void versionReport()
    {
        openDevice(receiverPath, false, 0);
        SimulationControl::injectEvent(SimulationControl::eventHeader(18), bytes({ 3, 2 }));
        settle();
        QCOMPARE(currentDevice.mouseVersion, QStringLiteral("v2.03"));
        QCOMPARE(pages->calls, QStringList { "SigSetver(0)" });
        // Config.ini: CID "23" (stored encoded), Drive1 MID "4".
        auto registry = openFirmwareRegistry();
        QCOMPARE(registry->value(QStringLiteral("MouseVer234")), QStringLiteral("v2.03"));
    }
};

QTEST_MAIN(TestDeviceEvents)
#include "tst_deviceevents.moc"
