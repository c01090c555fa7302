#pragma once

// The hot-plug callback of the configuration window, installed with StartUsbChanged
// while it shows: follows the opened device when it is unplugged, re-plugged or
// reached by cable, and refreshes the update marks of a wired mouse.
void MainPageUsbChangedCallback();
