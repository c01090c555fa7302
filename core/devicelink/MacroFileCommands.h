#pragma once

#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFile.h"

#include <QString>
#include <QStringList>

// The macro list's commands on the macro files of the folder: a new macro, a delete and
// a rename (the keys that hold the macro first, then its file), an import and an export.
// The macro page asks the user, drives these and shows what they answer. Each that reads
// or writes the folder checks its link (MacroFolder::linkedFolder) before anything else,
// keys included, and answers FolderLinked: no other reason holds behind a link.
class MacroFileCommands
{
public:
    enum class NameCheck {
        Accepted,
        FolderLinked,
        Invalid, // no valid file name
        Taken, // a listed macro or a file of the name, in any case
    };
    // Whether a new or renamed macro may take `name` beside the `listed` macros. The macro
    // being renamed does not count against a change of case of its name.
    static NameCheck checkNewName(
        const QString &name, const QStringList &listed, const QString &renaming = QString());
    // A new, empty file.
    static MacroFile::Created create(const QString &name);

    // True while a key of another profile holds the macro (KeyMacroBindings::heldOnAnotherProfile):
    // a delete or rename reaches only the keys of the profile on show.
    static bool heldOnAnotherProfile(const QString &name);

    enum class Result {
        Done,
        FolderLinked, // nothing done, the keys untouched
        StillHeld, // a key still holds the old name, so its file stays; the user was told
        FileFailed, // the keys have let go (a delete) or gone back (a rename); the file stays
    };
    // The keys let go of the macro (given `deletedName` as the hub's delete names it),
    // then its file goes.
    static Result remove(const QString &name, const QString &deletedName);
    // The keys take the new name, then the file does; a file that keeps its name takes
    // the keys back.
    static Result rename(const QString &oldName, const QString &newName);

    // The macro as an export file at the path the user picked.
    static bool exportTo(const QString &path, const QString &name, int repeatMode, const MacroSteps &steps);
    // The macro of an export file, made a macro file of the folder unless `listed` or the
    // folder has its name (MacroExportFile::importFile).
    static MacroExportFile::ImportResult importFrom(const QString &path, const QStringList &listed);

private:
    // After a delete or rename went to the keys: true, with the user told when the mouse
    // is away, while a key on show still holds the old name.
    static bool keysStillHold(const QString &name);
};
