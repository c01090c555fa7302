/*
 * Maps macro names to .ini files in one folder and decides which names may be used there. Listing
 * and recovery do nothing in a folder reached through a link, and listing first completes
 * interrupted renames so that those macros appear under their new names. The same name check
 * guards what is listed and what is recovered. The last functions convert names to and from the
 * byte-limited field of a device record.
 */
#include "core/macro/MacroFolder.h"

#include "core/platform/AppPaths.h"
#include "io/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
const QString iniSuffix = QStringLiteral(".ini");
const QString renamePrefix = QStringLiteral(".rename-");
const QString renameSuffix = QStringLiteral(".tmp");

bool isDirectionMark(QChar c)
{
    const ushort u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}
} // namespace

QString MacroFolder::path()
{
    return AppDataDir() + QStringLiteral("/usersetting/MacroPage");
}

// Tests the outer folder before the inner one, so a link at the outer level is the one reported;
// an empty string means neither is linked.
QString MacroFolder::linkedFolder()
{
    const QString root = AppDataDir();
    for (const QString &folder : { root + QStringLiteral("/usersetting"), path() })
        if (WholeFile::throughLink(folder, root))
            return folder;
    return QString();
}

bool MacroFolder::throughLink(const QString &folder)
{
    return WholeFile::throughLink(folder, AppDataDir());
}

QString MacroFolder::filePath(const QString &name, const QString &folder)
{
    return folder + QLatin1Char('/') + name + iniSuffix;
}

bool MacroFolder::isValidMacroName(const QString &name)
{
    // The limit counts UTF-8 bytes, not characters, so nameFieldBytes() returns a valid name
    // uncut.
    if (name.isEmpty() || name.toUtf8().size() > MaxNameBytes)
        return false;
    // Refusing a leading dot also keeps macro names apart from the hidden ".rename-" files.
    if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String(".."))
        || name.contains(iniSuffix, Qt::CaseInsensitive))
        return false;
    bool seen = false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
        // A direction mark turns the name, and the names listed after it, around on screen.
        if (isDirectionMark(c))
            return false;
        // Spaces and invisible format characters do not count: a space followed by U+200B leaves
        // this false.
        seen = seen || !(c.isSpace() || c.category() == QChar::Other_Format);
    }
    // A name with nothing to see reads as a blank line in the lists.
    if (!seen)
        return false;
    // Unpaired surrogates cannot be written as a file name.
    return QString::fromUtf8(name.toUtf8()) == name;
}

QStringList MacroFolder::listMacroNames(const QString &folder)
{
    // Reached through a link, the folder is the user's own elsewhere: none of it is a macro.
    if (throughLink(folder))
        return {};
    recoverRenames(folder);
    QStringList names;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString fileName = entry.fileName();
        // This match is case-sensitive: "Jump.INI" is not listed, yet macroFileExists() still
        // treats the name as taken.
        if (!fileName.endsWith(iniSuffix))
            continue;
        const QString name = fileName.left(fileName.size() - iniSuffix.size());
        if (isValidMacroName(name))
            names.append(name);
    }
    return names;
}

// Compares whole entries without regard to case, and folders or hidden entries also occupy a name.
// The exception must match exactly: with "jump" excepted, a separate "Jump.ini" still counts. The
// folder is not checked for links here.
bool MacroFolder::macroFileExists(const QString &name, const QString &folder, const QString &except)
{
    const QString wanted = name + iniSuffix;
    const QString own = except.isEmpty() ? QString() : except + iniSuffix;
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0 && entry != own)
            return true;
    }
    return false;
}

QString MacroFolder::renameStepPath(const QString &name, const QString &folder)
{
    return folder + QLatin1Char('/') + renamePrefix + name + renameSuffix;
}

void MacroFolder::recoverRenames(const QString &folder)
{
    if (throughLink(folder))
        return;
    const QStringList entries = QDir(folder).entryList(
        { renamePrefix + QLatin1Char('*') + renameSuffix }, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        // The new name sits between prefix and suffix: ".rename-Jump.tmp" has 16 characters, less
        // 8 and 4, which leaves "Jump".
        const QString name
            = entry.mid(renamePrefix.size(), entry.size() - renamePrefix.size() - renameSuffix.size());
        // When the name is already taken, the hidden file stays where it is, so recovery replaces
        // no existing macro.
        if (!isValidMacroName(name) || macroFileExists(name, folder))
            continue;
        WholeFile::rename(folder + QLatin1Char('/') + entry, filePath(name, folder), AppDataDir());
    }
}

QString MacroFolder::cutToUtf8Bytes(const QString &text, int maxBytes)
{
    int bytes = 0;
    int end = 0;
    while (end < text.size()) {
        // A surrogate pair is measured and kept as one unit, since half of it is no valid
        // character.
        const bool pair
            = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        const int size = text.mid(end, units).toUtf8().size();
        // Stops at the first character that does not fit: with a limit of 4, "aé€" takes 1 + 2
        // bytes, the 3 of "€" would make 6, and "aé" is returned.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

QByteArray MacroFolder::nameFieldBytes(const QString &name)
{
    return cutToUtf8Bytes(name, MaxNameBytes).toUtf8();
}

QString MacroFolder::nameFromField(const char *field, int size)
{
    const QByteArray bytes(field, size);
    // A name that fills the field has no terminating zero, so the whole field is then used.
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}
