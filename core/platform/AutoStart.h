#pragma once

#include <QString>

// Starting the application with the desktop session: an XDG autostart entry,
// <config home>/autostart/<name>.desktop, the config home as ConfigHome() gives it.
namespace AutoStart
{
QString entryPath(const QString &name);
// The Exec= value for a program path, quoted and escaped as desktop entries require.
QString execValue(const QString &programPath);
// Writes the entry whole, naming the program twice: TryExec= (skipped by the desktop once
// the program is gone) and Exec=; false when it could not be, the old entry then standing
// byte for byte. A link at the entry is not written through; the autostart folder may be one.
bool enable(const QString &name, const QString &programPath);
// Removes the entry; true when none is left.
bool disable(const QString &name);
} // namespace AutoStart
