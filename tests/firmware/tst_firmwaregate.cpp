/*
 * Runs firmwareNeedOf() once per table row and checks both its answer and the images its searches
 * leave behind. init() gives each row an empty image folder and drops the mouse versions recorded
 * for models 0 and 1; the row then writes its images, records a mouse version if it has one and
 * asks about a single device entry. The two global image lists belong to the result: a mouse image
 * ends up in upgradeImageList, a receiver image in repairImageList.
 */
#include "FirmwareFiles.h"
#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/DeviceAllInfo.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The one answer to "which part of this device entry needs new firmware", over the
// shipped device table (CID 23; Drive1 is MID 4, Drive2 MID 7) and made-up images.
// Images are given as "name=kind,modelKey,version": the model name is the one Drive1
// gives under modelKey.
class TestFirmwareGate : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    // A subfolder of root, not root itself, so that init() can delete it whole while root lasts as
    // long as the test object.
    QString bin;

    // Gives an empty array when the file cannot be opened. needOfEntry() also calls it with
    // "stale" and with an empty name, where no image was written; keptList() ignores the bytes in
    // both cases.
    QByteArray fileBytes(const QString &name)
    {
        QFile file(bin + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Turns a table cell into the list expected after the call: "stale" means the marker is still
    // there because no search ran, an empty cell means a search ran and found nothing, and a file
    // name means the list holds exactly that file's bytes.
    static QList<QByteArray> keptList(const QString &kept, const QByteArray &bytes)
    {
        if (kept == QLatin1String("stale"))
            return { QByteArray("stale") };
        if (kept.isEmpty())
            return {};
        return { bytes };
    }

private slots:
    void init()
    {
        bin = root.path() + QStringLiteral("/bin");
        QDir(bin).removeRecursively();
        FirmwareImageSearch::SetBinFolder(bin);
        auto registry = openFirmwareRegistry();
        // The settings store outlives a row, so a version recorded by one row would otherwise make
        // the next one look paired.
        registry->remove(FirmwareRegistry::MouseVersionNameOf(0));
        registry->remove(FirmwareRegistry::MouseVersionNameOf(1));
    }

    // The folder is set through a static call and so outlives the object; it is reset before root
    // deletes the directory it points into.
    void cleanupTestCase() { FirmwareImageSearch::SetBinFolder(QString()); }

    void needOfEntry_data()
    {
        QTest::addColumn<int>("driveIndex");
        QTest::addColumn<int>("mode"); // connection mode byte of the entry
        QTest::addColumn<QString>("recorded"); // mouse version recorded for Drive1
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<bool>("receiver");
        // The file kept for the next upgrade and repair; "stale" when nothing searched.
        QTest::addColumn<QString>("upgradeKept");
        QTest::addColumn<QString>("repairKept");

        // Versions are hexadecimal words: 106 is v1.06 against the recorded v1.05, and 103 is
        // v1.03 against the v1.02 that needOfEntry() sets as usbVersion, so both differ from what
        // runs.
        const QStringList bothNew = { "m.bin=210,MM,106", "r.bin=211,DM,103" };
        QTest::newRow("never paired: nothing looked at")
            << 0 << 0 << "" << bothNew << false << false << "stale"
            << "stale";
        QTest::newRow("another model's record does not count")
            << 1 << 0 << "v1.05" << bothNew << false << false << "stale"
            << "stale";
        QTest::newRow("both new") << 0 << 0 << "v1.05" << bothNew << true << true << "m.bin"
                                  << "r.bin";
        // The receiver image 102 is the v1.02 already running, so its search leaves an empty list,
        // not the stale marker.
        QTest::newRow("mouse only") << 0 << 0 << "v1.05"
                                    << QStringList { "m.bin=210,MM,106", "r.bin=211,DM,102" } << true << false
                                    << "m.bin"
                                    << "";
        QTest::newRow("receiver only")
            << 0 << 0 << "v1.05" << QStringList { "m.bin=210,MM,105", "r.bin=211,DM,103" } << false << true
            << ""
            << "r.bin";
        // An image must fit by kind and by model name together. Both searches run here and both
        // lists end empty: the kind rules the image out for the mouse, the name for the receiver.
        QTest::newRow("mouse model under the receiver kind is no mouse image")
            << 0 << 0 << "v1.05" << QStringList { "m.bin=211,MM,106" } << false << false << ""
            << "";
        QTest::newRow("receiver model under the mouse kind is no receiver image")
            << 0 << 0 << "v1.05" << QStringList { "r.bin=210,DM,103" } << false << false << ""
            << "";
        // The mode byte picks the model key of the receiver image: 0 reads DM, 4 reads D2M, 1
        // reads D4M, 5 and 3 read D8M. The codes do not rise with the rate.
        QTest::newRow("2 kHz receiver reads D2M")
            << 0 << 4 << "v1.05" << QStringList { "r.bin=211,D2M,103" } << false << true << ""
            << "r.bin";
        QTest::newRow("4 kHz receiver reads D4M")
            << 0 << 1 << "v1.05" << QStringList { "r.bin=211,D4M,103" } << false << true << ""
            << "r.bin";
        QTest::newRow("8 kHz receiver reads D8M")
            << 0 << 5 << "v1.05" << QStringList { "r.bin=211,D8M,103" } << false << true << ""
            << "r.bin";
        QTest::newRow("mode 3 counts as 8 kHz")
            << 0 << 3 << "v1.05" << QStringList { "r.bin=211,D8M,103" } << false << true << ""
            << "r.bin";
        QTest::newRow("another rate's receiver image")
            << 0 << 0 << "v1.05" << QStringList { "r.bin=211,D4M,103" } << false << false << ""
            << "";
        QTest::newRow("a mode without receiver searches no receiver image")
            << 0 << 2 << "v1.05" << bothNew << true << false << "m.bin"
            << "stale";
    }
    void needOfEntry()
    {
        QFETCH(int, driveIndex);
        QFETCH(int, mode);
        QFETCH(QString, recorded);
        QFETCH(QStringList, images);
        QFETCH(bool, mouse);
        QFETCH(bool, receiver);
        QFETCH(QString, upgradeKept);
        QFETCH(QString, repairKept);

        ConfigIni *config = ConfigIni::Instance();
        const int cid = config->ReadValue("Option", "CID").toInt();
        const int mid = config->ReadValue("Drive1", "MID").toInt();
        // Checked before any image is built, since the images take their CID from the same table
        // and would follow a wrong one unnoticed.
        QCOMPARE(cid, 23);
        for (const QString &image : images) {
            const QString name = image.section('=', 0, 0);
            const QStringList f = image.section('=', 1).split(',');
            writeFirmwareFile(bin, name,
                makeFirmwareImage(uint8_t(f[0].toInt()), uint8_t(cid), uint8_t(mid),
                    config->ReadValue("Drive1", f[1]).toLatin1(), f[2].toUInt(nullptr, 16)));
        }
        if (!recorded.isEmpty())
            FirmwareRegistry::WriteMouseVersion(0, recorded);
        upgradeImageList = { QByteArray("stale") };
        repairImageList = { QByteArray("stale") };

        DeviceAllInfo entry;
        entry.driveIndex = driveIndex;
        entry.mode = uint8_t(mode);
        entry.usbVersion = QStringLiteral("v1.02");
        const FirmwareNeed need = firmwareNeedOf(entry);

        // The record belongs to the entry's own model: with driveIndex 1, the v1.05 written for
        // index 0 must not show up.
        QCOMPARE(need.recordedMouseVersion, driveIndex == 0 ? recorded : QString());
        QCOMPARE(need.mouse, mouse);
        QCOMPARE(need.receiver, receiver);
        QCOMPARE(upgradeImageList, keptList(upgradeKept, fileBytes(upgradeKept)));
        QCOMPARE(repairImageList, keptList(repairKept, fileBytes(repairKept)));
    }
};

QTEST_GUILESS_MAIN(TestFirmwareGate)
#include "tst_firmwaregate.moc"
