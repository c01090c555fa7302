#include "core/platform/AppPaths.h"

#include "core/platform/AppName.h"

#include <QCoreApplication>
#include <QDir>

namespace
{
QString xdgHome(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + fallbackBelowHome;
}
} // namespace

QString DataHome()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString ConfigHome()
{
    return xdgHome("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString AppDataDir()
{
    return DataHome() + QLatin1Char('/') + AppName;
}

QString AppDir()
{
    return QCoreApplication::applicationDirPath();
}
