// The settings writers against the simulated mouse: what the device receives when it
// answers, and what the user sees and the image keeps when it does not.
#include "ImageFixtures.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QtTest>
#include <cstring>
#include <functional>

// Runs the settings writers against a simulated mouse and judges them by return value, by the
// program's copy in flashDataMap, by the image stored in the mouse, by the number of sends and by
// the notices raised. One table, pairing a call with the image it must leave, feeds the online,
// offline and refused-send tests. Before each row, init loads the same patterned base image into
// flashDataMap and into the mouse, so a row depends on nothing an earlier one did. Whole images
// are compared, not single fields, so a write to a neighbouring byte fails too.
typedef std::function<bool()> WriterCall;
// Lets Qt Test store the call in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(WriterCall)

namespace
{
const QString MouseId = QStringLiteral("m1");

// Distinct values in every header byte and key-event record; a short macro per key,
// as much as the mouse's flash keeps.
FlashDataMap baseImage()
{
    FlashDataMap image;
    // Clears the unused part of each macro record as well, so that a byte-for-byte comparison
    // never meets indeterminate bytes.
    std::memset(&image, 0, sizeof(image));
    // Stops where the macro records begin. The pattern steps by 11 modulo 256: byte 0 is 5, byte 1
    // is 16, byte 23 is 258 & 0xFF = 2. As 11 is odd, a value returns only after 256 bytes, so a
    // field written a few bytes off cannot pass unnoticed.
    for (int i = 0; i < int(offsetof(FlashDataMap, macro)); ++i)
        image.bytes()[i] = uint8_t((i * 11 + 5) & 0xFF);
    for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
        image.macro[k].nameLength = 1;
        image.macro[k].name[0] = char('A' + k);
        image.macro[k].eventCount = 1;
        image.macro[k].events[0] = KeyEvent { 0, 1, uint16_t(4 + k), 10 };
    }
    return image;
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: a
// difference thus ends the test itself and is reported at the test's own line. firstDifference
// gives an empty string for equal images, otherwise the text shown on failure.
#define COMPARE_IMAGES(actual, expected)                                                                     \
    do {                                                                                                     \
        const QString difference = firstDifference(actual, expected);                                        \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                              \
    } while (false)
} // namespace

// Qt Test runs the private slots in order of declaration, calls the matching _data slot first to
// build the rows, and runs init again before each row.
class TestSettingsWriters : public QObject
{
    Q_OBJECT

    QByteArray receiverPath;

    // One row per writer: the call and the image it must leave, built from the base.
    void writerTable()
    {
        QTest::addColumn<WriterCall>("call");
        QTest::addColumn<QByteArray>("expected");

        // Builds the expected image from a fresh base plus the patch, so a patch names just the
        // bytes its writer may change. The WriterCall parameter converts the lambda before it
        // reaches the row; Qt Test demands the exact type of the column.
        auto row = [](const char *name, WriterCall call, std::function<void(FlashDataMap &)> patch) {
            FlashDataMap expected = baseImage();
            patch(expected);
            QTest::newRow(name) << call << bytesOf(expected);
        };
        row(
            "SetFlashReportRate", [] { return SetFlashReportRate(0x10); },
            [](FlashDataMap &m) { m.reportRate = 0x10; });
        row(
            "SetFlashCurrentDPI", [] { return SetFlashCurrentDPI(3); },
            [](FlashDataMap &m) { m.dpiStageCurrent = 3; });
        row(
            "SetFlash20KFps", [] { return SetFlash20KFps(1); }, [](FlashDataMap &m) { m.kfps20 = 1; });
        row(
            "SetFlashLOD", [] { return SetFlashLOD(3); }, [](FlashDataMap &m) { m.liftOffDistance = 3; });
        row(
            "SetFlashDebounce", [] { return SetFlashDebounce(15); },
            [](FlashDataMap &m) { m.debounceMs = 15; });
        row(
            "SetFlashMotionSync", [] { return SetFlashMotionSync(1); },
            [](FlashDataMap &m) { m.motionSync = 1; });
        // The argument does not fit the one byte kept in the image: of 0x112 only the low byte,
        // 0x12, is expected.
        row(
            "SetFlashSleepTime", [] { return SetFlashSleepTime(0x112); },
            [](FlashDataMap &m) { m.sleepTime = 0x12; });
        row(
            "SetFlashStraightLine", [] { return SetFlashStraightLine(1); },
            [](FlashDataMap &m) { m.angleSnapping = 1; });
        row(
            "SetFlashRippleControl", [] { return SetFlashRippleControl(1); },
            [](FlashDataMap &m) { m.rippleControl = 1; });
        row(
            "SetFlashMovingOffLight", [] { return SetFlashMovingOffLight(0); },
            [](FlashDataMap &m) { m.movingOffLight = 0; });
        row(
            "SetFlashPerformance", [] { return SetFlashPerformance(1); },
            [](FlashDataMap &m) { m.performance = 1; });
        row(
            "SetFlashPerformanceTime", [] { return SetFlashPerformanceTime(240); },
            [](FlashDataMap &m) { m.performanceTime = 240; });
        row(
            "SetFlashSensorMode", [] { return SetFlashSensorMode(2); },
            [](FlashDataMap &m) { m.sensorMode = 2; });
        row(
            "SetFlashAngleTune -30", [] { return SetFlashAngleTune(-30); },
            [](FlashDataMap &m) {
                // -30 as a two's-complement byte is 256 - 30 = 226 = 0xE2. The patch writes the
                // raw byte, so the row fixes the exact bit pattern. The writer must also set
                // angleTuneSet.
                m.bytes()[15] = 0xE2;
                m.angleTuneSet = 1;
            });
        row(
            "SetFlashDPIValue", [] { return SetFlashDPIValue(7, 44, 44, 0x44 | 0x33); },
            [](FlashDataMap &m) {
                m.dpiStage[7].xCode = 44;
                m.dpiStage[7].yCode = 44;
                // 0x44 | 0x33 = 0x77; the combined value must arrive unchanged. Stage 7 is the
                // highest index accepted, as stage 8 is refused in indexOutsideImage.
                m.dpiStage[7].range = 0x77;
            });
        row(
            "SetFlashDPIColor", [] { return SetFlashDPIColor(0, 255, 128, 0); },
            [](FlashDataMap &m) {
                m.dpiStage[0].red = 255;
                m.dpiStage[0].green = 128;
                m.dpiStage[0].blue = 0;
            });
        // The stage-count list cut to 3 stages while stage 5 is current.
        row(
            "SetFlashDPIStageSwap",
            [] {
                // The two stages passed in come from a fresh base image, the same content init put
                // in flashDataMap, so the result is a plain exchange of entries 2 and 5.
                const FlashDataMap base = baseImage();
                return SetFlashDPIStageSwap(base.dpiStage[2], base.dpiStage[5], 2, 5, 2);
            },
            [](FlashDataMap &m) {
                std::swap(m.dpiStage[2], m.dpiStage[5]);
                m.dpiStageCurrent = 2;
                // Stages count from 0, so with 3 stages left the current one, 2, is the last. The
                // swap, the new current stage and the new count must all go out in a single send.
                m.dpiStageCount = 3;
            });
        row(
            "SetFlashDPILedMode 2", [] { return SetFlashDPILedMode(2); },
            [](FlashDataMap &m) {
                m.dpiLedOn = 1;
                m.dpiLedMode = 2;
            });
        // Switching off clears the on flag alone. The stored effect must survive, so dpiLedMode
        // keeps its base value here, whereas mode 2 above sets both fields.
        row(
            "SetFlashDPILedMode 0 keeps the effect", [] { return SetFlashDPILedMode(0); },
            [](FlashDataMap &m) { m.dpiLedOn = 0; });
        row(
            "SetFlashDPILedBright", [] { return SetFlashDPILedBright(230); },
            [](FlashDataMap &m) { m.dpiLedBrightness = 230; });
        row(
            "SetFlashDPILedSpeed", [] { return SetFlashDPILedSpeed(5); },
            [](FlashDataMap &m) { m.dpiLedSpeed = 5; });
        row(
            "SetFlashLightMode 6", [] { return SetFlashLightMode(6); },
            [](FlashDataMap &m) {
                m.lightOn = 1;
                m.lightMode = 6;
            });
        // The same rule as for the DPI LED: mode 0 is expressed by lightOn and is not written to
        // lightMode.
        row(
            "SetFlashLightMode 0 keeps the mode", [] { return SetFlashLightMode(0); },
            [](FlashDataMap &m) { m.lightOn = 0; });
        row(
            "SetFlashLightRGB", [] { return SetFlashLightRGB(1, 2, 3); },
            [](FlashDataMap &m) {
                m.lightR = 1;
                m.lightG = 2;
                m.lightB = 3;
            });
        row(
            "SetFlashLightSpeed", [] { return SetFlashLightSpeed(9); },
            [](FlashDataMap &m) { m.lightSpeed = 9; });
        row(
            "SetFlashLightBright", [] { return SetFlashLightBright(0); },
            [](FlashDataMap &m) { m.lightBrightness = 0; });
        row(
            "SetFlashKey", [] { return SetFlashKey(11, 1, 0x10, 0); },
            [](FlashDataMap &m) {
                m.keyFunction[11] = KeyFunction { 1, 0x10, 0 };
            });
        row(
            "SetFlashKeyEvents",
            [] {
                KeyEventsRecord events {};
                events.count = 2;
                events.events[0] = KeyEvent { 0, 0, 0x01, 0 };
                events.events[1] = KeyEvent { 0, 1, 0x06, 0 };
                return SetFlashKeyEvents(15, KeyFunction { 5, 0, 0 }, events);
            },
            [](FlashDataMap &m) {
                m.keyFunction[15] = KeyFunction { 5, 0, 0 };
                // The base pattern fills this record, so it is cleared before the two events are
                // set: the writer must replace the whole record, leaving no old bytes behind the
                // events in use.
                std::memset(&m.keyEvents[15], 0, sizeof(KeyEventsRecord));
                m.keyEvents[15].count = 2;
                m.keyEvents[15].events[0] = KeyEvent { 0, 0, 0x01, 0 };
                m.keyEvents[15].events[1] = KeyEvent { 0, 1, 0x06, 0 };
            });
        row(
            "SetFlashKeyMacro",
            [] {
                MacroRecord macro {};
                macro.nameLength = 3;
                std::memcpy(macro.name, "abc", 3);
                macro.eventCount = 2;
                macro.events[0] = KeyEvent { 0, 1, 0x04, 50 };
                macro.events[1] = KeyEvent { 1, 1, 0x04, 50 };
                return SetFlashKeyMacro(0, KeyFunction { 6, 0, 1 }, macro);
            },
            [](FlashDataMap &m) {
                m.keyFunction[0] = KeyFunction { 6, 0, 1 };
                // Replaces the base macro, name "A" with one event, as a whole. The new name is
                // three bytes without a terminator; nameLength carries its length.
                std::memset(&m.macro[0], 0, sizeof(MacroRecord));
                m.macro[0].nameLength = 3;
                std::memcpy(m.macro[0].name, "abc", 3);
                m.macro[0].eventCount = 2;
                m.macro[0].events[0] = KeyEvent { 0, 1, 0x04, 50 };
                m.macro[0].events[1] = KeyEvent { 1, 1, 0x04, 50 };
            });
        // Writes nothing, hence the empty patch. It shares the table because its offline answer
        // and notice follow the writers' rule; online and failedSend treat it apart by its row
        // name.
        row(
            "CheckDeviceOnLine", [] { return CheckDeviceOnLine(); }, [](FlashDataMap &) {});
    }

    // Counts image sends since the last resetCallCounts, which init calls after its own send.
    static int sendCount() { return SimulationControl::callCount("ProtocolDataUpdate"); }

private slots:
    // The mouse is added before the receiver that refers to it by id. The library is started with
    // a null third argument, so no device callback is registered for these tests.
    void initTestCase()
    {
        SimulationControl::reset();
        SimulationControl::addMouse(MouseId, 1, true);
        receiverPath = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, MouseId, 4, 1);
        devicePath = receiverPath;
        QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr));
    }

    // The order matters. The mouse goes back online first, since an earlier row may have left it
    // offline and the base image must reach it. devicePath and flashDataMap are filled after
    // ResetGlobals, and the counters are cleared last so that this send does not count.
    void init()
    {
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        ResetGlobals();
        devicePath = receiverPath;
        flashDataMap = baseImage();
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        SimulationControl::resetCallCounts();
    }

    void online_data() { writerTable(); }

    // Online, the mouse receives the patched image byte for byte and no notice shows.
    void online()
    {
        QFETCH(WriterCall, call);
        QFETCH(QByteArray, expected);
        FlashDataMap expectedImage;
        std::memcpy(&expectedImage, expected.constData(), sizeof(expectedImage));
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QVERIFY(call());

        COMPARE_IMAGES(flashDataMap, expectedImage);
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(MouseId.toLatin1(), &stored));
        COMPARE_IMAGES(stored, expectedImage);
        const bool sends = QByteArray(QTest::currentDataTag()) != "CheckDeviceOnLine";
        // Exactly one send, even for writers that change several fields, such as SetFlashLightRGB.
        QCOMPARE(sendCount(), sends ? 1 : 0);
        QCOMPARE(notices.count(), 0);
    }

    void offline_data() { writerTable(); }

    // Offline: false, nothing stored or sent, one offline notice.
    void offline()
    {
        QFETCH(WriterCall, call);
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QVERIFY(!call());

        COMPARE_IMAGES(flashDataMap, baseImage());
        QCOMPARE(sendCount(), 0);
        // No events are run between the call and this check, so the notice has to be raised before
        // the writer returns.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toInt(), 0);
    }

    void failedSend_data() { writerTable(); }

    // The device refuses the image: false, the image back as the device has it, one notice.
    void failedSend()
    {
        QFETCH(WriterCall, call);
        if (QByteArray(QTest::currentDataTag()) == "CheckDeviceOnLine")
            QSKIP("sends nothing");
        // Armed after init's own send, so it hits the send made by the writer under test.
        SimulationControl::failNextSend();
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QVERIFY(!call());

        // The writer must take its change back. Left in flashDataMap, the refused value would go
        // to the mouse with the next image sent.
        COMPARE_IMAGES(flashDataMap, baseImage());
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(MouseId.toLatin1(), &stored));
        COMPARE_IMAGES(stored, baseImage());
        QCOMPARE(notices.count(), 1);
    }

    void noNoticeWhilePageFills_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("key page") << 0;
        QTest::newRow("lighting page") << 1;
        QTest::newRow("sensor page") << 2;
    }

    // A page filling its controls raises no notice, offline or on a refused send.
    void noNoticeWhilePageFills()
    {
        QFETCH(int, page);
        // The order matches the page numbers of the rows: 0 key, 1 lighting, 2 sensor. Each row
        // raises one flag, so that flag alone must be enough to hold back the notice.
        bool *loading[] = { &keyPageLoading, &lightPageLoading, &sensorPageLoading };
        *loading[page] = true;
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        // The refused send comes first, while the mouse is still online: an offline writer sends
        // nothing and would leave the armed failure unused.
        SimulationControl::failNextSend();
        QVERIFY(!SetFlashDebounce(4));
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        QVERIFY(!SetFlashReportRate(0x40));
        QVERIFY(!CheckDeviceOnLine());

        COMPARE_IMAGES(flashDataMap, baseImage());
        QCOMPARE(notices.count(), 0);
    }

    void indexOutsideImage_data()
    {
        // The rows sit just outside the valid ranges: keys run from 0 to 15 and stages from 0 to
        // 7, and the writer table uses key 15 and stage 7 successfully. WriterCall is spelled out
        // because a bare lambda would not match the column type.
        QTest::addColumn<WriterCall>("call");
        QTest::newRow("key 16") << WriterCall([] { return SetFlashKey(16, 1, 1, 0); });
        QTest::newRow("key -1") << WriterCall([] { return SetFlashKey(-1, 1, 1, 0); });
        QTest::newRow("key-events 16")
            << WriterCall([] { return SetFlashKeyEvents(16, KeyFunction {}, KeyEventsRecord {}); });
        QTest::newRow("macro 16") << WriterCall(
            [] { return SetFlashKeyMacro(16, KeyFunction {}, MacroRecord {}); });
        QTest::newRow("stage 8") << WriterCall([] { return SetFlashDPIValue(8, 1, 1, 0); });
        QTest::newRow("colour stage -1") << WriterCall([] { return SetFlashDPIColor(-1, 1, 1, 1); });
        // The first index, 0, is valid and only the second is not, so both have to be checked
        // before either stage is changed.
        QTest::newRow("swap into stage 8")
            << WriterCall([] { return SetFlashDPIStageSwap(DpiStage {}, DpiStage {}, 0, 8, 0); });
    }

    // A key or stage the image has no room for is refused before anything is written.
    void indexOutsideImage()
    {
        QFETCH(WriterCall, call);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QVERIFY(!call());
        COMPARE_IMAGES(flashDataMap, baseImage());
        QCOMPARE(sendCount(), 0);
        // The mouse is online here, so a bad index is refused by the return value alone and must
        // not be reported as an offline mouse.
        QCOMPARE(notices.count(), 0);
    }

    // The light-bar panels send the image as it stands, without an online test.
    void sendFlashData()
    {
        // Changes the image directly, as no writer is involved; the stored image is then compared
        // with flashDataMap itself and not with the base.
        flashDataMap.lightR = 42;
        SendFlashData();
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(MouseId.toLatin1(), &stored));
        COMPARE_IMAGES(stored, flashDataMap);
        // init cleared the counters, so zero means the send itself never asked whether the mouse
        // is online.
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceOnLine"), 0);
    }
};

QTEST_MAIN(TestSettingsWriters)
#include "tst_settingswriters.moc"
