#pragma once

// Ends the process at once with quick_exit: the libraries' and Qt's statics (the
// picture cache, the font database, each library's own end) are not taken apart one by
// one, which was most of the time leaving took. Our files are written whole when they
// change; what must still happen at the end registers with at_quick_exit (the device
// library's pending flash writes, the folder of picture links), and the C streams'
// buffers are written here. Nothing else ends the process with quick_exit.
// In the sanitizer builds the end is then the one the sanitizers see, after every
// other at_quick_exit handler: LeakSanitizer checks for leaks, and ThreadSanitizer's
// reports set the exit code, as when a program returns from main.
[[noreturn]] void EndProcess(int code);
