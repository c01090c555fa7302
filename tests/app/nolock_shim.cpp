// Loaded with LD_PRELOAD into a child a test starts (the application or the probe): flock
// fails there as on a file system that takes no locks, for every descriptor whose file
// lies in or below one of the folders VARNDEL_TEST_NO_LOCKS names (real paths, separated
// by ':'), with the error VARNDEL_TEST_NO_LOCKS_ERROR names: ENOLCK (the default),
// EOPNOTSUPP or ENOSYS. Every other flock goes to the C library's. With
// VARNDEL_TEST_CLOSED_TWICE set, a close() of a descriptor that is not open (a second close
// of one, which would close whatever another thread had opened under its number meanwhile)
// is told on the error output: "closed a descriptor not open: <number>".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
bool below(const char *path, const char *folder, size_t length)
{
    return length > 0 && std::strncmp(path, folder, length) == 0
        && (path[length] == '\0' || path[length] == '/');
}

bool takesNoLocks(int fd)
{
    const char *folders = std::getenv("VARNDEL_TEST_NO_LOCKS");
    if (!folders || !*folders)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t size = ::readlink(link, path, sizeof path - 1);
    if (size <= 0)
        return false;
    path[size] = '\0';
    for (const char *folder = folders; *folder;) {
        const char *end = std::strchr(folder, ':');
        const size_t length = end ? size_t(end - folder) : std::strlen(folder);
        if (below(path, folder, length))
            return true;
        folder += length + (end ? 1 : 0);
    }
    return false;
}

int noLocksError()
{
    const char *name = std::getenv("VARNDEL_TEST_NO_LOCKS_ERROR");
    if (name && std::strcmp(name, "EOPNOTSUPP") == 0)
        return EOPNOTSUPP;
    if (name && std::strcmp(name, "ENOSYS") == 0)
        return ENOSYS;
    return ENOLCK;
}
} // namespace

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock next = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (takesNoLocks(fd)) {
        errno = noLocksError();
        return -1;
    }
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, operation);
}

extern "C" int close(int fd)
{
    using Close = int (*)(int);
    static const Close next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(fd);
    if (result != 0 && errno == EBADF && std::getenv("VARNDEL_TEST_CLOSED_TWICE")) {
        char line[64];
        const int size = std::snprintf(line, sizeof line, "closed a descriptor not open: %d\n", fd);
        if (size > 0) {
            const ssize_t written = ::write(2, line, size_t(size));
            (void)written;
        }
        errno = EBADF;
    }
    return result;
}
