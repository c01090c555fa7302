#pragma once

#include "core/macro/MacroFile.h"

#include <QString>

// Step lines added after what a macro's file holds, written whole through the program's
// writer: a second kind of macro write for the full-disk and link tests. The program
// itself always rewrites a macro's file from its steps (MacroFile::save).
namespace MacroStepsAppended
{
// False when the name is invalid, the file is missing or the write failed.
bool append(const QString &name, const MacroSteps &steps, const QString &folder);
} // namespace MacroStepsAppended
