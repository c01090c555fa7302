#include "core/devicelink/DeviceInfoFile.h"

#include "core/devicelink/ImageRanges.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/platform/AppPaths.h"
#include "io/BoundedFile.h"
#include "io/WholeFile.h"

#include <QDir>
#include <QtEndian>
#include <cstring>

namespace
{
const quint32 ImageSize = sizeof(FlashDataMap);

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString cacheFolder()
{
    return AppDataDir() + QStringLiteral("/Device_Info");
}
} // namespace

QString DeviceInfoFile::CacheName(const DeviceAllInfo &device)
{
    return QStringLiteral("Device_CID") + hexByte(device.cid()) + QStringLiteral("_MID")
        + hexByte(device.mid()) + QStringLiteral(".bin");
}

QString DeviceInfoFile::CachePath(const QString &name)
{
    // The names come from globals that several places set; one that names a folder
    // or climbs out of Device_Info must never reach the file system.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QStringLiteral("..")))
        return QString();
    return cacheFolder() + QLatin1Char('/') + name;
}

bool ReadDeviceInfoFile(const QString &name, FlashDataMap *destination)
{
    std::memset(destination, 0, sizeof(FlashDataMap));
    const QString path = DeviceInfoFile::CachePath(name);
    if (path.isEmpty())
        return false;
    const BoundedFile::Result file = BoundedFile::read(path, DeviceInfoFile::MaxFileBytes);
    if (!file.ok())
        return false;

    // Read the block by hand: its length prefix is only trusted as far as the file
    // really holds that many bytes.
    const QByteArray &bytes = file.bytes;
    if (bytes.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData());
    if (length == 0xFFFFFFFFu || length < ImageSize || quint64(bytes.size()) < 4 + quint64(length))
        return false;
    FlashDataMap cached;
    std::memcpy(&cached, bytes.constData() + 4, ImageSize);
    // The pages would show, and a page's next write send, values no mouse holds.
    if (!ImageRanges::fits(cached))
        return false;
    *destination = cached;
    return true;
}

bool WriteDeviceInfoFile(const QString &name, const FlashDataMap &image)
{
    const QString path = DeviceInfoFile::CachePath(name);
    if (path.isEmpty())
        return false;
    // One QDataStream byte block: the length, big-endian, then the image.
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(ImageSize, bytes.data());
    bytes.append(reinterpret_cast<const char *>(&image), int(ImageSize));
    // The program's own file: never written through a link, which would change the
    // file it points to, maybe outside the folder.
    const WholeFile::Result written = WholeFile::write(path, bytes, AppDataDir());
    if (!written)
        qWarning("Device cache not written: %s", qPrintable(written.error));
    return written.ok;
}

bool RemoveDeviceInfoFile(const QString &name)
{
    const QString path = DeviceInfoFile::CachePath(name);
    if (path.isEmpty())
        return true;
    const WholeFile::Result removed = WholeFile::remove(path, AppDataDir());
    if (!removed)
        qWarning("Device cache not removed: %s", qPrintable(removed.error));
    return removed.ok;
}

QString DeviceInfoFolder()
{
    return QDir::toNativeSeparators(cacheFolder());
}

void SaveOpenedDeviceCache()
{
    FlashDataMap image;
    const SettingsImage::CacheImage verdict = SettingsImage::imageForCache(&image);
    // Set by the same full read as the image, just after it.
    const QString name = OpenedDevice::cacheNameRead();
    switch (verdict) {
    case SettingsImage::CacheImage::Own:
        WriteDeviceInfoFile(name, image);
        break;
    case SettingsImage::CacheImage::Cleared:
        RemoveDeviceInfoFile(name);
        break;
    case SettingsImage::CacheImage::NotOwn:
        break;
    }
}
