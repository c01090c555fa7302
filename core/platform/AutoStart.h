#pragma once

#include <QString>

// Starting the application with the desktop session: an XDG autostart entry,
// <config home>/autostart/<name>.desktop. The config home is $XDG_CONFIG_HOME when
// it is an absolute path, else ~/.config.
namespace AutoStart
{
QString entryPath(const QString &name);
// The Exec= value for a program path, quoted and escaped as desktop entries require.
QString execValue(const QString &programPath);
// Writes the entry whole, naming the program twice: TryExec= (skipped by the desktop once
// the program is gone) and Exec=; false when it could not be written.
bool enable(const QString &name, const QString &programPath);
// Removes the entry; true when none is left.
bool disable(const QString &name);
} // namespace AutoStart
