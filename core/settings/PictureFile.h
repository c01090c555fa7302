#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes a skin picture within bounds: the file through BoundedFile, and only a
// picture whose declared size a window could show, so neither a FIFO nor a header
// claiming a huge picture holds the decoder or fills the memory. A refused or broken
// picture is a null image: the skin shows nothing there.
namespace PictureFile
{
// The largest skin picture is window-sized (about 1 MB as PNG).
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
constexpr int MaxSide = 4096;

// The skin pictures' folder as style sheets and icons name it: AppDir() + "/Picture",
// unless screenSkinFolder() found a picture there that Qt's own loader could wait on.
QString skinFolder();
// Qt's loader opens the files style sheets and icons name with a blocking open, so a
// FIFO in place of a picture would hold the window for good. One look at every entry
// of the folder at start, opening none: when one is not a regular file or is larger
// than MaxFileBytes, the skin is named from then on from a folder of links to the
// sound pictures only, where the refused one is missing like any other. Call before
// any window names a picture.
void screenSkinFolder();

QImage decode(const QByteArray &bytes);
QImage read(const QString &path);
} // namespace PictureFile
