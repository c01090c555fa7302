#pragma once

#include <QString>

// Writes a crash report into AppDataDir/Exception when the process dies of a fatal
// signal: the signal, the thread and a backtrace, in a file named after the local
// time ("yyyy_MM_dd_hh_mm_ss.dmp"; "yyyy_MM_dd_hh_mm_ss_N.dmp" when that name is
// taken). The process then ends.
class CrashDumpHandler
{
public:
    void InstallExceptionFilter();
    static void TopLevelFilter(int signal);
    // The file name a report written now would get.
    static QString DumpFileName();
};
