#include "core/devicelink/FactoryReset.h"

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"

#include <QTimer>

namespace
{
// The poll and the worker's notices come back whatever way the reset ends.
void endBusy()
{
    settingsBusy = false;
    if (onlineTimer)
        onlineTimer->start();
}
} // namespace

FactoryReset::Result FactoryReset::run(
    const std::function<bool()> &confirm, const std::function<void()> &wait)
{
    if (!UsbFinderC_GetDeviceOnLine(devicePath.constData())) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return Result::Offline;
    }
    // The answer is for the mouse the question was asked about: a pairing left running
    // may have put another one behind the receiver while it stood.
    const quint64 askedOf = SettingsImage::bindingId();
    if (confirm && (!confirm() || SettingsImage::bindingId() != askedOf))
        return Result::Cancelled;

    settingsBusy = true;
    if (onlineTimer)
        onlineTimer->stop();
    UsbServer_SetBatteryOptimizeEnable(false);
    SettingsImage::send();
    // The wait ends on the pages' refill from the reset's own read, not an earlier one.
    lightPageRefreshed = false;
    sensorPageRefreshed = false;
    keyPageRefreshed = false;
    if (!SettingsImage::clearDeviceSettings()) {
        // Nothing was reset, so there is nothing to wait for.
        endBusy();
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return Result::Refused;
    }
    // The mouse holds the factory values now, whichever way the window leaves it.
    const bool cacheGone = RemoveDeviceInfoFile(DeviceInfoFile::CacheName(OpenedDevice::snapshot()));
    workerRunRequest = true;
    if (workerThread)
        workerThread->StartPass();
    factoryResetWaiting = true;
    if (wait)
        wait();
    factoryResetWaiting = false;
    endBusy();
    if (cacheGone)
        return Result::Done;
    // Told after the wait, not over it: the old settings may show while the mouse sleeps.
    emit PostMsg::Instance()->SigDeviceCacheKept(DeviceInfoFolder());
    return Result::CacheKept;
}

