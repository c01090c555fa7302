#pragma once

// Screen metrics used for the start-up scale factor and the font scaling. Tests
// pin them; otherwise they come from the primary screen.
namespace Screen
{
// Physical width of the primary screen in pixels. May be called before the
// application object exists: then it asks the X server directly (0 when the
// platform is neither X11 nor offscreen, or no server answers).
int primaryWidth();
// Closes the connection primaryWidth opened before the application object existed;
// call once the application has its own.
void releaseServerConnection();
// Horizontal logical resolution in dots per inch.
int logicalDpiX();
void pin(int width, int dpiX);
void unpin();
} // namespace Screen
