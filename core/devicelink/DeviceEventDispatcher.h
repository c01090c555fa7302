#pragma once

#include <QByteArray>
#include <cstdint>

// Receives every device event on a thread of the device library; registered with
// UsbServerC_Start. Header byte 1 is the event type, byte 3 the status, byte 4 the
// sub-type; a byte beyond the header's length counts as 0. Updates the settings image,
// the opened device and the receiver record, then tells the pages through the hub.
void DeviceDataCallback(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength);

// Binds the opened receiver again once a pairing dialog has closed, and reads its mouse.
// False when the receiver now reaches a mouse of another model: the window goes back to
// the list then, and nothing of that mouse is read under the opened model's record.
bool RebindAfterPairing(const QByteArray &receiverPath);

// A mouse paired to the bound receiver while a firmware run flashed: once the runs have
// ended (the online poll says when), the receiver is asked which mouse it reaches, and
// the window goes back to the list for one of another model or reads the new mouse.
// Nothing while a run flashes or when no such pairing waits. Not on the GUI thread: the
// pages are waited for.
void CheckMousePairedDuringRun();

// A pairing of ours has paired a mouse to the receiver it is bound to. Called from the
// pairing's own device-event callback, on the library's thread, where the pages can be
// waited for: when that receiver is the opened device, the window stops showing the
// profile, battery and version of the mouse it talked to before, until the new one
// answers (as for a mouse paired elsewhere).
void OwnPairingPairedMouse();

// The mouse the window talks to through the opened device at path may be another now:
// its profile, battery and version are shown once it answers, and one that does not
// answer must not go on showing those of the mouse before.
void ForgetMouseShown(const QString &path);

// Asks the device for whatever statusChangeFlags marks as changed. A settings change
// only requests a full re-read when the last accepted one is more than 3 s old; a
// change inside those 3 s is deferred (rereadDeferred), never dropped. None while a full
// read is on its way: answered after the report, it brings the change.
void ReadChangedStatus();
// Run by the online poll: requests the deferred re-read once its 3 s window is over,
// unless a read asked after the change brings it (SettingsImage::settingsChangeNeedsItsOwnRead).
// A change left to a read on its way (at its report, or here) that is lost since is put off
// so again, and read as its own (SettingsImage::settingsChangeLostItsRead).
void ReadDeferredStatus();
// Shows the long-range mode the receiver at path answers (SigLongRangeMode); nothing
// when it does not answer. Emitted from the caller's thread, never the GUI thread's.
void ShowReceiverLongRange(const QByteArray &path);

// Device event types and report sub-types.
namespace DeviceEvent
{
enum Type : uint8_t {
    Battery = 4,
    PairResult = 6,
    Report = 8,
    SettingsCleared = 9,
    StatusChanged = 10,
    Profile = 14,
    Version = 18,
    ReceiverRecord = 21,
    LongRange = 23,
};
// Payload byte 0 of a PairResult event when a mouse was paired.
constexpr uint8_t MousePaired = 3;
enum ReportSubType : uint8_t {
    ReportRateOrImage = 0x00,
    CurrentStage = 0x04,
    DpiIndicator = 0x4C,
    LightBar = 0xA0,
};
} // namespace DeviceEvent
