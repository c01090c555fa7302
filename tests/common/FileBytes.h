#pragma once

#include <QByteArray>
#include <QString>

// A file's bytes as a test reads and puts them, apart from the writers under test.
namespace FileBytes
{
// The whole file, or "<missing>" when it cannot be read, so a comparison names it.
QByteArray read(const QString &path);
// Makes the folder and puts the bytes, replacing the file; false when it could not.
bool put(const QString &path, const QByteArray &bytes);
} // namespace FileBytes
