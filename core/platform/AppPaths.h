#pragma once

#include <QString>

// The user's data folder of the application: on this platform the user's data
// location ($XDG_DATA_HOME, default ~/.local/share) + "/" + AppName.
QString AppDataDir();
// The folder of the executable, where the shipped files lie.
QString AppDir();
