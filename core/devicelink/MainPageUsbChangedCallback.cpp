#include "core/devicelink/MainPageUsbChangedCallback.h"

#include "core/settings/ReceiverModes.h"

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"

#include <QDir>
#include <algorithm>

namespace
{
// The mouse that was used through its receiver has been plugged in by cable: same
// model, wired and answering, and it carries the receiver address of the open device.
bool cableReplacesReceiver(const DeviceAllInfo &entry)
{
    if (entry.driveIndex != currentDevice.driveIndex || !entry.wired || !entry.online || currentDevice.wired)
        return false;
    if (entry.receiverAddress.size() < 3 || currentDevice.receiverAddress.size() < 3)
        return false;
    return entry.receiverAddress.mid(0, 3) == currentDevice.receiverAddress.mid(0, 3);
}

bool shouldSelect(const DeviceAllInfo &entry)
{
    if (!currentDevice.path.isEmpty())
        return cableReplacesReceiver(entry);
    if (!currentDevice.wired && currentDevice.online)
        return cableReplacesReceiver(entry);
    return entry.path == currentDevice.path && entry.online;
}

// A wired mouse beside its receiver: compare both with the images in bin.
void refreshUpdateMarks()
{
    QString receiverVersion;
    const QString mouseVersion = currentDevice.mouseVersion;
    // With another count of entries the receiver is unknown; class 0 finds no receiver image.
    int receiverClass = 0;
    if (workerDeviceList.size() == 2) {
        bool versionTaken = false;
        for (const DeviceAllInfo &entry : qAsConst(workerDeviceList)) {
            if (entry.receiverAddress.isEmpty() || entry.wired)
                continue;
            if (!versionTaken) {
                receiverVersion = entry.usbVersion;
                versionTaken = true;
            }
            if (receiverClass == 0)
                receiverClass = receiverRateCode(entry.mode);
        }
    }
    QString mark;
    if (QDir(FirmwareImageSearch::BinFolder()).exists()) {
        receiverUpdateAvailable
            = hasOtherImageForCurrentDevice(FirmwareImage::ReceiverType, receiverVersion, receiverClass);
        mouseUpdateAvailable
            = hasOtherImageForCurrentDevice(FirmwareImage::MouseType, mouseVersion, receiverClass);
        if (receiverUpdateAvailable || mouseUpdateAvailable)
            mark = QStringLiteral("true");
    }
    emit PostMsg::Instance()->SigLabelTextB(receiverVersion, mark);
}
} // namespace

void MainPageUsbChangedCallback()
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigSetver(4);

    workerDeviceList.clear();
    const DeviceIdLists ids = ReadDeviceIdLists();
    EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);

    // A mouse pulled out may come back changed: it is read again once it answers. What
    // it held as it went, the changes of this window included, is the model's cache, as
    // when the window leaves it by the back arrow: an opening while it sleeps shows that.
    const bool openedListed = std::any_of(workerDeviceList.cbegin(), workerDeviceList.cend(),
        [](const DeviceAllInfo &entry) { return entry.path == currentDevice.path; });
    if (!currentDevice.path.isEmpty() && !openedListed) {
        SaveOpenedDeviceCache();
        SettingsImage::deviceWentAway();
    }

    if (workerDeviceList.isEmpty()) {
        if (upgradeIdle) {
            OpenedDevice::select(DeviceAllInfo());
            emit hub->SigChangeMainDialog(0);
        }
    } else {
        int misses = 0;
        const QList<DeviceAllInfo> found = workerDeviceList;
        for (const DeviceAllInfo &entry : found) {
            if (shouldSelect(entry))
                SelectDeviceAndStartWorker(entry);
            if (!currentDevice.path.isEmpty() && entry.path != currentDevice.path)
                ++misses;
        }
        if (misses == found.size() && upgradeIdle)
            emit hub->SigChangeMainDialog(0);
        if (currentDevice.wired)
            refreshUpdateMarks();
    }

    if (repairDialogShown && !settingsUpgradeRunning)
        emit hub->SigCheckUpdate();
}
