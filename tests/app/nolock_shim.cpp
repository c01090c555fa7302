// Loaded with LD_PRELOAD into a child a test starts (the application or the probe): flock
// fails there as on a file system that takes no locks, for every descriptor whose file
// lies in or below one of the folders VARNDEL_TEST_NO_LOCKS names (real paths, separated
// by ':'), with the error VARNDEL_TEST_NO_LOCKS_ERROR names: ENOLCK (the default),
// EOPNOTSUPP or ENOSYS. Every other flock goes to the C library's. With
// VARNDEL_TEST_CLOSED_TWICE set, a close() of a descriptor that is not open (a second close
// of one, which would close whatever another thread had opened under its number meanwhile)
// is told on the error output: "closed a descriptor not open: <number>".
//
// With VARNDEL_TEST_SHARED_TMP naming a folder, the system temporary folder's
// "/tmp/varndel-driver-..." is that folder's "varndel-driver-..." for mkdir, open, stat and
// lstat (what the guard calls on it), so a test's copies meet there as they would in /tmp,
// never in the user's own, while the program still names /tmp in what it says. A name
// "varndel-driver-..." at the root of the file system is never made: mkdir refuses it
// (EACCES), as it would a user.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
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

const char SharedName[] = "/tmp/varndel-driver-";

// The path a test's copy meets for `path`: itself, or in the test's shared temporary folder
// (written to `buffer`).
const char *sharedPath(const char *path, char *buffer, size_t size)
{
    const char *shared = std::getenv("VARNDEL_TEST_SHARED_TMP");
    if (!path || !shared || !*shared || std::strncmp(path, SharedName, sizeof SharedName - 1) != 0)
        return path;
    const int length = std::snprintf(buffer, size, "%s/%s", shared, path + std::strlen("/tmp/"));
    return length > 0 && size_t(length) < size ? buffer : path;
}

template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int openAs(const char *name, const char *path, int flags, va_list arguments)
{
    using Open = int (*)(const char *, int, ...);
    static const Open plain = next<Open>("open");
    static const Open large = next<Open>("open64");
    const Open call = std::strcmp(name, "open") == 0 ? plain : large;
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        mode = mode_t(va_arg(arguments, int));
    if (!call) {
        errno = ENOSYS;
        return -1;
    }
    char buffer[4096];
    return call(sharedPath(path, buffer, sizeof buffer), flags, mode);
}

// `call` (the next library's) on the path a test's copy meets.
template <typename Argument>
int atSharedPath(int (*call)(const char *, Argument), const char *path, Argument argument)
{
    if (!call) {
        errno = ENOSYS;
        return -1;
    }
    char buffer[4096];
    return call(sharedPath(path, buffer, sizeof buffer), argument);
}
} // namespace

extern "C" int mkdir(const char *path, mode_t mode)
{
    using Mkdir = int (*)(const char *, mode_t);
    static const Mkdir call = next<Mkdir>("mkdir");
    // "/varndel-driver-", the shared name without its "/tmp".
    if (std::getenv("VARNDEL_TEST_SHARED_TMP")
        && std::strncmp(path, SharedName + 4, sizeof SharedName - 5) == 0) {
        errno = EACCES;
        return -1;
    }
    return atSharedPath(call, path, mode);
}

extern "C" int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAs("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAs("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int stat(const char *path, struct stat *info)
{
    using Call = int (*)(const char *, struct stat *);
    static const Call call = next<Call>("stat");
    return atSharedPath(call, path, info);
}

extern "C" int stat64(const char *path, struct stat64 *info)
{
    using Call = int (*)(const char *, struct stat64 *);
    static const Call call = next<Call>("stat64");
    return atSharedPath(call, path, info);
}

extern "C" int lstat(const char *path, struct stat *info)
{
    using Call = int (*)(const char *, struct stat *);
    static const Call call = next<Call>("lstat");
    return atSharedPath(call, path, info);
}

extern "C" int lstat64(const char *path, struct stat64 *info)
{
    using Call = int (*)(const char *, struct stat64 *);
    static const Call call = next<Call>("lstat64");
    return atSharedPath(call, path, info);
}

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
