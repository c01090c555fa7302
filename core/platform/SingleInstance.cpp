#include "core/platform/SingleInstance.h"

#include "core/platform/AppPaths.h"
#include "io/WholeFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <paths.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

const char SingleInstance::LockFileName[] = ".varndel-lock";
const char SingleInstance::ConfigLockFileName[] = ".varndel-config-lock";

namespace
{
// A copy that finds another's exclusive lock on the config folder's lock file tries again
// for its shared one this long: another copy's sweep there takes moments. So does a copy
// that finds its data folder held by another's sweep of it as its config folder.
const std::chrono::milliseconds ConfigShareRetry(1000);
const std::chrono::milliseconds ConfigShareStep(20);

// A descriptor handed to another owner is left as -1 where it was.
void closeAll(std::vector<int> *fds)
{
    for (int fd : *fds) {
        if (fd >= 0)
            ::close(fd);
    }
    fds->clear();
}

// What of a folder could be opened to hold a lock.
struct Places {
    std::vector<int> fds;
    // The folder itself was reached; its device and inode.
    bool reached = false;
    struct stat folder = {};
    // Why nothing could be opened.
    int error = 0;
    // No lock file at its name.
    bool lockFileMissing = false;
};

// The lock file of this name in the folder at `at`, opened without following a link and
// only when a regular file (a pipe or device at its name is neither waited on nor locked:
// -1 with EEXIST); made when missing with O_CREAT in `flags`. Close-on-exec.
int openLockFile(int at, const char *name, int flags)
{
    const int fd
        = ::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

// The same in the folder `at`, which it closes; -1 when `at` is (errno says why).
int openLockFileClosingFolder(int at, const char *name, int flags)
{
    if (at < 0)
        return -1;
    const int fd = openLockFile(at, name, flags);
    const int error = errno;
    ::close(at);
    errno = error;
    return fd;
}

// The same in a folder named by its path (a link the user made at it is theirs).
int openLockFile(const QString &folder, const char *name, int flags)
{
    return openLockFileClosingFolder(
        ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC), name, flags);
}

// The folder and its lock file, each that can be opened, the folder first. The folder is
// reached by its path (a link the user made at it is theirs); the lock file as above, made
// when missing with O_CREAT in `flags`. Close-on-exec, both.
Places openPlaces(const QString &folder, int flags)
{
    Places places;
    // Needs no read permission on the folder, only a way to it.
    const int at = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        places.error = errno;
        return places;
    }
    places.reached = ::fstat(at, &places.folder) == 0;
    const int self = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (self >= 0)
        places.fds.push_back(self);
    else
        places.error = errno;
    const int file = openLockFile(at, SingleInstance::LockFileName, flags);
    if (file >= 0)
        places.fds.push_back(file);
    else if (places.error == 0)
        places.error = errno;
    places.lockFileMissing = file < 0 && errno == ENOENT;
    ::close(at);
    return places;
}

// A folder of this user's alone, made when missing (mode 0700), never reached through a
// link: its descriptor, or -1 with errno (ELOOP a link, ENOTDIR no folder, EPERM another's
// or open to others) and, where the folder is there but not this user's alone, why in
// *fault. Close-on-exec.
int openPrivateFolder(const QString &folder, SingleInstance::Refusal::Fault *fault)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0) {
        // Refused as no folder, a link is told as one; refused entry, another user's folder
        // as that user's.
        const int error = errno;
        const bool seen = ::lstat(path.constData(), &info) == 0;
        errno = error;
        if (seen && S_ISLNK(info.st_mode)) {
            *fault = SingleInstance::Refusal::Fault::FolderALink;
            errno = ELOOP;
        } else if (seen && error == EACCES && S_ISDIR(info.st_mode) && info.st_uid != ::geteuid()) {
            *fault = SingleInstance::Refusal::Fault::FolderAnotherUsers;
            errno = EPERM;
        }
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        ::close(fd);
        *fault = info.st_uid != ::geteuid() ? SingleInstance::Refusal::Fault::FolderAnotherUsers
                                            : SingleInstance::Refusal::Fault::FolderOpenToOthers;
        errno = EPERM;
        return -1;
    }
    return fd;
}

// The lock file's name for a data folder without locks, in the runtime folder or the
// temporary folder's folder of the user's own: by the folder's device (hex) and inode, so
// every link to the folder meets the same one.
QString fallbackLockName(dev_t device, ino_t inode)
{
    return QStringLiteral("varndel-driver-%1-%2.lock")
        .arg(QString::number(quint64(device), 16), QString::number(quint64(inode)));
}

// Makes the folder and the missing ones above it, as QDir::mkpath does; 0, or why the
// first that could not be made was not.
int makePath(const QString &folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    for (int end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path.at(end) != '/')
            continue;
        if (::mkdir(path.left(end).constData(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// flock without waiting, its errno on failure (EWOULDBLOCK: another holds it).
int lockAs(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// True when another copy holds this folder's config lock file exclusively: its sweep of the
// folder as its config folder (or of its own data folder) is under way. A shared lock had
// here is let go at once: a start meanwhile that wants it exclusive only leaves its sweep
// out.
bool sweepUnderWay(const QString &folder)
{
    const int fd = openLockFile(folder, SingleInstance::ConfigLockFileName, 0);
    if (fd < 0)
        return false;
    const bool held = lockAs(fd, LOCK_SH) == EWOULDBLOCK;
    ::close(fd);
    return held;
}
} // namespace

SingleInstance::~SingleInstance()
{
    closeAll(&m_dataLocks);
    if (m_configLock >= 0)
        ::close(m_configLock);
}

bool SingleInstance::anotherIsRunning()
{
    if (m_held)
        return false;
    const QString folder = AppDataDir();
    // Another copy sweeping this folder as its config folder holds its places for that
    // moment alone: tried again meanwhile, as the config folder's shared lock is, without
    // waiting in flock. A copy that holds the folder as its data folder is told at once.
    const auto until = std::chrono::steady_clock::now() + ConfigShareRetry;
    while (lockDataFolder(folder)) {
        // A sweep that ended since the places were tried has let them go: one more try
        // tells. No other sweep starts while the copy that swept holds its shared lock.
        if (!sweepUnderWay(folder))
            return lockDataFolder(folder);
        if (std::chrono::steady_clock::now() >= until)
            return true;
        std::this_thread::sleep_for(ConfigShareStep);
    }
    return false;
}

// True when another copy holds the data folder (or its lock in the fallback folder);
// otherwise this copy holds it, or m_refusal says why it cannot.
bool SingleInstance::lockDataFolder(const QString &folder)
{
    m_refusal = {};
    const int madeError = makePath(folder);
    Places places = openPlaces(folder, O_CREAT);
    bool lockFailed = false;
    for (int &fd : places.fds) {
        const int error = lockAs(fd, LOCK_EX);
        if (error == EWOULDBLOCK) {
            // This copy keeps none of it: the one holding it runs.
            closeAll(&places.fds);
            closeAll(&m_dataLocks);
            m_unavailable = false;
            return true;
        }
        if (error == 0) {
            m_dataLocks.push_back(fd);
        } else {
            lockFailed = true;
            ::close(fd);
        }
        // Kept in m_dataLocks or closed: no longer the places' to close.
        fd = -1;
    }
    places.fds.clear();
    if (m_dataLocks.empty() && lockFailed && places.reached) {
        // Opened, but its file system takes no locks.
        if (lockInFallbackFolder(places.folder.st_dev, places.folder.st_ino)) {
            closeAll(&m_dataLocks);
            m_unavailable = false;
            return true;
        }
    } else if (m_dataLocks.empty()) {
        // A folder missing after the attempt to make it was refused for the making's reason.
        m_refusal.folder = folder;
        m_refusal.error = places.error == ENOENT && madeError != 0 ? madeError : places.error;
    }
    m_held = !m_dataLocks.empty();
    m_unavailable = !m_held;
    if (m_held) {
        m_refusal = {};
        m_dataDevice = places.folder.st_dev;
        m_dataInode = places.folder.st_ino;
    }
    return false;
}

// True when another copy holds the lock there; otherwise this copy holds it, or
// m_refusal says why it cannot.
bool SingleInstance::lockInFallbackFolder(dev_t device, ino_t inode)
{
    // The runtime folder is the login's own and cleared with it; the XDG rules ignore a
    // relative value.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    Refusal::Fault fault = Refusal::Fault::None;
    int at;
    const bool privateFolder = folder.isEmpty() || QDir::isRelativePath(folder);
    if (privateFolder) {
        // Any user may make a name first in the shared temporary folder: the lock lives in
        // a folder of this user's own there, as programs keeping sockets in it do. The
        // system's temporary folder, never TMPDIR: copies with different ones (or a relative
        // one, or one that is missing) must meet on the one lock.
        folder = QStringLiteral(_PATH_TMP "varndel-driver-%1").arg(quint64(::geteuid()));
        at = openPrivateFolder(folder, &fault);
    } else {
        at = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    // A pipe or device at its name is none of ours (EEXIST).
    const int fd = openLockFileClosingFolder(
        at, QFile::encodeName(fallbackLockName(device, inode)).constData(), O_CREAT);
    m_refusal = { folder, fd < 0 ? errno : 0, true, fault, privateFolder };
    if (fd < 0)
        return false;
    m_refusal.error = lockAs(fd, LOCK_EX);
    if (m_refusal.error == 0) {
        m_dataLocks.push_back(fd);
        return false;
    }
    ::close(fd);
    return m_refusal.error == EWOULDBLOCK;
}

bool SingleInstance::claim()
{
    anotherIsRunning();
    return m_held;
}

bool SingleInstance::runAloneInDataFolder(const std::function<void()> &job)
{
    if (!m_held)
        return false;
    // Another copy may hold this folder as its config folder (its config home the parent
    // of our data home, or a link to it) and write there: its lock file there, held, says
    // so. Missing, no copy has held it; one that cannot be locked (a folder without locks,
    // something else at its name) cannot tell.
    const int fd = openLockFile(AppDataDir(), ConfigLockFileName, 0);
    const bool alone = fd >= 0 ? lockAs(fd, LOCK_EX) == 0 : errno == ENOENT;
    if (alone && job)
        job();
    if (fd >= 0)
        ::close(fd);
    return alone;
}

bool SingleInstance::shareConfigFolder(const std::function<void()> &aloneJob)
{
    if (m_configShared)
        return false;
    m_configShared = true;
    const QString folder = AppConfigDir();
    // Made as the registry's writes make it. Where they are refused (a link below the
    // config home), nothing of ours is written, nor made, locked or swept.
    if (!WholeFile::makeFolder(folder, ConfigHome()))
        return false;
    // A lock file of the config role's own: a copy whose data folder is this folder holds
    // the data folder's places, which this lock never meets, so neither copy is told the
    // other runs on its data folder, nor does a copy meet its own data lock.
    const int fd = openLockFile(folder, ConfigLockFileName, O_CREAT);
    if (fd < 0)
        return false;
    // A file system that takes no locks cannot tell whether another copy writes there.
    bool alone = lockAs(fd, LOCK_EX) == 0;
    if (alone) {
        // Nor may a copy that holds this folder as its data folder be writing there: its
        // places are held exclusively for the sweep, and let go after it. This copy's own
        // data folder it holds already. The data role's lock file is not made here: a copy
        // holding the folder as its data folder has made it, so none missing is none held.
        Places places = openPlaces(folder, 0);
        const bool ownDataFolder = m_held && places.reached && places.folder.st_dev == m_dataDevice
            && places.folder.st_ino == m_dataInode;
        if (!ownDataFolder) {
            alone = !places.fds.empty() || places.lockFileMissing;
            for (auto it = places.fds.cbegin(); alone && it != places.fds.cend(); ++it)
                alone = lockAs(*it, LOCK_EX) == 0;
        }
        if (alone && aloneJob)
            aloneJob();
        closeAll(&places.fds);
    }
    // Shared from here on, so a copy that starts later finds this one. An exclusive lock
    // is turned into a shared one; another copy's exclusive one is tried again for a
    // moment, in case it is that copy's sweep.
    const auto until = std::chrono::steady_clock::now() + ConfigShareRetry;
    int error;
    while ((error = lockAs(fd, LOCK_SH)) == EWOULDBLOCK && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(ConfigShareStep);
    if (error == 0)
        m_configLock = fd;
    else
        ::close(fd);
    return alone;
}
