#pragma once

#include <QSettings>
#include <memory>

// A per-user registry key opened as native-format settings. keyPath is the path
// below HKEY_CURRENT_USER with "/" or "\" separators, for example
// "Software/VARNDEL Driver/VARNDEL Driver/Mouse Drive Test". On this platform the
// key is a .conf file under $XDG_CONFIG_HOME with the same path.
std::unique_ptr<QSettings> openUserRegistryKey(const QString &keyPath);

// HKEY_CURRENT_USER\Software\<AppName>\<AppName>\Mouse Drive Test: firmware records.
std::unique_ptr<QSettings> openFirmwareRegistry();
