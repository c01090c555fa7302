#pragma once

// Screen metrics used for the start-up scale factor and the font scaling. Tests
// pin them; otherwise they come from the primary screen.
namespace Screen
{
// Physical width of the primary screen in pixels. May be called before the
// application object exists.
int primaryWidth();
// Horizontal logical resolution in dots per inch.
int logicalDpiX();
void pin(int width, int dpiX);
void unpin();
} // namespace Screen
