#pragma once

// The image record belongs to the device library; this name stays for code written
// before it moved there. Include "hidusb/FlashDataMap.h" in new code.
#include "hidusb/FlashDataMap.h"
