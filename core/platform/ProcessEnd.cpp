#include "core/platform/ProcessEnd.h"

#include "hidusb/ProcessEnd.h"

#include <cstdio>
#include <unistd.h>

void EndProcess(int code)
{
    HIDUsb_WritePendingNow();
    std::fflush(nullptr);
    ::_exit(code);
}
