#include "core/devicelink/MacroFileCommands.h"

#include "core/devicelink/KeyMacroBindings.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFolder.h"

MacroFileCommands::NameCheck MacroFileCommands::checkNewName(
    const QString &name, const QStringList &listed, const QString &renaming)
{
    // Behind a link the folder's names are the user's own: none is judged taken or free.
    if (MacroFolder::throughLink())
        return NameCheck::FolderLinked;
    if (!MacroFolder::isValidMacroName(name))
        return NameCheck::Invalid;
    // Any file of the name, listed or not and in any case, stays untouched.
    bool taken = name == renaming;
    for (const QString &other : listed) {
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            taken = taken || renaming.isEmpty() || other != renaming;
    }
    if (taken || MacroFolder::macroFileExists(name, MacroFolder::path(), renaming))
        return NameCheck::Taken;
    return NameCheck::Accepted;
}

MacroFile::Created MacroFileCommands::create(const QString &name)
{
    return MacroFile::create(name, MacroFolder::path());
}

bool MacroFileCommands::heldOnAnotherProfile(const QString &name)
{
    // A key of another profile would keep the old name, and its next read would bring
    // the file back from its record.
    return KeyMacroBindings::heldOnAnotherProfile(name);
}

MacroFileCommands::Result MacroFileCommands::remove(const QString &name, const QString &deletedName)
{
    // A file that cannot go leaves its keys holding it: with the folder linked, none goes.
    if (MacroFolder::throughLink())
        return Result::FolderLinked;
    // The mouse lets go of the macro first. While a record still holds it (the mouse
    // away, a refused write) the macro stays whole, or the next read would bring its
    // file back; the writers have told the user.
    emit PostMsg::Instance()->SigDeleteMacroButton(deletedName);
    if (keysStillHold(name))
        return Result::StillHeld;
    // Failed, the file stays a macro bound to none.
    return MacroFile::remove(name, MacroFolder::path()) ? Result::Done : Result::FileFailed;
}

MacroFileCommands::Result MacroFileCommands::rename(const QString &oldName, const QString &newName)
{
    if (MacroFolder::throughLink())
        return Result::FolderLinked;
    // The keys take the new name first; while any record keeps the old one (the mouse
    // away, a refused write) the file keeps it too, and the writers have told the user.
    const bool bound = !MacroFile::keysHolding(SettingsImage::snapshot(), oldName).isEmpty();
    emit PostMsg::Instance()->SigMacroRename(oldName, newName);
    if (keysStillHold(oldName))
        return Result::StillHeld;
    if (!MacroFile::rename(oldName, newName, MacroFolder::path())) {
        // The macro keeps its name, and the keys go back to it.
        if (bound)
            emit PostMsg::Instance()->SigMacroRename(newName, oldName);
        return Result::FileFailed;
    }
    return Result::Done;
}

bool MacroFileCommands::keysStillHold(const QString &name)
{
    // A record of the image holds it: the writers have told the user why.
    if (!MacroFile::keysHolding(SettingsImage::snapshot(), name).isEmpty())
        return true;
    // The keys on show come from the model's cache while the opened mouse is away and
    // not read: the image is another device's, so no key let go of the macro.
    FlashDataMap shown;
    if (!KeyMacroBindings::shownImage(&shown) || MacroFile::keysHolding(shown, name).isEmpty())
        return false;
    CheckDeviceOnLine();
    return true;
}

bool MacroFileCommands::exportTo(
    const QString &path, const QString &name, int repeatMode, const MacroSteps &steps)
{
    return MacroExportFile::write(path, name, repeatMode, steps);
}

MacroExportFile::ImportResult MacroFileCommands::importFrom(const QString &path, const QStringList &listed)
{
    return MacroExportFile::importFile(path, MacroFolder::path(), listed);
}
