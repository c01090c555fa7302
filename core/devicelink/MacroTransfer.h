#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>

// A macro between its file and a mouse key's macro record.
namespace MacroTransfer
{
// Writes the saved file of macro `name` (not the list on screen) into the macro record
// of key `index`, keeping the key's function; false when the file cannot be read or
// the device refuses.
bool SendSavedMacro(const QString &name, int index);
// The record's macro name when it names a macro file of the folder (a regular file,
// not a link, in a folder not reached through one); empty otherwise. The device's name
// becomes a path only once it passes the name rule.
QString FileNameOfRecord(const MacroRecord &record);
} // namespace MacroTransfer
