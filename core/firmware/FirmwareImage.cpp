/*
 * Picks the version, type, CID, MID and model name out of a firmware header held in memory. Both
 * factories store the bytes unchecked, and the accessors test isValid() themselves, so too short
 * an image gives 0 or an empty name.
 */
#include "core/firmware/FirmwareImage.h"

#include "io/BoundedFile.h"

#include <QFile>
#include <QtEndian>

namespace
{
// All these fields end inside the 728-byte header, the model name at 0x57 + 64 = 151, so the one
// size check in isValid() covers every read.
const int VersionOffset = 0x10;
const int TypeOffset = 0x14;
const int CidOffset = 0x15;
const int MidOffset = 0x16;
const int ModelOffset = 0x57;
const int ModelSize = 64;
} // namespace

FirmwareImage FirmwareImage::FromFile(const QString &path, bool *opened)
{
    FirmwareImage image;
    const BoundedFile::Result file = BoundedFile::read(path, MaxFileBytes);
    if (opened)
        *opened = file.ok();
    image.m_bytes = file.bytes;
    return image;
}

FirmwareImage FirmwareImage::FromBytes(const QByteArray &bytes)
{
    FirmwareImage image;
    image.m_bytes = bytes;
    return image;
}

quint32 FirmwareImage::version() const
{
    return isValid() ? qFromLittleEndian<quint32>(m_bytes.constData() + VersionOffset) : 0;
}

uint8_t FirmwareImage::deviceType() const
{
    return isValid() ? uint8_t(m_bytes.at(TypeOffset)) : 0;
}

uint8_t FirmwareImage::cid() const
{
    return isValid() ? uint8_t(m_bytes.at(CidOffset)) : 0;
}

uint8_t FirmwareImage::mid() const
{
    return isValid() ? uint8_t(m_bytes.at(MidOffset)) : 0;
}

QString FirmwareImage::modelName() const
{
    if (!isValid())
        return QString();
    // A name filling all 64 bytes has no terminator and is taken whole.
    const QByteArray field = m_bytes.mid(ModelOffset, ModelSize);
    const int end = field.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? field : field.left(end));
}

QString FirmwareImage::VersionText(quint32 version)
{
    // Only the minor part is upper-cased, so the v stays small. The major part is not masked:
    // 0x1020A gives v258.0A.
    return QStringLiteral("v") + QString::number(version >> 8) + QLatin1Char('.')
        + QStringLiteral("%1").arg(version & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}
