#pragma once

#include <QString>
#include <QStringList>

// What a write of WholeFile cut short leaves behind. Its temporary file is named after
// the target, "<name>.XXXXXX" (six ASCII letters, QSaveFile's own template), and lies
// beside it until the rename; a process killed in between leaves it there for good.
namespace WholeFile
{
// Whether a file name is one the writer gives its temporary files: the name of a file
// with an ending (every file the program writes has one), then a dot and six letters.
bool isLeftoverName(const QString &fileName);
// Removes every regular file below root whose name the writer gives its temporary
// files, and nothing else. No link is followed or removed: a folder reached through a
// link is not searched (root itself may be a link the user made). Returns the paths
// removed.
QStringList removeLeftovers(const QString &root);
} // namespace WholeFile
