/*
 * Makes synthetic firmware images, writes them to disk, asks the device library how many boot
 * devices would take one, and swaps the Software folder for a symbolic link for an object's
 * lifetime.
 */
#include "FirmwareFiles.h"

#include "core/platform/AppPaths.h"
#include "hidusb/HIDUsb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

QByteArray makeFirmwareImage(
    uint8_t type, uint8_t cid, uint8_t mid, const QByteArray &model, quint32 version, int bodySize)
{
    QByteArray image(728 + bodySize, '\0');
    qToLittleEndian<quint32>(version, image.data() + 0x10);
    image[0x14] = char(type);
    image[0x15] = char(cid);
    image[0x16] = char(mid);
    // As many bytes are replaced as are put in, so the image keeps its length: a 10-byte model
    // covers 0x57 to 0x60, and one over 64 bytes is cut.
    image.replace(0x57, qMin(64, model.size()), model.left(64));
    for (int i = 728; i < image.size(); ++i)
        image[i] = char(i & 0xFF);
    return image;
}

void writeFirmwareFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

int bootDevicesTaking(const QByteArray &image)
{
    int count = 0;
    UsbUpgradeC_FindBootDevices(reinterpret_cast<const uint8_t *>(image.constData()), image.size(), &count);
    return count;
}

LinkedSoftwareFolder::LinkedSoftwareFolder()
    : m_software(ConfigHome() + QStringLiteral("/Software"))
{
    QDir().mkpath(m_software);
    const QString moved = m_elsewhere.filePath(QStringLiteral("Software"));
    m_holds = QDir().rename(m_software, moved) && QFile::link(moved, m_software);
}

LinkedSoftwareFolder::~LinkedSoftwareFolder()
{
    // The link goes first because the rename needs its name free. Both steps run before
    // m_elsewhere is destroyed, which deletes whatever is still inside it.
    if (QFileInfo(m_software).isSymLink() && QFile::remove(m_software))
        QDir().rename(m_elsewhere.filePath(QStringLiteral("Software")), m_software);
}
