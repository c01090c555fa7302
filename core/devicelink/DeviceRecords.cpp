#include "core/devicelink/DeviceRecords.h"

#include "core/devicelink/OpenedDevice.h"
#include "core/firmware/FirmwareImage.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"

#include <QVector>
#include <algorithm>

namespace
{

// Identity requests per device; only the first nine answers count, the tenth call
// just ends the wait.
constexpr int IdentityCalls = 10;
constexpr int UsableIdentityCalls = 9;

bool isWiredMode(uint8_t mode)
{
    return (mode & 0xFA) != 0;
}

int deviceTotal()
{
    return ConfigTable::deviceTotal();
}

// The listed model an identity answer names, counted from 1; 0 for none.
int listedDrive(const DeviceIdentity &answer)
{
    const int configCid = ConfigTable::cid();
    for (int n : ConfigTable::listedDrives()) {
        if (answer.cid == configCid && answer.mid == ConfigTable::mid(n - 1))
            return n;
    }
    return 0;
}

enum class Side { Worker, Selection };

// The shared steps of both identification routines; returns IdentifyDevice's code.
int identify(DeviceAllInfo &info, const QByteArray &path, Side side)
{
    DeviceIdentity answer {};
    bool usable = false;
    for (int call = 1; call <= IdentityCalls; ++call) {
        answer = UsbFinderC_GetDeviceInfo(path.constData(), 0);
        if (answer.cid != 0 || answer.mid != 0) {
            usable = call <= UsableIdentityCalls;
            break;
        }
    }
    const int total = deviceTotal();
    if (!usable) {
        info.wired = isWiredMode(answer.mode);
        info.driveIndex = total;
        return 0;
    }
    if (total <= 0)
        return -1;

    const int match = listedDrive(answer);
    if (!match) {
        info.wired = isWiredMode(answer.mode);
        info.driveIndex = total;
        return answer.cid == ConfigTable::cid() ? 2 : 3;
    }

    info.cidMid = uint16_t(answer.cid | (answer.mid << 8));
    info.mode = answer.mode;
    info.wired = isWiredMode(answer.mode);
    info.driveIndex = match - 1;
    if (side == Side::Selection || currentDevice.path.isEmpty()) {
        if (UsbFinderC_GetDeviceOnLine(path.constData()))
            info.online = true;
        return 1;
    }
    uint8_t record[OnlineAddressRecordSize] = {};
    UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), record, OnlineAddressRecordSize);
    info.online = record[6] == 1;
    info.receiverAddress = { record[7], record[8], record[9] };
    // The opened receiver may reach a mouse of another model now: that mouse is not the
    // opened device, whose window, ranges and cache belong to the model it was opened as.
    if (info.path == currentDevice.path && info.driveIndex == currentDevice.driveIndex) {
        DeviceAllInfo copy = info;
        // An unchanged path keeps its string: a hot-plug run that changes nothing leaves
        // the opened device's buffers alone.
        copy.path = currentDevice.path;
        if (!currentDevice.usbVersion.isEmpty())
            copy.usbVersion = currentDevice.usbVersion;
        if (!currentDevice.mouseVersion.isEmpty())
            copy.mouseVersion = currentDevice.mouseVersion;
        OpenedDevice::select(copy);
    }
    return 1;
}

template <typename Visit>
void enumerate(const QStringList &vendorIds, const QStringList &productIds, bool byDefaultId, Visit visit)
{
    for (const QString &vid : vendorIds) {
        for (const QString &pid : productIds) {
            const QByteArray vidText = vid.toLatin1();
            const QByteArray pidText = pid.toLatin1();
            int count = 5;
            const char *const *paths = byDefaultId
                ? UsbFinderC_FindHidDevicesByDefaultDeviceId(vidText.constData(), pidText.constData(), &count)
                : UsbFinderC_FindHidDevicesByDeviceId(vidText.constData(), pidText.constData(), 1, 5, &count);
            for (int i = 0; paths && i < count; ++i) {
                DeviceAllInfo record;
                record.path = QString::fromLatin1(paths[i]);
                record.vid = vid;
                record.pid = pid;
                uint8_t attributes[UsbDeviceAttributesSize] = {};
                // A refused request leaves the version unknown: read as v0.00 it would be
                // shown, offer receiver firmware, and stay the opened device's version.
                if (UsbFinderC_GetUsbDeviceAttribute(paths[i], attributes))
                    record.usbVersion = DeviceVersionText(uint16_t(attributes[8] | (attributes[9] << 8)));
                record.online = false;
                visit(record, QByteArray(paths[i]));
            }
        }
    }
}

} // namespace

DeviceIdLists ReadDeviceIdLists()
{
    DeviceIdLists lists;
    lists.vendorIds = ConfigTable::vendorIds();
    lists.interfaceId = ConfigTable::interfaceId();
    lists.deviceId = ConfigTable::deviceId();
    const QStringList productIdLists[] = { ConfigTable::usbProductIds(), ConfigTable::wirelessProductIds(1),
        ConfigTable::wirelessProductIds(2), ConfigTable::wirelessProductIds(4),
        ConfigTable::wirelessProductIds(8) };
    for (const QStringList &pids : productIdLists) {
        for (const QString &pid : pids) {
            if (!pid.isEmpty())
                lists.productIds.append(pid);
        }
    }
    return lists;
}

void EnumerateDevices(const QStringList &vendorIds, const QStringList &productIds, int, int)
{
    enumerate(vendorIds, productIds, false, [](DeviceAllInfo &record, const QByteArray &path) {
        if (currentDevice.path.isEmpty()) {
            workerDeviceList.append(record);
            return;
        }
        const int result = IdentifyDevice(record, path.constData());
        if (result == 1 && record.driveIndex != currentDevice.driveIndex)
            return;
        // The opened receiver answering for a model the table lacks (our maker's or
        // another's) reaches another mouse than the opened model's as well.
        if ((result == 2 || result == 3) && record.path == currentDevice.path)
            return;
        workerDeviceList.append(record);
        // The library follows the opened device also while it answers its identity blank
        // (still starting up): it would stay bound to the device opened before. Re-pointed
        // only on a real change, like the opened device's path above.
        if (record.path == currentDevice.path && devicePath != path)
            OpenedDevice::setLibraryPath(path);
    });
}

void EnumerateSelectionDevices(const QStringList &vendorIds, const QStringList &productIds, int, int)
{
    enumerate(vendorIds, productIds, true, [](DeviceAllInfo &record, const QByteArray &) {
        if (IdentifySelectionDevice(record)) {
            selectionDeviceList.append(record);
            selectionDeviceMirror.append(record);
        }
    });
}

int IdentifyDevice(DeviceAllInfo &info, const char *path)
{
    const int result = identify(info, QByteArray(path ? path : ""), Side::Worker);
    return result < 0 ? 0 : result;
}

bool IdentifySelectionDevice(DeviceAllInfo &info)
{
    return identify(info, info.path.toLatin1(), Side::Selection) >= 0;
}

bool ReidentifySelectionDevice(DeviceAllInfo &info)
{
    DeviceAllInfo answered = info;
    const int result = identify(answered, info.path.toLatin1(), Side::Selection);
    if (result != 0)
        info = answered;
    return result >= 0;
}

bool ReachesAnotherModel(const QByteArray &path, int driveIndex)
{
    const DeviceIdentity answer = UsbFinderC_GetDeviceInfo(path.constData(), 0);
    if (answer.cid == 0 && answer.mid == 0)
        return false;
    return listedDrive(answer) - 1 != driveIndex;
}

bool StillPlugged(const QString &path, const QString &vid, const QString &pid)
{
    int count = 5;
    const QByteArray vidText = vid.toLatin1();
    const QByteArray pidText = pid.toLatin1();
    const char *const *paths
        = UsbFinderC_FindHidDevicesByDefaultDeviceId(vidText.constData(), pidText.constData(), &count);
    for (int i = 0; paths && i < count; ++i) {
        if (paths[i] && QString::fromLatin1(paths[i]) == path)
            return true;
    }
    return false;
}

QString DeviceVersionText(uint16_t word)
{
    // Devices and images write their versions alike.
    return FirmwareImage::VersionText(word);
}
