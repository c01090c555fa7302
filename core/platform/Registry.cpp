/*
 * Turns a registry key path into the path of a .conf file and carries out each operation on the
 * key as one read or one update of that file. Changes are passed to the update as small functions
 * that edit the parsed text, and its result is returned as it is.
 */
#include "core/platform/Registry.h"

#include "core/platform/AppName.h"
#include "core/platform/AppPaths.h"

namespace
{
QString keyFile(const QString &keyPath)
{
    QString path = keyPath;
    // Both separators lead to one file: Software\A and Software/A each give Software/A.conf under
    // the config home.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ConfigHome() + QLatin1Char('/') + path + QStringLiteral(".conf");
}
} // namespace

RegistryKey::RegistryKey(const QString &keyPath)
    : m_file(keyFile(keyPath), false, MaxFileBytes, ConfigHome())
{
}

QString RegistryKey::value(const QString &name) const
{
    return m_file.read().text(QString(), name);
}

bool RegistryKey::contains(const QString &name) const
{
    return m_file.read().contains(QString(), name);
}

bool RegistryKey::setValue(const QString &name, const QString &text)
{
    return m_file.update([&](IniText &ini) { ini.setText(QString(), name, text); });
}

bool RegistryKey::writeValue(const QString &name, const QString &text)
{
    return m_file.update(
        [&](IniText &ini) { ini.setText(QString(), name, text); }, IniFile::Unchanged::Written);
}

bool RegistryKey::remove(const QString &name)
{
    return m_file.update([&](IniText &ini) { ini.remove(QString(), name); });
}

bool RegistryKey::clear()
{
    return m_file.update([](IniText &ini) { ini.clear(); });
}

std::unique_ptr<RegistryKey> openUserRegistryKey(const QString &keyPath)
{
    return std::make_unique<RegistryKey>(keyPath);
}

std::unique_ptr<RegistryKey> openFirmwareRegistry()
{
    // One arg call fills both %1 markers, so the application's name appears twice in the path.
    return openUserRegistryKey(QStringLiteral("Software/%1/%1/Mouse Drive Test").arg(AppName));
}
