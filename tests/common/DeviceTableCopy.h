#pragma once

#include <QString>
#include <QTemporaryDir>

class ConfigIni;

// An edited copy of the shipped device table that stands in for it while the object
// lives: ConfigIni::Instance() reads the copy, and the shipped table comes back at
// destruction.
class DeviceTableCopy
{
public:
    explicit DeviceTableCopy(const QString &text);
    ~DeviceTableCopy();
    DeviceTableCopy(const DeviceTableCopy &) = delete;
    DeviceTableCopy &operator=(const DeviceTableCopy &) = delete;

    // False when the copy could not be written; the shipped table is then still in use.
    bool installed() const { return m_table != nullptr; }

    // The text of usersetting/Config.ini beside the executable; empty when unreadable.
    static QString shippedText();

private:
    QTemporaryDir m_dir;
    ConfigIni *m_table = nullptr;
};
