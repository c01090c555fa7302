#include "core/firmware/FirmwareRegistry.h"

#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"

#include <QFileInfo>
#include <QStringList>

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
    return openFirmwareRegistry()->setValue(MouseVersionNameOf(driveIndex), versionText);
}

QString FirmwareRegistry::ReadMouseVersion(int driveIndex)
{
    return openFirmwareRegistry()->value(MouseVersionNameOf(driveIndex));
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
