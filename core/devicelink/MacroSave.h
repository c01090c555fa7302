#pragma once

#include "core/macro/MacroFile.h"

#include <QString>
#include <functional>

// Saving the macro editor's macro: its file first, then the keys of the mouse and profile
// on show that hold it (steps and repeat count through the hub), with what the edits owe
// when the mouse, its profile or its binding changed while the save waited. It keeps the
// marks of the edits made since the last save; the page sets them and shows Save by them.
class MacroSave
{
public:
    // Edits since the last save: steps, and repeat option or cycle count.
    bool stepsChanged = false;
    bool modeChanged = false;

    enum class Outcome {
        FileFailed, // the old file stays; the edits stay marked for the next save
        Saved,
        EditsLeft, // the file is saved and some key has yet to take it: Save stays on
    };
    // Saves `steps` with `repeatMode` as macro `name`: `writeFile` writes the file whole
    // with the first line given (false when it failed), then the keys take it.
    // `tellStepLimit` runs (and may run the event loop) when the steps hold more keys than
    // a device record takes.
    Outcome save(const QString &name, int repeatMode, const MacroSteps &steps,
        const std::function<bool(const QString &firstLine)> &writeFile,
        const std::function<void()> &tellStepLimit);

private:
    // After a save: marks again the steps or count a key bound to the macro refused;
    // true when one did.
    bool keepRefusedEdits(const QString &name, bool stepsSent, bool countSent);
};
