/*
 * Joins the XDG homes and AppName into the application's folders.
 */
#include "core/platform/AppPaths.h"

#include "core/platform/AppName.h"
#include "io/XdgHome.h"

#include <QCoreApplication>
#include <QDir>

QString DataHome()
{
    return XdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString ConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString AppDataDir()
{
    return DataHome() + QLatin1Char('/') + AppName;
}

QString AppConfigDir()
{
    return ConfigHome() + QStringLiteral("/Software/") + AppName;
}

QString AppDir()
{
    // Needs the application object: before it exists Qt warns and gives an empty path.
    return QCoreApplication::applicationDirPath();
}
