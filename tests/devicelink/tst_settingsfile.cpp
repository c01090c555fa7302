// The settings export file without a window: the bytes written and the round trip.
#include "ImageFixtures.h"
#include "core/devicelink/SettingsFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace
{
// Zeroing first gives every byte a known value, so two calls yield images that compare equal byte
// for byte. The explicit values come after fitToRanges so that it cannot alter them. Names and
// event counts are filled to their maximum.
FlashDataMap sampleImage()
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof image);
    fitToRanges(image);
    image.reportRate = 2;
    image.dpiStageCount = 5;
    image.dpiStageCurrent = 4;
    image.debounceMs = 15;
    image.keyFunction[3] = KeyFunction { 6, 3, 1 };
    image.keyEvents[3].count = KeyEventsRecord::MaxEvents;
    image.macro[3].nameLength = MacroRecord::MaxNameBytes;
    std::memset(image.macro[3].name, 'n', MacroRecord::MaxNameBytes);
    image.macro[3].eventCount = MacroRecord::MaxEvents;
    image.macro[15].events[69] = KeyEvent { 1, 1, 0x2A, 0x01020304 };
    return image;
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Three data-stream blocks: tag and sensor zero-filled to 12 bytes, then the image.
    void writesTheExportLayout()
    {
        const FlashDataMap image = sampleImage();
        const QByteArray file = SettingsFile::compose(image, QStringLiteral("3395"));
        // Each block carries a 4-byte length prefix: 16 for the tag, 16 for the sensor and 4 plus
        // FlashDataMapSize for the image, so 10484 implies a 10448-byte image.
        QCOMPARE(file.size(), 10484);

        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        // The literal spells out seven zeros after the five letters because writeBytes copies
        // exactly 12 bytes and pads nothing itself.
        out.writeBytes("Reriv\0\0\0\0\0\0\0", 12);
        out.writeBytes("3395\0\0\0\0\0\0\0\0", 12);
        out.writeBytes(reinterpret_cast<const char *>(image.bytes()), uint(FlashDataMapSize));
        QCOMPARE(file, expected);

        FlashDataMap back;
        QCOMPARE(SettingsFile::parse(file, QStringLiteral("3395"), 5, &back), SettingsFile::Accepted);
        QCOMPARE(bytesOf(back), bytesOf(image));
        // Same bytes and sensor as the accepted call; only the limit drops from 5 to 4, below the
        // image's dpiStageCount of 5.
        QCOMPARE(SettingsFile::parse(file, QStringLiteral("3395"), 4, &back), SettingsFile::OtherDevice);
    }

    void roundTripThroughAFile()
    {
        const QString path = dir.filePath(QStringLiteral("export.bin"));
        QVERIFY(SettingsFile::write(path, sampleImage(), QStringLiteral("3950")));
        FlashDataMap back;
        QCOMPARE(SettingsFile::read(path, QStringLiteral("3950"), 8, &back), SettingsFile::Accepted);
        QCOMPARE(bytesOf(back), bytesOf(sampleImage()));
        // The limit stays at 8, so the differing sensor name alone causes the refusal.
        QCOMPARE(SettingsFile::read(path, QStringLiteral("3395"), 8, &back), SettingsFile::OtherDevice);
    }

    void writeToAMissingFolderFails()
    {
        // Nothing here creates the subfolder, so write has to report the failure through its
        // return value.
        QVERIFY(!SettingsFile::write(
            dir.filePath(QStringLiteral("missing/export.bin")), sampleImage(), QStringLiteral("3395")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
