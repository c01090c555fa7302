/*
 * Serves values from a UTF-8 INI file through one lazily created store that the ConfigTable
 * helpers also read. A read goes through a QSettings lookup under the store's own mutex; a key on
 * the encoded list is then Base64-decoded, whatever its group. A second, file-wide mutex guards
 * which store Instance() hands out.
 */
#include "settings/ConfigIni.h"

#include "platform/AppPaths.h"

#include <QMutexLocker>

namespace
{
QMutex instanceMutex;

// Matched by exact, case-sensitive name, so a new encoded key must be added here or callers get
// raw Base64.
const QStringList &encodedKeys()
{
    static const QStringList keys = {
        QStringLiteral("MM"),
        QStringLiteral("DM"),
        QStringLiteral("D2M"),
        QStringLiteral("D4M"),
        QStringLiteral("D8M"),
        QStringLiteral("Sensor"),
        QStringLiteral("CID"),
        QStringLiteral("VID"),
        QStringLiteral("USB_PID"),
        QStringLiteral("Wireless_PID"),
        QStringLiteral("Wireless2_PID"),
        QStringLiteral("Wireless4_PID"),
        QStringLiteral("Wireless8_PID"),
    };
    return keys;
}
} // namespace

namespace
{
ConfigIni *replacement = nullptr;
}

ConfigIni *ConfigIni::Instance()
{
    QMutexLocker lock(&instanceMutex);
    if (replacement)
        return replacement;
    // Created on the first call without a replacement and then kept, so going back to null returns
    // the same store.
    static ConfigIni *store = nullptr;
    if (!store)
        store = new ConfigIni(AppDir() + QStringLiteral("/usersetting/Config.ini"));
    return store;
}

void ConfigIni::ReplaceInstance(ConfigIni *store)
{
    QMutexLocker lock(&instanceMutex);
    // The pointer is kept without taking ownership, so the caller must keep the store alive while
    // it is installed.
    replacement = store;
}

ConfigIni::ConfigIni(const QString &path)
    : m_path(path)
    , m_settings(path, QSettings::IniFormat)
{
    // Must come before the first value is read, or non-ASCII text would not be decoded as UTF-8.
    m_settings.setIniCodec("UTF-8");
}

bool ConfigIni::IsEncodedKey(const QString &key)
{
    return encodedKeys().contains(key);
}

QString ConfigIni::Decode(const QString &stored)
{
    QString text = QString::fromUtf8(QByteArray::fromBase64(stored.toUtf8()));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char(' '));
    return text;
}

QString ConfigIni::ReadValue(const QString &group, const QString &key)
{
    QVariant value;
    {
        QMutexLocker lock(&m_readMutex);
        value = m_settings.value(group + QLatin1Char('/') + key);
    }
    // A value with commas reads as a list; as a single value it is the joined text.
    const QString text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                              : value.toString();
    return IsEncodedKey(key) ? Decode(text) : text;
}

QStringList ConfigIni::ReadList(const QString &group, const QString &key)
{
    QVariant value;
    {
        QMutexLocker lock(&m_readMutex);
        value = m_settings.value(group + QLatin1Char('/') + key);
    }
    QStringList items = value.toStringList();
    if (IsEncodedKey(key)) {
        // Each item is encoded separately, so the list is split at commas before decoding.
        for (QString &item : items)
            item = Decode(item);
    }
    return items;
}

QStringList ConfigIni::Groups()
{
    QMutexLocker lock(&m_readMutex);
    return m_settings.childGroups();
}

QString ConfigTable::driveGroup(int driveIndex)
{
    return QStringLiteral("Drive") + QString::number(qint64(driveIndex) + 1); // no overflow at INT_MAX
}

QString ConfigTable::optionColor(const QString &key)
{
    const QStringList rgb = ConfigIni::Instance()->ReadList(QStringLiteral("Option"), key);
    if (rgb.size() < 3)
        return QStringLiteral("rgb(255,255,255)");
    return QStringLiteral("rgb(%1,%2,%3)").arg(rgb[0].trimmed(), rgb[1].trimmed(), rgb[2].trimmed());
}

int ConfigTable::readInt(const QString &group, const QString &key)
{
    // Missing or non-numeric text yields 0.
    return ConfigIni::Instance()->ReadValue(group, key).trimmed().toInt();
}
