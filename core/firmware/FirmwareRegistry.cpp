#include "core/firmware/FirmwareRegistry.h"

#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <mutex>

namespace
{
const QString UpdateFailInfoName = QStringLiteral("UpdateFailInfo");

// The failure record the key kept when it was to go; empty when none was. The failure
// record is the GUI thread's alone.
QString &voidRecord()
{
    static QString record;
    return record;
}

// The mouse versions the key would not take, by value name: a mouse flashed while the
// folder takes no write runs the version it reported, not the one the file still names.
// The device thread and the GUI thread both write versions.
struct RefusedVersions {
    std::mutex lock;
    QHash<QString, QString> byName;
};

RefusedVersions &refusedVersions()
{
    static RefusedVersions versions;
    return versions;
}

QString recordText(int imageType, int receiverClass, int cid, int mid)
{
    return QStringLiteral("%1,%2,%3,%4").arg(imageType).arg(receiverClass).arg(cid).arg(mid);
}
} // namespace

QString FirmwareRegistry::MouseVersionName(const QString &cidText, const QString &midText)
{
    return QStringLiteral("MouseVer") + cidText + midText;
}

QString FirmwareRegistry::MouseVersionNameOf(int driveIndex)
{
    return MouseVersionName(ConfigTable::cidText(), ConfigTable::midText(driveIndex));
}

bool FirmwareRegistry::WriteMouseVersion(int driveIndex, const QString &versionText)
{
    const QString name = MouseVersionNameOf(driveIndex);
    RefusedVersions &refused = refusedVersions();
    const std::lock_guard<std::mutex> hold(refused.lock);
    const bool written = openFirmwareRegistry()->setValue(name, versionText);
    if (written)
        refused.byName.remove(name);
    else
        refused.byName.insert(name, versionText);
    return written;
}

QString FirmwareRegistry::ReadMouseVersion(int driveIndex)
{
    const QString name = MouseVersionNameOf(driveIndex);
    RefusedVersions &refused = refusedVersions();
    const std::lock_guard<std::mutex> hold(refused.lock);
    const auto known = refused.byName.constFind(name);
    return known != refused.byName.constEnd() ? *known : openFirmwareRegistry()->value(name);
}

bool FirmwareRegistry::WriteUpdateFailInfo(int imageType, int receiverClass, int cid, int mid)
{
    return RestoreUpdateFailInfo(recordText(imageType, receiverClass, cid, mid));
}

QString FirmwareRegistry::ReadUpdateFailInfo()
{
    const QString record = openFirmwareRegistry()->value(UpdateFailInfoName);
    return record == voidRecord() ? QString() : record;
}

bool FirmwareRegistry::UpdateFailInfoIs(int imageType, int receiverClass, int cid, int mid)
{
    return RecordIs(ReadUpdateFailInfo(), imageType, receiverClass, cid, mid);
}

bool FirmwareRegistry::RecordIs(const QString &record, int imageType, int receiverClass, int cid, int mid)
{
    const QStringList fields = record.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const int own[] = { imageType, receiverClass, cid, mid };
    if (fields.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (fields.at(i).toInt() != own[i])
            return false;
    return true;
}

bool FirmwareRegistry::RemoveUpdateFailInfo()
{
    const std::unique_ptr<RegistryKey> key = openFirmwareRegistry();
    if (key->remove(UpdateFailInfoName)) {
        voidRecord().clear();
        return true;
    }
    voidRecord() = key->value(UpdateFailInfoName);
    return voidRecord().isEmpty();
}

QString FirmwareRegistry::MarkFlashStarting(int imageType, int receiverClass, int cid, int mid, bool *written)
{
    const QString before = ReadUpdateFailInfo();
    const std::unique_ptr<RegistryKey> key = openFirmwareRegistry();
    // The record a cut flash needs is on disk already (a record kept void too: the next
    // start reads it): it is not written again, so a folder that takes no write does not
    // keep a device in boot mode from its repair.
    if (RecordIs(key->value(UpdateFailInfoName), imageType, receiverClass, cid, mid))
        *written = true;
    else
        *written = key->writeValue(UpdateFailInfoName, recordText(imageType, receiverClass, cid, mid));
    if (*written)
        voidRecord().clear();
    return before;
}

bool FirmwareRegistry::RestoreUpdateFailInfo(const QString &record)
{
    if (record.isEmpty())
        return RemoveUpdateFailInfo();
    if (!openFirmwareRegistry()->setValue(UpdateFailInfoName, record))
        return false;
    // A record written now is true, whatever an earlier one of the same text was.
    voidRecord().clear();
    return true;
}

QString FirmwareRegistry::Folder()
{
    return QFileInfo(openFirmwareRegistry()->fileName()).path();
}
