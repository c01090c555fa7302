#pragma once

#include "hidusb/FlashDataMap.h"

// Hands the key page an image as a full read of the mouse does: SigUpDataLightUIButton
// emitted from another thread over its blocking connection. False (with a warning)
// when the page has not taken it within 5 s.
bool deliverKeyPageImage(const FlashDataMap &image);
