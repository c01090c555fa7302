/*
 * Checks how firmware images are read and how one is chosen from a folder for a given device.
 * Table rows describe files that makeFiles() turns into real ones in a fresh folder, and search()
 * then runs one of three entry points on them and compares the answer and the image kept. The
 * upgrade and repair checks each fill their own global list, while the probe must leave the
 * upgrade list alone. A last test drives the lookup by device type, which takes its model from the
 * current device and the device table.
 */
#include "FirmwareFiles.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/firmware/UpDateRepair.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Files are given as "name=type,cid,mid,model,version", "name=short" (a file shorter
// than its header) or "name=unreadable".
class TestFirmwareSearch : public QObject
{
    Q_OBJECT

    enum Call { Check, Probe, Repair };

    QTemporaryDir root;
    // Recreated by the tests that write files; init() only deletes it, so a row without files runs
    // with no folder at all.
    QString bin;

    // Writes the files of one row. The text before "=" is the file name, the rest is a keyword or
    // five comma-separated fields, of which the last, the version, is hexadecimal: "20C" becomes
    // 0x20C, which reads v2.0C.
    void makeFiles(const QStringList &files)
    {
        for (const QString &entry : files) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString what = entry.section(QLatin1Char('='), 1);
            if (what == QLatin1String("short")) {
                // The fields fit the device searched for, so only the cut to 0x60 bytes can keep
                // this file from being chosen.
                writeFirmwareFile(bin, name, makeFirmwareImage(210, 23, 1, "VX", 0x101).left(0x60));
            } else if (what == QLatin1String("header")) {
                // A body size of 0 leaves the header alone. Its version 0x102 is above the 0x101
                // of the image beside it, and its name sorts later, so it would win if it were
                // accepted.
                writeFirmwareFile(bin, name, makeFirmwareImage(210, 23, 1, "VX", 0x102, 0));
            } else if (what == QLatin1String("unreadable")) {
                // Making a link does not create the folder, and this may be the first file of the
                // row.
                QDir().mkpath(bin);
                // root reads files of any mode, so point at one the kernel refuses to everyone.
                QFile::link(QStringLiteral("/proc/sys/vm/drop_caches"), bin + QLatin1Char('/') + name);
                // Tries the link first: if this system lets it be read, the case cannot be staged.
                QFile probe(bin + QLatin1Char('/') + name);
                if (probe.open(QIODevice::ReadOnly))
                    QSKIP("cannot make an unreadable file here");
            } else {
                const QStringList f = what.split(QLatin1Char(','));
                writeFirmwareFile(bin, name,
                    makeFirmwareImage(uint8_t(f[0].toInt()), uint8_t(f[1].toInt()), uint8_t(f[2].toInt()),
                        f[3].toLocal8Bit(), f[4].toUInt(nullptr, 16)));
            }
        }
    }

    // Reads a written file back for comparison with the kept image; a file that does not open
    // gives an empty array.
    QByteArray fileBytes(const QString &name)
    {
        QFile file(bin + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        bin = root.path() + QStringLiteral("/bin");
        QDir(bin).removeRecursively();
        // The folder and both image lists are global, so each row starts by resetting them.
        FirmwareImageSearch::SetBinFolder(bin);
        upgradeImageList.clear();
        repairImageList.clear();
    }

    // The low byte is the minor version as two hex digits, the bits above it the major version in
    // decimal: 0x1210 gives 0x12 = 18 and "10", hence v18.10. 0xFFFFFFFF leaves 0xFFFFFF =
    // 16777215 as the major.
    void versionText_data()
    {
        QTest::addColumn<quint32>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("hex minor") << 0x10Au << "v1.0A";
        QTest::newRow("decimal-looking minor") << 0x209u << "v2.09";
        QTest::newRow("two-digit major") << 0x1210u << "v18.10";
        QTest::newRow("all upper bits are the major") << 0xFFFFFFFFu << "v16777215.FF";
    }
    void versionText()
    {
        QFETCH(quint32, word);
        QFETCH(QString, text);
        QCOMPARE(FirmwareImage::VersionText(word), text);
    }

    // Gives each field a value of its own, so that two fields read from each other's place would
    // show. The model name fills all 64 bytes and must end there without running into what
    // follows.
    void headerFields()
    {
        const QByteArray model(64, 'M'); // a name filling its field has no NUL
        const FirmwareImage image
            = FirmwareImage::FromBytes(makeFirmwareImage(211, 0x17, 0x07, model, 0x1234));
        QVERIFY(image.isValid());
        QCOMPARE(image.version(), 0x1234u);
        QCOMPARE(image.deviceType(), uint8_t(211));
        QCOMPARE(image.cid(), uint8_t(0x17));
        QCOMPARE(image.mid(), uint8_t(0x07));
        QCOMPARE(image.modelName(), QString(model));
        // Too few bytes for an image must give an invalid object.
        QVERIFY(!FirmwareImage::FromBytes(QByteArray(727, 'x')).isValid());
    }

    // Each row names the files, the entry point, the device searched for with its running version,
    // the expected answer and the file whose bytes stay in the list. For a probe the last cell is
    // not used, as search() checks the list on its own there.
    void search_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("cid");
        QTest::addColumn<int>("mid");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("kept");

        // Starts with "=" so that it can be appended to a file name.
        const QString m101 = QStringLiteral("=210,23,1,VX,101");
        // Both images differ from v1.00, and a later find replaces an earlier one. Sorted by
        // character code, "B.bin" would come before "a.bin" and a.bin would win instead.
        QTest::newRow("last in case-insensitive order wins")
            << QStringList { "a.bin=210,23,1,VX,101", "B.bin=210,23,1,VX,102" } << int(Check) << 210
            << "v1.00"
            << "VX" << 23 << 1 << true << "B.bin";
        QTest::newRow("empty version takes any image")
            << QStringList { "a.bin=210,23,1,VX,101", "b.bin=210,23,1,VX,105" } << int(Check) << 210 << ""
            << "VX" << 23 << 1 << true << "b.bin";
        QTest::newRow("probe answers false for an empty version")
            << QStringList { "a.bin=210,23,1,VX,101" } << int(Probe) << 210 << ""
            << "VX" << 23 << 1 << false << "";
        QTest::newRow("probe finds a different version")
            << QStringList { "a.bin=210,23,1,VX,102" } << int(Probe) << 210 << "v1.01"
            << "VX" << 23 << 1 << true << "";
        QTest::newRow("same version is no update")
            << QStringList { "a.bin=210,23,1,VX,105" } << int(Check) << 210 << "v1.05"
            << "VX" << 23 << 1 << false << "";
        // The upgrade check compares versions as numbers too. A text with a hex letter is no
        // decimal number and reads as 0, so 1.0A counts as 0 and differs from 1.09.
        QTest::newRow("1.0A differs from 1.09")
            << QStringList { "a.bin=210,23,1,VX,10A" } << int(Check) << 210 << "v1.09"
            << "VX" << 23 << 1 << true << "a.bin";
        // Here the texts differ but both read as 0. Equal numbers under different texts end the
        // search, so nothing is offered.
        QTest::newRow("1.0A and 1.0B read alike: stop")
            << QStringList { "a.bin=210,23,1,VX,10A" } << int(Check) << 210 << "v1.0B"
            << "VX" << 23 << 1 << false << "";
        QTest::newRow("1.E5 is no exponent: reads as 0 like 1.0A")
            << QStringList { "a.bin=210,23,1,VX,10A" } << int(Check) << 210 << "v1.E5"
            << "VX" << 23 << 1 << false << "";
        QTest::newRow("2.0C and 1.0A read alike: stop")
            << QStringList { "a.bin=210,23,1,VX,20C" } << int(Check) << 210 << "v1.0A"
            << "VX" << 23 << 1 << false << "";
        // The same pair as in the row above, with the opposite answer: without the number
        // comparison, v2.0C is simply another text than v1.0A.
        QTest::newRow("repair search compares texts only")
            << QStringList { "a.bin=210,23,1,VX,20C" } << int(Repair) << 210 << "v1.0A"
            << "VX" << 23 << 1 << true << "a.bin";
        // Against v1.0B, which reads as 0, a.bin with 1.02 is a find; b.bin then reads as 0 as
        // well and ends the search, with a.bin still kept and the answer still true.
        QTest::newRow("stop keeps the image found before")
            << QStringList { "a.bin=210,23,1,VX,102", "b.bin=210,23,1,VX,10A" } << int(Check) << 210
            << "v1.0B"
            << "VX" << 23 << 1 << true << "a.bin";
        QTest::newRow("alike numbers stop before a later image")
            << QStringList { "a.bin=210,23,1,VX,10A", "b.bin=210,23,1,VX,102" } << int(Check) << 210
            << "v1.0B"
            << "VX" << 23 << 1 << false << "";
        QTest::newRow("probe stops there too")
            << QStringList { "a.bin=210,23,1,VX,10A", "b.bin=210,23,1,VX,102" } << int(Probe) << 210
            << "v1.0B"
            << "VX" << 23 << 1 << false << "";
        // Equal texts only pass over the file, unlike equal numbers with different texts, which
        // end the search: a.bin is v1.05 itself, so b.bin is still reached.
        QTest::newRow("the running version is skipped, a later image found")
            << QStringList { "a.bin=210,23,1,VX,105", "b.bin=210,23,1,VX,106" } << int(Check) << 210
            << "v1.05"
            << "VX" << 23 << 1 << true << "b.bin";
        QTest::newRow("receiver image for a receiver")
            << QStringList { "m.bin=210,23,1,VX,102", "r.bin=211,23,1,VX,102" } << int(Check) << 211
            << "v1.01"
            << "VX" << 23 << 1 << true << "r.bin";
        QTest::newRow("other type") << QStringList { "a.bin=211,23,1,VX,102" } << int(Check) << 210 << "v1.01"
                                    << "VX" << 23 << 1 << false << "";
        QTest::newRow("other CID") << QStringList { "a.bin=210,24,1,VX,102" } << int(Check) << 210 << "v1.01"
                                   << "VX" << 23 << 1 << false << "";
        // 0x100 + 23 is 279, whose low byte is 23 again, so the image fits.
        QTest::newRow("only the low byte of the CID counts")
            << QStringList { "a.bin=210,23,1,VX,102" } << int(Check) << 210 << "v1.01"
            << "VX" << (0x100 + 23) << 1 << true << "a.bin";
        QTest::newRow("other MID") << QStringList { "a.bin=210,23,2,VX,102" } << int(Check) << 210 << "v1.01"
                                   << "VX" << 23 << 1 << false << "";
        QTest::newRow("model differs in case")
            << QStringList { "a.bin=210,23,1,vx,102" } << int(Check) << 210 << "v1.01"
            << "VX" << 23 << 1 << false << "";
        // A short file is passed over and the search goes on to b.bin, whereas an unreadable one
        // ends it.
        QTest::newRow("short file is skipped")
            << QStringList { "a.bin=short", QStringLiteral("b.bin") + m101 } << int(Check) << 210 << "v1.00"
            << "VX" << 23 << 1 << true << "b.bin";
        QTest::newRow("short file alone") << QStringList { "a.bin=short" } << int(Check) << 210 << ""
                                          << "VX" << 23 << 1 << false << "";
        // A whole, fitting header with nothing after it is no firmware.
        QTest::newRow("header without a body is not offered")
            << QStringList { QStringLiteral("a.bin") + m101, "b.bin=header" } << int(Check) << 210 << ""
            << "VX" << 23 << 1 << true << "a.bin";
        QTest::newRow("header without a body, alone")
            << QStringList { "a.bin=header" } << int(Check) << 210 << "v1.00"
            << "VX" << 23 << 1 << false << "";
        QTest::newRow("repair search passes a header without a body too")
            << QStringList { QStringLiteral("a.bin") + m101, "b.bin=header" } << int(Repair) << 210 << ""
            << "VX" << 23 << 1 << true << "a.bin";
        // The answer is false although a.bin, found earlier, stays in the list. A caller must
        // therefore go by the answer and not by whether the list holds something.
        QTest::newRow("unreadable file ends the search")
            << QStringList { QStringLiteral("a.bin") + m101, "z.bin=unreadable" } << int(Check) << 210
            << "v1.00"
            << "VX" << 23 << 1 << false << "a.bin";
        QTest::newRow("no bin folder") << QStringList() << int(Check) << 210 << ""
                                       << "VX" << 23 << 1 << false << "";
    }
    void search()
    {
        QFETCH(QStringList, files);
        QFETCH(int, call);
        QFETCH(int, type);
        QFETCH(QString, version);
        QFETCH(QString, model);
        QFETCH(int, cid);
        QFETCH(int, mid);
        QFETCH(bool, expected);
        QFETCH(QString, kept);
        makeFiles(files);

        bool result = false;
        // Stays null for a probe, whose list is compared inside its own case.
        QList<QByteArray> *list = nullptr;
        switch (call) {
        case Check:
            // The old entry must be gone afterwards even when nothing is found, which shows that
            // the check clears its list first.
            upgradeImageList = { QByteArray("stale") };
            result = FormSetting::CheckBinUpdate(uchar(type), version, model, cid, uchar(mid));
            list = &upgradeImageList;
            break;
        case Probe:
            upgradeImageList = { QByteArray("kept") };
            result = FormSetting::ProbeBinUpdate(uchar(type), version, model, cid, uchar(mid));
            QCOMPARE(upgradeImageList, QList<QByteArray> { QByteArray("kept") });
            break;
        case Repair:
            repairImageList = { QByteArray("stale") };
            result = UpDateRepair::CheckBinUpdate(uchar(type), version, model, cid, uchar(mid));
            list = &repairImageList;
            break;
        }
        QCOMPARE(result, expected);
        if (list) {
            if (kept.isEmpty()) {
                QVERIFY(list->isEmpty());
            } else {
                // Exactly one image, however many files fitted: a find takes the place of the one
                // before it.
                QCOMPARE(list->size(), 1);
                QCOMPARE(list->first(), fileBytes(kept));
            }
        }
    }

    // Pairs a device type and rate code with the model key expected to be read. The mouse row
    // carries rate code 4 and still expects MM, so the rate matters to receivers alone; class 3
    // has no key and must find nothing.
    void byType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<QString>("modelKey");
        QTest::newRow("mouse") << 210 << 4 << "MM";
        QTest::newRow("receiver class 1") << 211 << 1 << "DM";
        QTest::newRow("receiver class 2") << 211 << 2 << "D2M";
        QTest::newRow("receiver class 4") << 211 << 4 << "D4M";
        QTest::newRow("receiver class 8") << 211 << 8 << "D8M";
        QTest::newRow("receiver class 3 reads nothing") << 211 << 3 << "";
    }
    void byType()
    {
        QFETCH(int, type);
        QFETCH(int, rateCode);
        QFETCH(QString, modelKey);
        currentDevice = DeviceAllInfo();
        // Index 1 stands for the "Drive2" section, from which the expected CID, MID and model
        // names are read below.
        currentDevice.driveIndex = 1;
        ConfigIni *config = ConfigIni::Instance();
        const int cid = config->ReadValue("Option", "CID").toInt();
        const int mid = config->ReadValue("Drive2", "MID").toInt();
        // One image per model key of Drive2, so only the right key finds one.
        for (const char *key : { "MM", "DM", "D2M", "D4M", "D8M" }) {
            const QByteArray model = config->ReadValue("Drive2", key).toLocal8Bit();
            const uint8_t imageType = QByteArray(key) == "MM" ? 210 : 211;
            // The key is appended to the model name, so these images fit in type, CID and MID but
            // not in name.
            writeFirmwareFile(bin, QString(key) + ".bin",
                makeFirmwareImage(imageType, uint8_t(cid), uint8_t(mid), model + QByteArray(key), 0x102));
        }
        // The one image with the exact model name, read under the key the row expects. A lookup
        // under another key would miss it, and the row without a key gets no such file.
        if (!modelKey.isEmpty()) {
            const QByteArray model = config->ReadValue("Drive2", modelKey).toLocal8Bit();
            writeFirmwareFile(
                bin, "zz.bin", makeFirmwareImage(uint8_t(type), uint8_t(cid), uint8_t(mid), model, 0x102));
        }
        // An impossible CID, so that the comparison below proves the call itself filled in
        // configCid.
        configCid = -1;
        QCOMPARE(FormSetting::CheckBinUpdateByType(type, "v1.01", rateCode), !modelKey.isEmpty());
        if (!modelKey.isEmpty()) {
            QCOMPARE(configCid, cid);
            // The fitting image is version 0x102, so it is an update for v1.01 but not for v1.02.
            QVERIFY(!FormSetting::CheckBinUpdateByType(type, "v1.02", rateCode));
        }
        // The lookup by type only answers: the upgrade list is empty at the end, even in rows
        // where an image was found.
        QVERIFY(upgradeImageList.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFirmwareSearch)
#include "tst_firmwaresearch.moc"
