#pragma once

#include "io/IniFile.h"

#include <QString>
#include <memory>

// A per-user registry key. keyPath is the path below HKEY_CURRENT_USER with "/" or "\"
// separators, for example "Software/VARNDEL Driver/VARNDEL Driver/Mouse Drive Test". On
// this platform the key is the .conf file under the config home (ConfigHome()) with the
// same path, in the native settings layout. Values are text only: a value of another
// type reads as missing, and the file is read through the bounded reader every time.
// Each change is written whole or not at all: false leaves the file byte for byte.
class RegistryKey
{
public:
    explicit RegistryKey(const QString &keyPath);

    // A few records; a file past this is not a key of ours.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    QString fileName() const { return m_file.path(); }
    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    bool setValue(const QString &name, const QString &text);
    // As setValue, but the file is written whole even when it held the value already:
    // true only once the disk took it, so a folder that takes no write refuses it.
    bool writeValue(const QString &name, const QString &text);
    bool remove(const QString &name);
    bool clear();

private:
    IniFile m_file;
};

std::unique_ptr<RegistryKey> openUserRegistryKey(const QString &keyPath);

// HKEY_CURRENT_USER\Software\<AppName>\<AppName>\Mouse Drive Test: firmware records.
std::unique_ptr<RegistryKey> openFirmwareRegistry();
