#include "core/platform/AppPaths.h"

#include "core/platform/AppName.h"

#include <QCoreApplication>
#include <QDir>

QString AppDataDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + AppName;
}

QString AppDir()
{
    return QCoreApplication::applicationDirPath();
}
