/*
 * Turns registry-style paths into the organization and application names from which QSettings
 * derives its storage location.
 */
#include "platform/Registry.h"

#include "platform/AppName.h"

std::unique_ptr<QSettings> openUserRegistryKey(const QString &keyPath)
{
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The last slash splits the path: "A/B/C" gives "A/B" and "C"; without one, -1 + 1 keeps it
    // whole.
    const int split = path.lastIndexOf(QLatin1Char('/'));
    const QString organization = split > 0 ? path.left(split) : QString();
    const QString application = path.mid(split + 1);
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, organization, application);
}

std::unique_ptr<QSettings> openFirmwareRegistry()
{
    return openUserRegistryKey(QStringLiteral("Software/%1/%1/Mouse Drive Test").arg(AppName));
}
