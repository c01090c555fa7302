// The files of the user and of the program on a full disk and through links: each
// writer leaves the old file byte for byte and says it failed; the program's own files
// are never written through a link, a file the user picked is.
#include "FileBytes.h"
#include "FullDisk.h"
#include "ImageFixtures.h"
#include "MacroStepsAppended.h"
#include "ReadOnlyFolder.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/SettingsFile.h"
#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace
{
const QString CacheName = QStringLiteral("Device_CID1A_MID07.bin");

using FileBytes::put;
const auto contents = FileBytes::read;

// Where each writer writes: the program's own files in the data folder, the user's
// where a file dialog would have put them.
QString pathOf(const QString &writer, const QString &chosenFolder)
{
    if (writer == "macro save" || writer == "macro steps added")
        return MacroFolder::filePath(QStringLiteral("Jump"));
    if (writer == "device cache")
        return DeviceInfoFile::CachePath(CacheName);
    if (writer == "macro export")
        return chosenFolder + QStringLiteral("/macro.ini");
    return chosenFolder + QStringLiteral("/settings.bin");
}

// Runs the writer with data of its own; true when it says the file was written.
bool runWriter(const QString &writer, const QString &path)
{
    const MacroSteps steps {
        { "A", MacroStep::Press },
        { "10ms", MacroStep::Press },
        { "A", MacroStep::Release },
    };
    if (writer == "macro save")
        return MacroFile::save(QStringLiteral("Jump"), QStringLiteral("3"), steps, MacroFolder::path());
    if (writer == "macro steps added")
        return MacroStepsAppended::append(QStringLiteral("Jump"), steps, MacroFolder::path());
    if (writer == "device cache")
        return WriteDeviceInfoFile(CacheName, fittedPatternImage(1, 13));
    if (writer == "macro export")
        return MacroExportFile::write(path, QStringLiteral("Jump"), 3, steps);
    return SettingsFile::write(path, fittedPatternImage(1, 13), QStringLiteral("3395"));
}

QStringList writers()
{
    return { "macro save", "macro steps added", "device cache", "macro export", "settings export" };
}
} // namespace

class TestFullDiskWriters : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        for (const QString &folder : { MacroFolder::path(), AppDataDir() + QStringLiteral("/Device_Info") }) {
            if (QFileInfo(folder).isSymLink())
                QFile::remove(folder); // a link a failed test left
            QDir(folder).removeRecursively();
        }
        QVERIFY(QDir().mkpath(MacroFolder::path()));
    }

    // A small file and a large one, past the room left: neither may leave a cut file.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<long long>("room");
        for (const QString &writer : writers())
            QTest::newRow(qPrintable(writer)) << writer << (writer.contains("macro") ? 0LL : 4096LL);
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QString, writer);
        QFETCH(long long, room);
        const QTemporaryDir chosen; // outside the data folder, as a file dialog's choice
        const QString path = pathOf(writer, chosen.path());
        // An old file of some size (a macro of 7 steps, a cache or export of its own).
        const QByteArray old = writer.startsWith("macro")
            ? QByteArray("1\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n10ms\r\n0x05 1 0\r\n10ms\r\n0x05 1 1\r\n")
            : QByteArray(10484, 'o');
        QVERIFY(put(path, old));
        bool written = true;
        {
            FullDisk full(room);
            written = runWriter(writer, path);
        }
        QVERIFY2(!written, "the writer reported success on a full disk");
        QCOMPARE(contents(path), old);
        // Only the old file is left: no temporary file beside it.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QFileInfo(path).fileName() });
        // With room again the same write goes through.
        QVERIFY(runWriter(writer, path));
        QVERIFY(contents(path) != old);
    }

    // The program's own files refuse a link at the file and at a folder below the data
    // folder, leaving its target alone; a file the user picked through a link is written
    // where the link points, as the user chose.
    void links_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("link"); // "file" or "folder"
        QTest::addColumn<bool>("followed");
        for (const QString &writer : writers()) {
            const bool chosenFile = writer.endsWith("export");
            QTest::newRow(qPrintable(writer + ", link at the file")) << writer << "file" << chosenFile;
            if (!chosenFile)
                QTest::newRow(qPrintable(writer + ", link at its folder")) << writer << "folder" << false;
        }
    }
    void links()
    {
        QFETCH(QString, writer);
        QFETCH(QString, link);
        QFETCH(bool, followed);
        const QTemporaryDir chosen;
        const QTemporaryDir elsewhere;
        const QString path = pathOf(writer, chosen.path());
        const QString folder = QFileInfo(path).path();
        const QString target = elsewhere.filePath(QFileInfo(path).fileName());
        const QByteArray theirs("theirs\r\n");
        QVERIFY(put(target, theirs));
        if (link == "file") {
            QVERIFY(QDir().mkpath(folder));
            QFile::remove(path);
            QVERIFY(QFile::link(target, path));
        } else {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(elsewhere.path(), folder));
        }
        const bool written = runWriter(writer, path);
        QCOMPARE(written, followed);
        QCOMPARE(contents(target) != theirs, followed);
        // The link stays a link either way.
        QVERIFY(QFileInfo(link == "file" ? path : folder).isSymLink());
        if (link == "folder")
            QVERIFY(QFile::remove(folder));
    }

    // A reset mouse's cache that cannot go is reported, and nothing past a link is
    // removed; without the obstacle the same removal goes through.
    void cacheRemovalRefused_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("link at Device_Info") << "folder link";
        QTest::newRow("link at the file") << "file link";
        QTest::newRow("read-only Device_Info") << "read-only";
    }
    void cacheRemovalRefused()
    {
        QFETCH(QString, obstacle);
        const QTemporaryDir elsewhere;
        const QString path = DeviceInfoFile::CachePath(CacheName);
        const QString folder = QFileInfo(path).path();
        const QString target = elsewhere.filePath(CacheName);
        const QByteArray theirs("theirs\r\n");
        QVERIFY(put(target, theirs));
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (obstacle == "folder link") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else if (obstacle == "file link") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(target, path));
        } else {
            QVERIFY(put(path, theirs));
            readOnly = std::make_unique<ReadOnlyFolder>(folder);
            QVERIFY(readOnly->holds());
        }
        QVERIFY2(!RemoveDeviceInfoFile(CacheName), "a cache still there was reported removed");
        QCOMPARE(contents(target), theirs);
        QCOMPARE(contents(path), theirs);
        readOnly.reset();
        QVERIFY(QFile::remove(obstacle == "folder link" ? folder : path));
        QVERIFY(put(path, theirs));
        QVERIFY(RemoveDeviceInfoFile(CacheName));
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestFullDiskWriters)
#include "tst_fulldiskwriters.moc"
