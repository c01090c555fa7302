#pragma once

#include <QPoint>

// Where the marker under the DPI stage row rests and where a drop takes it, in the
// stage editor's pixels.
namespace StageMarker
{
// The marker's place under stage 0..7.
QPoint home(int stage);

struct Drop {
    enum Kind {
        Nothing, // back home, nothing chosen
        PastCount, // beyond the last shown stage: the current stage is sent again
        Stage, // the stage in `stage` is chosen
    };
    Kind kind = Nothing;
    int stage = -1;
};
// A marker released at x, coming from stage `from`, with the count list at
// `countIndex` (stages shown minus one).
Drop dropAt(int from, int x, int countIndex);
} // namespace StageMarker
