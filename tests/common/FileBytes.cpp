/*
 * Plain file helpers for tests: whole-file reads and writes, a snapshot of a folder as a map that
 * can be compared, and removal.
 */
#include "FileBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QByteArray FileBytes::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool FileBytes::put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QMap<QString, QByteArray> FileBytes::tree(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    const QString base = QDir(folder).absolutePath();
    // System is needed for broken links to be listed too.
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo entry(path);
        QByteArray what;
        // Asked before isDir(), which follows links and would show a link to a folder as
        // "<folder>".
        if (entry.isSymLink())
            what = "<link to " + entry.symLinkTarget().toUtf8() + ">";
        else if (entry.isDir())
            what = "<folder>";
        else
            what = read(path);
        // The +1 drops the slash: below "/tmp/a", "/tmp/a/b/c" gets the key "b/c".
        entries.insert(path.mid(base.size() + 1), what);
    }
    return entries;
}

void FileBytes::remove(const QString &path)
{
    const QFileInfo entry(path);
    // A link to a folder takes the unlink branch, so its target keeps its contents.
    if (entry.isDir() && !entry.isSymLink())
        QDir(path).removeRecursively();
    else
        ::unlink(QFile::encodeName(path).constData());
}
