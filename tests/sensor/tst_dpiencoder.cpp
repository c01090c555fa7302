// A stage's DPI as the simulated mouse stores it: the register code and range byte the
// encoder writes, and the DPI the sensor page reads back from those bytes.
#include "ImageFixtures.h"
#include "PanelMouse.h"
#include "core/codecs/DpiEncoder.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/sensor/SensorDPI.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace
{
const QString MouseId = QStringLiteral("m1");

// "shipped" is the sensor file beside the executable, "none" an empty one; any other
// text is the content of a sensor file.
SensorTable sensorTable(const QString &which)
{
    // Failures end the program through qFatal because QVERIFY returns without a value, which a
    // function returning a table cannot do.
    SensorTable table;
    if (which == QLatin1String("shipped")) {
        if (!table.load(SensorTable::shippedPath()))
            qFatal("cannot read the shipped sensor file");
    } else if (which != QLatin1String("none")) {
        // The directory and the file in it are removed when this block ends, so the table has to
        // be loaded inside it.
        QTemporaryDir dir;
        QFile file(dir.filePath("driver_sensor.h"));
        if (!file.open(QIODevice::WriteOnly) || file.write(which.toUtf8()) < 0)
            qFatal("cannot write the sensor file fixture");
        // Closing flushes the text to disk before load() opens the file by name.
        file.close();
        table.load(file.fileName());
    }
    return table;
}

DpiRanges ranges(const QString &text)
{
    // The pieces keep the spaces after the commas, so fromList() has to accept numbers such as "
    // 10000".
    return DpiRanges::fromList(text.split(QLatin1Char(',')));
}

FlashDataMap storedImage()
{
    // This copy comes from the simulated mouse, not from the global flashDataMap, so a test can
    // tell what was really stored from what the program believes.
    FlashDataMap image;
    if (!SimulationControl::storedImage(MouseId.toLatin1(), &image))
        qFatal("the simulated mouse has no image");
    return image;
}
} // namespace

class TestDpiEncoder : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
private slots:
    void initTestCase() { QVERIFY(mouse.start()); }

    // Runs before each row. The mouse goes online first because refusedWrite() may have left it
    // offline and the pattern image has to be stored. Globals are set after ResetGlobals() so the
    // reset cannot undo them. Counts are cleared last, so that this write is not counted when
    // roundTrip() expects none.
    void init()
    {
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        ResetGlobals();
        devicePath = mouse.receiverPath;
        flashDataMap = storablePatternImage();
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        SimulationControl::resetCallCounts();
    }

    // The rows use the same coding as the codec test, but go through SetDpiStageValue() and the
    // simulated mouse. The stage varies between rows so that a write to a fixed stage would be
    // noticed.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("rangeList");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("code"); // -1: nothing is written
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("readBack");

        const QString drive1 = "50, 10000, 50, 10100, 20000, 100, 20200, 26000, 200, 0x33";
        const QString drive3 = "50, 10000, 50, 10100, 20000, 100, 20200, 30000, 200, 0x33";
        const QString doubled = "50, 10000, 50, 0x22";
        QTest::newRow("800 without a table") << "3311"
                                             << "none" << doubled << 0 << 800 << 15 << 0x00 << 800;
        QTest::newRow("12000 without a table, doubled")
            << "3311"
            << "none" << doubled << 1 << 12000 << 119 << 0x22 << 12000;
        // 13000 is in the first range, so no step bits are set: 13000 / 50 - 1 = 259 = 0x103,
        // giving 0x03 and 0x44. The range starts at 100, yet codes still count from 50.
        QTest::newRow("13000 on 3395 without a table, code bits 8-9 in the range byte")
            << "3395"
            << "none"
            << "100, 15950, 50, 16000, 26000, 100, 0x33" << 2 << 13000 << 0x03 << 0x44 << 13000;
        // The formula would give code 7 here, and code 8 would read back as 450 without the table,
        // so this row fails if either direction skips the lookup.
        QTest::newRow("table entry 400 is code 8") << "3311"
                                                   << "#define SENSOR_3311_DPI_400\t8\n"
                                                   << doubled << 3 << 400 << 8 << 0x00 << 400;
        QTest::newRow("800 on the default mouse") << "3395"
                                                  << "shipped" << drive1 << 4 << 800 << 15 << 0x00 << 800;
        QTest::newRow("12000 on the default mouse")
            << "3395"
            << "shipped" << drive1 << 5 << 12000 << 119 << 0x22 << 12000;
        // 25800 / 2 / 50 - 1 = 257 = 0x101, so the code byte is 0x01 and the range byte is 0x44
        // with 0x11, 0x55.
        QTest::newRow("25800 on the default mouse")
            << "3395"
            << "shipped" << drive1 << 6 << 25800 << 0x01 << 0x55 << 25800;
        QTest::newRow("26000 on the default mouse")
            << "3395"
            << "shipped" << drive1 << 7 << 26000 << 0x03 << 0x55 << 26000;
        QTest::newRow("30000 on 3950") << "3950"
                                       << "shipped" << drive3 << 0 << 30000 << 0x2B << 0x55 << 30000;
        // Range type 0 has no factor, so the whole value must fit in the code: 30000 / 50 - 1 =
        // 599 = 0x257. Bits 8-9 hold 2, which makes 0x88.
        QTest::newRow("30000 on 3950 without extended ranges")
            << "3950"
            << "shipped"
            << "50, 30000, 50, 0" << 1 << 30000 << 0x57 << 0x88 << 30000;
        QTest::newRow("40000 in a fourth range, four times the code")
            << "3950"
            << "none"
            << "50, 10000, 50, 10100, 20000, 100, 20200, 30000, 200, 30400, 40000, 400, 0x33" << 3 << 40000
            << 199 << 0x33 << 40000;
        // A DPI the table lacks is stored as the table's nearest one, which is what shows.
        QTest::newRow("missing DPI snaps to the nearest entry")
            << "3311"
            << "#define SENSOR_3311_DPI_400\t8\n#define SENSOR_3311_DPI_800\t15\n"
            << doubled << 2 << 700 << 15 << 0x00 << 800;
        // 26000 / 50 - 1 = 519 does not fit in eight bits, so the call must fail before anything
        // is sent.
        QTest::newRow("code wider than the sensor's") << "3311"
                                                      << "none"
                                                      << "50, 26000, 50, 0" << 0 << 26000 << -1 << 0 << 0;
        QTest::newRow("no stage") << "3395"
                                  << "shipped" << drive1 << -1 << 800 << -1 << 0 << 0;
    }

    void roundTrip()
    {
        QFETCH(QString, sensor);
        QFETCH(QString, table);
        QFETCH(QString, rangeList);
        QFETCH(int, stage);
        QFETCH(int, dpi);
        QFETCH(int, code);
        QFETCH(int, range);
        QFETCH(int, readBack);
        // SetDpiStageValue() is given only a stage and a DPI; the sensor, its table and its ranges
        // reach it through these globals, which must be set before the call.
        sensorDescription = sensorTable(table);
        sensorId = sensor;
        dpiRanges = ranges(rangeList);
        const QByteArray before = bytesOf(storedImage());

        // Receives the DPI that was really stored, which differs from the one asked for when the
        // table snaps it: 700 comes back as 800.
        int written = -1;
        const bool ok = SetDpiStageValue(stage, dpi, &written);

        const FlashDataMap stored = storedImage();
        if (code < 0) {
            // Three signs of a refusal are checked: the result, the unchanged image and the
            // absence of a send. The last one tells a request stopped early from one that the
            // mouse turned down.
            QVERIFY(!ok);
            QCOMPARE(bytesOf(stored), before);
            QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
            return;
        }
        QVERIFY(ok);
        QCOMPARE(written, readBack);
        const DpiStage &s = stored.dpiStage[stage];
        // Both axes take the same code; a stage has no separate DPI for x and y here.
        QCOMPARE(int(s.xCode), code);
        QCOMPARE(int(s.yCode), code);
        QCOMPARE(int(s.range), range);
        QCOMPARE(Sensor::StageDpi(s, sensor), readBack);
        // Only the stage's three code bytes change.
        FlashDataMap expected;
        // Starting from the earlier image and copying in just the three bytes checked above makes
        // the final comparison cover everything else, including the stage's colour and the other
        // stages.
        std::memcpy(&expected, before.constData(), sizeof(expected));
        expected.dpiStage[stage].xCode = s.xCode;
        expected.dpiStage[stage].yCode = s.yCode;
        expected.dpiStage[stage].range = s.range;
        QCOMPARE(bytesOf(stored), bytesOf(expected));
    }

    // Every DPI step of every shipped mouse's slider survives the trip through the
    // mouse: eight stages per image sent, read back as the sensor page reads them.
    void everyShippedStep_data()
    {
        QTest::addColumn<int>("drive");
        for (int drive = 0; drive < 3; ++drive)
            QTest::newRow(qPrintable(
                QStringLiteral("Drive%1, sensor %2").arg(drive + 1).arg(ConfigTable::sensor(drive))))
                << drive;
    }
    void everyShippedStep()
    {
        QFETCH(int, drive);
        sensorDescription = sensorTable("shipped");
        sensorId = ConfigTable::sensor(drive);
        dpiRanges = DpiRanges::fromList(ConfigTable::dpiRange(drive));
        // An absent list would leave no steps, and the loops below would then pass without
        // checking anything.
        QVERIFY(dpiRanges.count() > 0);
        // Collects the slider's DPIs range by range, both ends included. The inner loop ends
        // because fromList() rejects lists with a step of 0 or less.
        QVector<int> steps;
        for (int r = 0; r < dpiRanges.count(); ++r)
            for (int dpi = dpiRanges.minima[r]; dpi <= dpiRanges.maxima[r]; dpi += dpiRanges.steps[r])
                steps << dpi;
        const bool tenBits = SensorTable::codeBits(sensorId) == 10;
        // Filling all stages before each send needs one write for every StageCount steps instead
        // of one per step. The last batch may be shorter, and n keeps the leftover stages out of
        // the comparison.
        for (int first = 0; first < steps.size(); first += FlashDataMap::StageCount) {
            const int n = qMin(int(FlashDataMap::StageCount), steps.size() - first);
            for (int i = 0; i < n; ++i) {
                const StageDpiCode encoded
                    = EncodeStageDpi(sensorDescription, sensorId, dpiRanges, steps[first + i]);
                QVERIFY2(encoded.valid(), qPrintable(QString::number(steps[first + i])));
                // SetStageCode() takes the whole code and the step bits, not the two finished
                // bytes, so it has to know whether bits 8-9 belong in the range byte.
                SetStageCode(&flashDataMap.dpiStage[i], encoded.code, encoded.stepBits, tenBits);
            }
            QVERIFY(ProtocolDataUpdate(&flashDataMap));
            const FlashDataMap stored = storedImage();
            for (int i = 0; i < n; ++i)
                QCOMPARE(Sensor::StageDpi(stored.dpiStage[i], sensorId), steps[first + i]);
        }
    }

    void refusedWrite_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("offline") << true;
        QTest::newRow("send refused") << false;
    }

    // 1600 is a valid DPI for this sensor, so the failure can come only from the mouse. Both cases
    // must leave the program's image as it was; otherwise the page would show a DPI the mouse does
    // not hold.
    void refusedWrite()
    {
        QFETCH(bool, offline);
        sensorDescription = sensorTable("shipped");
        sensorId = "3395";
        dpiRanges = ranges("50, 10000, 50, 10100, 20000, 100, 20200, 26000, 200, 0x33");
        if (offline)
            SimulationControl::setOnline(MouseId.toLatin1(), false);
        else
            SimulationControl::failNextSend();
        // init() has just stored flashDataMap, so the same bytes serve as the expected content of
        // both the program's copy and the mouse.
        const QByteArray before = bytesOf(flashDataMap);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QVERIFY(!SetDpiStageValue(3, 1600));

        QCOMPARE(bytesOf(flashDataMap), before);
        QCOMPARE(bytesOf(storedImage()), before);
        // Exactly one notice: none would hide the failure from the user, and two would report it
        // twice.
        QCOMPARE(notices.count(), 1);
    }

    // The last item is the type and the items before it are taken three at a time. A rejected list
    // shows as type 0 with no ranges.
    void rangeList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("minima");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("three ranges") << "50, 10000, 50, 10100, 20000, 100, 20200, 26000, 200, 0x33" << 0x33
                                      << QList<int> { 50, 10100, 20200 } << QList<int> { 50, 100, 200 };
        // The type may be written in decimal: 17 is 0x11.
        QTest::newRow("decimal type")
            << "100, 12800, 100, 17" << 0x11 << QList<int> { 100 } << QList<int> { 100 };
        // Five numbers precede the type, so there is one whole triple and the remaining two are
        // dropped without rejecting the list.
        QTest::newRow("incomplete triple dropped")
            << "50, 10000, 50, 10100, 20000, 0x22" << 0x22 << QList<int> { 50 } << QList<int> { 50 };
        // Four ranges are the most a list may have; a fifth makes the whole list absent instead of
        // being cut off.
        QTest::newRow("five ranges are none")
            << "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0x33" << 0 << QList<int> {} << QList<int> {};
        // A triple the slider cannot step through makes the whole list absent.
        QTest::newRow("step 0") << "50, 10000, 0, 0x22" << 0 << QList<int> {} << QList<int> {};
        QTest::newRow("negative step")
            << "50, 10000, 50, 10100, 20000, -100, 0x22" << 0 << QList<int> {} << QList<int> {};
        QTest::newRow("minimum above maximum")
            << "10000, 50, 50, 0x22" << 0 << QList<int> {} << QList<int> {};
        QTest::newRow("not a number") << "50, ten thousand, 50, 0x22" << 0 << QList<int> {} << QList<int> {};
        // Two numbers before the type make no triple, and a list without ranges loses its type as
        // well.
        QTest::newRow("no whole triple") << "50, 10000, 0x22" << 0 << QList<int> {} << QList<int> {};
    }

    void rangeList()
    {
        QFETCH(QString, list);
        QFETCH(int, type);
        QFETCH(QList<int>, minima);
        QFETCH(QList<int>, steps);
        const DpiRanges parsed = ranges(list);
        QCOMPARE(parsed.type, type);
        QCOMPARE(parsed.minima.toList(), minima);
        QCOMPARE(parsed.steps.toList(), steps);
        // The three lists are read with one index, so they must have the same length.
        QCOMPARE(parsed.maxima.size(), minima.size());
    }

    // Bytes read from a device may hold anything. The count is brought into 1 to 8 and the current
    // stage into 0 to count - 1, so both can be used as an index or a loop limit.
    void deviceStageBytes_data()
    {
        QTest::addColumn<int>("countByte");
        QTest::addColumn<int>("currentByte");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::newRow("in range") << 5 << 4 << 5 << 4;
        QTest::newRow("count 0") << 0 << 0 << 1 << 0;
        // 200 becomes 8, and stage 9 is then limited to 7, the last index of eight stages.
        QTest::newRow("count 200, stage 9") << 200 << 9 << 8 << 7;
        QTest::newRow("stage beyond the count") << 3 << 6 << 3 << 2;
        QTest::newRow("negative") << -1 << -1 << 1 << 0;
    }

    void deviceStageBytes()
    {
        QFETCH(int, countByte);
        QFETCH(int, currentByte);
        QFETCH(int, count);
        QFETCH(int, current);
        QCOMPARE(FitStageCount(countByte), count);
        // The current stage is fitted to the fitted count, not the raw byte: with a raw count of 0
        // the highest index would be -1.
        QCOMPARE(FitCurrentStage(currentByte, FitStageCount(countByte)), current);
    }
};

QTEST_MAIN(TestDpiEncoder)
#include "tst_dpiencoder.moc"
