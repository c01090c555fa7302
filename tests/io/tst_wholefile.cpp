// The one whole-file writer: a write that does not reach the disk whole fails and
// leaves the old file byte for byte; the program's own files are never made, written,
// renamed or deleted through a link.
#include "FileBytes.h"
#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "io/WholeFile.h"
#include "io/WholeFileLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>

namespace
{
std::atomic<bool> renameFails { false };
} // namespace

// The rename that puts the written file in place, failing on demand: as a folder swapped
// in at the name, a file system gone read-only or a lost disk would fail it, after every
// write and the sync succeeded. Defined in the test program, it stands in for the C
// library's in every library the program loads, Qt's included.
extern "C" int rename(const char *from, const char *to) noexcept
{
    if (renameFails) {
        errno = EIO;
        return -1;
    }
    using Rename = int (*)(const char *, const char *);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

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

    // The last step failing is a failure like any other: the old file stays and no
    // temporary file is left.
    void aFailedRenameLeavesTheOldFile()
    {
        const QString folder = dir.filePath(QStringLiteral("renameFails"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/file");
        QVERIFY(FileBytes::put(path, "old"));
        renameFails = true;
        const WholeFile::Result own = WholeFile::write(path, "new", folder);
        const WholeFile::Result chosen = WholeFile::writeChosen(path, "new");
        renameFails = false;
        QVERIFY2(!own.ok, "a write whose rename failed was reported as done");
        QVERIFY(!own.error.isEmpty());
        QVERIFY2(!chosen.ok, "a write whose rename failed was reported as done");
        QCOMPARE(FileBytes::read(path), QByteArray("old"));
        checkOnlyFile(folder, QStringLiteral("file"));
        QVERIFY(WholeFile::write(path, "new", folder).ok);
        QCOMPARE(FileBytes::read(path), QByteArray("new"));
    }

    // What a write cut short leaves (the writer's temporary name: the target's name,
    // then six letters) goes; everything else stays, and no link is followed or removed.
    void leftoversOfCutWritesGo()
    {
        const QString root = dir.filePath(QStringLiteral("sweep"));
        const QString outside = dir.filePath(QStringLiteral("sweepOutside"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/usersetting/MacroPage")));
        QVERIFY(QDir().mkpath(outside));
        const QStringList leftovers { QStringLiteral("Macro.ini.aBcDeF"),
            QStringLiteral("usersetting/MacroPage/Jump.ini.QWERTY"),
            QStringLiteral("usersetting/MacroPage/two dots.x.ini.zzzzzz") };
        const QStringList kept { QStringLiteral("Macro.ini"),
            QStringLiteral("usersetting/MacroPage/Notes.ini.bak"),
            QStringLiteral("usersetting/MacroPage/x.ini.ABCDEF1"),
            QStringLiteral("usersetting/MacroPage/x.ini.ABCDE1"),
            QStringLiteral("usersetting/MacroPage/x.ini.ABCDE"),
            QStringLiteral("usersetting/MacroPage/Notes.backup"),
            QStringLiteral("usersetting/MacroPage/.ini.ABCDEF"),
            QStringLiteral("usersetting/MacroPage/x.ini.ÄBCDEF") };
        for (const QString &name : leftovers + kept)
            QVERIFY(FileBytes::put(root + QLatin1Char('/') + name, "bytes"));
        // A folder named like a leftover is not a file of the writer's.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Folder.ini.ABCDEF")));
        // A link named like one, and a leftover-named file reached through a linked folder.
        QVERIFY(FileBytes::put(outside + QStringLiteral("/Theirs.ini.ABCDEF"), "theirs"));
        QVERIFY(QFile::link(
            outside + QStringLiteral("/Theirs.ini.ABCDEF"), root + QStringLiteral("/Link.ini.ABCDEF")));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/usersetting/Linked")));

        QStringList removed = WholeFile::removeLeftovers(root);
        removed.sort();
        QStringList expected;
        for (const QString &name : leftovers)
            expected << root + QLatin1Char('/') + name;
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString &name : leftovers)
            QVERIFY2(!QFileInfo::exists(root + QLatin1Char('/') + name), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFileInfo(root + QLatin1Char('/') + name).isFile(), qPrintable(name));
        QVERIFY(QFileInfo(root + QStringLiteral("/Folder.ini.ABCDEF")).isDir());
        QVERIFY(QFileInfo(root + QStringLiteral("/Link.ini.ABCDEF")).isSymLink());
        QCOMPARE(FileBytes::read(outside + QStringLiteral("/Theirs.ini.ABCDEF")), QByteArray("theirs"));
    }

    // Making a folder, removing and renaming follow the writes' rule: a link at the path
    // or at a folder between the root and it refuses the command and leaves the link's
    // target, and the root's own link, as they were.
    void commandsThroughALinkAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("path"); // below the root; "Sub" links to outside, "file" to its file
        QTest::addColumn<QString>("to"); // a rename's new path
        QTest::addColumn<bool>("done");
        QTest::newRow("folder through a linked folder") << "makeFolder"
                                                        << "Sub/new/deeper"
                                                        << "" << false;
        QTest::newRow("folder, plain") << "makeFolder"
                                       << "plain/new"
                                       << "" << true;
        QTest::newRow("folder, the root itself") << "makeFolder"
                                                 << ""
                                                 << "" << true;
        QTest::newRow("remove a link to a file") << "remove"
                                                 << "file"
                                                 << "" << false;
        QTest::newRow("remove through a linked folder") << "remove"
                                                        << "Sub/target"
                                                        << "" << false;
        QTest::newRow("remove a link to nowhere") << "remove"
                                                  << "dangling"
                                                  << "" << false;
        QTest::newRow("remove, plain") << "remove"
                                       << "mine"
                                       << "" << true;
        QTest::newRow("remove, not there") << "remove"
                                           << "missing"
                                           << "" << true;
        QTest::newRow("rename from a linked folder") << "rename"
                                                     << "Sub/target"
                                                     << "moved" << false;
        QTest::newRow("rename into a linked folder") << "rename"
                                                     << "mine"
                                                     << "Sub/moved" << false;
        QTest::newRow("rename a link") << "rename"
                                       << "file"
                                       << "moved" << false;
        QTest::newRow("rename onto a link to nowhere") << "rename"
                                                       << "mine"
                                                       << "dangling" << false;
        QTest::newRow("rename onto a file") << "rename"
                                            << "mine"
                                            << "other" << false;
        QTest::newRow("rename, plain") << "rename"
                                       << "mine"
                                       << "moved" << true;
    }
    void commandsThroughALinkAreRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, path);
        QFETCH(QString, to);
        QFETCH(bool, done);
        QTemporaryDir scratch;
        const QString outside = scratch.filePath(QStringLiteral("outside"));
        QVERIFY(FileBytes::put(outside + QStringLiteral("/target"), "theirs"));
        // The root is a link the user made to a folder of theirs.
        const QString rootFolder = scratch.filePath(QStringLiteral("data"));
        QVERIFY(FileBytes::put(rootFolder + QStringLiteral("/mine"), "ours"));
        QVERIFY(FileBytes::put(rootFolder + QStringLiteral("/other"), "other"));
        const QString root = scratch.filePath(QStringLiteral("root"));
        QVERIFY(QFile::link(rootFolder, root));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/Sub")));
        QVERIFY(QFile::link(outside + QStringLiteral("/target"), root + QStringLiteral("/file")));
        QVERIFY(QFile::link(outside + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));
        const QMap<QString, QByteArray> outsideBefore = FileBytes::tree(outside);
        const QMap<QString, QByteArray> before = FileBytes::tree(root);

        const QString at = path.isEmpty() ? root : root + QLatin1Char('/') + path;
        const QString target = root + QLatin1Char('/') + to;
        WholeFile::Result result;
        if (command == "makeFolder")
            result = WholeFile::makeFolder(at, root);
        else if (command == "remove")
            result = WholeFile::remove(at, root);
        else
            result = WholeFile::rename(at, target, root);

        QCOMPARE(result.ok, done);
        QCOMPARE(result.error.isEmpty(), done);
        QCOMPARE(FileBytes::tree(outside), outsideBefore);
        QVERIFY(QFileInfo(root).isSymLink());
        if (!done) {
            QCOMPARE(FileBytes::tree(root), before);
        } else if (command == "makeFolder") {
            QVERIFY(QFileInfo(at).isDir());
        } else if (command == "remove") {
            QVERIFY(!QFileInfo::exists(at));
        } else {
            QVERIFY(!QFileInfo::exists(at));
            QCOMPARE(FileBytes::read(target), QByteArray("ours"));
        }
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
