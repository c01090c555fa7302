#pragma once

#include <QColor>
#include <QPoint>

// Reads the colour the screen shows at a point, for the colour boards of the lighting
// panels. The default grabs the screen under the point; tests put their own picker in
// its place. A session that keeps the screen from applications (Wayland) gives the
// default nothing to read, and neither does a point beyond every screen.
class ScreenColorPicker
{
public:
    virtual ~ScreenColorPicker() = default;

    // The colour at a global position in logical pixels; an invalid colour when the
    // screen could not be read.
    virtual QColor colorAt(const QPoint &globalPosition);

    // The picker in use.
    static ScreenColorPicker *current();
    // Puts a picker in place (not owned); null goes back to the screen's own.
    static void replace(ScreenColorPicker *picker);
};
