/*
 * Gives each process-wide variable its single definition and its value before any window or device
 * code runs. The Qt containers and strings are built during static initialisation, so static
 * constructors in other files must not rely on them.
 */
#include "app/Globals.h"

int languageIndex = 0;
bool uiInputEnabled = false;
int mainPageActive = 0;

bool sensorPageLoading = false;
bool lightPageLoading = false;
bool keyPageLoading = false;
bool sensorPageRefreshed = false;
bool lightPageRefreshed = false;
bool keyPageRefreshed = false;

FlashDataMap flashDataMap = {};
DongleRGB dongleRGB = {};
uint8_t batteryStatusRecord[4] = {};
uint8_t statusChangeFlags[7] = {};
QList<int> keyDefaultList;

DeviceAllInfo currentDevice;
QByteArray devicePath;
QString deviceCacheName;
QString deviceCacheNameRead;
QList<DeviceAllInfo> workerDeviceList;
QList<DeviceAllInfo> selectionDeviceList;
QList<DeviceAllInfo> selectionDeviceMirror;
DeviceAllInfo pairingDevice;
bool pairingDeviceSet = false;

bool workerRunRequest = false;
bool lastOnline = false;
bool attachedOnline = false;
bool deviceDataReady = false;
bool deviceOffline = false;
bool rereadWhenOnline = false;
bool settingsBusy = false;
bool deviceStatusChanged = false;
bool resetKeyDefaultsPending = false;
bool resetReadPending = false;
int showBatteryValue = 0;
QTimer *onlineTimer = nullptr;
ElapsedClock rereadTimer;
Worker *workerThread = nullptr;

// The only flag here that starts true, so a blanket reset to false would change its starting
// state.
bool upgradeIdle = true;
bool repairRunning = false;
bool settingsUpgradeRunning = false;
bool receiverUpdateAvailable = false;
bool mouseUpdateAvailable = false;
QString wiredModeText;

bool macroRecording = false;

// The index is a position in the mask list, not a bit number: 3 is mask 16.
QString mouseButtonNames[5];
