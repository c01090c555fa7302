#include "ChildRun.h"

#include <QCoreApplication>
#include <QProcess>

ChildRun runThisProgram(const QProcessEnvironment &env, int limitMs)
{
    ChildRun run;
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    run.ended = child.waitForFinished(limitMs);
    if (!run.ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    if (run.ended && child.exitStatus() == QProcess::NormalExit)
        run.exitCode = child.exitCode();
    // After a crash QProcess gives the signal as the exit code.
    else if (run.ended)
        run.signal = child.exitCode();
    run.out = child.readAllStandardOutput();
    run.errors = child.readAllStandardError();
    return run;
}
