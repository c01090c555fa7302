// The one whole-file writer: a write that does not reach the disk whole fails and
// leaves the old file byte for byte; the program's own files are never made, written,
// renamed or deleted through a link; what a write cut short leaves, and nothing else,
// is swept.
#include "ChildRun.h"
#include "FileBytes.h"
#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "io/WholeFile.h"
#include "io/WholeFileLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Faults put into the C library's calls on files below one folder, as a disk, a lost
// connection or a signal would give them. Each errno is 0 for none.
struct Faults {
    std::atomic<bool> armed { false };
    QByteArray folder;
    int write = 0;
    int fsync = 0;
    int close = 0;
    int rename = 0;
    bool pieces = false; // each write takes a few bytes, and every other one is interrupted first
    bool killAtSync = false; // the process dies as its file is about to be synced
    bool interruptNext = true;
    // The call ("open", "fsync" or "close") a signal interrupts, and how many times more.
    QByteArray interrupted;
    int interruptions = 0;
    QByteArray givenFolder; // the folder as the test named it, for calls that take a path
} faults;

bool faultAt(int fd)
{
    if (!faults.armed)
        return false;
    char target[PATH_MAX];
    const ssize_t length
        = ::readlink(("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    return length > 0 && QByteArray(target, int(length)).startsWith(faults.folder + '/');
}

bool faultBelow(const char *path)
{
    if (!faults.armed)
        return false;
    const QByteArray at(path);
    return at.startsWith(faults.folder + '/') || at.startsWith(faults.givenFolder + '/');
}

// Whether this call is interrupted now (EINTR), as a signal would on a network or
// user-space file system; counts the interruption down.
bool interruptedNow(const char *call)
{
    if (faults.interrupted != call || faults.interruptions <= 0)
        return false;
    --faults.interruptions;
    return true;
}

template <typename Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

const char CutVariable[] = "VARNDEL_WHOLEFILE_CUT"; // "<target>\n<root>": a child whose write dies
} // namespace

// Defined in the test program, these stand in for the C library's in every library the
// program loads, Qt's included.
extern "C" ssize_t write(int fd, const void *bytes, size_t size)
{
    using Write = ssize_t (*)(int, const void *, size_t);
    static const Write next = real<Write>("write");
    if (faultAt(fd)) {
        if (faults.write) {
            errno = faults.write;
            return -1;
        }
        if (faults.pieces) {
            faults.interruptNext = !faults.interruptNext;
            if (!faults.interruptNext) {
                errno = EINTR;
                return -1;
            }
            return next(fd, bytes, qMin(size, size_t(5)));
        }
    }
    return next(fd, bytes, size);
}

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync next = real<Sync>("fsync");
    if (faultAt(fd)) {
        if (faults.killAtSync)
            ::raise(SIGKILL);
        if (interruptedNow("fsync")) {
            errno = EINTR;
            return -1;
        }
        if (faults.fsync) {
            errno = faults.fsync;
            return -1;
        }
    }
    return next(fd);
}

extern "C" int close(int fd)
{
    using Close = int (*)(int);
    static const Close next = real<Close>("close");
    const bool watched = faultAt(fd);
    const int closed = next(fd);
    // As a network file system reports a write it could not finish, or Linux a close a
    // signal interrupted: the descriptor is gone all the same.
    if (watched && (faults.close || interruptedNow("close"))) {
        errno = faults.close ? faults.close : EINTR;
        return -1;
    }
    return closed;
}

// The temporary file's making, as a network file system may give it up to a signal.
extern "C" int open(const char *path, int flags, ...)
{
    using Open = int (*)(const char *, int, ...);
    static const Open next = real<Open>("open");
    int mode = 0;
    // Only these take a mode; O_TMPFILE's bits include O_DIRECTORY's.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, int);
        va_end(arguments);
    }
    if (faultBelow(path) && interruptedNow("open")) {
        errno = EINTR;
        return -1;
    }
    return next(path, flags, mode);
}

// The rename that puts the written file in place: as a folder swapped in at the name, a
// file system gone read-only or a lost disk would fail it, after every write and the
// sync succeeded.
extern "C" int rename(const char *from, const char *to) noexcept
{
    using Rename = int (*)(const char *, const char *);
    static const Rename next = real<Rename>("rename");
    if (faults.armed && faults.rename) {
        errno = faults.rename;
        return -1;
    }
    return next(from, to);
}

namespace
{
// Faults on files below the folder while the object lives.
struct FaultsBelow {
    explicit FaultsBelow(const QString &folder)
    {
        faults.folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
        faults.givenFolder = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
        faults.interruptNext = true;
        faults.armed = true;
    }
    ~FaultsBelow()
    {
        faults.armed = false;
        faults.write = faults.fsync = faults.close = faults.rename = 0;
        faults.pieces = faults.killAtSync = false;
        faults.interrupted.clear();
        faults.interruptions = 0;
    }
};

// A child run of this program writes the file and is killed as it syncs it, after the
// temporary file is made and written: what it leaves is what a write cut short leaves.
// The path of that leftover, or an empty string (and a failed test) when none.
QString leftoverOfACutWrite(const QString &target, const QString &root)
{
    const QString folder = QFileInfo(target).path();
    QDir().mkpath(folder);
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(CutVariable), target + QLatin1Char('\n') + root);
    const ChildRun child = runThisProgram(env, 30000);
    // Killed by its own SIGKILL, not ended nor crashed some other way (a sanitizer's
    // report ends it with an exit code).
    if (!child.ended || child.signal != SIGKILL) {
        QTest::qFail(qPrintable(QStringLiteral("the write to cut ended with exit code %1, signal %2: %3")
                                    .arg(child.exitCode)
                                    .arg(child.signal)
                                    .arg(QString::fromLocal8Bit(child.errors))),
            __FILE__, __LINE__);
        return QString();
    }
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : before)
        left.removeOne(name);
    if (left.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("the cut write left %1").arg(left.join(QLatin1String(", ")))),
            __FILE__, __LINE__);
        return QString();
    }
    return folder + QLatin1Char('/') + left.first();
}

int cutWrite(const QString &targetAndRoot)
{
    const QStringList parts = targetAndRoot.split(QLatin1Char('\n'));
    const QString folder = QFileInfo(parts.at(0)).path();
    FaultsBelow cut(folder);
    faults.killAtSync = true;
    WholeFile::write(parts.at(0), "cut short", parts.at(1));
    return 1; // the sync never came
}

QString modeText(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return QString::number(info.st_mode & 07777, 8);
}
} // namespace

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
        QVERIFY2(QFileInfo(root + QStringLiteral("/file")).isSymLink(), "the link the user picked was replaced");
        QCOMPARE(QDir(outside).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList { QStringLiteral("mine"), QStringLiteral("target") }));
    }

    // The last step failing is a failure like any other: the old file stays and no
    // temporary file is left.
    void aFailedRenameLeavesTheOldFile()
    {
        const QString folder = dir.filePath(QStringLiteral("renameFails"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/file");
        QVERIFY(FileBytes::put(path, "old"));
        WholeFile::Result own;
        WholeFile::Result chosen;
        {
            FaultsBelow below(folder);
            faults.rename = EIO;
            own = WholeFile::write(path, "new", folder);
            chosen = WholeFile::writeChosen(path, "new");
        }
        QVERIFY2(!own.ok, "a write whose rename failed was reported as done");
        QVERIFY(!own.error.isEmpty());
        QCOMPARE(own.errorNumber, EIO);
        QVERIFY2(!chosen.ok, "a write whose rename failed was reported as done");
        QCOMPARE(FileBytes::read(path), QByteArray("old"));
        checkOnlyFile(folder, QStringLiteral("file"));
        QVERIFY(WholeFile::write(path, "new", folder).ok);
        QCOMPARE(FileBytes::read(path), QByteArray("new"));
    }

    // Whichever step fails, its errno is what the write returns, and it tells a failure
    // that may pass once the user makes room or gives permission from one that will not.
    // The old file stays, no temporary file is left.
    void eachStepsFailureKeepsItsErrno_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<bool>("mayPassLater");
        QTest::newRow("a missing folder under a read-only one") << "folder" << EACCES << true;
        QTest::newRow("the temporary file in a read-only folder") << "open" << EACCES << true;
        QTest::newRow("a write, the disk full") << "write" << ENOSPC << true;
        QTest::newRow("the sync, over quota") << "fsync" << EDQUOT << true;
        QTest::newRow("the sync, the disk lost") << "fsync" << EIO << false;
        QTest::newRow("the close, a network write lost") << "close" << EIO << false;
        QTest::newRow("the rename, a file system gone read-only") << "rename" << EROFS << true;
    }
    void eachStepsFailureKeepsItsErrno()
    {
        QFETCH(QString, step);
        QFETCH(int, errorNumber);
        QFETCH(bool, mayPassLater);
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("data"));
        QVERIFY(FileBytes::put(folder + QStringLiteral("/file"), "old"));
        const QString path = folder + (step == "folder" ? QStringLiteral("/Sub/file") : QStringLiteral("/file"));
        WholeFile::Result result;
        {
            std::unique_ptr<ReadOnlyFolder> readOnly;
            if (step == "folder" || step == "open") {
                readOnly = std::make_unique<ReadOnlyFolder>(folder);
                QVERIFY2(readOnly->holds(), "the folder is still writable");
            }
            FaultsBelow below(folder);
            faults.write = step == "write" ? errorNumber : 0;
            faults.fsync = step == "fsync" ? errorNumber : 0;
            faults.close = step == "close" ? errorNumber : 0;
            faults.rename = step == "rename" ? errorNumber : 0;
            result = WholeFile::write(path, QByteArray(5000, 'n'), folder);
        }
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.errorNumber, errorNumber);
        QCOMPARE(result.mayPassLater(), mayPassLater);
        QCOMPARE(FileBytes::read(folder + QStringLiteral("/file")), QByteArray("old"));
        checkOnlyFile(folder, QStringLiteral("file"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Sub")));
    }

    // The disk takes a few bytes at a time and a signal interrupts every other write:
    // the file still arrives whole.
    void writesInPiecesAndInterruptedGiveTheWholeFile()
    {
        const QString folder = dir.filePath(QStringLiteral("pieces"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/file");
        QByteArray bytes;
        for (int i = 0; i < 3001; ++i)
            bytes += char(i * 7);
        WholeFile::Result result;
        {
            FaultsBelow below(folder);
            faults.pieces = true;
            result = WholeFile::write(path, bytes, folder);
        }
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(FileBytes::read(path), bytes);
        checkOnlyFile(folder, QStringLiteral("file"));
    }

    // A signal interrupts the temporary file's making, its sync (once, or again and
    // again) or its close: the call is made again, the close never (its descriptor is
    // gone, a second close would fail or take another's), and the write is done whole.
    void interruptedCallsStillGiveTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<int>("interruptions");
        QTest::newRow("the temporary file's making, once") << QByteArray("open") << 1;
        QTest::newRow("the sync, once") << QByteArray("fsync") << 1;
        QTest::newRow("the sync, three times") << QByteArray("fsync") << 3;
        QTest::newRow("the close, after it closed") << QByteArray("close") << 1;
    }
    void interruptedCallsStillGiveTheWholeFile()
    {
        QFETCH(QByteArray, call);
        QFETCH(int, interruptions);
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("data"));
        const QString path = folder + QStringLiteral("/file");
        QVERIFY(FileBytes::put(path, "old"));
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += char(i * 13);
        WholeFile::Result result;
        int left = 0;
        {
            FaultsBelow below(folder);
            faults.interrupted = call;
            faults.interruptions = interruptions;
            result = WholeFile::write(path, bytes, folder);
            left = faults.interruptions;
        }
        QVERIFY2(result.ok, qPrintable("an interrupted " + call + " failed the write: " + result.error));
        QVERIFY2(left == 0, "the call was not made as often as it was interrupted");
        QCOMPARE(FileBytes::read(path), bytes);
        checkOnlyFile(folder, QStringLiteral("file"));
    }

    // A new file gets the mode any new file gets (0666 less the umask); a file replaced
    // keeps its own.
    void theModeIsANewFilesOrTheOldOnes_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("oldMode"); // -1: no file before
        QTest::addColumn<QString>("mode");
        QTest::newRow("new, umask 022") << 022 << -1 << "644";
        QTest::newRow("new, umask 077") << 077 << -1 << "600";
        QTest::newRow("new, umask 002") << 002 << -1 << "664";
        QTest::newRow("replaced 640, umask 022") << 022 << 0640 << "640";
        QTest::newRow("replaced 600, umask 000") << 000 << 0600 << "600";
        QTest::newRow("replaced 666, umask 077") << 077 << 0666 << "666";
    }
    void theModeIsANewFilesOrTheOldOnes()
    {
        QFETCH(int, umask);
        QFETCH(int, oldMode);
        QFETCH(QString, mode);
        QTemporaryDir scratch;
        const QString path = scratch.filePath(QStringLiteral("file.ini"));
        if (oldMode >= 0) {
            QVERIFY(FileBytes::put(path, "old"));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
        }
        const mode_t before = ::umask(mode_t(umask));
        const WholeFile::Result own = WholeFile::write(path, "new", scratch.path());
        ::umask(before);
        QVERIFY2(own.ok, qPrintable(own.error));
        QCOMPARE(modeText(path), mode);
        QCOMPARE(FileBytes::read(path), QByteArray("new"));
    }

    // The temporary name is the target's and more: a name that leaves no room for it
    // fails with the reason, and nothing is cut or left. The program's longest name (a
    // macro file of 30 bytes of name) has room to spare.
    void aNameTooLongForTheTemporaryNameFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("the longest macro file") << QString(10, QChar(0x6F22)) + QStringLiteral(".ini") << true;
        QTest::newRow("as long as a temporary name allows")
            << QString(NAME_MAX - WholeFile::TemporaryNameExtraBytes - 4, QLatin1Char('n')) + QStringLiteral(".ini")
            << true;
        QTest::newRow("a byte longer")
            << QString(NAME_MAX - WholeFile::TemporaryNameExtraBytes - 3, QLatin1Char('n')) + QStringLiteral(".ini")
            << false;
        QTest::newRow("NAME_MAX") << QString(NAME_MAX - 4, QLatin1Char('n')) + QStringLiteral(".ini") << false;
    }
    void aNameTooLongForTheTemporaryNameFails()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        QTemporaryDir scratch;
        const QString path = scratch.filePath(name);
        for (const WholeFile::Result &result :
            { WholeFile::write(path, "bytes", scratch.path()), WholeFile::writeChosen(path, "bytes") }) {
            QCOMPARE(result.ok, written);
            if (!written) {
                QCOMPARE(result.errorNumber, ENAMETOOLONG);
                QVERIFY(!result.mayPassLater());
            }
        }
        QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden),
            written ? QStringList { name } : QStringList());
    }

    // What a write cut short leaves goes, in the data folder, the config folder and a
    // data folder that is a link the user made to a folder of theirs. Every name a user
    // gives a file stays (copies in any case, dates, ".orig", six-letter words, an
    // editor's hidden files), and so do a folder and a link named as the writer names
    // its files, and what a linked folder holds.
    void onlyWhatACutWriteLeavesIsSwept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("cutWrites"); // below the root: the files whose writes are cut
        QTest::addColumn<QStringList>("usersOwn"); // names a user gives files in this folder alone
        QTest::newRow("data folder") << "data"
                                     << QStringList { "Macro.ini", "usersetting/MacroPage/Jump.ini",
                                            "Simulation/mouse1.flash" }
                                     << QStringList();
        QTest::newRow("config folder") << "config" << QStringList { "Mouse Drive Test.conf" }
                                       << QStringList { "Mouse Drive Test.conf.backup",
                                              "Mouse Drive Test.conf.2024-05-01" };
        QTest::newRow("data folder, a link to the user's folder")
            << "link" << QStringList { "Macro.ini" } << QStringList { "doc.txt.backup", "photos/img.jpg.before" };
    }
    void onlyWhatACutWriteLeavesIsSwept()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, cutWrites);
        QFETCH(QStringList, usersOwn);
        const QStringList usersNames = usersOwn
            + QStringList { "Macro.ini.backup", "Macro.ini.BACKUP", "Macro.ini.Backup", "Macro.ini.bak",
                  "Macro.ini.orig", "Macro.ini.before", "Macro.ini.myCopy", "Macro.ini.aBcDeF",
                  "Macro.ini.2024-05-01", "Macro.ini.20240501", "Notes.backup", ".Macro.ini.swp",
                  ".Macro.ini.un~", "usersetting/Config.ini.origin", "usersetting/MacroPage/Jump.ini.backup",
                  "usersetting/MacroPage/Jump.ini.BACKUP", "Simulation/mouse1.flash.backup",
                  "Simulation/mouse1.flash.broken", "Log/today.log.Monday", "Log/today.log.2024-05-01" };
        QTemporaryDir scratch;
        QString root = scratch.filePath(QStringLiteral("data/VARNDEL Driver"));
        if (kind == "config")
            root = scratch.filePath(QStringLiteral("config/Software/VARNDEL Driver"));
        if (kind == "link") {
            const QString theirs = scratch.filePath(QStringLiteral("home/documents"));
            QVERIFY(QDir().mkpath(theirs));
            QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("data"))));
            QVERIFY(QFile::link(theirs, root));
        }
        for (const QString &name : usersNames)
            QVERIFY(FileBytes::put(root + QLatin1Char('/') + name, name.toUtf8()));
        QStringList leftovers;
        for (const QString &name : cutWrites) {
            QVERIFY(FileBytes::put(root + QLatin1Char('/') + name, "old"));
            leftovers << leftoverOfACutWrite(root + QLatin1Char('/') + name, root);
            QVERIFY(!QTest::currentTestFailed());
        }
        // Named as the writer names its files, but no file of its own: a folder, a link to
        // an outside file, and a real leftover seen only through a linked folder.
        const QString outside = scratch.filePath(QStringLiteral("outside"));
        const QString theirFile = outside + QLatin1Char('/') + WholeFile::temporaryName(QStringLiteral("Theirs.ini"));
        QVERIFY(FileBytes::put(theirFile, "theirs"));
        const QString outsideLeftover = leftoverOfACutWrite(outside + QStringLiteral("/Macro.ini"), outside);
        QVERIFY(!QTest::currentTestFailed());
        const QString folderNamed = root + QLatin1Char('/') + WholeFile::temporaryName(QStringLiteral("Folder.ini"));
        QVERIFY(QDir().mkpath(folderNamed));
        const QString linkNamed = root + QLatin1Char('/') + WholeFile::temporaryName(QStringLiteral("Link.ini"));
        QVERIFY(QFile::link(theirFile, linkNamed));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/usersetting/Linked")));

        QStringList removed = WholeFile::removeLeftovers(root);
        for (const QString &name : usersNames)
            QVERIFY2(FileBytes::read(root + QLatin1Char('/') + name) == name.toUtf8(), qPrintable(name + " was removed"));
        for (const QString &path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path + " was left"));
        removed.sort();
        leftovers.sort();
        QCOMPARE(removed, leftovers);
        for (const QString &name : cutWrites)
            QCOMPARE(FileBytes::read(root + QLatin1Char('/') + name), QByteArray("old"));
        QVERIFY(QFileInfo(folderNamed).isDir());
        QVERIFY(QFileInfo(linkNamed).isSymLink());
        QCOMPARE(FileBytes::read(theirFile), QByteArray("theirs"));
        QVERIFY(QFileInfo(outsideLeftover).isFile());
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

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(CutVariable))
        return cutWrite(qEnvironmentVariable(CutVariable));
    TestWholeFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wholefile.moc"
