// Renders one SVG source to a PNG at the size the SVG declares, or square at the size
// given as a third argument (the application icon's sizes).
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <zlib.h>

namespace
{
void appendBigEndian(QByteArray &out, quint32 value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBigEndian(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    appendBigEndian(
        out, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
}

bool isOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// The application decodes these at start, so they are written for decoding speed:
// rows unfiltered (undoing the usual predictors is most of a PNG's decoding time),
// the strongest compression (fewer bytes to inflate), and no alpha channel where
// every pixel is opaque (read straight into the screen's format, with no pass to
// premultiply or to look for transparency).
QByteArray encodePng(const QImage &rendered)
{
    const QImage image = rendered.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = !isOpaque(image);
    const int channels = alpha ? 4 : 3;
    QByteArray rows;
    rows.reserve((image.width() * channels + 1) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        rows.append(char(0)); // filter type None
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            rows.append(char(qRed(row[x])));
            rows.append(char(qGreen(row[x])));
            rows.append(char(qBlue(row[x])));
            if (alpha)
                rows.append(char(qAlpha(row[x])));
        }
    }
    uLongf packedSize = compressBound(uLong(rows.size()));
    QByteArray packed(int(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef *>(rows.constData()), uLong(rows.size()), Z_BEST_COMPRESSION)
        != Z_OK)
        return QByteArray();
    packed.resize(int(packedSize));

    QByteArray header;
    appendBigEndian(header, quint32(image.width()));
    appendBigEndian(header, quint32(image.height()));
    header.append(char(8)); // bits per channel
    header.append(char(alpha ? 6 : 2)); // RGBA or RGB
    header.append(3, char(0)); // deflate, adaptive filtering, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int side = argc == 4 ? QByteArray(argv[3]).toInt() : 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && side <= 0)) {
        std::fprintf(stderr, "usage: picgen input.svg output.png [size]\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "picgen: cannot read %s\n", argv[1]);
        return 1;
    }
    QSize size = renderer.defaultSize();
    if (side > 0)
        size = QSize(side, side);
    else if (size.isEmpty())
        size = QSize(32, 32);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    const QByteArray png = encodePng(image);
    QSaveFile file(out);
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size()
        || !file.commit()) {
        std::fprintf(stderr, "picgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
