#pragma once

// Process-wide state shared by the pages, the worker and the device callbacks, grouped
// by owner. Each line says who writes a value and on which thread. A value that one
// thread writes and another reads is an atomic or goes through its owner's lock: the
// settings image (core/devicelink/SettingsImage), the receiver record
// (core/devicelink/ReceiverRecord) and the opened device (core/devicelink/OpenedDevice).
// ResetGlobals() puts every value back to its start.

#include "core/hub/DeviceAllInfo.h"
#include "hidusb/FlashDataMap.h"
#include "hidusb/HIDUsbTypes.h"

#include "core/platform/AppName.h"
#include "core/platform/Clock.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

class QTimer;
class Worker;

// Back to the values of a fresh start: the settings image, every flag, record and list.
// The object pointers onlineTimer and workerThread stay: their owners clear them.
// Every test's init() calls it. Defined in core/devicelink, beside the settings image
// it also empties.
void ResetGlobals();

// ---- Shell (GUI thread) ----
// Interface language: 0 English, 1 Simplified Chinese, 2 Traditional Chinese; the
// settings page and start-up.
extern int languageIndex;
// The top window on every page switch; control handlers act only while set.
extern bool uiInputEnabled;
// 1 while the configuration window shows an opened device, 0 on the device list; the
// tile click and the top window write it, the worker thread reads it.
extern std::atomic<int> mainPageActive;
// The macro editor while it records keys; the top window then ignores keys.
extern bool macroRecording;
// Mouse-button display names for the button masks 1, 2, 4, 16 and 8; the macro page.
extern QString mouseButtonNames[5];
// The device list's hot-plug callback, set by the list when it is built (until then
// one that does nothing); a dialog that borrows the hot-plug, the pairing, gives it
// back through this.
extern UsbChangedCallback deviceListUsbChanged;

// ---- Page fill flags ----
// Each page (GUI thread) sets its own while it fills its controls from an image;
// writers then raise no offline notice.
extern bool sensorPageLoading;
extern bool lightPageLoading;
extern bool keyPageLoading;
// The dispatcher (library thread) clears them before it publishes a full read; each
// page (GUI thread) sets its own once filled from it; the wait dialog reads them.
extern std::atomic<bool> sensorPageRefreshed;
extern std::atomic<bool> lightPageRefreshed;
extern std::atomic<bool> keyPageRefreshed;

// ---- Settings image (owner: core/devicelink/SettingsImage, any thread under its lock) ----
// Read and change it only through SettingsImage; tests may set it between runs.
extern FlashDataMap flashDataMap;
// Owner: core/devicelink/ReceiverRecord, any thread under its lock. The dispatcher (library
// thread) refills and sends it, the receiver status-LED panel (GUI thread) changes and
// sends it; the slots of SigRGBValue read it while the dispatcher waits on them.
extern DongleRGB dongleRGB;
// Library thread: the dispatcher, within one event.
extern uint8_t batteryStatusRecord[4];
extern uint8_t statusChangeFlags[7];
extern QList<int> keyDefaultList;

// ---- Lighting (GUI thread) ----
// The receiver's light bar and status LEDs as the lighting page last read them or a
// receiver panel last sent them; they start zeroed, as an unanswered read leaves them.
extern DongleLightBar dongleLightBar;
extern DongleIndicatorLed dongleIndicatorLed;
// Last confirmed values: the lighting page sets them at every fill or reset, a panel
// after each write the device took; a refused write puts the control back to them.
extern int lastLightMode; // mouse light mode 0..6
extern int lastBarMode; // receiver light bar mode 0..6
extern int lastBarBrightness; // receiver light bar levels 1..10
extern int lastBarSpeed;
extern int lastLed1Mode; // receiver status LEDs, 0..3 each
extern int lastLed2Mode;
extern int lastLed3Mode;
// The DPI indicator effect 0..2 last set by the page or accepted from the user.
extern int lastDpiEffect;

// ---- Advanced page (GUI thread) ----
// The angle tune the mouse last reported or took, -30..30; the page sets it at every
// fill or reset, the angle panel after each accepted write.
extern int lastAngleTune;
// Axis titles of the curve plots in the current language; the page sets them.
extern QString curveAxisTitleX;
extern QString curveAxisTitleY;

// ---- Opened device (owner: core/devicelink/OpenedDevice) ----
// The GUI thread changes currentDevice, devicePath and deviceCacheName, always through
// OpenedDevice under its lock (the worker's selection slot, the hot-plug callback and
// its identification, the settings page's version slot), and reads them directly; the
// worker and library threads read them only through OpenedDevice's copies. A worker
// pass's online answer and event 18's mouse version reach currentDevice on the GUI
// thread, queued.
// Tests may set them directly while no other thread runs.
extern DeviceAllInfo currentDevice;
extern QByteArray devicePath; // path handed to every library call for the opened device
// MID of the model last opened from a tile (4 to 9; other models leave it alone); the
// tile click writes it, the sensor page's reset and the lighting page read it (GUI thread).
extern int currentModelId;
extern QString deviceCacheName; // GUI thread, on selection; the worker pass reads it
// Library thread, on each full image; the GUI thread reads it when it saves the cache.
// Both only through OpenedDevice.
extern QString deviceCacheNameRead;

// ---- Device lists (GUI thread: the selection page's hot-plug runs and the worker) ----
extern QList<DeviceAllInfo> workerDeviceList;
extern QList<DeviceAllInfo> selectionDeviceList;
extern QList<DeviceAllInfo> selectionDeviceMirror;
// The pairing dialog's device (GUI thread).
extern DeviceAllInfo pairingDevice;
extern bool pairingDeviceSet;

// ---- Pairing (GUI thread: the pairing dialog; the pairing callback hands its result
// to the GUI thread) ----
// A pairing runs: set by the start, cleared by a result, a lost receiver or a close.
extern bool pairingActive;
// 0 prepared, 1 pairing, 2 paired, 3 failed.
extern int pairState;
// mainPageActive was 1 when the pairing took it; it becomes 1 again when the pairing
// dialog closes (not at the pairing's result: nothing reads the new mouse under it).
extern bool pairRestoreMainPage;

// ---- Device link: worker, online poll and dispatcher ----
// GUI thread (tile click, poll) sets it; the worker pass and a full image clear it.
extern std::atomic<bool> workerRunRequest;
// Worker thread (its pass) and GUI thread (online poll).
extern std::atomic<bool> lastOnline;
extern std::atomic<bool> attachedOnline;
extern std::atomic<bool> deviceOffline;
// Worker thread at the end of its pass; library thread on a full image.
extern std::atomic<bool> deviceDataReady;
// Library thread (settings-change event) sets them; the poll (GUI) and the worker clear them.
extern std::atomic<bool> rereadWhenOnline;
extern std::atomic<bool> deviceStatusChanged;
// Library thread: a settings change inside the re-read throttle; the poll (GUI) runs it later.
extern std::atomic<bool> rereadDeferred;
// GUI thread while a settings job runs; the worker thread reads it.
extern std::atomic<bool> settingsBusy;
// GUI thread: a factory reset of ours is in its wait, and tells itself of a cache it could
// not remove; the device events' removal of the cache (GUI thread) leaves the telling to it.
extern bool factoryResetWaiting;
// GUI thread: the top window was minimised (to the tray) from the configuration window, telling the
// mouse that the PC driver has gone; the worker thread then attaches without undoing it.
// Written only through Worker::WindowShown, under the lock a pass attaches under.
extern std::atomic<bool> windowMinimised;
// Armed by a factory reset (library thread) for that mouse's next full image only;
// SettingsImage drops them when that read is lost or another device is opened.
extern std::atomic<bool> resetKeyDefaultsPending;
extern std::atomic<bool> resetReadPending;
// GUI thread (worker construction); the dispatcher reads it.
extern std::atomic<int> showBatteryValue;
// The worker object (GUI thread); the key page owns both.
extern QTimer *onlineTimer;
extern Worker *workerThread;
// Restarted by the dispatcher (library thread) and the poll (GUI thread).
extern ElapsedClock rereadTimer;

// ---- Firmware run (GUI thread: the settings page, the repair dialog, the device list;
// upgrade messages reach these on the GUI thread through UpgradeRelay) ----
extern bool upgradeIdle;
extern bool repairRunning;
extern bool settingsUpgradeRunning;
extern bool receiverUpdateAvailable;
extern bool mouseUpdateAvailable;
extern QString wiredModeText;

// The settings page's run: one state word per image, the run's plan (1 or 2 images),
// the type of the image last started (210 mouse, 211 receiver), the receiver class and
// the model's MID for the failure record.
enum UpgradeState {
    UpgradeNotStarted = 0,
    UpgradeFlashing = 1,
    UpgradeDone = 2,
    UpgradeFailed = 3,
    UpgradeNoImage = 4
};
extern int receiverUpgradeState;
extern int mouseUpgradeState;
extern int upgradePlan;
extern int runningImageType;
extern int receiverClass;
extern int configMid;

// The repair run (the repair dialog): the failure record's parts as last read, its
// receiver class and CID, the model's MID and mouse model, 2 when both images of the
// model exist, the image being flashed and the one whose success ends the repair
// (0 receiver, 1 mouse), and whether the current image has reported progress.
extern QStringList repairFailRecord;
extern int repairReceiverClass;
extern int repairCid;
extern int repairMid;
extern QString repairMouseModel;
extern int repairPlan;
extern int repairStage;
extern int repairLastStage;
extern bool repairProgressSeen;
