#include "core/platform/SingleInstance.h"

#include "core/platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// The lock file opened without following a link; a file that cannot be made but
// exists is opened to read, which flock takes as well. -1 when neither works.
int openLockFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Close-on-exec: a program this copy starts must not inherit the lock.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}
} // namespace

SingleInstance::SingleInstance(const QString &key)
    : m_paths(lockFilePaths(key))
{
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::lockFilePath(const QString &key)
{
    return lockFilePaths(key).first();
}

QStringList SingleInstance::lockFilePaths(const QString &key)
{
    QStringList paths;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        paths << runtime + QLatin1Char('/') + key + QStringLiteral(".lock");
    paths << AppDataDir() + QLatin1Char('/') + key + QStringLiteral(".lock");
    // Shared by every user: the id keeps each user's lock apart.
    paths << QDir::tempPath() + QLatin1Char('/') + key + QLatin1Char('-') + QString::number(::getuid())
            + QStringLiteral(".lock");
    return paths;
}

bool SingleInstance::anotherIsRunning()
{
    if (m_held)
        return false;
    if (m_fd >= 0)
        return !tryLock(); // the place found before
    for (const QString &path : m_paths) {
        QDir().mkpath(QFileInfo(path).path());
        m_fd = openLockFile(path);
        if (m_fd < 0)
            continue;
        m_path = path;
        if (tryLock())
            return false;
        if (errno == EWOULDBLOCK)
            return true;
        // A file system without locks: as good as no file.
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
