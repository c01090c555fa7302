/*
 * Feeds small sensor files to SensorTable and checks which definitions and feature texts it reads,
 * then how DPI values become register codes and back. Most tests write their text to a temporary
 * file through tableFromText(), so the real load() runs each time. encodeDpi() and decodeCode()
 * use a sensor's own entries when it has some, and otherwise a step of 50 DPI per code. KeyCodec
 * applies the same table to DPI-lock codes, which must fit in one byte. The last test runs the
 * shipped file against the models listed in ConfigIni.
 */
#include "core/codecs/KeyCodec.h"
#include "core/codecs/SensorTable.h"
#include "core/settings/ConfigIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A sensor file as a user or the build would ship it, read through the file reader.
SensorTable tableFromText(const QByteArray &text)
{
    // The directory and the file in it are deleted when this function returns, so the table has to
    // hold everything it needs by then.
    QTemporaryDir dir;
    const QString path = dir.filePath("driver_sensor.h");
    QFile file(path);
    // A short write counts as a failure too. qFatal ends the whole run because QVERIFY, which
    // returns without a value, cannot be used in a function that returns a table.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the sensor file fixture");
    // Closing flushes the buffered text; load() opens the file by its path and could otherwise
    // find it empty or cut short.
    file.close();
    SensorTable table;
    if (!table.load(path))
        qFatal("cannot read the sensor file fixture");
    return table;
}

// 3395 and 3950 have 10-bit codes, 3311 is 8 bits wide and has no register table here.
const QByteArray fixture = "#define SENSOR_3395_DPI_400\t0x007\n"
                           "#define SENSOR_3395_DPI_800 0x1F\n"
                           "#define SENSOR_3395_DPI_1000\t0x013\n"
                           "#define SENSOR_3395_DPI_1200\t0x12C\n"
                           "#define SENSOR_3395_DPI_13000 0x103\n"
                           "#define SENSOR_3395_DPI_MAX\t0x3FF\n"
                           "#define SENSOR_3950_DPI_1600 31\n"
                           "#define SENSOR_3950_DPI_3200 31\n";

} // namespace

// Each test is paired with a _data function whose rows it runs through one by one.
class TestSensorTable : public QObject
{
    Q_OBJECT
private slots:
    void lineShapes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QStringList>("features"); // value texts in the order of SensorTable::Feature

        // One empty text per feature. A new SensorTable::Feature needs another entry here and in
        // the "every feature" row, since lineShapes() compares the lists at full length.
        const QStringList none = { "", "", "", "", "", "" };
        // Gives the expected list for a file that names a single feature: the enum value is the
        // index, and the other five texts stay empty.
        const auto only = [&none](SensorTable::Feature feature, const QString &text) {
            QStringList features = none;
            features[feature] = text;
            return features;
        };
        const QStringList dpi400 = { "SENSOR_3395_DPI_400" };
        const QList<int> eight = { 8 };
        QTest::newRow("tab, hex") << QByteArray("#define SENSOR_3395_DPI_400\t0x08\n") << dpi400 << eight
                                  << none;
        QTest::newRow("tab, decimal")
            << QByteArray("#define SENSOR_3395_DPI_400\t8\n") << dpi400 << eight << none;
        QTest::newRow("blank, hex") << QByteArray("#define SENSOR_3395_DPI_400 0x08\n") << dpi400 << eight
                                    << none;
        QTest::newRow("blank, decimal")
            << QByteArray("#define SENSOR_3395_DPI_400 8\n") << dpi400 << eight << none;
        QTest::newRow("extra blanks and tabs")
            << QByteArray("  #define   SENSOR_3395_DPI_400\t\t0x1F\n") << dpi400 << QList<int> { 31 } << none;
        QTest::newRow("windows line end")
            << QByteArray("#define SENSOR_3395_DPI_400\t0x08\r\n") << dpi400 << eight << none;
        // Split at blanks, this line has three words, with the name and value joined by the tab in
        // the second. The blank form with a comment, further down, has four and is not read.
        QTest::newRow("tab, decimal, comment")
            << QByteArray("#define SENSOR_3395_DPI_400\t8 //400dpi\n") << dpi400 << eight << none;
        // A hex value before a comment is still hex: read as decimal it would be code 0.
        QTest::newRow("tab, hex, comment")
            << QByteArray("#define SENSOR_3395_DPI_400\t0x08 //400dpi\n") << dpi400 << eight << none;
        QTest::newRow("commented last line without line end")
            << QByteArray("#define SENSOR_3395_DPI_400\t8 //400dpi") << dpi400 << eight << none;
        // Without a line end neither the tab form nor the blank form gives a definition, though
        // the commented line above does.
        QTest::newRow("tab form last line without line end")
            << QByteArray("#define SENSOR_3395_DPI_400\t0x08") << QStringList() << QList<int>() << none;
        QTest::newRow("blank form last line without line end")
            << QByteArray("#define SENSOR_3395_DPI_400 8") << QStringList() << QList<int>() << none;
        QTest::newRow("blank, hex, comment: four words")
            << QByteArray("#define SENSOR_3395_DPI_400 0x08 //400dpi\n") << QStringList() << QList<int>()
            << none;
        // A tab behind the value drops the whole definition, with or without a comment after it.
        QTest::newRow("tab after the value")
            << QByteArray("#define SENSOR_3395_DPI_400\t0x08\t\n") << QStringList() << QList<int>() << none;
        QTest::newRow("tab and comment after the value")
            << QByteArray("#define SENSOR_3395_DPI_400\t0x08\t//400dpi\n") << QStringList() << QList<int>()
            << none;
        QTest::newRow("no value") << QByteArray("#define SENSOR_3395_DPI_400\n") << QStringList()
                                  << QList<int>() << none;
        // The name is kept with value 0, so a 0 in the values does not prove that the file said 0.
        QTest::newRow("not a number")
            << QByteArray("#define SENSOR_3395_DPI_400\tabc\n") << dpi400 << QList<int> { 0 } << none;
        // The shape of the line counts, not its first word: three words are read as a definition,
        // here the name "DPI" with the unreadable value "table". The six-word comment below is
        // skipped.
        QTest::newRow("comment of three words")
            << QByteArray("// DPI table\n") << QStringList { "DPI" } << QList<int> { 0 } << none;
        QTest::newRow("long comment")
            << QByteArray("// Register codes of the sensors\n") << QStringList() << QList<int>() << none;
        QTest::newRow("include guard")
            << QByteArray("#ifndef DRIVER_SENSOR_H\n#define DRIVER_SENSOR_H\n#endif\n") << QStringList()
            << QList<int>() << none;
        // Names and values are parallel lists in file order, neither sorted nor merged: B=2, A=1,
        // B=3.
        QTest::newRow("file order and duplicates")
            << QByteArray("#define B\t2\n#define A 0x01\n#define B\t3\n") << QStringList { "B", "A", "B" }
            << QList<int> { 2, 1, 3 } << none;

        // Feature lines give no definition.
        QTest::newRow("feature") << QByteArray("#define SUPPORT_LOD_CAL\t3395,3950\n") << QStringList()
                                 << QList<int>() << only(SensorTable::LodCal, "3395,3950");
        QTest::newRow("feature without line end")
            << QByteArray("#define SUPPORT_MOTION_SYNC\t3395") << QStringList() << QList<int>()
            << only(SensorTable::MotionSync, "3395");
        QTest::newRow("feature, any first word")
            << QByteArray("#undef SUPPORT_FIXLINE\t3311\n") << QStringList() << QList<int>()
            << only(SensorTable::FixLine, "3311");
        // The line contains both SUPPORT_RIPPLE and SUPPORT_FIXLINE; Ripple takes the text and
        // FixLine stays empty.
        QTest::newRow("first feature named wins")
            << QByteArray("#define SUPPORT_RIPPLE_SUPPORT_FIXLINE\t3395\n") << QStringList() << QList<int>()
            << only(SensorTable::Ripple, "3395");
        QTest::newRow("feature without value")
            << QByteArray("#define SUPPORT_SENSOR_MODE_SEL\n") << QStringList() << QList<int>()
            << only(SensorTable::SensorModeSel, "");
        // A different text for each feature shows that none lands in another's slot.
        QTest::newRow("every feature")
            << QByteArray("#define SUPPORT_SENSOR_MODE_SEL\t1\n#define SUPPORT_LOD_CAL\t2\n"
                          "#define SUPPORT_RIPPLE\t3\n#define SUPPORT_FIXLINE\t4\n"
                          "#define SUPPORT_MOTION_SYNC\t5\n#define SUPPORT_MOUSEPAD_CAL\t3950\n")
            << QStringList() << QList<int>() << QStringList { "1", "2", "3", "4", "5", "3950" };
    }

    void lineShapes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, values);
        QFETCH(QStringList, features);

        const SensorTable table = tableFromText(text);
        QCOMPARE(QStringList(table.defineNames().toList()), names);
        QCOMPARE(table.defineValues().toList(), values);
        QStringList read;
        // Reads the texts by enum value, the same order in which the expected lists are written.
        for (int f = 0; f < SensorTable::FeatureCount; ++f)
            read.append(table.featureText(SensorTable::Feature(f)));
        QCOMPARE(read, features);
    }

    void missingFile()
    {
        SensorTable table;
        // The file was never created, so load() has to return false and leave a table that can
        // still be queried and is empty.
        QVERIFY(!table.load(QTemporaryDir().filePath("driver_sensor.h")));
        QVERIFY(table.defineNames().isEmpty());
        QVERIFY(!table.hasSensor("3395"));
    }

    // Register codes, with and without a table entry, for the 10-bit and the 8-bit sensors.
    void encodeDpi_data()
    {
        QTest::addColumn<bool>("withFixture");
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("code"); // -1: refused

        // No register table: 50 DPI per code step from code 0 = 50 DPI.
        QTest::newRow("3311 100") << true << "3311" << 100 << 1;
        // The code is dpi / 50 - 1 in whole numbers: 125 / 50 is 2, so the code is 1, the same as
        // for 100 DPI.
        QTest::newRow("3311 125") << true << "3311" << 125 << 1;
        QTest::newRow("3311 12800, widest 8-bit code") << true << "3311" << 12800 << 255;
        // 12850 / 50 - 1 is 256, one more than 8 bits hold. The result is a refusal, not the
        // nearest code that fits.
        QTest::newRow("3311 12850 is too wide") << true << "3311" << 12850 << -1;
        QTest::newRow("3311 below the first step") << true << "3311" << 49 << -1;
        QTest::newRow("3395 13000 without table") << false << "3395" << 13000 << 259;
        QTest::newRow("3395 51200, widest 10-bit code") << false << "3395" << 51200 << 1023;
        QTest::newRow("3395 51250 is too wide") << false << "3395" << 51250 << -1;
        QTest::newRow("empty sensor id") << true << "" << 800 << 15;
        // Register table: the entry's code, or the nearest entry's when the DPI is missing.
        QTest::newRow("3395 800 entry") << true << "3395" << 800 << 0x1F;
        QTest::newRow("3395 1200 entry, 10-bit code") << true << "3395" << 1200 << 0x12C;
        QTest::newRow("3395 13000 entry") << true << "3395" << 13000 << 0x103;
        // 1200 is 50 away and 1000 is 150 away, so the higher entry wins. At 1100 both are 100
        // away and the lower one is taken.
        QTest::newRow("3395 1150 snaps up") << true << "3395" << 1150 << 0x12C;
        QTest::newRow("3395 1100 tie snaps down") << true << "3395" << 1100 << 0x13;
        QTest::newRow("3395 50 snaps to the first entry") << true << "3395" << 50 << 0x07;
        // The highest numeric entry is 13000. The MAX line has a code but no DPI number, so it is
        // not a candidate.
        QTest::newRow("3395 60000 snaps to the last entry") << true << "3395" << 60000 << 0x103;
        // 1600 is nearer to 2000 than 3200 is, but both entries carry code 31, so the result
        // cannot tell them apart.
        QTest::newRow("3950 duplicate codes") << true << "3950" << 2000 << 31;
    }

    void encodeDpi()
    {
        QFETCH(bool, withFixture);
        QFETCH(QString, sensor);
        QFETCH(int, dpi);
        QFETCH(int, code);
        const SensorTable table = withFixture ? tableFromText(fixture) : SensorTable();
        QCOMPARE(table.encodeDpi(sensor, dpi, SensorTable::maxCode(sensor)), code);
        // The way back is checked only for codes made by the 50-DPI rule, where 125 comes back as
        // 100. With register entries a snapped DPI returns as the entry's own, such as 1150 as
        // 1200.
        if (code >= 0 && !(withFixture && table.hasSensor(sensor)))
            QCOMPARE(table.decodeCode(sensor, code), (dpi / 50) * 50);
    }

    // Table DPIs at the ends of the integer range: distances are measured without overflow.
    void extremeTableDpis_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("code");
        // From 1000 to the lowest DPI is 2147484648, more than a 32-bit int holds; wrapped to a
        // negative number it would look like the nearest. The neighbour is 2147483000 away and
        // must win.
        QTest::newRow("lowest DPI is farther than its neighbour") << QByteArray(
            "#define SENSOR_3395_DPI_-2147483648\t0x05\n#define SENSOR_3395_DPI_-2147482000\t0x06\n")
                                                                  << 1000 << 0x06;
        // The distances are 2147483648 and 2147483647, so the highest DPI wins by one.
        QTest::newRow("lowest and highest DPI") << QByteArray(
            "#define SENSOR_3395_DPI_-2147483648\t0x05\n#define SENSOR_3395_DPI_2147483647\t0x07\n")
                                                << 0 << 0x07;
        QTest::newRow("lowest DPI beside a usual one")
            << QByteArray("#define SENSOR_3395_DPI_-2147483648\t0x05\n#define SENSOR_3395_DPI_400\t0x07\n")
            << 800 << 0x07;
    }
    void extremeTableDpis()
    {
        QFETCH(QByteArray, table);
        QFETCH(int, dpi);
        QFETCH(int, code);
        QCOMPARE(tableFromText(table).encodeDpi("3395", dpi, 0x3FF), code);
    }

    void decodeCode_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("dpi");
        QTest::newRow("3311 code 0") << "3311" << 0 << 50;
        QTest::newRow("3311 code 1") << "3311" << 1 << 100;
        // Without entries the DPI is (code + 1) * 50, here 24 * 50 = 1200.
        QTest::newRow("3311 code 23") << "3311" << 23 << 1200;
        QTest::newRow("3311 code 255") << "3311" << 255 << 12800;
        QTest::newRow("3395 code 0x1F") << "3395" << 0x1F << 800;
        QTest::newRow("3395 code 0x12C") << "3395" << 0x12C << 1200;
        // The 50-DPI rule would give 1150 for code 22, but a sensor with entries is decoded from
        // them alone, and 0 means no match.
        QTest::newRow("3395 unknown code") << "3395" << 22 << 0;
        QTest::newRow("3395 MAX is no number") << "3395" << 0x3FF << 0;
        // Code 31 belongs to both 1600 and 3200; the entry listed first is returned.
        QTest::newRow("3950 first of two") << "3950" << 31 << 1600;
        QTest::newRow("empty sensor id") << "" << 15 << 800;
    }

    void decodeCode()
    {
        QFETCH(QString, sensor);
        QFETCH(int, code);
        QFETCH(int, dpi);
        QCOMPARE(tableFromText(fixture).decodeCode(sensor, code), dpi);
    }

    // The DPI-lock code travels in the one byte p1, whatever the sensor's width.
    void dpiLockCodes_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("dpiBack");
        QTest::newRow("no table 100") << "3311" << 100 << 1 << 100;
        QTest::newRow("no table 1200") << "3311" << 1200 << 23 << 1200;
        QTest::newRow("no table 125") << "3311" << 125 << 1 << 100;
        QTest::newRow("table 800") << "3395" << 800 << 31 << 800;
        QTest::newRow("table lacks 1100") << "3395" << 1100 << 0x13 << 1000;
        // An exact entry whose code is too wide is refused: 0x12C is 300, above the byte's 255. No
        // neighbour is used in its place.
        QTest::newRow("entry too wide for p1") << "3395" << 1200 << -1 << -1;
        // For a missing DPI, entries that do not fit are passed over. 1200 is nearer to 1150, but
        // its code is too wide, so 1000 is used; encodeDpi() with the 10-bit limit picks 1200 for
        // the same DPI.
        QTest::newRow("missing DPI snaps within p1") << "3395" << 1150 << 0x13 << 1000;
    }

    void dpiLockCodes()
    {
        QFETCH(QString, sensor);
        QFETCH(int, dpi);
        QFETCH(int, code);
        QFETCH(int, dpiBack);
        const SensorTable table = tableFromText(fixture);
        QCOMPARE(KeyCodec::DpiToSensorCode(table, sensor, dpi), code);
        // A refused code has no DPI to return to, so dpiBack is not looked at in that row.
        if (code >= 0)
            QCOMPARE(KeyCodec::SensorCodeToDpi(table, sensor, code), dpiBack);
    }

    // The shipped file covers every sensor of the device table, on the 50-DPI grid
    // up to the model's highest DPI, with codes that fit the sensor's width.
    void shippedFile_data()
    {
        QTest::addColumn<QString>("group");
        for (const QString group : { "Drive1", "Drive2", "Drive3" })
            QTest::newRow(qPrintable(group)) << group;
    }

    void shippedFile()
    {
        QFETCH(QString, group);
        SensorTable table;
        QVERIFY(table.load(SensorTable::shippedPath()));
        const QString sensor = ConfigIni::Instance()->ReadValue(group, "Sensor");
        const QStringList range = ConfigIni::Instance()->ReadList(group, "DPIRange");
        // The highest DPI is the third item from the end, so the list must be long enough for that
        // index.
        QVERIFY(range.size() >= 4);
        const int maxDpi = range.at(range.size() - 3).trimmed().toInt();
        // toInt() gives 0 for text that is no number; without this check the loop below would run
        // zero times and the test would pass unproven.
        QVERIFY(maxDpi > 0);
        // Needed before the loop: a sensor missing from the file would get the same codes from the
        // 50-DPI rule, and the gap would go unnoticed.
        QVERIFY(table.hasSensor(sensor));

        for (int dpi = 50; dpi <= maxDpi; dpi += 50) {
            const int code = table.encodeDpi(sensor, dpi, SensorTable::maxCode(sensor));
            // The shipped entries must agree with the 50-DPI rule, for example 13000 with 259.
            // Decoding to the same DPI also shows that no two steps share a code.
            QCOMPARE(code, dpi / 50 - 1);
            QCOMPARE(table.decodeCode(sensor, code), dpi);
        }
        // The DPI-lock choices 100..1200 all have a one-byte code.
        for (int dpi = 100; dpi <= 1200; dpi += 100)
            QCOMPARE(
                KeyCodec::SensorCodeToDpi(table, sensor, KeyCodec::DpiToSensorCode(table, sensor, dpi)), dpi);

        const bool wide = SensorTable::codeBits(sensor) == 10;
        // Ties the code width to the sensor id, so a new 10-bit sensor has to be added here.
        QCOMPARE(wide, sensor == "3395" || sensor == "3950");
        // The wide sensors' highest DPI needs a code beyond one byte.
        QCOMPARE(table.encodeDpi(sensor, maxDpi, 0x3FF) > 0xFF, wide);
        for (int f = 0; f < SensorTable::FeatureCount; ++f) {
            const auto feature = SensorTable::Feature(f);
            // Names the feature in the failure message, since the loop index alone would not say
            // which text is empty.
            QVERIFY2(!table.featureText(feature).isEmpty(), qPrintable(SensorTable::featureName(feature)));
        }
        // The 3311 model hides these controls; its sensor offers none of them.
        QCOMPARE(table.supports(SensorTable::SensorModeSel, sensor), wide);
        QCOMPARE(table.supports(SensorTable::LodCal, sensor), wide);
        QCOMPARE(table.supports(SensorTable::Ripple, sensor), wide);
    }
};

// Runs the tests with a core application and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSensorTable)
#include "tst_sensortable.moc"
