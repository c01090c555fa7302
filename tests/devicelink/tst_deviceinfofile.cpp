/*
 * Exercises the on-disk cache of device images: a FlashDataMap is written to a named file in the
 * Device_Info folder, read back and compared byte for byte. The rest feeds the reader and writer
 * hostile input: damaged files, names that leave the folder, a link and a missing file. The tests
 * share that one folder, which is deleted before every test row, so none depends on another's
 * files. Expected bytes are mostly built by hand with QDataStream, which pins the file format
 * separately from the writer.
 */
#include "ImageFixtures.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/platform/AppPaths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cstring>

class TestDeviceInfoFile : public QObject
{
    Q_OBJECT

    static QString folder() { return AppDataDir() + QStringLiteral("/Device_Info"); }

    static void writeRaw(const QString &name, const QByteArray &bytes)
    {
        // init() has removed the folder, and opening a file for writing does not create its
        // parent.
        QDir().mkpath(folder());
        QFile file(folder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A QByteArray is streamed as a big-endian 32-bit length followed by its bytes, so 100 bytes
    // of data give a 104-byte file.
    static QByteArray block(const QByteArray &data)
    {
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream << data;
        return out;
    }

private slots:
    // Qt Test runs this before each data row too, so every case starts with no folder at all.
    void init() { QDir(folder()).removeRecursively(); }

    void cacheName_data()
    {
        QTest::addColumn<int>("cidMid");
        QTest::addColumn<QString>("name");
        // The low byte is the CID and the high byte the MID: 0x071A splits into 1A and 07, each
        // padded to two uppercase hex digits.
        QTest::newRow("CID 1A, MID 7") << 0x071A << "Device_CID1A_MID07.bin";
        QTest::newRow("CID 5, MID 0A") << 0x0A05 << "Device_CID05_MID0A.bin";
        QTest::newRow("zero ids") << 0 << "Device_CID00_MID00.bin";
    }
    void cacheName()
    {
        QFETCH(int, cidMid);
        QFETCH(QString, name);
        DeviceAllInfo device;
        device.cidMid = uint16_t(cidMid);
        QCOMPARE(DeviceInfoFile::CacheName(device), name);
    }

    void writeThenRead()
    {
        const FlashDataMap image = fittedPatternImage();
        // No folder exists yet, so the writer has to create it.
        WriteDeviceInfoFile("Device_CID1A_MID07.bin", image);

        QFile file(folder() + "/Device_CID1A_MID07.bin");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // 4 bytes of length plus the 10448-byte image; 0x28D0 below is the same 10448. A change in
        // the struct's size alters both numbers.
        QCOMPARE(bytes.size(), 10452);
        QCOMPARE(bytes.left(4), QByteArray::fromHex("000028D0"));
        QCOMPARE(bytes.mid(4), QByteArray(reinterpret_cast<const char *>(&image), sizeof image));

        FlashDataMap read;
        QVERIFY(ReadDeviceInfoFile("Device_CID1A_MID07.bin", &read));
        QVERIFY(std::memcmp(&read, &image, sizeof image) == 0);
    }

    void badBlocks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        const FlashDataMap pattern = fittedPatternImage();
        const QByteArray image(reinterpret_cast<const char *>(&pattern), sizeof pattern);
        QTest::newRow("long block is cut to the image") << block(image + QByteArray(500, '\x55')) << true;
        // The pages would show it and a page's write send it on.
        FlashDataMap outside = pattern;
        outside.lightMode = 200;
        QTest::newRow("a value no mouse holds") << block(bytesOf(outside)) << false;
        QTest::newRow("short block") << block(image.left(100)) << false;
        QTest::newRow("empty block") << block(QByteArray("")) << false;
        // The length FFFFFFFF is how QDataStream marks a null array, as opposed to the zero length
        // of an empty one.
        QTest::newRow("null block") << QByteArray::fromHex("FFFFFFFF") << false;
        // The prefix promises 10448 bytes but only 4996 follow it.
        QTest::newRow("prefix longer than the file") << block(image).left(5000) << false;
        QTest::newRow("no whole prefix") << QByteArray::fromHex("0000") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void badBlocks()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        writeRaw("Device_CID17_MID01.bin", content);
        FlashDataMap read;
        // Filled with a non-zero pattern, so the zeros expected after a rejection can only come
        // from the reader.
        std::memset(&read, 0xAA, sizeof read);
        QCOMPARE(ReadDeviceInfoFile("Device_CID17_MID01.bin", &read), accepted);
        const FlashDataMap expected = fittedPatternImage();
        if (accepted) {
            QVERIFY(std::memcmp(&read, &expected, sizeof read) == 0);
        } else {
            const FlashDataMap zero = {};
            QVERIFY(std::memcmp(&read, &zero, sizeof read) == 0);
        }
    }

    void namesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../escape.bin";
        QTest::newRow("dots inside") << "Device..bin";
        QTest::newRow("slash") << "sub/escape.bin";
        QTest::newRow("backslash") << "sub\\escape.bin";
        QTest::newRow("absolute") << "/tmp/escape.bin";
        QTest::newRow("empty") << "";
    }
    void namesStayInTheFolder()
    {
        QFETCH(QString, name);
        WriteDeviceInfoFile(name, patternImage());
        QVERIFY(!QFile::exists(AppDataDir() + "/escape.bin"));
        QVERIFY(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        // Puts a full-sized block under the bare file name, so a reader that merely stripped the
        // directory part would find a file here.
        writeRaw("escape.bin", block(QByteArray(sizeof(FlashDataMap), '\x01')));
        FlashDataMap read;
        QVERIFY(!ReadDeviceInfoFile(name, &read));
    }

    // A cache file that is a link (to a file outside the folder) is left alone: a save
    // through it would replace the file it points to.
    void linkIsNotWrittenThrough()
    {
        const QString outside = AppDataDir() + QStringLiteral("/outside.txt");
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("the user's own file\n");
        file.close();
        QDir().mkpath(folder());
        const QString name = QStringLiteral("Device_CID01_MID01.bin");
        QVERIFY(QFile::link(outside, DeviceInfoFile::CachePath(name)));
        WriteDeviceInfoFile(name, patternImage());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's own file\n"));
        // The link itself must survive as well, not be swapped for a regular file.
        QVERIFY(QFileInfo(DeviceInfoFile::CachePath(name)).isSymLink());
    }

    void missingFile()
    {
        FlashDataMap read;
        std::memset(&read, 0xAA, sizeof read);
        QVERIFY(!ReadDeviceInfoFile("Device_CID00_MID00.bin", &read));
        // Even with no file to open, the caller's buffer is cleared.
        QCOMPARE(reinterpret_cast<const uint8_t *>(&read)[0], uint8_t(0));
    }
};

QTEST_GUILESS_MAIN(TestDeviceInfoFile)
#include "tst_deviceinfofile.moc"
