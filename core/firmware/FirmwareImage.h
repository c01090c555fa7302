#pragma once

#include <QByteArray>
#include <QString>

// One firmware file of the bin folder, read whole. The first 728 bytes are its
// header; the whole file, header included, is what the device library flashes.
class FirmwareImage
{
public:
    static constexpr int HeaderSize = 728;
    static constexpr uint8_t MouseType = 210;
    static constexpr uint8_t ReceiverType = 211;
    // Images are a few hundred kilobytes; a larger file in bin/ is not one.
    static constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;

    // Reads the file (opened false when it is refused: not a regular file, or past
    // MaxFileBytes). An image without a whole header is not valid.
    static FirmwareImage FromFile(const QString &path, bool *opened = nullptr);
    static FirmwareImage FromBytes(const QByteArray &bytes);

    bool isValid() const { return m_bytes.size() >= HeaderSize; }
    // A header alone holds no firmware: such a file is never offered for flashing.
    bool hasBody() const { return m_bytes.size() > HeaderSize; }
    const QByteArray &bytes() const { return m_bytes; }

    quint32 version() const;
    uint8_t deviceType() const;
    uint8_t cid() const;
    uint8_t mid() const;
    QString modelName() const;

    // "v" + major in decimal + "." + minor as two upper-case hex digits: 0x10A is v1.0A.
    static QString VersionText(quint32 version);

private:
    QByteArray m_bytes;
};
