#include "core/platform/FileSizeLimit.h"

#include <csignal>
#include <cstring>

void FileSizeLimit::meetAsRefusal()
{
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
