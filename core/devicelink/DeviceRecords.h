#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Enumeration and identification of the supported mice and receivers: the worker
// side fills workerDeviceList, the selection page selectionDeviceList and its mirror.

// The inputs both hot-plug callbacks build from [Option] of Config.ini.
struct DeviceIdLists {
    QStringList vendorIds;
    QStringList productIds; // USB_PID, Wireless_PID, Wireless2_PID, Wireless4_PID, Wireless8_PID
    int interfaceId = 0;
    int deviceId = 0;
};
DeviceIdLists ReadDeviceIdLists();

// Append to the lists, which the caller empties first; the two integers are not used.
void EnumerateDevices(
    const QStringList &vendorIds, const QStringList &productIds, int interfaceId, int deviceId);
void EnumerateSelectionDevices(
    const QStringList &vendorIds, const QStringList &productIds, int interfaceId, int deviceId);

// 0 no usable answer or an empty device table, 1 matched, 2 our CID but an unlisted MID,
// 3 another CID.
int IdentifyDevice(DeviceAllInfo &info, const char *path);
// False only when a usable answer came and the device table is empty.
bool IdentifySelectionDevice(DeviceAllInfo &info);
// The same for a record already listed: without a usable answer (a device pulled out a
// moment ago, before the list is built again, or busy) it keeps the identity it was
// listed with, since no answer proves nothing.
bool ReidentifySelectionDevice(DeviceAllInfo &info);

// True when the device at path answers for a model other than driveIndex, listed or
// not: a receiver may have paired a mouse of another model. A blank answer proves
// nothing and gives false.
bool ReachesAnotherModel(const QByteArray &path, int driveIndex);

// True while the library still finds a device at path under the vendor and product id
// it was listed with: one pulled out since, or whose path changed, is not.
bool StillPlugged(const QString &path, const QString &vid, const QString &pid);

// "v" + major in decimal + "." + minor as two upper-case hex digits: 0x021A gives v2.1A.
QString DeviceVersionText(uint16_t word);
