#pragma once

// Ends the process at once, without its exit handlers: the libraries' and Qt's statics
// (the picture cache, the font database, each library's own end) are not taken apart
// one by one, which was most of the time leaving took. Nothing of ours waits for
// them: our files are written whole when they change, and what the device library
// still holds and the C streams' buffers are written here first.
[[noreturn]] void EndProcess(int code);
