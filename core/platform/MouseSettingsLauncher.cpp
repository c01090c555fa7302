/*
 * Tries a fixed list of settings programs in order, resolves each name to a path and starts the
 * first that resolves. Lookup and start each go through a replaceable function kept in a static;
 * while that is empty, Qt's own call is used.
 */
#include "core/platform/MouseSettingsLauncher.h"

#include <QProcess>
#include <QStandardPaths>

namespace
{
MouseSettingsLauncher::Finder &finder()
{
    // Built on first use, so a setter called during another file's static initialisation still
    // finds it constructed.
    static MouseSettingsLauncher::Finder f;
    return f;
}
MouseSettingsLauncher::Starter &starter()
{
    static MouseSettingsLauncher::Starter s;
    return s;
}
} // namespace

QList<MouseSettingsLauncher::Program> MouseSettingsLauncher::candidates()
{
    return {
        { QStringLiteral("gnome-control-center"), { QStringLiteral("mouse") } },
        { QStringLiteral("systemsettings5"), { QStringLiteral("kcm_mouse") } },
        { QStringLiteral("systemsettings"), { QStringLiteral("kcm_mouse") } },
        { QStringLiteral("kcmshell5"), { QStringLiteral("mouse") } },
        { QStringLiteral("cinnamon-settings"), { QStringLiteral("mouse") } },
        { QStringLiteral("xfce4-mouse-settings"), {} },
        { QStringLiteral("mate-mouse-properties"), {} },
        { QStringLiteral("lxqt-config-input"), {} },
    };
}

bool MouseSettingsLauncher::launch()
{
    for (const Program &p : candidates()) {
        const QString path = finder() ? finder()(p.program) : QStandardPaths::findExecutable(p.program);
        if (path.isEmpty())
            continue;
        // The first program found settles the result: if its start fails, false is returned and
        // later candidates are not tried.
        return starter() ? starter()(path, p.arguments) : QProcess::startDetached(path, p.arguments);
    }
    return false;
}

void MouseSettingsLauncher::setFinder(Finder f)
{
    finder() = std::move(f);
}

void MouseSettingsLauncher::setStarter(Starter s)
{
    starter() = std::move(s);
}
