#include "core/settings/PictureFile.h"

#include "core/platform/AppPaths.h"
#include "io/BoundedFile.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>

namespace
{
// Far more than the skin ships; a folder of more is not looked through further.
constexpr int MaxSkinEntries = 8192;

// Set once at start, before any window names a picture; empty while the shipped
// folder is named as it is.
QString screenedFolder;
} // namespace

QImage PictureFile::decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A header that claims more than a window could show is not a skin picture.
    if (!size.isValid() || size.width() > MaxSide || size.height() > MaxSide)
        return QImage();
    QImage image = reader.read();
    if (image.width() > MaxSide || image.height() > MaxSide)
        return QImage();
    return image;
}

QImage PictureFile::read(const QString &path)
{
    return decode(BoundedFile::readOrEmpty(path, MaxFileBytes));
}

QString PictureFile::skinFolder()
{
    return screenedFolder.isEmpty() ? AppDir() + QStringLiteral("/Picture") : screenedFolder;
}

void PictureFile::screenSkinFolder()
{
    const QString folder = AppDir() + QStringLiteral("/Picture");
    QStringList sound;
    bool refused = false;
    // Links are followed (a folder of links is a sound install) and never twice to the
    // same folder; FIFOs, devices and sockets are listed as System entries.
    QDirIterator entries(folder, QDir::Files | QDir::System | QDir::Hidden,
        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    for (int seen = 0; entries.hasNext(); ++seen) {
        if (seen == MaxSkinEntries) {
            refused = true;
            break;
        }
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (entry.isFile() && entry.size() <= MaxFileBytes)
            sound << entry.filePath().mid(folder.size() + 1);
        else
            refused = true;
    }
    if (!refused)
        return;
    // Removed when the process ends, by exit or by quick_exit.
    static QTemporaryDir links(QDir::tempPath() + QStringLiteral("/VarndelPictures-XXXXXX"));
    [[maybe_unused]] static const bool removedAtQuickExit = std::at_quick_exit([] { links.remove(); }) == 0;
    // Without a folder of links no picture is named at all rather than one that blocks:
    // nothing can lie beneath a device.
    screenedFolder = links.isValid() ? links.path() : QStringLiteral("/dev/null/Picture");
    if (!links.isValid())
        return;
    for (const QString &name : qAsConst(sound)) {
        const QString link = screenedFolder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(link).path());
        QFile::link(folder + QLatin1Char('/') + name, link);
    }
}
