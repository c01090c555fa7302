#pragma once

#include "FlashDataMap.h"

#include <QByteArray>
#include <QList>
#include <QString>

#if defined(HIDUSB_BUILD)
#define SIMULATION_API __attribute__((visibility("default")))
#else
#define SIMULATION_API
#endif

// Control of the simulated devices behind the device library, for tests and for the
// start-up scenario. On first use the library loads the scenario file named by the
// environment variable VARNDEL_SIM_SCENARIO, else the default scenario:
//   sim:receiver4:0  class-4 receiver, mouse "mouse1" (Drive1) online   plugged
//   sim:wired:1      "mouse1" on the cable                               unplugged
//   sim:receiver1:2  class-1 receiver, "mouse2" (Drive2)                 unplugged
//   sim:receiver2:3  class-2 receiver, "mouse3" (Drive3)                 unplugged
//   sim:receiver8:4  class-8 receiver, "mouse4" (Drive1)                 unplugged
//   sim:boot211:5    class-4 receiver of Drive1 in boot mode             unplugged
//   sim:boot210:6    Drive1 mouse in boot mode                           unplugged
// Paths name devices; a mouse is named by the path of a device it sits behind, or by
// its id. Every mouse keeps its settings in <data folder>/Simulation/<id>.flash.
// The scenario file format, and the scenarios ./run.sh starts: scenarios/README.md.
namespace SimulationControl
{
enum class DeviceKind { Wired, Receiver, Boot };

// Empties the simulation: no devices, no mice, counters and one-shot failures cleared.
SIMULATION_API void reset();
SIMULATION_API void loadDefaultScenario();
// A JSON file: {"mice":[{"id","drive","online","battery","charging","version":"0x0105"}],
// "devices":[{"kind":"wired|receiver|boot","mouse","class","drive","type","release","plugged",
// "address":[a,b,c]}]}; entries the application reads ("firmware", "failedUpgrade") are ignored.
SIMULATION_API bool loadScenarioFile(const QString &path);
// A new library instance: drops pending events, forgets everything in memory and loads
// the scenario again, so mice come back with what their flash files hold.
SIMULATION_API void restartLibrary();

SIMULATION_API void addMouse(const QString &id, int drive, bool online = true);
// Returns the new device's path.
SIMULATION_API QByteArray addDevice(DeviceKind kind, const QString &mouseId, int receiverClass = 4,
    int drive = 1, int bootType = 210, bool plugged = true);
SIMULATION_API QList<QByteArray> devicePaths();
SIMULATION_API bool plug(const QByteArray &path);
SIMULATION_API bool unplug(const QByteArray &path);
SIMULATION_API bool setOnline(const QByteArray &pathOrMouseId, bool online);
// The firmware version word the mouse runs from now on (as a flash of that version would
// leave it), asleep or awake; no report is sent. False for no such mouse or word 0.
SIMULATION_API bool setMouseVersion(const QByteArray &pathOrMouseId, uint16_t version);
// The firmware version word the mouse runs, asleep or awake; -1 for no such mouse.
SIMULATION_API int mouseVersion(const QByteArray &pathOrMouseId);
// Also reports the level to the bound application (event 4) when that mouse is bound.
SIMULATION_API bool setBatteryLevel(const QByteArray &path, int level, bool charging = false);
// Answers with values our mice never send, as other firmware might: a battery level and
// charging byte as they stand (reported to the bound application like setBatteryLevel),
// the long-range byte the receiver answers (setMouseVersion gives odd version words).
SIMULATION_API bool setOddBattery(const QByteArray &pathOrMouseId, uint8_t level, uint8_t chargingCode);
SIMULATION_API bool setLongRangeByte(const QByteArray &receiverPath, uint8_t mode);
// The profile byte the mouse names when asked from now on, whichever profile it runs
// (-1: the one it runs).
SIMULATION_API bool setProfileAnswer(const QByteArray &pathOrMouseId, int profile);
// The mouse runs this profile (0..3) from now on, as presses of its own profile button
// leave it, and reports the switch and its changed settings (events 14 and 10) to the
// bound application when the application is bound to that mouse, by cable or receiver,
// and it answers there. False for no such mouse or profile.
SIMULATION_API bool pressProfileButton(const QByteArray &pathOrMouseId, int profile);
// The next n identity answers of the device carry CID 0 and MID 0.
SIMULATION_API bool setIdentityBlankAnswers(const QByteArray &path, int answers);
// The next n attribute reads of the device (UsbFinderC_GetUsbDeviceAttribute) fail: the
// call returns false and writes nothing.
SIMULATION_API bool setAttributeReadFailures(const QByteArray &path, int reads);
// The connection mode byte the device reports from now on, whatever its kind (-1: its own).
SIMULATION_API bool setConnectionMode(const QByteArray &path, int mode);
// The receiver reaches this mouse from now on (none for an empty id), as a pairing
// elsewhere leaves them: the mouse takes the receiver's address, and keeps it in its flash.
// No report is sent.
SIMULATION_API bool setPairedMouse(const QByteArray &receiverPath, const QString &mouseId);

// Delivers an event to the registered device-event callback on the library thread.
SIMULATION_API void injectEvent(const QByteArray &header, const QByteArray &payload);
// The same event `count` times in a row, as a mouse that floods the pipe would send it.
SIMULATION_API void injectBurst(const QByteArray &header, const QByteArray &payload, int count);
// Header of an event as the library sends it: byte 1 type, byte 3 status, byte 4 sub-type.
SIMULATION_API QByteArray eventHeader(int type, int subType = 0, int status = 0);
SIMULATION_API void failNextSend();
// The mouse never answers the next full read (UsbServer_ReadAllFlashData); it answers
// every other question. A mouse asleep leaves the loss for a read after it wakes;
// false takes back a loss not used yet.
SIMULATION_API void failNextRead(bool fail = true);
// As failNextRead, for the next `count` full reads; 0 takes back those not used yet.
SIMULATION_API void failReads(int count);
// The mouse answers reads this many milliseconds late from now on (0: at once), as a
// slow device would; other events keep their order among themselves.
SIMULATION_API void setAnswerDelay(int ms);
// The mouse answers each of its next `count` reads (full or partial) twice in a row;
// 0 takes back those not used yet.
SIMULATION_API void repeatNextAnswers(int count);
// The next write of a receiver record (status-LED option, light bar, status LEDs,
// long-range mode) is refused: the call returns false and the receiver keeps its record.
SIMULATION_API void failNextReceiverWrite();

// The last image a ProtocolDataUpdate delivered to a device; false when none did.
SIMULATION_API bool lastImageSent(FlashDataMap *image);
// Every image a device took through ProtocolDataUpdate since the last call (the last
// 64 at most), oldest first; the list is emptied.
SIMULATION_API QList<FlashDataMap> takeImagesTaken();
// What the mouse's flash holds now for its active profile.
SIMULATION_API bool storedImage(const QByteArray &pathOrMouseId, FlashDataMap *image);
// What the mouse's flash holds for one of its four profiles, whichever is active.
SIMULATION_API bool storedProfileImage(const QByteArray &pathOrMouseId, int profile, FlashDataMap *image);
// Puts an image into the mouse's flash for its active profile, as if written long ago:
// no event is sent.
SIMULATION_API bool setStoredImage(const QByteArray &pathOrMouseId, const FlashDataMap &image);
SIMULATION_API QByteArray lastRawRequest();
// The next n raw exchanges (UsbFinderC_ReadWriteDeviceData) answer with the request's
// echo but a wrong checksum in byte 39.
SIMULATION_API void corruptNextRawReplies(int replies);

// Calls of a library function since the last reset, by its name ("ProtocolDataUpdate").
SIMULATION_API int callCount(const char *function);
SIMULATION_API void resetCallCounts();

SIMULATION_API void setTimings(int pairingMs, int upgradeStepMs);
SIMULATION_API void setPairingSucceeds(bool succeeds);
// The pairings under way end now, as the end of their time (setTimings) would: a test whose
// steps must come before a pairing's end sets a time longer than any run and ends it here.
// False when no pairing was under way.
SIMULATION_API bool endPairing();
// The next upgrade stops with a failure after this percentage (-1: it succeeds).
SIMULATION_API void setUpgradeFailsAt(int percent);

// No library task runs and none is due (for QTRY_VERIFY; never wait on it blocking).
SIMULATION_API bool libraryIdle();
// The library is idle and every report and answer sent so far has reached the bound
// application: none is still on its way behind a slow answer (setAnswerDelay).
SIMULATION_API bool eventsDelivered();
// The settings folder of the simulated mice. Flash writes still pending (they are
// made on the library thread, a moment after the change) are on disk when it returns.
SIMULATION_API QString flashFolder();
// Flash files the current library instance has written so far.
SIMULATION_API int flashFileWrites();
} // namespace SimulationControl
