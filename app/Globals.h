#pragma once

// Process-wide state shared by the pages, the worker and the device callbacks.
// These are plain values without locks: each is written from few places, as the
// comments say, and read everywhere.

#include "devicelink/DeviceAllInfo.h"
#include "hidusb/FlashDataMap.h"

#include "platform/AppName.h"
#include "platform/Clock.h"
#include <QByteArray>
#include <QList>
#include <QString>

class QTimer;
class Worker;

// Current interface language: 0 English, 1 Simplified Chinese, 2 Traditional Chinese.
extern int languageIndex;

// Set by every page switch of the top window; control handlers act only while set.
extern bool uiInputEnabled;
// 1 while the configuration window shows an opened device, 0 on the device list.
extern int mainPageActive;

// Set while a page fills its controls from an image; writers then raise no offline notice.
extern bool sensorPageLoading;
extern bool lightPageLoading;
extern bool keyPageLoading;
// Cleared before a full read is published, set when the page was filled from it.
extern bool sensorPageRefreshed;
extern bool lightPageRefreshed;
extern bool keyPageRefreshed;

// The settings image of the selected device.
extern FlashDataMap flashDataMap;
extern DongleRGB dongleRGB;
extern uint8_t batteryStatusRecord[4];
extern uint8_t statusChangeFlags[7];
extern QList<int> keyDefaultList;

// The opened device and the device lists.
extern DeviceAllInfo currentDevice;
extern QByteArray devicePath; // path handed to every library call for the opened device
extern QString deviceCacheName;
extern QString deviceCacheNameRead;
extern QList<DeviceAllInfo> workerDeviceList;
extern QList<DeviceAllInfo> selectionDeviceList;
extern QList<DeviceAllInfo> selectionDeviceMirror;
extern DeviceAllInfo pairingDevice;
extern bool pairingDeviceSet;

// Device-link flags.
extern bool workerRunRequest;
extern bool lastOnline;
extern bool attachedOnline;
extern bool deviceDataReady;
extern bool deviceOffline;
extern bool rereadWhenOnline;
extern bool settingsBusy;
extern bool deviceStatusChanged;
extern bool resetKeyDefaultsPending;
extern bool resetReadPending;
extern int showBatteryValue;
extern QTimer *onlineTimer;
extern ElapsedClock rereadTimer;
extern Worker *workerThread;

// Firmware state read by the device link and the shell.
extern bool upgradeIdle;
extern bool repairRunning;
extern bool settingsUpgradeRunning;
extern bool receiverUpdateAvailable;
extern bool mouseUpdateAvailable;
extern QString wiredModeText;

// Set by the macro editor while it records keys; the top window then ignores keys.
extern bool macroRecording;

// Mouse-button display names for the button masks 1, 2, 4, 16 and 8, set by the macro page.
extern QString mouseButtonNames[5];
