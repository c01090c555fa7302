#pragma once

// A file size limit (`ulimit -f`, a service's limit) is met as a refusal, like a full
// disk. By default the kernel ends a process whose write passes the limit with SIGXFSZ,
// its file half written and the change lost. With the signal caught the write fails with
// EFBIG instead: WholeFile returns it as a refusal that may pass later, so the flash is
// held, told once and written when the limit allows, and every other writer (the
// registry, Macro.ini, the caches, the crash report, fontconfig's and Qt's own) sees a
// failed write. Process-wide, so the device library's thread is covered too; set at the
// very start, before any file is written. Programs started from here get the default back.
namespace FileSizeLimit
{
void meetAsRefusal();
} // namespace FileSizeLimit
