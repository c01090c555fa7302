#include "core/platform/FileSizeLimit.h"

#include <csignal>
#include <cstring>

namespace
{
// Caught, not ignored: a caught signal goes back to its default in the programs started
// from here, an ignored one would stay ignored in them.
void onFileSizeLimit(int)
{
}
} // namespace

void FileSizeLimit::meetAsRefusal()
{
    struct sigaction caught;
    std::memset(&caught, 0, sizeof caught);
    caught.sa_handler = onFileSizeLimit;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &caught, nullptr);
}
