#pragma once

#include "core/macro/MacroFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The file that carries one macro between computers: a big-endian data stream of
// stream version 17 (Qt 5.9) with three fixed fields (the tag "Reriv", the name,
// the repeat mode as text), the step count, then per step its text, its icon in
// the stream's icon format and, for a key step, "0" (press) or "1" (release).
//
// The icon field is read as opaque, bounded bytes: a step's icon always comes
// from its kind, and nothing named inside the file is ever opened.
namespace MacroExportFile
{
constexpr int TagBytes = 12;
constexpr int NameBytes = 48;
constexpr int ModeBytes = 12;
constexpr int HeaderBytes = 88; // the three fields with their lengths, and the step count
// Larger files are refused before they are read.
constexpr qint64 MaxFileBytes = 8 << 20;
const char Tag[] = "Reriv";

enum class StepKind { Press, Release, Delay };
StepKind kindOf(const MacroStep &step);
// The picture of a step kind in the "Macro" picture folder.
QString pictureName(StepKind kind);

struct Header {
    QString tag;
    QString name;
    QString modeText;
    qint32 stepCount = 0;
};
struct Contents {
    Header header;
    MacroSteps steps;
};

// The three fixed fields and the count; empty when the bytes are too short or the
// fields' lengths are not the ones the format fixes.
std::optional<Header> parseHeader(const QByteArray &bytes);
// The header and the steps: records are read while data remains, up to the count;
// empty when a record is cut off or holds more than the format allows.
std::optional<Contents> parse(const QByteArray &bytes);

// The icon field written for a step kind: the kind's picture, or a null icon when
// the picture is missing.
QByteArray iconField(StepKind kind);
QByteArray encode(const QString &name, const QString &modeText, const MacroSteps &steps);
// Writes the file whole; false when it could not be written.
bool write(const QString &path, const QString &name, int repeatMode, const MacroSteps &steps);

enum class ImportStatus {
    Imported,
    FolderLinked, // the folder is reached through a link: checked first, nothing read
    Unreadable, // missing, not a regular file, too large
    NotMacroFile, // the tag is not "Reriv": ignored without a message
    Damaged,
    InvalidName,
    NameExists,
    WriteFailed,
};
struct ImportResult {
    ImportStatus status = ImportStatus::Unreadable;
    QString name;
    int repeatMode = 1;
    MacroSteps steps;
};
// Refuses a folder reached through a link first; then reads an export file whole,
// checks all of it, and only then creates the macro's file in the folder: a valid name
// of no existing file and none of the listed names (whatever the case), the repeat mode
// normalised, steps with known key names and plain delays.
ImportResult importFile(const QString &path, const QString &folder, const QStringList &listedNames = {});
} // namespace MacroExportFile
