#include "io/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
WholeFile::Result failed(const QString &path, const QString &why, int errorNumber = 0)
{
    return { false, QStringLiteral("%1: %2").arg(path, why), errorNumber };
}

// Nothing is made, written, moved or deleted through a link.
WholeFile::Result linkRefused(const QString &path)
{
    return failed(path, QStringLiteral("a link, not followed"));
}

WholeFile::Result writeThrough(const QString &path, const QByteArray &bytes, bool makeFolder)
{
    const QFileInfo target(path);
    // A folder, FIFO or device at the name is not a file to replace.
    if (target.exists() && !target.isFile())
        return failed(path, QStringLiteral("not a regular file"));
    // errno is taken right after each failing call, before anything else can change it.
    errno = 0;
    if (makeFolder && !QDir().mkpath(target.absolutePath()))
        return failed(path, QStringLiteral("its folder cannot be made"), errno);
    QSaveFile file(path);
    // Unbuffered, so every write meets the disk here and its failure is seen.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(path, file.errorString(), errno);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const int error = errno;
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(path, why, error);
    }
    int synced;
    do
        synced = ::fsync(file.handle());
    while (synced != 0 && errno == EINTR);
    if (synced != 0) {
        const int error = errno;
        file.cancelWriting();
        return failed(path, QString::fromLocal8Bit(std::strerror(error)), error);
    }
    if (!file.commit())
        return failed(path, file.errorString(), errno);
    return { true, QString() };
}
} // namespace

bool WholeFile::Result::mayPassLater() const
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}

bool WholeFile::throughLink(const QString &path, const QString &root)
{
    const QString cleanRoot = root.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The root itself is the user's to place: a link there is theirs, as for the folders above it.
    if (!cleanRoot.isEmpty() && at == cleanRoot)
        return false;
    const bool inside = !cleanRoot.isEmpty() && at.startsWith(cleanRoot + QLatin1Char('/'));
    if (!inside)
        return QFileInfo(at).isSymLink();
    while (at.size() > cleanRoot.size()) {
        if (QFileInfo(at).isSymLink())
            return true;
        at = QFileInfo(at).path();
    }
    return false;
}

WholeFile::Result WholeFile::write(const QString &path, const QByteArray &bytes, const QString &root)
{
    if (throughLink(path, root))
        return linkRefused(path);
    return writeThrough(path, bytes, true);
}

WholeFile::Result WholeFile::makeFolder(const QString &path, const QString &root)
{
    if (throughLink(path, root))
        return linkRefused(path);
    if (!QDir().mkpath(path))
        return failed(path, QStringLiteral("the folder cannot be made"));
    return { true, QString() };
}

WholeFile::Result WholeFile::remove(const QString &path, const QString &root)
{
    if (throughLink(path, root))
        return linkRefused(path);
    QFile file(path);
    if (!file.exists())
        return { true, QString() };
    if (!file.remove())
        return failed(path, file.errorString());
    return { true, QString() };
}

WholeFile::Result WholeFile::rename(const QString &from, const QString &to, const QString &root)
{
    if (throughLink(from, root))
        return linkRefused(from);
    if (throughLink(to, root))
        return linkRefused(to);
    QFile file(from);
    if (!file.rename(to))
        return failed(from, file.errorString());
    return { true, QString() };
}

WholeFile::Result WholeFile::writeChosen(const QString &path, const QByteArray &bytes)
{
    return writeThrough(path, bytes, false);
}
