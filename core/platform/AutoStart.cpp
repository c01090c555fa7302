#include "core/platform/AutoStart.h"

#include "core/platform/AppPaths.h"
#include "io/WholeFile.h"

#include <QFileInfo>
#include <QFile>

namespace
{
// Characters that make a desktop-entry argument need quotes.
bool needsQuotes(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : arg) {
        if (reserved.contains(c))
            return true;
    }
    return arg.isEmpty();
}

// A string value of a desktop entry: a backslash, a line break, a tab and a carriage
// return are written as escape sequences.
QString escapeString(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}
} // namespace

QString AutoStart::entryPath(const QString &name)
{
    QString file = name;
    file.replace(QLatin1Char('/'), QLatin1Char('_'));
    return ConfigHome() + QStringLiteral("/autostart/") + file + QStringLiteral(".desktop");
}

QString AutoStart::execValue(const QString &programPath)
{
    QString arg;
    if (needsQuotes(programPath)) {
        arg = QStringLiteral("\"");
        for (const QChar c : programPath) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                arg += QLatin1Char('\\');
            arg += c;
        }
        arg += QLatin1Char('"');
    } else {
        arg = programPath;
    }
    // The quoting escapes are read after the string escapes, so their backslashes are
    // escaped once more; a percent sign would start a field code.
    return escapeString(arg).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

bool AutoStart::enable(const QString &name, const QString &programPath)
{
    // TryExec: once the program is removed, the desktop skips the entry instead of
    // failing to start what it names.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nTryExec=%2\nExec=%3\n")
                             .arg(escapeString(name), escapeString(programPath), execValue(programPath));
    // The autostart folder is the desktop's, shared with other programs: a link there is
    // the user's own setup. Only the entry itself is never written through a link.
    return WholeFile::write(entryPath(name), text.toUtf8(), QFileInfo(entryPath(name)).path()).ok;
}

bool AutoStart::disable(const QString &name)
{
    QFile file(entryPath(name));
    return !file.exists() || file.remove();
}
