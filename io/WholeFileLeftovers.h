#pragma once

#include <QString>
#include <QStringList>

// The writer's temporary files and what a write cut short leaves of them. WholeFile
// names each temporary file itself, beside its target, hidden and with a mark of the
// program's own: ".<name>.varndel-partial-XXXXXX" (six random ASCII letters or digits).
// A process killed between the write and the rename leaves it there for good; nothing
// else carries the mark, so the sweep can tell the writer's files from the user's
// ("Macro.ini.backup", "today.log.Monday" and their like stay).
namespace WholeFile
{
// The mark and the random part add this many bytes to the target's name: a target whose
// name is longer than NAME_MAX less these cannot be written (ENAMETOOLONG), never cut.
constexpr int TemporaryNameExtraBytes = 24;

// A fresh temporary name for a file of this name (a name, not a path).
QString temporaryName(const QString &targetName);
// Whether a file name is one temporaryName gives.
bool isLeftoverName(const QString &fileName);
// Removes every regular file below root whose name the writer gives its temporary
// files, and nothing else. No link is followed or removed: a folder reached through a
// link is not searched (root itself may be a link the user made). Nor is a folder below
// root that holds an entry named one of keepOutMarks (another running copy's own folder,
// marked by its lock file, where a write of that copy's may be under way). Returns the
// paths removed.
QStringList removeLeftovers(const QString &root, const QStringList &keepOutMarks = {});
} // namespace WholeFile
