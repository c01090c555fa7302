#pragma once

// The process frame: housekeeping before any window, the single-instance guard,
// the top window and the event loop. Returns the process exit code.
int runApplication(int argc, char *argv[]);
