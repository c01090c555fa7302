#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Files that must not crash or freeze a reader, put where a reader looks for its file.
namespace HostileFiles
{
enum class Kind {
    Fifo, // a FIFO nobody writes: a blocking open or read waits for good
    LinkToFifo,
    LinkToZero, // a link to /dev/zero: endless bytes
    Sparse, // a regular file of 4 GiB that takes no disk (made with truncate)
    Folder, // a folder with a file in it, so nothing removes it in passing
    LinkLoop, // a link to itself: every open fails
};
QVector<Kind> all();
const char *name(Kind kind);
// Replaces whatever is at path with the hostile file; false when it could not be made.
// A FIFO a link points to is made beside path.
bool make(const QString &path, Kind kind);

// An INI value that the settings stores of Qt turn into a list (or a polygon) of
// 0x7fffffff elements before the caller sees it.
QByteArray hugeListVariant();
QByteArray hugePolygonVariant();
} // namespace HostileFiles
