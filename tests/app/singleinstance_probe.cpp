// Takes the application's single-instance lock as the application does, says
// "claimed", "running" or "unavailable" (no place for the lock) on stdout; when
// claimed, holds the lock until its stdin closes.
#include "core/hub/Globals.h"
#include "core/platform/SingleInstance.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    SingleInstance guard(AppName);
    const bool running = guard.anotherIsRunning();
    std::puts(guard.unavailable() ? "unavailable" : running ? "running" : "claimed");
    std::fflush(stdout);
    if (running || guard.unavailable())
        return 3;
    char c;
    while (::read(0, &c, 1) > 0) { }
    return 0;
}
