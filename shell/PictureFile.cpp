#include "shell/PictureFile.h"

#include "io/BoundedFile.h"

#include <QBuffer>
#include <QImageReader>

namespace
{
// The picture's bytes, which stop reading once asked to: the decoder then gives up at
// its next read instead of finishing a picture nobody will see.
class StoppableBuffer : public QBuffer
{
public:
    StoppableBuffer(const QByteArray &bytes, const std::atomic<bool> *stop)
        : m_stop(stop)
    {
        setData(bytes);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        return m_stop && *m_stop ? -1 : QBuffer::readData(data, maxSize);
    }

private:
    const std::atomic<bool> *m_stop;
};
} // namespace

QImage PictureFile::decode(const QByteArray &bytes, const std::atomic<bool> *stop)
{
    if (bytes.isEmpty())
        return QImage();
    StoppableBuffer buffer(bytes, stop);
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

QImage PictureFile::read(const QString &path, const std::atomic<bool> *stop)
{
    return decode(BoundedFile::readOrEmpty(path, MaxFileBytes), stop);
}
