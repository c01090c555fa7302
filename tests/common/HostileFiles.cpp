/*
 * Puts files that block, never end, are huge or cannot be opened at a path a reader will use, and
 * supplies INI values with oversized element counts. A caller can loop over all(), label each kind
 * with name() and build it with make().
 */
#include "HostileFiles.h"

#include "FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

QVector<HostileFiles::Kind> HostileFiles::all()
{
    return { Kind::Fifo, Kind::LinkToFifo, Kind::LinkToZero, Kind::Sparse, Kind::Folder, Kind::LinkLoop };
}

const char *HostileFiles::name(Kind kind)
{
    switch (kind) {
    case Kind::Fifo:
        return "FIFO";
    case Kind::LinkToFifo:
        return "link to a FIFO";
    case Kind::LinkToZero:
        return "link to /dev/zero";
    case Kind::Sparse:
        return "sparse 4 GiB file";
    case Kind::Folder:
        return "folder";
    case Kind::LinkLoop:
        return "link to itself";
    }
    return "";
}

bool HostileFiles::make(const QString &path, Kind kind)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // mkfifo and symlink fail with EEXIST on a taken name, so the path has to be free first.
    FileBytes::remove(path);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Kind::LinkToFifo: {
        const QByteArray fifo = name + ".fifo";
        ::unlink(fifo.constData());
        return ::mkfifo(fifo.constData(), 0600) == 0 && ::symlink(fifo.constData(), name.constData()) == 0;
    }
    case Kind::LinkToZero:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Kind::Sparse: {
        QFile file(path);
        // The shift needs 64 bits, as 4 << 30 is 4294967296 and overflows an int.
        return file.open(QIODevice::WriteOnly) && ::ftruncate(file.handle(), qint64(4) << 30) == 0;
    }
    case Kind::Folder: {
        QFile inside(path + QStringLiteral("/inside"));
        return QDir().mkpath(path) && inside.open(QIODevice::WriteOnly);
    }
    case Kind::LinkLoop:
        // With an absolute path the link's target is its own name, so resolving it ends in ELOOP.
        return ::symlink(name.constData(), name.constData()) == 0;
    }
    return false;
}

// The doubled backslashes leave the escapes as text for the INI reader to decode: the first four
// bytes are the big-endian type, the last four the count.
QByteArray HostileFiles::hugeListVariant()
{
    // QVariant of type 11 (string list), in the stream format the store uses, with a count of 0x7fffffff.
    return QByteArrayLiteral("@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)");
}

QByteArray HostileFiles::hugePolygonVariant()
{
    // QVariant of type 71 (polygon), with a count of 0x7fffffff points.
    return QByteArrayLiteral("@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)");
}
