#pragma once

#include "WaitUntil.h"
#include "hidusb/FlashDataMap.h"

#include <functional>

// Runs an emit on a thread of its own, as the device library or the worker does, and
// runs this thread's events until its blocking connections have returned. False (with
// a warning) when they have not within about 10 s, counted in turns as WAIT_VERIFY
// counts: a machine that stops the whole process for a while costs one turn, not the
// limit.
bool emitFromDeviceThread(const std::function<void()> &emitIt);

// Runs this thread's events until quiet() has held for two turns in a row; false when
// it has not within 10 s. Never blocks this thread for long: the library thread may be
// waiting on it.
bool runEventsUntilQuiet(const std::function<bool()> &quiet);

// Hands the key page an image as a full read of the mouse does: SigUpDataLightUIButton
// emitted from another thread over its blocking connection.
bool deliverKeyPageImage(const FlashDataMap &image);
