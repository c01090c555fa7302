/*
 * Serves the device table and skin colours from an INI text that is parsed once and then just
 * looked up. A ConfigTable reader names a key, and for a drive also a group, and small file-local
 * helpers pass them to the process-wide store, which decodes the text when the key is a Base64
 * one. The text then becomes a number, list or colour. The store is fetched anew for each lookup,
 * so a replaced store shows from the next one on.
 */
#include "core/settings/ConfigIni.h"

#include <algorithm>

#include "core/platform/AppPaths.h"

#include <QMutexLocker>

namespace
{
// Guards the replacement pointer and the first creation of the shipped store. Lookups run outside
// it, relying on a store's text staying unchanged after construction.
QMutex instanceMutex;

// Matched by exact key name, whatever the group. A plain-text key added here would come back as
// garbage, not as an error.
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
// Borrowed, not owned: nothing here deletes it, so whoever installs a store must keep it alive
// until it is taken out and no reader still uses the pointer.
ConfigIni *replacement = nullptr;
}

ConfigIni *ConfigIni::Instance()
{
    QMutexLocker lock(&instanceMutex);
    if (replacement)
        return replacement;
    // Made under the lock, so two threads cannot both make one, and never deleted, so its pointer
    // stays good until the process ends. Its construction must not call Instance(), since the
    // mutex is not recursive.
    static ConfigIni *store = nullptr;
    if (!store)
        store = new ConfigIni(AppDir() + QStringLiteral("/usersetting/Config.ini"));
    return store;
}

void ConfigIni::ReplaceInstance(ConfigIni *store)
{
    QMutexLocker lock(&instanceMutex);
    replacement = store;
}

ConfigIni::ConfigIni(const QString &path)
    : m_path(path)
    , m_text(IniFile(path, true).read())
{
}

bool ConfigIni::IsEncodedKey(const QString &key)
{
    return encodedKeys().contains(key);
}

// Spaces and line feeds go from the whole decoded text, not just its ends: "QUIgMTI=" decodes to
// "AB 12" and is returned as "AB12". Qt skips characters outside the Base64 alphabet, so bad input
// raises no error.
QString ConfigIni::Decode(const QString &stored)
{
    QString text = QString::fromUtf8(QByteArray::fromBase64(stored.toUtf8()));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char(' '));
    return text;
}

// An encoded key is decoded as one run over the joined text; a key that lists several encoded
// items belongs in ReadList, which decodes them one at a time.
QString ConfigIni::ReadValue(const QString &group, const QString &key)
{
    // A comma list reads as its items joined again.
    const QString text = m_text.text(group, key);
    return IsEncodedKey(key) ? Decode(text) : text;
}

QStringList ConfigIni::ReadList(const QString &group, const QString &key)
{
    QStringList items = m_text.items(group, key).value_or(QStringList());
    if (IsEncodedKey(key)) {
        for (QString &item : items)
            item = Decode(item);
    }
    return items;
}

QStringList ConfigIni::Groups()
{
    return m_text.groups();
}

namespace
{
const QString OptionGroup = QStringLiteral("Option");

QString optionValue(const QString &key)
{
    return ConfigIni::Instance()->ReadValue(OptionGroup, key);
}

QStringList optionList(const QString &key)
{
    return ConfigIni::Instance()->ReadList(OptionGroup, key);
}

QString driveValue(int driveIndex, const QString &key)
{
    return ConfigIni::Instance()->ReadValue(ConfigTable::driveGroup(driveIndex), key);
}

QStringList driveList(int driveIndex, const QString &key)
{
    return ConfigIni::Instance()->ReadList(ConfigTable::driveGroup(driveIndex), key);
}

// The whole trimmed text must be a decimal int: " 12 " gives 12, while "12a", "0x10" and a value
// past the int range give 0, the same as a missing key.
int toNumber(const QString &text)
{
    return text.trimmed().toInt();
}

QString colorKey(ConfigTable::SkinColor color)
{
    using ConfigTable::SkinColor;
    switch (color) {
    case SkinColor::Label:
        return QStringLiteral("LabelColor");
    case SkinColor::Button:
        return QStringLiteral("ButtonColor");
    case SkinColor::LineEdit:
        return QStringLiteral("LinEditColor");
    case SkinColor::LineEditSecond:
        return QStringLiteral("LinEditColorSecond");
    case SkinColor::Slider:
        return QStringLiteral("SliderColor");
    case SkinColor::ComboText:
        return QStringLiteral("ComboxTextColor");
    case SkinColor::ComboSelect:
        return QStringLiteral("ComboxSelectColor");
    case SkinColor::ComboBackground:
        return QStringLiteral("ComboxBackGroundColor");
    }
    return QString();
}

QString tripleOf(const QString &key)
{
    const QStringList rgb = optionList(key);
    if (rgb.size() < 3)
        return QStringLiteral("255,255,255");
    return rgb[0].trimmed() + QLatin1Char(',') + rgb[1].trimmed() + QLatin1Char(',') + rgb[2].trimmed();
}

int advancedItem(int driveIndex, int index)
{
    const QStringList items = driveList(driveIndex, QStringLiteral("Adveanced"));
    const QString item = index < items.size() ? items.at(index).trimmed() : QString();
    // Blank and absent items give -1, but text that is not a number gives 0. With the items "1"
    // and " ", index 0 gives 1, and indexes 1 and 2 give -1.
    return item.isEmpty() ? -1 : item.toInt();
}
} // namespace

QString ConfigTable::driveGroup(int driveIndex)
{
    return QStringLiteral("Drive") + QString::number(qint64(driveIndex) + 1); // no overflow at INT_MAX
}


int ConfigTable::deviceTotal()
{
    return toNumber(optionValue(QStringLiteral("DeviceTotal")));
}

// Returns numbers counted from 1, while the readers of a drive's keys take an index counted from
// 0, so a caller subtracts 1 before passing one on.
QVector<int> ConfigTable::listedDrives()
{
    const int total = deviceTotal();
    QVector<int> drives;
    const QString prefix = QStringLiteral("Drive");
    for (const QString &group : ConfigIni::Instance()->Groups()) {
        if (!group.startsWith(prefix))
            continue;
        bool isNumber = false;
        const int n = group.mid(prefix.size()).toInt(&isNumber);
        // Building the name back from the number refuses other spellings: "Drive01" parses as 1,
        // but driveGroup(0) is "Drive1", the group a lookup would use.
        if (isNumber && n >= 1 && n <= total && driveGroup(n - 1) == group)
            drives.append(n);
    }
    std::sort(drives.begin(), drives.end());
    return drives;
}

QString ConfigTable::cidText()
{
    return optionValue(QStringLiteral("CID"));
}

int ConfigTable::cid()
{
    return toNumber(cidText());
}

QStringList ConfigTable::vendorIds()
{
    return optionList(QStringLiteral("VID"));
}

QStringList ConfigTable::usbProductIds()
{
    return optionList(QStringLiteral("USB_PID"));
}

QStringList ConfigTable::wirelessProductIds(int receiverClass)
{
    switch (receiverClass) {
    case 1:
        return optionList(QStringLiteral("Wireless_PID"));
    case 2:
        return optionList(QStringLiteral("Wireless2_PID"));
    case 4:
        return optionList(QStringLiteral("Wireless4_PID"));
    case 8:
        return optionList(QStringLiteral("Wireless8_PID"));
    default:
        return QStringList();
    }
}

int ConfigTable::interfaceId()
{
    return toNumber(optionValue(QStringLiteral("InterfaceId")));
}

int ConfigTable::deviceId()
{
    return toNumber(optionValue(QStringLiteral("DeviceId")));
}

int ConfigTable::showBatteryValue()
{
    return toNumber(optionValue(QStringLiteral("ShowBatteryValue")));
}

int ConfigTable::transition()
{
    return toNumber(optionValue(QStringLiteral("Transition")));
}

QString ConfigTable::colorTriple(SkinColor color)
{
    return tripleOf(colorKey(color));
}

QString ConfigTable::colorRgb(SkinColor color)
{
    return QStringLiteral("rgb(") + colorTriple(color) + QLatin1Char(')');
}

// Unlike "CID", this key is not among the encoded ones, so its text is returned without decoding.
QString ConfigTable::midText(int driveIndex)
{
    return driveValue(driveIndex, QStringLiteral("MID"));
}

int ConfigTable::mid(int driveIndex)
{
    return toNumber(midText(driveIndex));
}

QString ConfigTable::mouseModel(int driveIndex)
{
    return driveValue(driveIndex, QStringLiteral("MM"));
}

QString ConfigTable::receiverModelKey(int rateCode)
{
    switch (rateCode) {
    case 1:
        return QStringLiteral("DM");
    case 2:
        return QStringLiteral("D2M");
    case 4:
        return QStringLiteral("D4M");
    case 8:
        return QStringLiteral("D8M");
    default:
        return QString();
    }
}

QString ConfigTable::receiverModel(int driveIndex, int rateCode)
{
    const QString key = receiverModelKey(rateCode);
    return key.isEmpty() ? QString() : driveValue(driveIndex, key);
}

QString ConfigTable::sensor(int driveIndex)
{
    return driveValue(driveIndex, QStringLiteral("Sensor"));
}

int ConfigTable::dpiMaxGrade(int driveIndex)
{
    return toNumber(driveValue(driveIndex, QStringLiteral("DPIMaxGrade")));
}

int ConfigTable::xIn1(int driveIndex)
{
    return toNumber(driveValue(driveIndex, QStringLiteral("XIn1")));
}

QStringList ConfigTable::dpiRange(int driveIndex)
{
    return driveList(driveIndex, QStringLiteral("DPIRange"));
}

QStringList ConfigTable::dpiColor(int driveIndex)
{
    return driveList(driveIndex, QStringLiteral("DPIColor"));
}

QStringList ConfigTable::dpiGrade(int driveIndex)
{
    return driveList(driveIndex, QStringLiteral("DPIGrade"));
}

int ConfigTable::keyNumber(int driveIndex)
{
    return toNumber(driveValue(driveIndex, QStringLiteral("KeyNumber")));
}

// The key number is not checked: 7 asks for "KeyParam7", which gives an empty list unless the
// group has it.
QStringList ConfigTable::keyParam(int driveIndex, int key)
{
    return driveList(driveIndex, QStringLiteral("KeyParam") + QString::number(key));
}

int ConfigTable::longRangeDefault(int driveIndex)
{
    return advancedItem(driveIndex, 0);
}

int ConfigTable::statusLedDefault(int driveIndex)
{
    return advancedItem(driveIndex, 1);
}
