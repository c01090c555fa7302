#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The folder of the user's macro files and the rules every macro name obeys. A
// name becomes a file path, and names arrive from typing, pasting, imported files
// and the device: all of them pass isValidMacroName before any file is touched.
namespace MacroFolder
{
constexpr int MaxNameBytes = 30;

// The data folder's "usersetting/MacroPage".
QString path();
// The first of "usersetting" and "usersetting/MacroPage" that is a link; empty when neither
// is. Nothing is listed, read or written through it: every macro command checks it before
// anything else and gives it as its reason (the macro page also tells it once as it shows).
QString linkedFolder();
// Whether the folder is reached through a link below the data folder (linkedFolder() for
// the macro folder); a folder outside the data folder is judged by itself alone.
bool throughLink(const QString &folder = path());
// The file of a macro: the folder, "/", the name and ".ini".
QString filePath(const QString &name, const QString &folder = path());

// One plain path component of 1..30 UTF-8 bytes: no "/" or "\", no "..", no
// leading ".", no ".ini" inside, no control character, none of :*?"<>|, no text
// direction mark, and something to see (not white space and invisible marks only).
bool isValidMacroName(const QString &name);
// The macro names of the folder: files (no symbolic links) whose names end in
// ".ini" and whose rest is a valid name, less that final ".ini", ordered by name
// ignoring case; none in a folder reached through a link. A case rename cut short is
// finished first (recoverRenames).
QStringList listMacroNames(const QString &folder = path());
// True when a file of the name exists in the folder, whatever the case of its
// letters; the file of `except` (exactly that name) does not count. It looks into the
// folder as it is: its callers refuse a folder reached through a link first.
bool macroFileExists(const QString &name, const QString &folder = path(), const QString &except = QString());

// The hidden name a case rename to `name` passes through.
QString renameStepPath(const QString &name, const QString &folder);
// Gives each file a case rename left at its hidden name the name it was going to,
// unless a file of that name exists in any case; nothing through a link.
void recoverRenames(const QString &folder = path());

// The longest start of text that fits maxBytes of UTF-8, cut on whole characters.
QString cutToUtf8Bytes(const QString &text, int maxBytes);
// The name a device's name field holds: its bytes up to the first zero, UTF-8.
QString nameFromField(const char *field, int size);
// A macro name as the device's 30-byte name field holds it: UTF-8, cut on whole characters.
QByteArray nameFieldBytes(const QString &name);
} // namespace MacroFolder
