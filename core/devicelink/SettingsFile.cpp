#include "core/devicelink/SettingsFile.h"

#include "core/devicelink/ImageRanges.h"
#include "io/BoundedFile.h"
#include "io/WholeFile.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
const QByteArray Tag = QByteArrayLiteral("Reriv");
const int TextBlockSize = 12;
const quint32 ImageSize = sizeof(FlashDataMap);
// The tag and sensor blocks are 12 bytes as we write them; a little more is tolerated,
// but a length prefix is never trusted for a large allocation.
const quint32 TextBlockLimit = 256;
const quint32 NullBlock = 0xFFFFFFFFu; // how a data stream writes a null byte array

// One data-stream byte block at *pos.
bool readBlock(const QByteArray &bytes, int *pos, quint32 maxLength, QByteArray *block)
{
    if (bytes.size() - *pos < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + *pos);
    *pos += 4;
    if (length == NullBlock) {
        block->clear();
        return true;
    }
    if (length > maxLength || quint32(bytes.size() - *pos) < length)
        return false;
    *block = bytes.mid(*pos, int(length));
    *pos += int(length);
    return true;
}

void appendBlock(QByteArray *out, const QByteArray &block)
{
    char prefix[4];
    qToBigEndian<quint32>(quint32(block.size()), prefix);
    out->append(prefix, 4);
    out->append(block);
}

QByteArray textBlock(const QByteArray &text)
{
    QByteArray block = text.left(TextBlockSize - 1);
    block.append(QByteArray(TextBlockSize - block.size(), '\0'));
    return block;
}

// A zero-terminated text in a fixed field; without a zero it ends with the field.
QString blockText(const QByteArray &block)
{
    const int end = block.indexOf('\0');
    return QString::fromUtf8(end < 0 ? block : block.left(end));
}
} // namespace

SettingsFile::Result SettingsFile::parse(
    const QByteArray &bytes, const QString &sensor, int maxStages, FlashDataMap *image)
{
    int pos = 0;
    QByteArray tagBlock;
    QByteArray sensorBlock;
    QByteArray imageBlock;
    if (!readBlock(bytes, &pos, TextBlockLimit, &tagBlock)
        || !readBlock(bytes, &pos, TextBlockLimit, &sensorBlock)
        || !readBlock(bytes, &pos, ImageSize, &imageBlock) || quint32(imageBlock.size()) != ImageSize)
        return NotSettingsFile;
    if (blockText(tagBlock) != QLatin1String(Tag))
        return NotSettingsFile;
    if (blockText(sensorBlock) != sensor)
        return OtherDevice;

    FlashDataMap imported;
    std::memcpy(&imported, imageBlock.constData(), ImageSize);
    // The device cannot run with no stage, more stages than it has, or a current stage
    // beyond the count.
    const int stageCount = imported.dpiStageCount;
    if (stageCount == 0 || stageCount > maxStages || imported.dpiStageCurrent >= stageCount)
        return OtherDevice;
    // A value the mouse cannot hold would be stored as it stands.
    if (!ImageRanges::fits(imported))
        return NotSettingsFile;

    if (image)
        *image = imported;
    return Accepted;
}

SettingsFile::Result SettingsFile::read(
    const QString &path, const QString &sensor, int maxStages, FlashDataMap *image)
{
    // A little more than a well-formed file may hold; a larger one is not ours.
    const BoundedFile::Result file = BoundedFile::read(path, qint64(FileSize) + 2 * TextBlockLimit);
    if (!file.ok())
        return NotSettingsFile;
    return parse(file.bytes, sensor, maxStages, image);
}

QByteArray SettingsFile::compose(const FlashDataMap &image, const QString &sensor)
{
    QByteArray out;
    out.reserve(FileSize);
    appendBlock(&out, textBlock(Tag));
    appendBlock(&out, textBlock(sensor.toUtf8()));
    appendBlock(&out, QByteArray(reinterpret_cast<const char *>(image.bytes()), FlashDataMapSize));
    return out;
}

bool SettingsFile::write(const QString &path, const FlashDataMap &image, const QString &sensor)
{
    // The user picked the file: a link there is theirs to follow.
    return WholeFile::writeChosen(path, compose(image, sensor)).ok;
}
