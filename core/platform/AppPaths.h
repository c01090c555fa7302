#pragma once

#include <QString>

// The user's data and config homes: $XDG_DATA_HOME and $XDG_CONFIG_HOME when they are
// absolute paths, else ~/.local/share and ~/.config. A relative value is ignored, as
// the XDG rules say: it would name a folder below whatever the working folder is.
QString DataHome();
QString ConfigHome();
// The user's data folder of the application: DataHome() + "/" + AppName.
QString AppDataDir();
// The user's config folder of the application, where its registry keys lie:
// ConfigHome() + "/Software/" + AppName.
QString AppConfigDir();
// The folder of the executable, where the shipped files lie.
QString AppDir();
