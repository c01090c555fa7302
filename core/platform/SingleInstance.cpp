#include "core/platform/SingleInstance.h"

#include "core/platform/AppPaths.h"
#include "io/WholeFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char SingleInstance::LockFileName[] = ".varndel-lock";

namespace
{
void closeAll(std::vector<int> *fds)
{
    for (int fd : *fds)
        ::close(fd);
    fds->clear();
}

// The folder and its lock file, each that can be opened, the folder first. The folder is
// reached by its path (a link the user made at it is theirs); the lock file only inside
// it, made when missing, never through a link, and only a regular file (a pipe or device
// at its name is neither waited on nor locked). Close-on-exec, both.
std::vector<int> openPlaces(const QString &folder)
{
    std::vector<int> fds;
    // Needs no read permission on the folder, only a way to it.
    const int at = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return fds;
    const int self = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (self >= 0)
        fds.push_back(self);
    const int file = ::openat(at, SingleInstance::LockFileName,
        O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat info;
    if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode))
        fds.push_back(file);
    else if (file >= 0)
        ::close(file);
    ::close(at);
    return fds;
}

// flock, its errno on failure (EWOULDBLOCK: another holds it).
int lockAs(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}
} // namespace

SingleInstance::~SingleInstance()
{
    closeAll(&m_dataLocks);
    closeAll(&m_configLocks);
}

QStringList SingleInstance::lockPlaces()
{
    const QString dataFolder = AppDataDir();
    return { dataFolder, dataFolder + QLatin1Char('/') + QLatin1String(LockFileName) };
}

bool SingleInstance::anotherIsRunning()
{
    if (m_held)
        return false;
    const QString folder = AppDataDir();
    QDir().mkpath(folder);
    std::vector<int> opened = openPlaces(folder);
    for (int fd : opened) {
        const int error = lockAs(fd, LOCK_EX | LOCK_NB);
        if (error == EWOULDBLOCK) {
            // This copy keeps none of it: the one holding it runs.
            closeAll(&opened);
            closeAll(&m_dataLocks);
            m_unavailable = false;
            return true;
        }
        // A place whose file system has no locks is as good as none.
        if (error == 0)
            m_dataLocks.push_back(fd);
        else
            ::close(fd);
    }
    m_held = !m_dataLocks.empty();
    m_unavailable = !m_held;
    return false;
}

bool SingleInstance::claim()
{
    anotherIsRunning();
    return m_held;
}

bool SingleInstance::shareConfigFolder(const std::function<void()> &aloneJob)
{
    if (!m_configLocks.empty())
        return false;
    const QString folder = AppConfigDir();
    // Made as the registry's writes make it. Where they are refused (a link below the
    // config home), nothing of ours is written, nor made, locked or swept.
    if (!WholeFile::makeFolder(folder, ConfigHome()))
        return false;
    std::vector<int> opened = openPlaces(folder);
    bool alone = true;
    for (auto it = opened.begin(); alone && it != opened.end();) {
        const int error = lockAs(*it, LOCK_EX | LOCK_NB);
        if (error == EWOULDBLOCK) {
            alone = false;
        } else if (error != 0) {
            ::close(*it);
            it = opened.erase(it);
        } else {
            ++it;
        }
    }
    alone = alone && !opened.empty();
    if (alone && aloneJob)
        aloneJob();
    // Shared from here on, so a copy that starts later finds this one. An exclusive lock
    // is turned into a shared one; the wait is for another copy's job alone there.
    for (int fd : opened) {
        if (lockAs(fd, LOCK_SH) == 0)
            m_configLocks.push_back(fd);
        else
            ::close(fd);
    }
    return alone;
}
