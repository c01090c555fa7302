/*
 * Loads and stores a single number as text, leaving size limits and whole-file replacement to the
 * io helpers.
 */
#include "core/settings/LevelFile.h"

#include "io/BoundedFile.h"
#include "io/WholeFile.h"

int LevelFile::parse(const QByteArray &bytes)
{
    const QString line = QString::fromUtf8(bytes.left(bytes.indexOf('\n'))).trimmed();
    // Text that is no number, such as "12a", gives 0, not 1.
    return line.isEmpty() ? 1 : line.toInt();
}

int LevelFile::read(const QString &path)
{
    const BoundedFile::Result file = BoundedFile::read(path, MaxFileBytes);
    return file.ok() ? parse(file.bytes) : 1;
}

bool LevelFile::write(const QString &path, int level, const QString &root)
{
    return WholeFile::write(path, QByteArray::number(level), root).ok;
}
