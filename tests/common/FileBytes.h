#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// A file's bytes as a test reads and puts them, apart from the writers under test.
namespace FileBytes
{
// The whole file, or "<missing>" when it cannot be read, so a comparison names it.
QByteArray read(const QString &path);
// Makes the folder and puts the bytes, replacing the file; false when it could not.
bool put(const QString &path, const QByteArray &bytes);
// Every entry below the folder, hidden ones too, by its path from the folder: a file's
// bytes, "<folder>" for a folder, "<link to TARGET>" for a link (never followed), so
// that a comparison shows what was made, moved or deleted there.
QMap<QString, QByteArray> tree(const QString &folder);
// Removes whatever is at the path: a link goes as a link, never through it; a folder
// with all it holds.
void remove(const QString &path);
} // namespace FileBytes
