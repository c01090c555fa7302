#pragma once

#include <QByteArray>
#include <QString>

// The one way this program reads a file it did not write itself in this run. Only a
// regular file (a link is followed to one) of at most maxBytes is read, whole; a FIFO,
// a device such as /dev/zero, a folder or a larger file is refused without waiting on
// it, so no file can freeze a reader or fill the memory. Each format passes a limit
// that its largest sound file fits and treats a refusal as its own failure.
namespace BoundedFile
{
enum class Outcome {
    Read,
    Missing, // no such file, or it cannot be opened
    NotRegular, // FIFO, device, socket, folder
    TooLarge,
    ReadError,
};

struct Result {
    Outcome outcome = Outcome::Missing;
    QByteArray bytes; // the whole file when outcome is Read
    bool ok() const { return outcome == Outcome::Read; }
};

Result read(const QString &path, qint64 maxBytes);
// The bytes, or an empty array on any refusal, for readers whose empty file already
// means the format's failure.
QByteArray readOrEmpty(const QString &path, qint64 maxBytes);
// Whether read() would take the file, judged without reading it (for a decoder that
// must open the path itself).
bool isReadable(const QString &path, qint64 maxBytes);
} // namespace BoundedFile
