#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>

// Decodes a skin picture within bounds: the file through BoundedFile, and only a
// picture whose declared size a window could show, so neither a FIFO nor a header
// claiming a huge picture holds the decoder or fills the memory. A refused or broken
// picture is a null image: the skin shows nothing there.
namespace PictureFile
{
// The largest skin picture is window-sized (about 1 MB as PNG).
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
constexpr int MaxSide = 4096;

// stop, when given, ends the decoding at its next read once it turns true.
QImage decode(const QByteArray &bytes, const std::atomic<bool> *stop = nullptr);
QImage read(const QString &path, const std::atomic<bool> *stop = nullptr);
} // namespace PictureFile
