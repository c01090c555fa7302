/*
 * Starts the running test program a second time and gathers how it ended and what it printed, on
 * top of a bounded wait that the kill uses too.
 */
#include "ChildRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <pthread.h>

bool childEnded(QProcess &process, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return false;
        // At least 1 ms, at most 250: with 600 ms left the waits are about 250, 250 and 100.
        const qint64 slice = qBound<qint64>(1, deadline.remainingTime(), 250);
        if (process.waitForFinished(int(slice)))
            return true;
        pthread_kill(pthread_self(), SIGCHLD);
    }
    return true;
}

void killChild(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    childEnded(process, 5000);
}

ChildRun runThisProgram(const QProcessEnvironment &env, int limitMs)
{
    ChildRun run;
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    run.ended = childEnded(child, limitMs);
    if (!run.ended)
        killChild(child);
    // A run stopped at the limit takes neither branch and keeps exitCode -1 and signal 0.
    if (run.ended && child.exitStatus() == QProcess::NormalExit)
        run.exitCode = child.exitCode();
    // After a crash QProcess gives the signal as the exit code.
    else if (run.ended)
        run.signal = child.exitCode();
    // Read after a kill too, so what the child printed before it hung is kept.
    run.out = child.readAllStandardOutput();
    run.errors = child.readAllStandardError();
    return run;
}
