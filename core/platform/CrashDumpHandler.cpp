#include "core/platform/CrashDumpHandler.h"

#include "core/platform/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Prepared at install time: the handler must not allocate.
char exceptionDir[4096];
// Seconds east of UTC when the handler was installed. localtime_r may load the zone
// file and allocate, which hangs a crash that struck inside malloc.
long utcOffset = 0;

void writeText(int fd, const char *text)
{
    const ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

// A fixed table: strsignal may translate and allocate, which a crash inside malloc
// would turn into a hang.
const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGBUS:
        return "SIGBUS";
    default:
        return "fatal signal";
    }
}

// The local time of `now` as "yyyy_MM_dd_hh_mm_ss" by arithmetic alone (days to a
// civil date in the proleptic Gregorian calendar).
void formatStamp(std::time_t now, char *stamp, size_t size)
{
    const long long local = static_cast<long long>(now) + utcOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const long long month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    std::snprintf(stamp, size, "%04lld_%02lld_%02lld_%02lld_%02lld_%02lld", year, month, day, seconds / 3600,
        seconds / 60 % 60, seconds % 60);
}

void onFatalSignal(int signal)
{
    CrashDumpHandler::TopLevelFilter(signal);
}
} // namespace

QString CrashDumpHandler::DumpFileName()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"))
        + QStringLiteral(".dmp");
}

void CrashDumpHandler::InstallExceptionFilter()
{
    const QByteArray dir = QFile::encodeName(AppDataDir() + QStringLiteral("/Exception"));
    std::snprintf(exceptionDir, sizeof exceptionDir, "%s", dir.constData());
    // The first backtrace() loads its unwinder, which allocates: do that now, not in the handler.
    void *frame[1];
    ::backtrace(frame, 1);
    const std::time_t now = std::time(nullptr);
    std::tm local;
    if (localtime_r(&now, &local))
        utcOffset = local.tm_gmtoff;
    // A stack overflow leaves no stack to run the handler on: the installing thread
    // (the GUI thread, which reads the files) gets a spare one, once.
    static char alternateStack[256 * 1024];
    static bool alternateStackSet = false;
    if (!alternateStackSet) {
        stack_t stack {};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        alternateStackSet = ::sigaltstack(&stack, nullptr) == 0;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : { SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS })
        ::sigaction(s, &action, nullptr);
}

void CrashDumpHandler::TopLevelFilter(int signal)
{
    ::mkdir(exceptionDir, 0755);
    // Room for the widest numbers the stamp's format can print, so nothing is cut.
    char stamp[128];
    char name[sizeof stamp + 16];
    formatStamp(std::time(nullptr), stamp, sizeof stamp);
    std::snprintf(name, sizeof name, "%s.dmp", stamp);

    // The folder itself is not followed when it is a link: the report would land among
    // the user's own files elsewhere.
    const int folder = ::open(exceptionDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Only a new file: a report of an earlier crash in the same second stays, and
    // whatever else holds the name (a link, a FIFO that would hold the exit up for
    // good) is passed over for a numbered name.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = folder >= 0 ? ::openat(folder, name, flags, 0644) : -1;
    for (int number = 1; folder >= 0 && fd < 0 && errno == EEXIST && number < 10; ++number) {
        std::snprintf(name, sizeof name, "%s_%d.dmp", stamp, number);
        fd = ::openat(folder, name, flags, 0644);
    }
    if (folder >= 0)
        ::close(folder);
    if (fd >= 0) {
        char line[128];
        std::snprintf(line, sizeof line, "signal %d (%s)\nthread %ld\nbacktrace:\n", signal,
            signalName(signal), long(::syscall(SYS_gettid)));
        writeText(fd, line);
        void *frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    std::signal(signal, SIG_DFL);
    // The system call itself rather than _exit: a sanitizer's _exit runs its own
    // finaliser, which waits for a lock the interrupted thread may hold, forever.
    ::syscall(SYS_exit_group, 128 + signal);
}
