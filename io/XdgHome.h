#pragma once

#include <QDir>
#include <QString>

// An XDG base folder (XDG_DATA_HOME, XDG_CONFIG_HOME) as the XDG rules give it: the
// variable's value when it is an absolute path, else the default below the home
// folder. Here so the device library and the core read the data folder alike.
inline QString XdgHome(const char *variable, const QString &defaultBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + defaultBelowHome;
}
