// The settings image layout and the DPI coding of its stages.
#include "core/codecs/DpiEncoder.h"
#include "hidusb/FlashDataMap.h"

#include <QtTest>
#include <cstring>

// Pins the byte positions inside FlashDataMap and the coding of a DPI stage with known numbers, so
// a changed field, type or packing shows up here. Positions are mostly checked while compiling,
// the bytes of one filled key record and the sign of one field at run time. The stage rows go
// through SetStageCode and back through DecodeStageDpi, with the stored bytes compared in between.
// No device or state shared between tests is involved.
class TestFlashDataMap : public QObject
{
    Q_OBJECT

private slots:
    void keyRecordOffsets()
    {
        // A 144-byte head, then 16 event records of 52 bytes and 16 macro records of 592: 144 +
        // 832 + 9472 = 10448.
        static_assert(sizeof(FlashDataMap) == 144 + 16 * 52 + 16 * 592, "image size");
        static_assert(
            offsetof(FlashDataMap, keyFunction) + 11 * sizeof(KeyFunction) == 128, "key 11 function");
        static_assert(
            offsetof(FlashDataMap, keyFunction) + 15 * sizeof(KeyFunction) == 140, "key 15 function");
        static_assert(offsetof(FlashDataMap, reserved143) == 143, "reserved byte 143");
        static_assert(
            offsetof(FlashDataMap, keyEvents) + 11 * sizeof(KeyEventsRecord) == 716, "key 11 events");
        // Macros start right after the event records, at 144 + 832 = 976, so key 15 is at 976 + 15
        // * 592 = 9856.
        static_assert(offsetof(FlashDataMap, macro) + 15 * sizeof(MacroRecord) == 9856, "key 15 macro");
        static_assert(offsetof(KeyEventsRecord, events) == 4, "key events from byte 4");
        static_assert(offsetof(MacroRecord, events) == 32, "macro events from byte 32");
        static_assert(offsetof(KeyEvent, delay) == 4, "delay at byte 4");
        static_assert(
            offsetof(FlashDataMap, dpiLedOn) == 87 && offsetof(FlashDataMap, lightOn) == 94, "switches");
        QCOMPARE(FlashDataMapSize, 10448);

        // The multimedia record of play/pause, byte for byte.
        FlashDataMap image;
        // The comparison below covers the whole record, so bytes not set here must be zero.
        std::memset(&image, 0, sizeof(image));
        image.keyEvents[0].count = 2;
        image.keyEvents[0].events[0] = { 0, 2, 0x00CD, 10 };
        image.keyEvents[0].events[1] = { 1, 2, 0x00CD, 10 };
        // Four bytes of count, then 8 bytes per event with 0x00CD stored low byte first as CD 00;
        // 4 + 16 + 32 zero bytes fill the 52.
        const QByteArray expected
            = QByteArray::fromHex("0200000000 02CD000A000000 0102CD000A000000").append(32, '\0');
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.bytes()) + 144, 52), expected);
    }

    void angleTuneIsSigned()
    {
        FlashDataMap image;
        std::memset(&image, 0, sizeof(image));
        // 0xE2 is 226 unsigned and 226 - 256 = -30 signed.
        image.bytes()[15] = 0xE2;
        QCOMPARE(int(image.angleTune), -30);
    }

    void stageDpi_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("stepBits");
        QTest::addColumn<bool>("tenBit");
        QTest::addColumn<int>("codeByte");
        QTest::addColumn<int>("rangeByte");
        QTest::addColumn<int>("dpi");
        // In these rows the DPI is (code + 1) * 50, times 1, 2 or 4 for step bits 0x00, 0x11 or
        // 0x33: 16 * 50 * 4 = 3200.
        QTest::newRow("step bits 0x33, code 15") << 15 << 0x33 << false << 15 << 0x33 << 3200;
        QTest::newRow("step bits 0x00, code 15") << 15 << 0x00 << false << 15 << 0x00 << 800;
        QTest::newRow("step bits 0x11") << 15 << 0x11 << false << 15 << 0x11 << 1600;
        // 300 is 0x12C: the low byte 0x2C is 44, and the remaining 1 goes into the range byte once
        // per axis, as 0x44.
        QTest::newRow("sensor 3395, code 300") << 300 << 0x00 << true << 44 << 0x44 << 15050;
        QTest::newRow("sensor 3950, code 1023, 0x33") << 1023 << 0x33 << true << 0xFF << 0xFF << 204800;
        // Without the upper bits only 44 is left, so the DPI is 45 * 50 = 2250.
        QTest::newRow("8-bit sensor drops bits 8-9") << 300 << 0x00 << false << 44 << 0x00 << 2250;
    }

    void stageDpi()
    {
        QFETCH(int, code);
        QFETCH(int, stepBits);
        QFETCH(bool, tenBit);
        QFETCH(int, codeByte);
        QFETCH(int, rangeByte);
        QFETCH(int, dpi);
        DpiStage stage {};
        SetStageCode(&stage, code, uint8_t(stepBits), tenBit);
        QCOMPARE(int(stage.xCode), codeByte);
        QCOMPARE(int(stage.yCode), codeByte);
        QCOMPARE(int(stage.range), rangeByte);
        // Decoding sees only the stored bytes and the sensor name, so tenBit must choose a
        // matching sensor.
        QCOMPARE(
            DecodeStageDpi(SensorTable(), tenBit ? QStringLiteral("3395") : QStringLiteral("3311"), stage),
            dpi);
    }
};

QTEST_MAIN(TestFlashDataMap)
#include "tst_flashdatamap.moc"
