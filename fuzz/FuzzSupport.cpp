/*
 * Gives the fuzz targets their application object and puts input bytes on disk for readers that
 * need a path.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace FuzzSupport
{
void setUp()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    new QCoreApplication(argc, argv);
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

QString scratchFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}

QString writeScratch(const QString &name, const QByteArray &contents)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    writeFile(path, contents);
    return path;
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    // QFile does not create missing folders, so opening would fail without this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too.
    return file.write(contents) == contents.size();
}
} // namespace FuzzSupport
