#pragma once

#include <QByteArray>
#include <QString>

// usersetting/SensorPage/Level.ini: the DPI stage count last shown, one number as text.
namespace LevelFile
{
// The file holds a few digits; a larger one is not ours.
constexpr qint64 MaxFileBytes = 4096;

// The number on the file's first line; 1 when the file is missing, empty, refused
// (not a regular file, or past MaxFileBytes) or its first line is blank.
int parse(const QByteArray &bytes);
int read(const QString &path);
// Written whole, never through a link below root (the data folder); false when it
// could not be, and the old file then stands byte for byte.
bool write(const QString &path, int level, const QString &root);
} // namespace LevelFile
