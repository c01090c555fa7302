#pragma once

#include <QtGlobal>

#include <ctime>

// CPU time used so far, in nanoseconds. Unlike the wall clock it does not grow while
// other work on a busy machine holds the core, so a test can hold work against a limit
// with it where a wall-clock limit would measure the machine's load.
inline qint64 cpuTimeNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
// This thread's.
inline qint64 threadCpuNs()
{
    return cpuTimeNs(CLOCK_THREAD_CPUTIME_ID);
}
// All the threads' of this process: the library's and a worker's as well as the caller's.
inline qint64 processCpuNs()
{
    return cpuTimeNs(CLOCK_PROCESS_CPUTIME_ID);
}
