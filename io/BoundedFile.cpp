#include "io/BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// No format of ours comes near it; it keeps the buffer inside what QByteArray holds.
constexpr qint64 MaxLimit = qint64(1) << 30;

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

BoundedFile::Result refusal(BoundedFile::Outcome outcome)
{
    BoundedFile::Result result;
    result.outcome = outcome;
    return result;
}

// Opens without blocking (a FIFO with no writer would hold open() for good) and
// checks the opened file itself, so a swap between check and read changes nothing.
BoundedFile::Outcome openChecked(const QString &path, qint64 maxBytes, Descriptor *file, qint64 *size)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return BoundedFile::Outcome::Missing;
    do
        file->fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (file->fd < 0 && errno == EINTR);
    if (file->fd < 0)
        return BoundedFile::Outcome::Missing;
    struct stat info {};
    if (::fstat(file->fd, &info) != 0)
        return BoundedFile::Outcome::ReadError;
    if (!S_ISREG(info.st_mode))
        return BoundedFile::Outcome::NotRegular;
    if (info.st_size < 0 || qint64(info.st_size) > maxBytes)
        return BoundedFile::Outcome::TooLarge;
    *size = qint64(info.st_size);
    return BoundedFile::Outcome::Read;
}
} // namespace

BoundedFile::Result BoundedFile::read(const QString &path, qint64 maxBytes)
{
    maxBytes = qBound(qint64(0), maxBytes, MaxLimit);
    Descriptor file { -1 };
    qint64 size = 0;
    const Outcome opened = openChecked(path, maxBytes, &file, &size);
    if (opened != Outcome::Read)
        return refusal(opened);
    // One byte more than the limit tells a file that grew after fstat from one that fits.
    QByteArray bytes(int(size < maxBytes ? size + 1 : maxBytes + 1), Qt::Uninitialized);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refusal(Outcome::ReadError);
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return refusal(Outcome::TooLarge);
    bytes.truncate(int(total));
    Result result;
    result.outcome = Outcome::Read;
    result.bytes = bytes;
    return result;
}

QByteArray BoundedFile::readOrEmpty(const QString &path, qint64 maxBytes)
{
    return read(path, maxBytes).bytes;
}

bool BoundedFile::isReadable(const QString &path, qint64 maxBytes)
{
    Descriptor file { -1 };
    qint64 size = 0;
    return openChecked(path, maxBytes, &file, &size) == Outcome::Read;
}
