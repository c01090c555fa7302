#include "core/platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

// The sanitizer builds: gcc names them with its macros, clang answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VARNDEL_END_CHECKS_LEAKS 1
#elif defined(__SANITIZE_THREAD__)
#define VARNDEL_END_CHECKS_RACES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNDEL_END_CHECKS_LEAKS 1
#elif __has_feature(thread_sanitizer)
#define VARNDEL_END_CHECKS_RACES 1
#endif
#endif

#if defined(VARNDEL_END_CHECKS_LEAKS)
#include <sanitizer/lsan_interface.h>
#elif defined(VARNDEL_END_CHECKS_RACES)
#include <atomic>
#include <unistd.h>
#endif

#if defined(VARNDEL_END_CHECKS_LEAKS) || defined(VARNDEL_END_CHECKS_RACES)
namespace
{
#if defined(VARNDEL_END_CHECKS_RACES)
std::atomic<int> endCode { 0 };
#endif

// quick_exit skips the sanitizers' own end of the process: LeakSanitizer's check runs
// from atexit, and ThreadSanitizer's exit code is set by its interceptor of _exit, which
// quick_exit's call inside the C library passes by. This handler ends the process as
// they see it, once every other at_quick_exit handler ran (their work and memory are
// then done with), with the exit code a report of theirs gives.
void endAsTheSanitizersSee()
{
#if defined(VARNDEL_END_CHECKS_LEAKS)
    // The check the end of the process makes: it reports leaks and exits with its code.
    __lsan_do_leak_check();
#else
    // Through the interceptor: after any report the process ends with the sanitizer's
    // exit code, else with the program's.
    _exit(endCode.load());
#endif
}

// Registered before main, so before every handler the program registers as it runs:
// handlers run in the reverse order, this one last.
[[maybe_unused]] const bool endRegistered = std::at_quick_exit(endAsTheSanitizersSee) == 0;
} // namespace
#endif

void EndProcess(int code)
{
#if defined(VARNDEL_END_CHECKS_RACES)
    endCode = code;
#endif
    std::fflush(nullptr);
    std::quick_exit(code);
}
