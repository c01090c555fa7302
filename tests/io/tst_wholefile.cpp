// The one whole-file writer: a write that does not reach the disk whole fails and
// leaves the old file byte for byte; the program's own files are never written
// through a link.
#include "FileBytes.h"
#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "io/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWholeFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Only the target stays: no temporary file is left beside it.
    void checkOnlyFile(const QString &folder, const QString &name)
    {
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList { name });
    }

private slots:
    void writesWholeAndMakesItsFolder()
    {
        const QString path = dir.filePath(QStringLiteral("new/sub/file.ini"));
        const WholeFile::Result result = WholeFile::write(path, "abc", dir.path());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(FileBytes::read(path), QByteArray("abc"));
    }

    // A small file, under any buffer size, and one larger than the room both fail.
    void fullDiskLeavesTheOldFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<long long>("room");
        QTest::newRow("small file, no room") << QByteArray("[General]\nLanguage=2\n") << 0LL;
        QTest::newRow("large file, part of it fits") << QByteArray(10484, 'x') << 4096LL;
    }
    void fullDiskLeavesTheOldFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(long long, room);
        const QString folder = dir.filePath(QStringLiteral("full-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/file");
        QVERIFY(FileBytes::put(path, "old bytes"));
        WholeFile::Result result;
        {
            FullDisk full(room);
            result = WholeFile::write(path, bytes);
        }
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(FileBytes::read(path), QByteArray("old bytes"));
        checkOnlyFile(folder, QStringLiteral("file"));
        QVERIFY(WholeFile::write(path, bytes).ok); // room again
        QCOMPARE(FileBytes::read(path), bytes);
    }

    void readOnlyFolderFails()
    {
        const QString folder = dir.filePath(QStringLiteral("readonly"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/file");
        QVERIFY(FileBytes::put(path, "old"));
        WholeFile::Result result;
        {
            ReadOnlyFolder readOnly(folder);
            QVERIFY2(readOnly.holds(), "the folder is still writable");
            result = WholeFile::write(path, "new");
        }
        QVERIFY(!result.ok);
        QCOMPARE(FileBytes::read(path), QByteArray("old"));
        checkOnlyFile(folder, QStringLiteral("file"));
    }

    // A link at the file or at a folder below the root is refused and its target
    // stays; a link above the root (the user's own) and a file the user picked are
    // followed.
    void linksOfOurOwnFilesAreNotFollowed()
    {
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(FileBytes::put(outside + QStringLiteral("/target"), "theirs"));
        const QString root = dir.filePath(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(root));

        QVERIFY(QFile::link(outside + QStringLiteral("/target"), root + QStringLiteral("/file")));
        QVERIFY(!WholeFile::write(root + QStringLiteral("/file"), "ours", root).ok);
        QVERIFY(QFile::link(outside, root + QStringLiteral("/Sub")));
        QVERIFY(!WholeFile::write(root + QStringLiteral("/Sub/target"), "ours", root).ok);
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));
        QVERIFY(!WholeFile::write(root + QStringLiteral("/dangling"), "ours", root).ok);
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/nowhere")));
        QCOMPARE(FileBytes::read(outside + QStringLiteral("/target")), QByteArray("theirs"));

        // The root itself may be a link the user made.
        const QString linkedRoot = dir.filePath(QStringLiteral("linkedRoot"));
        QVERIFY(QFile::link(outside, linkedRoot));
        QVERIFY(WholeFile::write(linkedRoot + QStringLiteral("/mine"), "ours", linkedRoot).ok);
        QCOMPARE(FileBytes::read(outside + QStringLiteral("/mine")), QByteArray("ours"));

        QVERIFY(WholeFile::writeChosen(root + QStringLiteral("/file"), "chosen").ok);
        QCOMPARE(FileBytes::read(outside + QStringLiteral("/target")), QByteArray("chosen"));
    }

    void aFolderAtTheNameIsNotReplaced()
    {
        const QString path = dir.filePath(QStringLiteral("folderHere"));
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
        QVERIFY(!WholeFile::write(path, "x").ok);
        QVERIFY(QFileInfo(path + QStringLiteral("/inner")).isDir());
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
