#pragma once

#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// One step of a macro as the step list shows it: a key name pressed or released,
// or a delay such as "10ms".
struct MacroStep {
    enum Type { Press = 0, Release = 1 };

    QString text;
    int type = Press; // delays are 0

    // A step is a delay exactly when its text contains "ms".
    bool isDelay() const { return text.contains(QLatin1String("ms")); }
    bool operator==(const MacroStep &other) const { return text == other.text && type == other.type; }
};
using MacroSteps = QVector<MacroStep>;

// The text file of one macro: line 1 the repeat mode, then one line per step
// ("0x04 1 0" for a key, "10ms" for a delay), every line ending in CR LF. Readers
// take the bytes, writers replace the whole file, so a failed write leaves the old one.
namespace MacroFile
{
// Repeat modes besides the cycle counts 1..250.
constexpr int UntilThisPressed = 253;
constexpr int UntilReleased = 254;
constexpr int UntilAnyPressed = 255;
constexpr int MaxCycles = 250;
// Larger files are no macro the editor wrote.
constexpr qint64 MaxFileBytes = 1 << 20;

struct Contents {
    // Empty when the file has no first line (a macro not yet saved).
    std::optional<int> repeatMode;
    MacroSteps steps;
};

// 253, 254, 255 or 1..250 stand; every other value is a cycle count of 1.
int normaliseRepeatMode(int mode);
// The mode of a text holding one decimal number and nothing else; 1 otherwise.
int repeatModeFromText(const QString &text);

// The steps of the file's bytes; lines that fit no step are skipped.
Contents parse(const QByteArray &bytes);
// The step lines. A key step whose name is in no table has no line: written as
// its action alone it would read back as a delay.
QByteArray stepLines(const MacroSteps &steps);
// The whole file: the first line, then the step lines.
QByteArray fileBytes(const QString &firstLine, const MacroSteps &steps);

// The steps of a device macro record: one key step per event and the delay of
// each event but the last. A count above the record's room reads as 70 events.
MacroSteps stepsFromRecord(const MacroRecord &record);
// The device record of a macro: its name cut to 30 bytes on a whole character,
// one event per key step with the delay step after it, at most 70 events; the
// count is the number of events filled. Two key steps in a row make one event, the
// second's. A key pressed and not released by the steps is released at the end of
// the record, so the mouse never leaves a key down; the releases take the place of
// the last events when the record is full.
MacroRecord recordFromSteps(const QString &name, const MacroSteps &steps);
// The keys of the image whose macro record carries the name, bound to them or not.
QList<int> keysHolding(const FlashDataMap &image, const QString &name);

// Every function below touches nothing in a folder reached through a link
// (MacroFolder::throughLink): no file there is read, listed, made, written, moved or removed.

// The macro's file in the folder, read whole; empty when it is missing, not a
// regular file or too large.
std::optional<Contents> load(const QString &name, const QString &folder);
// The repeat mode of the macro's file, as load() reads it; empty when load() gives no
// file or the file has no first line.
std::optional<int> loadRepeatMode(const QString &name, const QString &folder);
// Replaces the macro's file with the first line and the steps in one write.
bool save(const QString &name, const QString &firstLine, const MacroSteps &steps, const QString &folder);
// The file of a macro a key of the mouse holds, made from the mouse's record (the last
// event's delay included) only when there is none or it is empty: a file with content
// either gave that record or is the user's own, and a read never shortens it. False
// only when a file was due and could not be written.
bool saveFromRecordWhenMissing(
    const QString &name, int repeat, const MacroRecord &record, const QString &folder);
// What create() did, or why it made nothing.
enum class Created {
    Made,
    InvalidName,
    FolderLinked, // the folder is reached through a link: told before any other reason
    NameTaken, // a file of the name exists, in any case
    Failed, // the folder or the file could not be made
};
// A new, empty file.
Created create(const QString &name, const QString &folder);
// Moves a file from one path to another, false when it did not; rename() moves its files
// with it. A test gives one that stops partway, as a process killed there would.
using MoveFile = std::function<bool(const QString &from, const QString &to)>;
// Gives the file its new name; never replaces another file. A change of case alone
// goes through a hidden name that the folder's listing recovers when the process
// dies between the two steps.
bool rename(const QString &oldName, const QString &newName, const QString &folder);
bool rename(const QString &oldName, const QString &newName, const QString &folder, const MoveFile &move);
// Removes the file; a file already gone counts as removed, a link is not removed.
bool remove(const QString &name, const QString &folder);
} // namespace MacroFile
