/*
 * Carries a macro from its saved file to a key's record, and turns the name in a record back into
 * that of an existing file.
 */
#include "core/devicelink/MacroTransfer.h"

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"

#include <QFileInfo>

namespace MacroTransfer
{
bool SendSavedMacro(const QString &name, int index)
{
    const std::optional<MacroFile::Contents> contents = MacroFile::load(name, MacroFolder::path());
    if (!contents)
        return false;
    const MacroRecord record = MacroFile::recordFromSteps(name, contents->steps);
    // The index is used as given, so callers pass one that keyFunction has.
    const KeyFunction function = SettingsImage::snapshot().keyFunction[index];
    return SetFlashKeyMacro(index, function, record);
}

QString FileNameOfRecord(const MacroRecord &record)
{
    const QString name = MacroFolder::nameFromField(record.name, MacroRecord::MaxNameBytes);
    if (!MacroFolder::isValidMacroName(name) || MacroFolder::throughLink())
        return QString();
    const QFileInfo file(MacroFolder::filePath(name));
    // isFile() follows a link to its target, so links are ruled out by a test of their own.
    return file.isFile() && !file.isSymLink() ? name : QString();
}
} // namespace MacroTransfer
