#include "core/settings/LevelFile.h"

#include "io/BoundedFile.h"

#include <QSaveFile>

int LevelFile::parse(const QByteArray &bytes)
{
    const QString line = QString::fromUtf8(bytes.left(bytes.indexOf('\n'))).trimmed();
    return line.isEmpty() ? 1 : line.toInt();
}

int LevelFile::read(const QString &path)
{
    const BoundedFile::Result file = BoundedFile::read(path, MaxFileBytes);
    return file.ok() ? parse(file.bytes) : 1;
}

void LevelFile::write(const QString &path, int level)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::number(level));
    file.commit();
}
