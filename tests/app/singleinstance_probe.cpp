// Takes the application's locks as the application does and says on stdout, a line each:
// "claimed", "running" or "unavailable" (no place for the data folder's lock); when
// claimed, "config alone" (it would sweep the config folder) or "config shared". Then it
// holds them until its stdin closes. With "--start-child" it first starts a program that
// outlives it (sleep 60) as the application starts the desktop's mouse settings, and
// says "child <its process id>".
#include "core/platform/SingleInstance.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char *argv[])
{
    SingleInstance guard;
    const bool running = guard.anotherIsRunning();
    std::puts(guard.unavailable() ? "unavailable" : running ? "running" : "claimed");
    std::fflush(stdout);
    if (running || guard.unavailable())
        return 3;
    std::puts(guard.shareConfigFolder({}) ? "config alone" : "config shared");
    if (argc > 1 && std::strcmp(argv[1], "--start-child") == 0) {
        // Its standard streams away from the test's pipes, every other descriptor as it is.
        posix_spawn_file_actions_t streams;
        posix_spawn_file_actions_init(&streams);
        for (int fd : { 0, 1, 2 })
            posix_spawn_file_actions_addopen(&streams, fd, "/dev/null", O_RDWR, 0);
        char sleep[] = "sleep";
        char seconds[] = "60";
        char *childArgv[] = { sleep, seconds, nullptr };
        pid_t child = 0;
        const int spawned = posix_spawnp(&child, "sleep", &streams, nullptr, childArgv, environ);
        posix_spawn_file_actions_destroy(&streams);
        if (spawned != 0)
            return 4;
        std::printf("child %d\n", int(child));
    }
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) { }
    return 0;
}
