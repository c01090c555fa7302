#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Opens the desktop's own mouse settings: the first settings program found on PATH,
// started detached with fixed arguments.
namespace MouseSettingsLauncher
{
struct Program {
    QString program;
    QStringList arguments;
};
// The known settings programs, in the order they are tried.
QList<Program> candidates();
// False when no settings program exists or it did not start.
bool launch();

// Tests replace how a program is found and started, so no real program runs.
using Finder = std::function<QString(const QString &program)>;
using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;
void setFinder(Finder finder);
void setStarter(Starter starter);
} // namespace MouseSettingsLauncher
