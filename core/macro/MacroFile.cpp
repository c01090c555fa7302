#include "core/macro/MacroFile.h"

#include "core/codecs/MacroKeyNames.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "io/BoundedFile.h"
#include "io/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace
{

const QByteArray lineEnd = QByteArrayLiteral("\r\n");

std::optional<QByteArray> readWhole(const QString &path)
{
    BoundedFile::Result file = BoundedFile::read(path, MacroFile::MaxFileBytes);
    if (!file.ok())
        return std::nullopt;
    return file.bytes;
}

// The file of a macro with a valid name, read whole; never through a link, which leads to
// the user's own files elsewhere.
std::optional<QByteArray> readMacro(const QString &name, const QString &folder)
{
    if (!MacroFolder::isValidMacroName(name) || MacroFolder::throughLink(folder))
        return std::nullopt;
    return readWhole(MacroFolder::filePath(name, folder));
}

// The macro files are the program's own: never written through a link, which would
// change the file it points to, maybe outside the folder.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    return WholeFile::write(path, bytes, AppDataDir()).ok;
}

// The repeat mode a first line gives: its first word as a decimal number.
int modeOfFirstLine(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString word = parts.isEmpty() ? QString() : parts.first();
    bool ok = false;
    const int mode = word.trimmed().toInt(&ok, 10);
    return MacroFile::normaliseRepeatMode(ok ? mode : 0);
}

uint32_t delayOf(QString text)
{
    return text.remove(QLatin1String("ms")).toUInt();
}

// The keys the first `count` events leave pressed, in the order of their presses.
QVector<KeyEvent> keysLeftDown(const QVector<KeyEvent> &events, int count)
{
    QVector<KeyEvent> down;
    for (int i = 0; i < count; ++i) {
        const KeyEvent &event = events.at(i);
        int at = -1;
        for (int j = 0; j < down.size() && at < 0; ++j) {
            if (down.at(j).type == event.type && down.at(j).code == event.code)
                at = j;
        }
        if (event.action == 0 && at < 0)
            down.append(event);
        else if (event.action != 0 && at >= 0)
            down.remove(at);
    }
    return down;
}

} // namespace

int MacroFile::normaliseRepeatMode(int mode)
{
    if (mode == UntilThisPressed || mode == UntilReleased || mode == UntilAnyPressed)
        return mode;
    return mode >= 1 && mode <= MaxCycles ? mode : 1;
}

int MacroFile::repeatModeFromText(const QString &text)
{
    bool ok = false;
    const int mode = text.trimmed().toInt(&ok, 10);
    return ok ? normaliseRepeatMode(mode) : 1;
}

MacroFile::Contents MacroFile::parse(const QByteArray &bytes)
{
    Contents contents;
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    int start = 0;
    bool first = true;
    while (start < text.size()) {
        const int newline = text.indexOf('\n', start);
        const int end = newline < 0 ? text.size() : newline + 1;
        // Each line keeps its "\n": a key line without one is not a whole line.
        const QString line = QString::fromUtf8(text.mid(start, end - start));
        start = end;
        if (first) {
            first = false;
            contents.repeatMode = modeOfFirstLine(line);
            continue;
        }
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 3) {
            const QString name = HidCodeToKeyName(parts.at(0), parts.at(1).trimmed().toInt());
            if (parts.at(2) == QLatin1String("0\n"))
                contents.steps.append({ name, MacroStep::Press });
            else if (parts.at(2) == QLatin1String("1\n"))
                contents.steps.append({ name, MacroStep::Release });
        } else if (parts.size() == 1) {
            QString delay = parts.first();
            if (delay.endsWith(QLatin1Char('\n')))
                delay.chop(1);
            contents.steps.append({ delay, MacroStep::Press });
        }
    }
    return contents;
}

QByteArray MacroFile::stepLines(const MacroSteps &steps)
{
    QByteArray out;
    // A key line is 10 bytes, a delay line about 7.
    out.reserve(steps.size() * 10);
    for (const MacroStep &step : steps) {
        if (step.isDelay()) {
            out += step.text.toUtf8();
            out += lineEnd;
            continue;
        }
        const QStringList code = KeyNameToHidCode(step.text);
        if (code.size() != 2)
            continue;
        out += code.at(0).toUtf8();
        out += ' ';
        out += code.at(1).toUtf8();
        out += ' ';
        out += step.type == MacroStep::Press ? '0' : '1';
        out += lineEnd;
    }
    return out;
}

QByteArray MacroFile::fileBytes(const QString &firstLine, const MacroSteps &steps)
{
    return firstLine.toUtf8() + lineEnd + stepLines(steps);
}

MacroSteps MacroFile::stepsFromRecord(const MacroRecord &record)
{
    MacroSteps steps;
    const int count = qMin<int>(record.eventCount, MacroRecord::MaxEvents);
    for (int i = 0; i < count; ++i) {
        const KeyEvent &event = record.events[i];
        const QString name = event.type == MacroKindMouse ? MouseButtonToName(event.code)
                                                          : HidUsageToKeyName(event.code, event.type);
        steps.append({ name, event.action == 0 ? MacroStep::Press : MacroStep::Release });
        if (i + 1 < count)
            steps.append({ QString::number(event.delay) + QStringLiteral("ms"), MacroStep::Press });
    }
    return steps;
}

MacroRecord MacroFile::recordFromSteps(const QString &name, const MacroSteps &steps)
{
    MacroRecord record;
    std::memset(&record, 0, sizeof record);
    const QByteArray nameBytes = MacroFolder::nameFieldBytes(QString(name).remove(QChar(0)));
    std::memcpy(record.name, nameBytes.constData(), size_t(nameBytes.size()));
    record.nameLength = uint8_t(nameBytes.size());

    // A key step opens an event and the delay step after it closes it. A second key
    // step in a row takes the open event's place; a delay with no key before it is
    // dropped, and a second delay in a row replaces the first.
    QVector<KeyEvent> events;
    bool open = false;
    MacroRecord scratch;
    std::memset(&scratch, 0, sizeof scratch);
    for (const MacroStep &step : steps) {
        if (step.isDelay()) {
            if (!events.isEmpty())
                events.last().delay = delayOf(step.text);
            open = false;
            continue;
        }
        if (!open) {
            if (events.size() == MacroRecord::MaxEvents)
                break;
            events.append(KeyEvent {});
            open = true;
        }
        scratch.events[0] = KeyEvent {};
        KeyNameToMacroEvent(step.text, 0, 0, scratch);
        KeyEvent &event = events.last();
        event = scratch.events[0];
        event.action = step.type == MacroStep::Press ? 0 : 1;
        event.delay = 0;
    }

    // No key stays down on the mouse: a key the steps press and never release is
    // released at the end, latest press first, with room taken from the last events.
    int kept = events.size();
    QVector<KeyEvent> down = keysLeftDown(events, kept);
    while (kept + down.size() > MacroRecord::MaxEvents)
        down = keysLeftDown(events, --kept);
    events.resize(kept);
    for (int i = down.size() - 1; i >= 0; --i) {
        KeyEvent release = down.at(i);
        release.action = 1;
        release.delay = 0;
        events.append(release);
    }

    for (int i = 0; i < events.size(); ++i)
        record.events[i] = events.at(i);
    record.eventCount = uint8_t(events.size());
    return record;
}

QList<int> MacroFile::keysHolding(const FlashDataMap &image, const QString &name)
{
    QList<int> keys;
    const QByteArray field = MacroFolder::nameFieldBytes(name);
    if (field.isEmpty())
        return keys;
    for (int key = 0; key < FlashDataMap::KeyCount; ++key) {
        const MacroRecord &record = image.macro[key];
        if (QByteArray(record.name, int(qstrnlen(record.name, MacroRecord::MaxNameBytes))) == field)
            keys.append(key);
    }
    return keys;
}

std::optional<MacroFile::Contents> MacroFile::load(const QString &name, const QString &folder)
{
    const std::optional<QByteArray> bytes = readMacro(name, folder);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

std::optional<int> MacroFile::loadRepeatMode(const QString &name, const QString &folder)
{
    const std::optional<QByteArray> bytes = readMacro(name, folder);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    // The first line as parse() cuts it, without converting every step.
    const int newline = bytes->indexOf('\n');
    QByteArray line = newline < 0 ? *bytes : bytes->left(newline + 1);
    line.replace("\r\n", "\n");
    return modeOfFirstLine(QString::fromUtf8(line));
}

bool MacroFile::save(
    const QString &name, const QString &firstLine, const MacroSteps &steps, const QString &folder)
{
    if (!MacroFolder::isValidMacroName(name) || MacroFolder::throughLink(folder))
        return false;
    return writeWhole(MacroFolder::filePath(name, folder), fileBytes(firstLine, steps));
}

bool MacroFile::saveFromRecordWhenMissing(
    const QString &name, int repeat, const MacroRecord &record, const QString &folder)
{
    if (!MacroFolder::isValidMacroName(name) || MacroFolder::throughLink(folder))
        return false;
    const QFileInfo info(MacroFolder::filePath(name, folder));
    if (info.isSymLink() || (info.exists() && (!info.isFile() || info.size() > 0)))
        return true;
    // The same macro under another case of its name is not given a second file.
    if (!info.exists() && MacroFolder::macroFileExists(name, folder))
        return true;
    MacroSteps steps = stepsFromRecord(record);
    const int count = qMin<int>(record.eventCount, MacroRecord::MaxEvents);
    if (count > 0 && record.events[count - 1].delay != 0)
        steps.append(
            { QString::number(record.events[count - 1].delay) + QStringLiteral("ms"), MacroStep::Press });
    return save(name, QString::number(repeat), steps, folder);
}

MacroFile::Created MacroFile::create(const QString &name, const QString &folder)
{
    if (!MacroFolder::isValidMacroName(name))
        return Created::InvalidName;
    // The link first: the names of the user's folder behind it are none of ours to judge.
    if (MacroFolder::throughLink(folder))
        return Created::FolderLinked;
    if (MacroFolder::macroFileExists(name, folder))
        return Created::NameTaken;
    // A folder removed while the program runs is made again; a file in its place stays.
    // A link at the file is not opened: the open makes a new file only.
    if (!WholeFile::makeFolder(folder, AppDataDir()))
        return Created::Failed;
    QFile file(MacroFolder::filePath(name, folder));
    // NewOnly: a file that appeared since the check is never emptied.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return MacroFolder::macroFileExists(name, folder) ? Created::NameTaken : Created::Failed;
    file.close();
    return Created::Made;
}

bool MacroFile::rename(const QString &oldName, const QString &newName, const QString &folder)
{
    return rename(oldName, newName, folder,
        [](const QString &from, const QString &to) { return WholeFile::rename(from, to, AppDataDir()).ok; });
}

bool MacroFile::rename(
    const QString &oldName, const QString &newName, const QString &folder, const MoveFile &move)
{
    if (!MacroFolder::isValidMacroName(oldName) || !MacroFolder::isValidMacroName(newName)
        || MacroFolder::throughLink(folder))
        return false;
    const QString oldPath = MacroFolder::filePath(oldName, folder);
    if (!QFileInfo(oldPath).isFile())
        return false;
    // Another file of the new name, in any case, stays; the macro's own file may change case.
    if (MacroFolder::macroFileExists(newName, folder, oldName))
        return false;
    const QString newPath = MacroFolder::filePath(newName, folder);
    if (oldName.compare(newName, Qt::CaseInsensitive) == 0 && oldName != newName) {
        // Through a free name, so file systems that ignore case still see a change. The
        // hidden name carries the new one: a listing after a kill finishes the rename.
        MacroFolder::recoverRenames(folder);
        const QString step = MacroFolder::renameStepPath(newName, folder);
        if (QFileInfo::exists(step) || QFileInfo(step).isSymLink() || !move(oldPath, step))
            return false;
        if (move(step, newPath))
            return true;
        move(step, oldPath);
        return false;
    }
    return move(oldPath, newPath);
}

bool MacroFile::remove(const QString &name, const QString &folder)
{
    if (!MacroFolder::isValidMacroName(name) || MacroFolder::throughLink(folder))
        return false;
    return WholeFile::remove(MacroFolder::filePath(name, folder), AppDataDir()).ok;
}
