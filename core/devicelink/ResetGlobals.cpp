// Defined here, above the hub, because a fresh start also empties the settings image.
#include "core/hub/Globals.h"

#include "core/devicelink/SettingsImage.h"

#include <algorithm>
#include <iterator>

// The caller must hold no image lock: most values are plainly assigned here, but the settings
// image locks itself.
void ResetGlobals()
{
    languageIndex = 0;
    uiInputEnabled = false;
    mainPageActive = 0;
    macroRecording = false;
    for (QString &name : mouseButtonNames)
        name.clear();

    sensorPageLoading = lightPageLoading = keyPageLoading = false;
    sensorPageRefreshed = lightPageRefreshed = keyPageRefreshed = false;

    // Empties flashDataMap and drops the reads, questions and reported changes under the image's
    // own lock. That lock is a plain std::mutex, so reaching this from a change passed to
    // SettingsImage::patch(), which runs with it held, would deadlock.
    SettingsImage::reset();
    dongleRGB = {};
    std::fill(std::begin(batteryStatusRecord), std::end(batteryStatusRecord), uint8_t(0));
    std::fill(std::begin(statusChangeFlags), std::end(statusChangeFlags), uint8_t(0));
    keyDefaultList.clear();

    dongleLightBar = {};
    dongleIndicatorLed = {};
    lastLightMode = lastBarMode = lastBarBrightness = lastBarSpeed = 0;
    lastLed1Mode = lastLed2Mode = lastLed3Mode = 0;
    lastDpiEffect = 0;
    lastAngleTune = 0;
    curveAxisTitleX.clear();
    curveAxisTitleY.clear();

    currentDevice = DeviceAllInfo();
    devicePath.clear();
    currentModelId = 0;
    deviceCacheName.clear();
    deviceCacheNameRead.clear();
    workerDeviceList.clear();
    selectionDeviceList.clear();
    selectionDeviceMirror.clear();
    pairingDevice = DeviceAllInfo();
    pairingDeviceSet = false;
    pairingActive = false;
    pairState = 0;
    pairRestoreMainPage = false;

    workerRunRequest = lastOnline = attachedOnline = deviceOffline = false;
    deviceDataReady = rereadWhenOnline = deviceStatusChanged = rereadDeferred = false;
    // Both reset flags need clearing here: SettingsImage::reset() disarms its tracker directly,
    // without disarmResetLocked(), which otherwise clears them along with it.
    settingsBusy = resetKeyDefaultsPending = resetReadPending = windowMinimised = false;
    factoryResetWaiting = false;
    showBatteryValue = 0;
    // The timer counts anew from this reset.
    rereadTimer.start();

    // Idle is the resting state, so this flag starts true while the running and available flags
    // below start false.
    upgradeIdle = true;
    repairRunning = settingsUpgradeRunning = false;
    receiverUpdateAvailable = mouseUpdateAvailable = false;
    wiredModeText.clear();
    receiverUpgradeState = mouseUpgradeState = UpgradeNotStarted;
    upgradePlan = 1;
    runningImageType = receiverClass = configMid = 0;
    repairFailRecord.clear();
    repairReceiverClass = repairCid = repairMid = 0;
    repairMouseModel.clear();
    repairPlan = 1;
    repairStage = repairLastStage = 0;
    repairProgressSeen = false;
}
