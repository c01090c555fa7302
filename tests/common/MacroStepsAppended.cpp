/*
 * Adds step lines to a macro's file by reading it whole, joining the new lines in memory and
 * writing the result back.
 */
#include "MacroStepsAppended.h"

#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "io/BoundedFile.h"
#include "io/WholeFile.h"

bool MacroStepsAppended::append(const QString &name, const MacroSteps &steps, const QString &folder)
{
    if (!MacroFolder::isValidMacroName(name))
        return false;
    const QString path = MacroFolder::filePath(name, folder);
    // A failed read ends before any write.
    const BoundedFile::Result old = BoundedFile::read(path, MacroFile::MaxFileBytes);
    if (!old.ok())
        return false;
    return WholeFile::write(path, old.bytes + MacroFile::stepLines(steps), AppDataDir()).ok;
}
