/*
 * Gives storage and starting values to the process-wide state that the pages, the worker and the
 * device callbacks share. Nothing here runs beyond the construction of these objects, before main
 * starts. Flags that cross threads are atomics, which makes one load or store whole but does not
 * tie two flags together; the plain values depend on the thread or lock named beside their
 * declarations. A starting value changed here has to stay in step with ResetGlobals().
 */
#include "core/hub/Globals.h"

int languageIndex = 0;
bool uiInputEnabled = false;
std::atomic<int> mainPageActive { 0 };
bool macroRecording = false;
QString mouseButtonNames[5];
UsbChangedCallback deviceListUsbChanged = [] {};

bool sensorPageLoading = false;
bool lightPageLoading = false;
bool keyPageLoading = false;
std::atomic<bool> sensorPageRefreshed { false };
std::atomic<bool> lightPageRefreshed { false };
std::atomic<bool> keyPageRefreshed { false };

FlashDataMap flashDataMap = {};
DongleRGB dongleRGB = {};
uint8_t batteryStatusRecord[4] = {};
uint8_t statusChangeFlags[7] = {};
QList<int> keyDefaultList;

DongleLightBar dongleLightBar = {};
DongleIndicatorLed dongleIndicatorLed = {};
int lastLightMode = 0;
int lastBarMode = 0;
int lastBarBrightness = 0;
int lastBarSpeed = 0;
int lastLed1Mode = 0;
int lastLed2Mode = 0;
int lastLed3Mode = 0;
int lastDpiEffect = 0;
int lastAngleTune = 0;
QString curveAxisTitleX;
QString curveAxisTitleY;

// With no device opened, vid and pid read "0" and cidMid is 0, so mid() and cid() both give 0; a
// cidMid of 0x0412 would give 4 and 18.
DeviceAllInfo currentDevice;
QByteArray devicePath;
int currentModelId = 0;
QString deviceCacheName;
QString deviceCacheNameRead;

QList<DeviceAllInfo> workerDeviceList;
QList<DeviceAllInfo> selectionDeviceList;
QList<DeviceAllInfo> selectionDeviceMirror;
DeviceAllInfo pairingDevice;
bool pairingDeviceSet = false;
bool pairingActive = false;
int pairState = 0;
bool pairRestoreMainPage = false;

std::atomic<bool> workerRunRequest { false };
std::atomic<bool> lastOnline { false };
std::atomic<bool> attachedOnline { false };
std::atomic<bool> deviceOffline { false };
std::atomic<bool> deviceDataReady { false };
std::atomic<bool> rereadWhenOnline { false };
std::atomic<bool> deviceStatusChanged { false };
std::atomic<bool> rereadDeferred { false };
std::atomic<bool> settingsBusy { false };
bool factoryResetWaiting = false;
std::atomic<bool> windowMinimised { false };
std::atomic<bool> resetKeyDefaultsPending { false };
std::atomic<bool> resetReadPending { false };
std::atomic<int> showBatteryValue { 0 };
// Null until their owner creates the objects, so a reader has to allow for that.
QTimer *onlineTimer = nullptr;
Worker *workerThread = nullptr;
ElapsedClock rereadTimer;

bool upgradeIdle = true;
bool repairRunning = false;
bool settingsUpgradeRunning = false;
bool receiverUpdateAvailable = false;
bool mouseUpdateAvailable = false;
QString wiredModeText;
int receiverUpgradeState = UpgradeNotStarted;
int mouseUpgradeState = UpgradeNotStarted;
int upgradePlan = 1;
int runningImageType = 0;
int receiverClass = 0;
int configMid = 0;
QStringList repairFailRecord;
int repairReceiverClass = 0;
int repairCid = 0;
int repairMid = 0;
QString repairMouseModel;
int repairPlan = 1;
// 0 is a real stage, the receiver image, and not a mark for no stage.
int repairStage = 0;
int repairLastStage = 0;
bool repairProgressSeen = false;
