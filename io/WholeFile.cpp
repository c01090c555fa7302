#include "io/WholeFile.h"

#include "io/WholeFileLeftovers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// How many fresh names are tried while each is taken (never, save by a cut write's leftover).
const int NameTries = 100;
// As deep as a chain of links to a file the user picked is followed.
const int MaxLinkDepth = 128;

WholeFile::Result failed(const QString &path, const QString &why, int errorNumber = 0)
{
    return { false, QStringLiteral("%1: %2").arg(path, why), errorNumber };
}

// A failed system call, with its errno taken before anything else can change it.
WholeFile::Result systemFailed(const QString &path, const char *step, int errorNumber)
{
    return failed(path,
        QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errorNumber))),
        errorNumber);
}

// Nothing is made, written, moved or deleted through a link.
WholeFile::Result linkRefused(const QString &path)
{
    return failed(path, QStringLiteral("a link, not followed"));
}

// The folder and its missing parents; 0 or the errno of the step that failed.
int makePath(const QByteArray &folder)
{
    if (::mkdir(folder.constData(), 0777) == 0)
        return 0;
    int error = errno;
    struct stat info;
    if (error == EEXIST)
        return ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (error != ENOENT)
        return error;
    const int slash = folder.lastIndexOf('/');
    if (slash < 1)
        return error;
    if (const int parent = makePath(folder.left(slash)))
        return parent;
    if (::mkdir(folder.constData(), 0777) == 0)
        return 0;
    error = errno;
    // Made by someone else meanwhile.
    if (error == EEXIST && ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return 0;
    return error;
}

// The whole buffer, a piece at a time as the disk takes it; an interrupted write is
// made again.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Nothing taken and no error: no progress would ever come.
        if (written == 0)
            return EIO;
        at += written;
        left -= written;
    }
    return 0;
}

thread_local qint64 syncWaited = 0;

// An interrupted sync (a network or user-space file system gives it up to a signal) is
// made again: the bytes are not on the disk until one returns 0.
int syncFile(int fd)
{
    QElapsedTimer waited;
    waited.start();
    int synced;
    do
        synced = ::fsync(fd);
    while (synced != 0 && errno == EINTR);
    const int error = synced == 0 ? 0 : errno;
    syncWaited += waited.nsecsElapsed();
    return error;
}

// The file a link the user picked leads to, as far as the chain goes.
QString finalTarget(const QString &path)
{
    QFileInfo at(path);
    for (int depth = 0; depth < MaxLinkDepth && at.isSymLink(); ++depth)
        at.setFile(at.symLinkTarget());
    return at.filePath();
}

// The bytes go to a temporary file of the writer's own name beside the target, then are
// synced and renamed over it; the temporary file goes on any failure.
WholeFile::Result writeThrough(const QString &path, const QByteArray &bytes, bool makeFolder)
{
    const QFileInfo target(path);
    struct stat existing;
    const bool exists = ::stat(QFile::encodeName(path).constData(), &existing) == 0;
    // A folder, FIFO or device at the name is not a file to replace.
    if (exists && !S_ISREG(existing.st_mode))
        return failed(path, QStringLiteral("not a regular file"));
    const QString folder = target.absolutePath();
    if (makeFolder) {
        if (const int error = makePath(QFile::encodeName(folder)))
            return systemFailed(path, "its folder cannot be made", error);
    }
    QByteArray temporary;
    int fd = -1;
    int openError = EEXIST;
    for (int tries = 0; fd < 0 && openError == EEXIST && tries < NameTries; ++tries) {
        temporary = QFile::encodeName(folder + QLatin1Char('/') + WholeFile::temporaryName(target.fileName()));
        // A new file, as any other the user makes (0666 less the umask). A network or
        // user-space file system may give up the open to a signal: it is made again.
        do
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        openError = fd < 0 ? errno : 0;
    }
    if (fd < 0)
        return systemFailed(path, "its temporary file cannot be made", openError);
    // A file replaced keeps its mode. A file system without modes refuses this, and the
    // file gets the mode it gives every file there.
    if (exists)
        (void)::fchmod(fd, existing.st_mode & 07777);
    const char *step = "its temporary file cannot be written";
    int error = writeAll(fd, bytes);
    if (!error) {
        step = "its temporary file cannot be synced";
        error = syncFile(fd);
    }
    // Never made again: on Linux the descriptor is gone even when close is interrupted
    // (a second close could take a number another thread just opened), and the bytes
    // are synced already.
    if (::close(fd) != 0 && errno != EINTR && !error) {
        step = "its temporary file cannot be closed";
        error = errno;
    }
    if (!error && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        step = "it cannot be put in place";
        error = errno;
    }
    if (error) {
        ::unlink(temporary.constData());
        return systemFailed(path, step, error);
    }
    return { true, QString() };
}
} // namespace

qint64 WholeFile::syncWaitNs()
{
    return syncWaited;
}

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
    if (const int error = makePath(QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))))
        return systemFailed(path, "the folder cannot be made", error);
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
    // A link the user picked is the user's choice: the file it leads to is replaced, and
    // the link stays.
    return writeThrough(finalTarget(path), bytes, false);
}
