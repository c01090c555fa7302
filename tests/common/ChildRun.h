#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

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
