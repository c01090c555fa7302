/*
 * Writes the given text to a temporary Config.ini and makes a ConfigIni on it the global instance
 * until destruction.
 */
#include "DeviceTableCopy.h"

#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"

#include <QFile>

DeviceTableCopy::DeviceTableCopy(const QString &text)
{
    QFile own(m_dir.filePath(QStringLiteral("Config.ini")));
    if (!m_dir.isValid() || !own.open(QIODevice::WriteOnly) || own.write(text.toUtf8()) < 0)
        return;
    own.close();
    m_table = new ConfigIni(own.fileName());
    ConfigIni::ReplaceInstance(m_table);
}

DeviceTableCopy::~DeviceTableCopy()
{
    if (!m_table)
        return;
    // Taken out as the instance before it is deleted, so Instance() cannot return the dead object.
    // The folder, a member, goes only after this body.
    ConfigIni::ReplaceInstance(nullptr);
    delete m_table;
}

QString DeviceTableCopy::shippedText()
{
    QFile shipped(AppDir() + QStringLiteral("/usersetting/Config.ini"));
    if (!shipped.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(shipped.readAll());
}
