#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

class QProcess;

// This test program started again as a child run, with env (a variable of it tells the
// program to be the child), and waited for up to limitMs; a run that does not end by
// then is killed.
struct ChildRun {
    bool ended = false;
    int exitCode = -1; // -1 when the run crashed or was killed
    int signal = 0; // the signal that ended a run that crashed or was killed
    QByteArray out;
    QByteArray errors;
};
ChildRun runThisProgram(const QProcessEnvironment &env, int limitMs);

// Whether the process has ended, waiting up to limitMs. A child's end reaches QProcess
// through SIGCHLD. Under ThreadSanitizer a SIGCHLD the kernel hands to a thread blocked
// inside an uninstrumented library (QtTest's watchdog) stays there until that thread
// wakes, minutes later; so the wait goes in slices, each raising SIGCHLD on this thread,
// which has Qt look at its children again.
bool childEnded(QProcess &process, int limitMs);
// Kills the process if it still runs and waits up to 5 s for its end, so its QProcess
// can go without leaving it behind.
void killChild(QProcess &process);
