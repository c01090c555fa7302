// The stage DPI codec and the report-rate and time tables, checked against fixed bytes:
// what the device stores must not move when the code around them does.
#include "core/codecs/DpiEncoder.h"
#include "core/codecs/SettingCodes.h"

#include <QtTest>

namespace
{
// A register table from definition lines, "" for none.
SensorTable tableOf(const QString &lines)
{
    // Splitting on '|' lets one test string hold several definition lines, and each piece gets
    // back the line end it would have in a file. Empty pieces are skipped, so "" leaves a table
    // with no entries and the codes come from the formula alone.
    SensorTable table;
    for (const QString &line : lines.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        table.readLine(line + QLatin1Char('\n'));
    return table;
}

// Triples of minimum, maximum and step, with the range type as the last item. The gaps between the
// triples, such as 10000 to 10100, belong to no range.
const char *const FourRanges = "50,10000,50,10100,20000,100,20200,30000,200,30400,40000,400,0x33";
} // namespace

class TestDpiCodec : public QObject
{
    Q_OBJECT

private slots:
    // Without a table the code is DPI / 50 - 1, after the DPI is divided by the factor of its
    // range. The low eight bits are the code byte. On a 10-bit sensor, bits 8-9 go into the range
    // byte twice, at bits 2-3 and 6-7, next to the step bits. Values in a row must follow the
    // order and types of the columns declared here.
    void encodeStage_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("rangeList");
        QTest::addColumn<int>("dpi");
        // When this is false, the three values after it are placeholders that encodeStage() does
        // not compare.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("codeByte");
        QTest::addColumn<int>("rangeByte");
        QTest::addColumn<int>("shown");

        const QString four = QLatin1String(FourRanges);
        // Each edge of the four ranges of a 0x33 sensor, on a 10-bit sensor.
        QTest::newRow("0x33 first range, lowest") << "3950"
                                                  << "" << four << 50 << true << 0x00 << 0x00 << 50;
        QTest::newRow("0x33 first range, highest") << "3950"
                                                   << "" << four << 10000 << true << 199 << 0x00 << 10000;
        // Step bits 0x22 double the DPI: 10100 / 2 / 50 - 1 = 100. So the code drops back from the
        // 199 that ended the first range.
        QTest::newRow("0x33 second range, lowest") << "3950"
                                                   << "" << four << 10100 << true << 100 << 0x22 << 10100;
        QTest::newRow("0x33 second range, highest") << "3950"
                                                    << "" << four << 20000 << true << 199 << 0x22 << 20000;
        // The third range doubles as well, but under step bits 0x11: 20200 / 2 / 50 - 1 = 201. The
        // range byte is therefore needed to tell the ranges apart, not just their factor.
        QTest::newRow("0x33 third range, lowest") << "3950"
                                                  << "" << four << 20200 << true << 201 << 0x11 << 20200;
        // 30000 / 2 / 50 - 1 = 299 = 0x12B. The low byte is 0x2B, and bit 8 stored in both places
        // gives 0x44, which joins 0x11 to make 0x55.
        QTest::newRow("0x33 third range, highest, code bit 8")
            << "3950"
            << "" << four << 30000 << true << 0x2B << 0x55 << 30000;
        // Step bits 0x33 stand for four times the code: 30400 / 4 / 50 - 1 = 151.
        QTest::newRow("0x33 fourth range, lowest") << "3950"
                                                   << "" << four << 30400 << true << 151 << 0x33 << 30400;
        QTest::newRow("0x33 fourth range, highest") << "3950"
                                                    << "" << four << 40000 << true << 199 << 0x33 << 40000;
        // 49 / 50 rounds down to 0, which would make the code -1.
        QTest::newRow("below the lowest code") << "3950"
                                               << "" << four << 49 << false << 0 << 0 << 0;

        // Sensors that double past their first range.
        const QString doubled = "50,10000,50,0x22";
        QTest::newRow("0x22 at its first maximum") << "3311"
                                                   << "" << doubled << 10000 << true << 199 << 0x00 << 10000;
        // Half of 10050 is 5025, which holds 100 whole steps of 50, so the code is 99. That reads
        // back as 100 * 50 * 2 = 10000, and the encoder must report this value rather than the one
        // asked for.
        QTest::newRow("0x22 just past it shows the doubled step")
            << "3311"
            << "" << doubled << 10050 << true << 99 << 0x22 << 10000;
        QTest::newRow("0x22 doubled") << "3311"
                                      << "" << doubled << 12000 << true << 119 << 0x22 << 12000;
        QTest::newRow("0x11 doubled") << "3311"
                                      << ""
                                      << "50,10000,50,0x11" << 12000 << true << 119 << 0x11 << 12000;

        // Code widths.
        QTest::newRow("10-bit code bits 8-9 in both halves of the range byte")
            << "3395"
            << ""
            << "50,26000,50,0" << 13000 << true << 0x03 << 0x44 << 13000;
        // 51200 / 50 - 1 = 1023 fills all ten bits: 0xFF in the code byte and both bit pairs set,
        // 0xCC. One step more is 1024, which has to be refused, since its low ten bits are 0.
        QTest::newRow("10-bit widest code") << "3950"
                                            << ""
                                            << "50,60000,50,0" << 51200 << true << 0xFF << 0xCC << 51200;
        QTest::newRow("10-bit code too wide") << "3950"
                                              << ""
                                              << "50,60000,50,0" << 51250 << false << 0 << 0 << 0;
        // 12800 / 50 - 1 = 255 is the last code that fits. 12850 gives 256, which cut to a byte
        // would become 0, the code for 50 DPI.
        QTest::newRow("8-bit widest code") << "3311"
                                           << ""
                                           << "50,26000,50,0" << 12800 << true << 0xFF << 0x00 << 12800;
        QTest::newRow("8-bit code too wide") << "3311"
                                             << ""
                                             << "50,26000,50,0" << 12850 << false << 0 << 0 << 0;

        // A register table.
        const QString table = "#define SENSOR_3311_DPI_400\t8|#define SENSOR_3311_DPI_800\t15";
        // The table wins over the formula, which would give 400 the code 7.
        QTest::newRow("table entry") << "3311" << table << doubled << 400 << true << 8 << 0x00 << 400;
        // 700 is 300 away from the entry for 400 and 100 away from the one for 800, so 800 is
        // stored and shown.
        QTest::newRow("table lacks the DPI: nearest entry")
            << "3311" << table << doubled << 700 << true << 15 << 0x00 << 800;
        // 1600 lies past the list's maximum of 500, so the lookup is for 1600 / 2 = 800. Its code
        // 15 is stored with 0x22 to mark the doubling.
        QTest::newRow("table entry of the halved DPI, doubled")
            << "3311" << table << "50,500,50,0x22" << 1600 << true << 15 << 0x22 << 1600;
        // A table code is split like a computed one: 0x203 leaves 0x03 in the code byte, and its
        // bits 8-9, value 2, make 0x88. The formula would have given 519 = 0x207.
        QTest::newRow("10-bit table code") << "3395"
                                           << "#define SENSOR_3395_DPI_26000\t0x203"
                                           << "50,26000,50,0" << 26000 << true << 0x03 << 0x88 << 26000;
    }

    void encodeStage()
    {
        QFETCH(QString, sensor);
        QFETCH(QString, table);
        QFETCH(QString, rangeList);
        QFETCH(int, dpi);
        QFETCH(bool, valid);
        QFETCH(int, codeByte);
        QFETCH(int, rangeByte);
        QFETCH(int, shown);
        const SensorTable registers = tableOf(table);
        const StageDpiCode encoded
            = EncodeStageDpi(registers, sensor, DpiRanges::fromList(rangeList.split(QLatin1Char(','))), dpi);
        QCOMPARE(encoded.valid(), valid);
        if (!valid)
            return;
        // The casts give QCOMPARE two operands of one type and make a failure print numbers.
        QCOMPARE(int(encoded.codeByte), codeByte);
        QCOMPARE(int(encoded.rangeByte), rangeByte);
        QCOMPARE(encoded.dpi, shown);
        // The stage's bytes read back as the DPI shown.
        const DpiStage stage { uint8_t(codeByte), uint8_t(codeByte), uint8_t(rangeByte), 0, 0, 0 };
        QCOMPARE(DecodeStageDpi(registers, sensor, stage), shown);
    }

    void decodeStage_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("codeByte");
        QTest::addColumn<int>("rangeByte");
        QTest::addColumn<int>("dpi");
        // Only the upper copy counts when reading: bits 6-7 of 0x51 hold 1, so the code is 0x12B =
        // 299, and 300 * 50 * 2 = 30000.
        QTest::newRow("code bits 8-9 from range bits 6-7") << "3950" << 0x2B << 0x51 << 30000;
        // Here the upper copy is 0, so the code stays 0x2B = 43 and reads as 44 * 50 * 2 = 4400.
        QTest::newRow("range bits 2-3 alone add nothing") << "3950" << 0x2B << 0x15 << 4400;
        QTest::newRow("an 8-bit sensor ignores them") << "3311" << 0x2B << 0x55 << 4400;
        QTest::newRow("0x33 quadruples") << "3311" << 15 << 0x33 << 3200;
    }

    void decodeStage()
    {
        QFETCH(QString, sensor);
        QFETCH(int, codeByte);
        QFETCH(int, rangeByte);
        QFETCH(int, dpi);
        const DpiStage stage { uint8_t(codeByte), uint8_t(codeByte), uint8_t(rangeByte), 0, 0, 0 };
        QCOMPARE(DecodeStageDpi(SensorTable(), sensor, stage), dpi);
    }

    void reportRates_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("hz");
        QTest::addColumn<int>("code");
        const int rates[][2] = { { 125, 0x08 }, { 250, 0x04 }, { 500, 0x02 }, { 1000, 0x01 }, { 2000, 0x10 },
            { 4000, 0x20 }, { 8000, 0x40 } };
        // The row number is the expected table index, so the order of the rates is checked along
        // with their codes.
        for (int i = 0; i < int(sizeof rates / sizeof rates[0]); ++i)
            QTest::addRow("%d Hz", rates[i][0]) << i << rates[i][0] << rates[i][1];
    }

    void reportRates()
    {
        QFETCH(int, index);
        QFETCH(int, hz);
        QFETCH(int, code);
        QCOMPARE(SettingCodes::ReportRateCount, 7);
        QCOMPARE(SettingCodes::ReportRates[index].hz, hz);
        QCOMPARE(SettingCodes::ReportRates[index].code, code);
        QCOMPARE(SettingCodes::reportRateIndex(code), index);
        QCOMPARE(SettingCodes::reportRateHz(code), hz);
        // Comparing two conditions checks both directions: every rate from FirstFastRate on is
        // 2000 Hz or more, and no earlier one is.
        QCOMPARE(index >= SettingCodes::FirstFastRate, hz >= 2000);
        QCOMPARE(index == SettingCodes::ReportRate1000Hz, hz == 1000);
    }

    void fastRates_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<bool>>("offered"); // 2000, 4000, 8000 Hz
        QTest::newRow("level 0") << 0 << QList<bool> { false, false, false };
        QTest::newRow("level 1") << 1 << QList<bool> { true, true, false };
        // Levels do not grow steadily: level 2 offers less than level 1, so a greater level must
        // not be taken to include the rates of a lower one.
        QTest::newRow("level 2") << 2 << QList<bool> { true, false, false };
        QTest::newRow("level 3") << 3 << QList<bool> { true, true, true };
    }

    void fastRates()
    {
        QFETCH(int, level);
        QFETCH(QList<bool>, offered);
        QCOMPARE(SettingCodes::CapabilityLevels, 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(SettingCodes::FastRatesOffered[level][i], offered.at(i));
    }

    void timeCodes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("listed");
        const int seconds[] = { 10, 30, 60, 120, 180, 300, 600, 900, 2100, 2400 };
        // The last two times, 2100 and 2400 s, have codes in the table but are not to be found by
        // timeIndex().
        for (int i = 0; i < int(sizeof seconds / sizeof seconds[0]); ++i)
            QTest::addRow("%d s", seconds[i]) << i << seconds[i] << (i < 8);
    }

    void timeCodes()
    {
        QFETCH(int, index);
        QFETCH(int, seconds);
        QFETCH(bool, listed);
        QCOMPARE(SettingCodes::AllTimeCount, 10);
        // A time code counts tens of seconds, so 2400 s is 240 and still fits in a byte.
        QCOMPARE(SettingCodes::TimeCodes[index], seconds / 10);
        QCOMPARE(SettingCodes::timeIndex(seconds / 10), listed ? index : -1);
    }

    void unknownCodes()
    {
        // 3 combines the codes for 1000 Hz and 500 Hz, and must not match either of them.
        for (int code : { 0, 3, 0x80, 0xFF }) {
            QCOMPARE(SettingCodes::reportRateIndex(code), -1);
            QCOMPARE(SettingCodes::reportRateHz(code), 0);
        }
        // 120 is a time in seconds, not a code: 120 s has code 12.
        for (int code : { 0, 2, 120, 255 })
            QCOMPARE(SettingCodes::timeIndex(code), -1);
    }
};

QTEST_APPLESS_MAIN(TestDpiCodec)
#include "tst_dpicodec.moc"
