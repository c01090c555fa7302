#pragma once

#include "HIDUsb.h"

// Writes now what the device library would otherwise write a moment later or from its
// exit handlers (the simulated mice's flash files), for a process that is about to
// end without running them. Not part of the device API: our own process end calls it.
HIDUSB_API void HIDUsb_WritePendingNow();
