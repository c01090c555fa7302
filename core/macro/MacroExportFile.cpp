/*
 * Packs a macro into one file and brings such a file back as a new macro. The layout is Qt's
 * big-endian stream format, built and read by hand: a header of three fixed-size texts and a step
 * count, then for each step its text, an icon and, unless it is a delay, an action. Export runs
 * from write through encode, which takes its icons from iconField. Import runs from importFile
 * through parseHeader, the name and tag checks and parse, and creates the macro only after every
 * step has been accepted. Both directions must change together, since nothing marks where a step
 * begins.
 */
#include "core/macro/MacroExportFile.h"

#include "core/codecs/MacroKeyNames.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "io/BoundedFile.h"
#include "io/WholeFile.h"

#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

namespace
{

// A length with this value means a null string with no bytes after it, which differs from length
// 0, an empty string.
constexpr quint32 NullString = 0xFFFFFFFF;
// Bounds of the variable fields; the exporter stays far below them.
constexpr quint32 MaxStepTextBytes = 512;
constexpr quint32 MaxIconKeyBytes = 128;
constexpr quint32 MaxIconFileNameBytes = 8192;
constexpr qint32 MaxIconEntries = 16;
// 4 MiB; it bounds one chunk, a whole embedded image and the picture file read for an export.
constexpr quint32 MaxPngBytes = 4 << 20;
constexpr quint32 MaxActionBytes = 64;

// The engine key in front of an icon decides the layout of what follows it; skipIcon knows these
// two.
const QString pixmapEngineKey = QStringLiteral("QPixmapIconEngine");
const QString themeEngineKey = QStringLiteral("QIconLoaderEngine");

// Reads big-endian values from memory; every read checks what remains first.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    qint64 remaining() const { return m_bytes.size() - m_pos; }
    bool ok() const { return m_ok; }

    // Returns 0 when fewer than four bytes remain. Since 0 is also a valid value, callers check
    // ok() before they rely on it.
    quint32 u32()
    {
        if (!need(4))
            return 0;
        const quint32 v = qFromBigEndian<quint32>(m_bytes.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    QByteArray bytes(quint32 n)
    {
        if (!need(n))
            return QByteArray();
        const QByteArray out = m_bytes.mid(int(m_pos), int(n));
        m_pos += n;
        return out;
    }
    bool skip(quint32 n)
    {
        if (!need(n))
            return false;
        m_pos += n;
        return true;
    }
    // A serialised string: its byte length, then UTF-16 big-endian units.
    std::optional<QString> string(quint32 maxBytes)
    {
        // A failure gives nullopt, while a null string gives an optional that holds a null
        // QString, so callers can tell them apart. The bytes 00 00 00 04 00 41 00 42 give "AB".
        const quint32 length = u32();
        if (!m_ok)
            return std::nullopt;
        // Tested before the bound: the marker is odd and larger than the limits used here, so the
        // next check would refuse it.
        if (length == NullString)
            return QString();
        if (length > maxBytes || length % 2 != 0)
            return fail();
        const QByteArray data = bytes(length);
        if (!m_ok)
            return std::nullopt;
        QString text(int(length / 2), Qt::Uninitialized);
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromBigEndian<quint16>(data.constData() + 2 * i));
        return text;
    }
    // A PNG image as the stream writes it: no length in front, so walk its chunks to IEND.
    bool png()
    {
        static const char signature[] = "\x89PNG\r\n\x1a\n";
        const qint64 start = m_pos;
        if (bytes(8) != QByteArray(signature, 8))
            return failed();
        // Each chunk is a length, a type, its data and a four-byte checksum, which is passed over
        // without being compared. A pass consumes at least 12 bytes or fails, so the loop ends on
        // any input.
        while (m_ok) {
            const quint32 length = u32();
            const QByteArray type = bytes(4);
            if (!m_ok || length > MaxPngBytes || !skip(length) || !skip(4))
                return failed();
            if (m_pos - start > qint64(MaxPngBytes))
                return failed();
            if (type == "IEND")
                return true;
        }
        return false;
    }
    std::nullopt_t fail()
    {
        m_ok = false;
        return std::nullopt;
    }
    bool failed()
    {
        m_ok = false;
        return false;
    }

private:
    // Failure sticks: after one short read every later read fails too and the position stays put,
    // so a run of reads needs only one check at its end. The 64-bit count lets any 32-bit length
    // be compared without wrapping.
    bool need(qint64 n)
    {
        if (!m_ok || n > remaining())
            m_ok = false;
        return m_ok;
    }

    // Held by reference, so the byte array must outlive the Reader.
    const QByteArray &m_bytes;
    qint64 m_pos = 0;
    bool m_ok = true;
};

// The text ends at the first zero byte; a field filled to its last byte has none and is taken
// whole.
QString fieldText(const QByteArray &field)
{
    const int zero = field.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? field : field.left(zero));
}

// Skips one icon in the stream's icon format without decoding or opening anything.
bool skipIcon(Reader &in)
{
    const std::optional<QString> key = in.string(MaxIconKeyBytes);
    if (!key)
        return false;
    // A null key stands for an icon without an engine, and no data follows it.
    if (key->isNull())
        return true;
    if (*key == themeEngineKey)
        return bool(in.string(MaxIconFileNameBytes));
    // The length of another engine's data is unknown, so the next step could not be found.
    if (*key != pixmapEngineKey)
        return false;
    // Read as signed, so a count with its top bit set turns negative and is refused.
    const qint32 entries = qint32(in.u32());
    if (!in.ok() || entries < 0 || entries > MaxIconEntries)
        return false;
    for (qint32 i = 0; i < entries; ++i) {
        const qint32 hasImage = qint32(in.u32());
        if (!in.ok() || (hasImage != 0 && hasImage != 1))
            return false;
        if (hasImage && !in.png())
            return false;
        // File name (never opened), size, mode and state.
        if (!in.string(MaxIconFileNameBytes) || !in.skip(8 + 4 + 4))
            return false;
    }
    return true;
}

void putU32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// Writes exactly size bytes after the length, cutting or zero-padding the text. parseHeader
// insists on these sizes, and parse skips the header as one block of HeaderBytes.
void putField(QByteArray &out, const QByteArray &text, int size)
{
    putU32(out, quint32(size));
    out += text.left(size).leftJustified(size, '\0', true);
}

// "ab" becomes length 4 and the bytes 00 61 00 62.
void putString(QByteArray &out, const QString &text)
{
    if (text.isNull()) {
        putU32(out, NullString);
        return;
    }
    putU32(out, quint32(text.size() * 2));
    for (const QChar c : text) {
        char b[2];
        qToBigEndian(c.unicode(), b);
        out.append(b, 2);
    }
}

// The PNG file's bytes when they are exactly one PNG image, with its size.
std::optional<QByteArray> pngFile(const QString &path, qint32 *width, qint32 *height)
{
    const BoundedFile::Result file = BoundedFile::read(path, MaxPngBytes);
    if (!file.ok())
        return std::nullopt;
    const QByteArray &bytes = file.bytes;
    Reader in(bytes);
    // A signature followed by a lone IEND chunk passes png() with only 20 bytes, so the size is
    // checked apart: width and height lie at offsets 16 and 20, after the signature and the first
    // chunk's length and type.
    if (!in.png() || in.remaining() != 0 || bytes.size() < 24)
        return std::nullopt;
    *width = qFromBigEndian<qint32>(bytes.constData() + 16);
    *height = qFromBigEndian<qint32>(bytes.constData() + 20);
    return bytes;
}

bool isPlainDelay(const QString &text)
{
    if (!text.endsWith(QLatin1String("ms")))
        return false;
    const QString digits = text.left(text.size() - 2);
    // The largest 32-bit value, 4294967295, has ten digits.
    if (digits.isEmpty() || digits.size() > 10)
        return false;
    // toUInt alone would also take a sign, as in "+5ms".
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // Catches what the digit count lets through: "4294967295ms" passes and "4294967296ms" does
    // not.
    digits.toUInt(&ok);
    return ok;
}

} // namespace

// The delay test comes first because a delay's type says nothing: parse leaves it at Press.
MacroExportFile::StepKind MacroExportFile::kindOf(const MacroStep &step)
{
    if (step.isDelay())
        return StepKind::Delay;
    return step.type == MacroStep::Press ? StepKind::Press : StepKind::Release;
}

QString MacroExportFile::pictureName(StepKind kind)
{
    switch (kind) {
    case StepKind::Press:
        return QStringLiteral("MacroDown.png");
    case StepKind::Release:
        return QStringLiteral("MacroUp.png");
    case StepKind::Delay:
        break;
    }
    return QStringLiteral("MacroTime.png");
}

// Each stored length must equal the field's fixed size. In a file that is too short the length
// reads as 0 and fails the same comparison.
std::optional<MacroExportFile::Header> MacroExportFile::parseHeader(const QByteArray &bytes)
{
    Reader in(bytes);
    Header header;
    if (in.u32() != TagBytes)
        return std::nullopt;
    header.tag = fieldText(in.bytes(TagBytes));
    if (in.u32() != NameBytes)
        return std::nullopt;
    header.name = fieldText(in.bytes(NameBytes));
    if (in.u32() != ModeBytes)
        return std::nullopt;
    header.modeText = fieldText(in.bytes(ModeBytes));
    header.stepCount = qint32(in.u32());
    // Without this check a file that ends before the count would pass as a macro with no steps. A
    // negative count is left for parse to refuse.
    if (!in.ok())
        return std::nullopt;
    return header;
}

std::optional<MacroExportFile::Contents> MacroExportFile::parse(const QByteArray &bytes)
{
    const std::optional<Header> header = parseHeader(bytes);
    if (!header || header->stepCount < 0)
        return std::nullopt;
    Contents contents;
    contents.header = *header;
    Reader in(bytes);
    in.skip(HeaderBytes);
    // Data that ends between two steps ends the macro: a count of 5 with three whole steps gives
    // three. Data that ends inside a step makes the parse fail.
    for (qint32 i = 0; i < header->stepCount && in.remaining() > 0; ++i) {
        const std::optional<QString> text = in.string(MaxStepTextBytes);
        if (!text || !skipIcon(in))
            return std::nullopt;
        MacroStep step { *text, MacroStep::Press };
        if (!step.isDelay()) {
            // The action as the stream reads it: one UTF-16 unit, U+3000 ("0" and a zero byte) for a press.
            const quint32 length = in.u32();
            if (!in.ok())
                return std::nullopt;
            // A null action counts as a release, as does any action other than the press unit, an
            // empty one included.
            if (length == NullString) {
                step.type = MacroStep::Release;
            } else {
                if (length > MaxActionBytes)
                    return std::nullopt;
                const QByteArray action = in.bytes(length);
                if (!in.ok())
                    return std::nullopt;
                step.type = action == QByteArray("0\0", 2) ? MacroStep::Press : MacroStep::Release;
            }
        }
        contents.steps.append(step);
    }
    return contents;
}

QByteArray MacroExportFile::iconField(StepKind kind)
{
    const QString name = pictureName(kind);
    // These stay -1 when the picture cannot be read. The export still goes on: the entry then says
    // it has no image, and the size is written as 0xFFFFFFFF twice, which skipIcon passes over.
    qint32 width = -1;
    qint32 height = -1;
    const std::optional<QByteArray> png
        = pngFile(AppDir() + QStringLiteral("/Picture/Macro/") + name, &width, &height);
    QByteArray out;
    putString(out, pixmapEngineKey);
    putU32(out, 1);
    putU32(out, png ? 1 : 0);
    if (png)
        out += *png;
    putString(out, name);
    putU32(out, quint32(width));
    putU32(out, quint32(height));
    putU32(out, 0); // QIcon::Normal
    putU32(out, 1); // QIcon::Off
    return out;
}

QByteArray MacroExportFile::encode(const QString &name, const QString &modeText, const MacroSteps &steps)
{
    QByteArray out;
    putField(out, QByteArray(Tag), TagBytes);
    putField(out, name.toUtf8(), NameBytes);
    putField(out, modeText.toUtf8(), ModeBytes);
    putU32(out, quint32(steps.size()));
    // Built once per kind, so a long macro does not read the pictures again for each step. The
    // order must follow StepKind's values, which index the array below.
    const QByteArray icons[3]
        = { iconField(StepKind::Press), iconField(StepKind::Release), iconField(StepKind::Delay) };
    for (const MacroStep &step : steps) {
        putString(out, step.text);
        const StepKind kind = kindOf(step);
        out += icons[int(kind)];
        // parse decides by the same isDelay() test whether an action follows; if the two differed,
        // the reader would lose its place.
        if (kind != StepKind::Delay) {
            putU32(out, 2);
            out += kind == StepKind::Press ? QByteArray("0\0", 2) : QByteArray("1\0", 2);
        }
    }
    return out;
}

// The repeat mode travels as decimal text, so 2 is stored as "2".
bool MacroExportFile::write(const QString &path, const QString &name, int repeatMode, const MacroSteps &steps)
{
    // The user picked the file: a link there is theirs to follow.
    return WholeFile::writeChosen(path, encode(name, QString::number(repeatMode), steps)).ok;
}

MacroExportFile::ImportResult MacroExportFile::importFile(
    const QString &path, const QString &folder, const QStringList &listedNames)
{
    ImportResult result;
    // Behind a link no name is ours to judge taken or free, and nothing can be made.
    if (MacroFolder::throughLink(folder)) {
        result.status = ImportStatus::FolderLinked;
        return result;
    }
    const BoundedFile::Result file = BoundedFile::read(path, MaxFileBytes);
    // The status keeps the value ImportResult starts with, and the name stays empty.
    if (!file.ok())
        return result;
    const QByteArray &bytes = file.bytes;

    // Only the header is read at first, so a name clash or a foreign tag is reported even when the
    // steps behind it are damaged.
    const std::optional<Header> header = parseHeader(bytes);
    if (!header) {
        result.status = ImportStatus::Damaged;
        return result;
    }
    result.name = header->name;
    // A clash is told whatever the tag; a wrong tag is ignored; only then is the name judged.
    const bool validName = MacroFolder::isValidMacroName(header->name);
    // An invalid name is not looked up in the folder. Listed names are compared without case, so
    // "Fire" clashes with "fire".
    if (validName
        && (MacroFolder::macroFileExists(header->name, folder)
            || listedNames.contains(header->name, Qt::CaseInsensitive))) {
        result.status = ImportStatus::NameExists;
        return result;
    }
    if (header->tag != QLatin1String(Tag)) {
        result.status = ImportStatus::NotMacroFile;
        return result;
    }
    if (!validName) {
        result.status = ImportStatus::InvalidName;
        return result;
    }
    const std::optional<Contents> contents = parse(bytes);
    if (!contents) {
        result.status = ImportStatus::Damaged;
        return result;
    }
    // All steps are checked before the macro is created, so a bad one leaves nothing in the
    // folder.
    MacroSteps steps;
    for (MacroStep step : contents->steps) {
        if (step.isDelay()) {
            if (!isPlainDelay(step.text)) {
                result.status = ImportStatus::Damaged;
                return result;
            }
        } else {
            // A mouse button named in another language becomes this language's name.
            step.text = CurrentMouseButtonName(step.text);
            // A name without a key code could not be played, so one such step refuses the whole
            // file.
            if (KeyNameToHidCode(step.text).isEmpty()) {
                result.status = ImportStatus::Damaged;
                return result;
            }
        }
        steps.append(step);
    }

    result.repeatMode = MacroFile::repeatModeFromText(header->modeText);
    // Set before anything is written, so a later failure still returns these steps; the status
    // tells whether the import took place.
    result.steps = steps;
    // Creating the file claims the name; the steps are saved into it afterwards.
    switch (MacroFile::create(header->name, folder)) {
    case MacroFile::Created::Made:
        break;
    case MacroFile::Created::FolderLinked:
        result.status = ImportStatus::FolderLinked;
        return result;
    case MacroFile::Created::NameTaken:
        // A file of the name that appeared since the check.
        result.status = ImportStatus::NameExists;
        return result;
    case MacroFile::Created::InvalidName:
    case MacroFile::Created::Failed:
        result.status = ImportStatus::WriteFailed;
        return result;
    }
    if (!MacroFile::save(header->name, QString::number(result.repeatMode), steps, folder)) {
        // Only a file made just above gets here, so the removal frees the name again without
        // touching a macro that was there before.
        MacroFile::remove(header->name, folder);
        result.status = ImportStatus::WriteFailed;
        return result;
    }
    result.status = ImportStatus::Imported;
    return result;
}
