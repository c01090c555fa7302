#pragma once

// Whether the desktop offers a system tray. Tests pin the answer to drive the
// window's tray path on a desktop that has none.
namespace SystemTray
{
bool available();
void pin(bool available);
void unpin();
} // namespace SystemTray
