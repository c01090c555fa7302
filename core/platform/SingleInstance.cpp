#include "core/platform/SingleInstance.h"

#include "core/platform/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Every copy on this data folder meets the lock here, through whatever link it names the
// folder by. -1 when the folder cannot be made or opened. Close-on-exec, here and for
// the lock files: a program this copy starts must not inherit the lock.
int openDataFolder(const QString &path)
{
    QDir().mkpath(path);
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A lock file opened without following a link; a file that cannot be made but exists is
// opened to read, which flock takes as well. -1 when neither works.
int openLockFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

// The lock files of one data folder share a name that tells it from other data folders:
// its path with links resolved where it exists, so two ways to one folder give one name.
QString dataFolderTag(const QString &dataFolder)
{
    const QFileInfo folder(dataFolder);
    QString path = folder.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(folder.absoluteFilePath());
    return QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(16));
}
} // namespace

SingleInstance::SingleInstance(const QString &key)
    : m_places(lockPlaces(key))
{
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList SingleInstance::lockPlaces(const QString &key)
{
    const QString dataFolder = AppDataDir();
    const QString tag = dataFolderTag(dataFolder);
    QStringList places { dataFolder };
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        places << runtime + QLatin1Char('/') + key + QLatin1Char('-') + tag + QStringLiteral(".lock");
    // Shared by every user: the id keeps each user's lock apart.
    places << QDir::tempPath() + QLatin1Char('/') + key + QLatin1Char('-') + QString::number(::getuid())
            + QLatin1Char('-') + tag + QStringLiteral(".lock");
    return places;
}

bool SingleInstance::anotherIsRunning()
{
    if (m_held)
        return false;
    if (m_fd >= 0)
        return !tryLock(); // the place found before
    for (int i = 0; i < m_places.size(); ++i) {
        const QString &place = m_places.at(i);
        m_fd = i == 0 ? openDataFolder(place) : openLockFile(place);
        if (m_fd < 0)
            continue;
        m_path = place;
        if (tryLock())
            return false;
        if (errno == EWOULDBLOCK)
            return true;
        // A file system without locks: as good as no place.
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }
    m_unavailable = true;
    return false;
}

bool SingleInstance::tryLock()
{
    int result;
    do
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    m_held = result == 0;
    return m_held;
}

bool SingleInstance::claim()
{
    anotherIsRunning();
    return m_held;
}
