#include "core/platform/SingleInstance.h"

#include "core/platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString &key)
    : m_path(lockFilePath(key))
{
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstance::lockFilePath(const QString &key)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = AppDataDir();
    return folder + QLatin1Char('/') + key + QStringLiteral(".lock");
}

bool SingleInstance::anotherIsRunning()
{
    if (m_held)
        return false;
    if (m_fd < 0) {
        QDir().mkpath(QFileInfo(m_path).path());
        // Close-on-exec: a program this copy starts must not inherit the lock.
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return false; // no guard possible: run all the same
    }
    int result;
    do
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_held = true;
        return false;
    }
    return errno == EWOULDBLOCK;
}

bool SingleInstance::claim()
{
    anotherIsRunning();
    return m_held;
}
