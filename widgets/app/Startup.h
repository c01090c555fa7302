#pragma once

// The process frame: housekeeping before any window, the single-instance guard,
// the top window and the event loop. When the event loop ends, the process ends with
// its code; returns only the exit code of a start that another copy answered.
int runApplication(int argc, char *argv[]);
