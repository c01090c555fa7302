// Factory settings of the simulated mice, built from a device table.
#include "core/codecs/DpiEncoder.h"
#include "hidusb/SimDeviceTable.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

// Checks the factory flash image that SimDeviceTable builds for a drive number. The data rows
// drive shippedModels, which uses the table found when no path is given and turns the stored DPI
// stages back into plain numbers. The other test writes its own ini file with more keys than the
// image can hold, then looks for stray bytes beyond the key records. Each test builds its own
// table and image, so they can run in any order.
class TestFactorySettings : public QObject
{
    Q_OBJECT

private slots:
    void shippedModels_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("stages");
        QTest::addColumn<QList<int>>("dpi");
        QTest::newRow("Drive1, sensor 3395")
            << 1 << QStringLiteral("3395") << 8
            << QList<int> { 400, 800, 1600, 3200, 6400, 12800, 16000, 26000 };
        QTest::newRow("Drive2, sensor 3311")
            << 2 << QStringLiteral("3311") << 6 << QList<int> { 400, 800, 1600, 3200, 6400, 12800 };
        QTest::newRow("Drive3, sensor 3950")
            << 3 << QStringLiteral("3950") << 8
            << QList<int> { 400, 800, 1600, 3200, 6400, 12800, 20000, 30000 };
    }

    void shippedModels()
    {
        QFETCH(int, drive);
        QFETCH(QString, sensor);
        QFETCH(int, stages);
        QFETCH(QList<int>, dpi);
        const FlashDataMap image = SimDeviceTable().factoryImage(drive);
        QCOMPARE(int(image.reportRate), 1);
        QCOMPARE(int(image.dpiStageCount), stages);
        // The current stage counts from 0: with 6 stages, 5 is the highest that passes.
        QVERIFY(image.dpiStageCurrent < image.dpiStageCount);
        // Stages are stored in the sensor's own encoding, so each is decoded by the row's sensor
        // name before comparing.
        for (int i = 0; i < dpi.size(); ++i)
            QCOMPARE(DecodeStageDpi(SensorTable(), sensor, image.dpiStage[i]), dpi[i]);
        QCOMPARE(int(image.dpiStage[1].red), 0);
        QCOMPARE(int(image.dpiStage[1].green), 255);
        QCOMPARE(int(image.keyFunction[0].kind), 1);
        QCOMPARE(int(image.keyFunction[0].p1), 1);
        // KeyParam numbers start at 1 and the image's indexes at 0, so KeyParam4 lands in
        // keyEvents[3].
        if (drive == 2) {
            // KeyParam4 "0x05, 0x00, 0x00, Ctrl+C": Ctrl down, C down, C up, Ctrl up.
            const KeyEventsRecord &e = image.keyEvents[3];
            QCOMPARE(int(e.count), 4);
            QCOMPARE(int(e.events[0].code), 1);
            QCOMPARE(int(e.events[1].code), 6);
            QCOMPARE(int(e.events[2].action), 1);
            QCOMPARE(int(e.events[3].code), 1);
        }
    }

    void keyNumberAboveSixteen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray ini = "[Drive1]\nMID=1\nKeyNumber=40\n";
        for (int k = 1; k <= 40; ++k)
            ini += "KeyParam" + QByteArray::number(k) + "=0x05, 0x00, 0x00, Ctrl+Shift+A\n";
        file.write(ini);
        // Closing flushes QFile's buffer; the table must find the whole file when it reads the
        // path below.
        file.close();
        const FlashDataMap image = SimDeviceTable(path).factoryImage(1);
        for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
            QCOMPARE(int(image.keyFunction[k].kind), 5);
            // Ctrl, Shift and A each go down and up: 3 x 2 = 6 events.
            QCOMPARE(int(image.keyEvents[k].count), 6);
        }
        // Nothing was built past the sixteenth key record.
        FlashDataMap zero;
        std::memset(&zero, 0, sizeof(zero));
        QCOMPARE(std::memcmp(image.macro, zero.macro, sizeof(zero.macro)), 0);
        QCOMPARE(int(image.reserved143), 0);
    }
};

QTEST_MAIN(TestFactorySettings)
#include "tst_factorysettings.moc"
