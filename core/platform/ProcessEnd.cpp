#include "core/platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

void EndProcess(int code)
{
    std::fflush(nullptr);
    std::quick_exit(code);
}
