#include "core/devicelink/DeviceEventDispatcher.h"

#include "core/codecs/DpiEncoder.h"
#include "core/codecs/SettingCodes.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/ImageRanges.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/ReceiverRecord.h"
#include "core/devicelink/SettingsImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "io/GuiThreadJob.h"

#include <cstddef>
#include <cstring>

namespace
{
// Bytes the library decodes from a partial report; a shorter payload is dropped
// rather than read past its end.
const int BatteryPayloadSize = 4;
const int StatusChangePayloadSize = 7;
const int DpiIndicatorPayloadSize = 8;
const int LightBarPayloadSize = 9;
const int LongRangePayloadSize = 10;
// Image bytes the library decodes from them: indicator effect, brightness, speed and on;
// light mode, colour, speed, brightness and on.
const std::size_t DpiIndicatorBytes = 4;
const std::size_t LightBarBytes = 7;
// Written into the long-range probe before asking; a reply leaves something else.
const uint8_t LongRangeUnanswered = 0x73;
const qint64 RereadThrottleMs = 3000;

uint8_t headerByte(const uint8_t *header, int headerLength, int index)
{
    return header && index < headerLength ? header[index] : 0;
}

// Keys whose factory default is a combination key keep their key-event and macro
// records through a factory reset: the device keeps the combination there.
void clearKeyRecordsAfterReset(int driveIndex)
{
    for (int k = 1; k <= 6; ++k) {
        const QStringList param = ConfigTable::keyParam(driveIndex, k);
        if (!param.isEmpty() && param.first().trimmed() == QLatin1String("0x05"))
            keyDefaultList.append(k - 1);
    }
    SettingsImage::patch([](FlashDataMap &image) {
        if (keyDefaultList.isEmpty()) {
            std::memset(image.keyEvents, 0, sizeof(image.keyEvents) + sizeof(image.macro));
            return;
        }
        for (int j = 0; j < FlashDataMap::KeyCount; ++j) {
            if (keyDefaultList.contains(j))
                continue;
            std::memset(&image.keyEvents[j], 0, sizeof(KeyEventsRecord));
            std::memset(&image.macro[j], 0, sizeof(MacroRecord));
        }
    });
}

// Shows the image on the pages as it stands. The copy reaches them on the GUI thread,
// where the user may change the image meanwhile: filled from a copy taken before that
// change, a page would show what the mouse held before it while the mouse holds the
// user's choice. The pages are filled again until the image after a fill is the one
// filled (each fill is a blocking call); a user clicking without pause gets a few
// rounds, not a library thread kept from every other answer.
template <typename Fill> void fillWithImageAsItStands(Fill fill)
{
    const int MostFills = 4;
    FlashDataMap image = SettingsImage::snapshot();
    for (int round = 0; round < MostFills; ++round) {
        fill(image);
        const FlashDataMap now = SettingsImage::snapshot();
        if (std::memcmp(now.bytes(), image.bytes(), FlashDataMapSize) == 0)
            return;
        image = now;
    }
}

void writeResetDefaults(const DeviceAllInfo &device, bool opened);

void onFullImage(const uint8_t *payload)
{
    // A dump that does not decode is dropped: the image read is sent back to the
    // device below, and an empty image would wipe the mouse's settings.
    FlashDataMap decoded;
    std::memset(&decoded, 0, sizeof(decoded));
    if (!ProtocolDataParser(payload, &decoded))
        return;

    // A stale image (asked for before a later change) is dropped and read again; an
    // image of a device other than the opened one is dropped.
    const SettingsImage::FullImage taken = SettingsImage::takeFullImage(decoded);
    if (!taken.accepted)
        return;
    const DeviceAllInfo &device = taken.device;

    PostMsg *hub = PostMsg::Instance();
    OpenedDevice::setCacheNameRead(DeviceInfoFile::CacheName(device));

    // Asked through the image's owner like every other part of it, so that an answer
    // sent before a write of the indicator is not taken over the write.
    SettingsImage::askDeviceState(SettingsImage::DeviceState::DpiIndicator);
    SettingsImage::askDeviceState();

    emit hub->SigIsUsb(device.wired, true);

    // The first read after a factory reset skips the receiver: event 9 has just
    // written the model's defaults there, or, reported while a firmware run flashed,
    // writes them now that the run has ended.
    if (taken.resetDefaultsOwed) {
        UsbServer_SetBatteryOptimizeEnable(true);
        writeResetDefaults(device, true);
    } else if (!taken.afterReset) {
        const QByteArray path = device.path.toLatin1();
        if (!device.wired) {
            const bool optionSet = ReceiverRecord::exchange([&](DongleRGB &record) {
                UsbFinderC_Get4KDongleRGBValue(path.constData(), &record);
                return record.bytes[0] != 0;
            });
            if (optionSet)
                emit hub->SigRGBValue(&dongleRGB);
        }
        // Both states: the box must not keep what the previously opened device had.
        ShowReceiverLongRange(path);
    }
    resetReadPending = false;

    if (taken.afterReset && resetKeyDefaultsPending) {
        clearKeyRecordsAfterReset(device.driveIndex);
        resetKeyDefaultsPending = false;
    }

    // The image just read goes back to the device after every full read, once the
    // mouse has named its profile again (asked above).
    SettingsImage::sendOnceProfileNamed();

    keyDefaultList.clear();
    lightPageRefreshed = false;
    sensorPageRefreshed = false;
    keyPageRefreshed = false;

    // Blocking connections: each page has filled itself before the next copy goes out.
    fillWithImageAsItStands([hub](const FlashDataMap &image) {
        emit hub->SigUpDataLightUIButton(image);
        emit hub->SigUpDataLightLight(image);
        emit hub->SigUpDataLightSensor(image);
        emit hub->SigForm();
    });

    deviceDataReady = true;
    workerRunRequest = false;
}

// A report of a value no mouse holds (a stage past the stage count, a rate code of no
// rate) answers the question but is not taken: the pages could not show it, the image
// would go back to the mouse with it, and the model's cache and an export holding it
// would be refused when read again.
bool takesPartialValue(SettingsImage::DeviceState what, bool valueHeld)
{
    if (!valueHeld)
        SettingsImage::deviceStateAnswered(what);
    return valueHeld;
}

// The bytes a report of the DPI indicator or the mouse light changes in the image hold
// only values a mouse stores. A byte it repeats as the image holds it is judged no
// further: the full read took it as the mouse's own, and refusing the report for it
// would keep the part's other bytes, which the mouse did change, off the window.
bool partHeld(
    const uint8_t *payload, void (*decode)(const uint8_t *, uint8_t *), std::size_t offset, std::size_t size)
{
    const FlashDataMap held = SettingsImage::snapshot();
    FlashDataMap reported = held;
    decode(payload, reported.bytes() + offset);
    for (std::size_t at = offset; at < offset + size; ++at) {
        if (reported.bytes()[at] != held.bytes()[at] && !ImageRanges::misfitWithin(reported, at, 1).isEmpty())
            return false;
    }
    return true;
}

// A part the mouse reported goes back in the whole image once the mouse has named its
// profile since: a press of its profile button after the report is reported before
// that answer, and the image must not go to the new profile.
void sendBackOnceProfileNamed()
{
    SettingsImage::askDeviceState(SettingsImage::DeviceState::Profile);
    SettingsImage::sendOnceProfileNamed();
}

void onReport(uint8_t subType, const uint8_t *payload, int payloadLength)
{
    using State = SettingsImage::DeviceState;
    PostMsg *hub = PostMsg::Instance();
    switch (subType) {
    case DeviceEvent::ReportRateOrImage:
        if (payloadLength == SettingsDumpSize) {
            onFullImage(payload);
            break;
        }
        if (payloadLength != 1)
            break;
        if (!takesPartialValue(State::ReportRate, SettingCodes::reportRateIndex(payload[0]) >= 0))
            break;
        if (SettingsImage::patchAnswer(
                State::ReportRate, [&](FlashDataMap &image) { image.reportRate = payload[0]; })) {
            fillWithImageAsItStands(
                [hub](const FlashDataMap &image) { emit hub->SigUpDataReportRate(image.reportRate); });
            sendBackOnceProfileNamed();
        }
        break;
    // A partial report changes only an image of the reporting mouse and its profile;
    // any other is being replaced by a full read.
    case DeviceEvent::CurrentStage:
        if (payloadLength != 1)
            break;
        if (!takesPartialValue(
                State::CurrentStage, payload[0] < FitStageCount(SettingsImage::snapshot().dpiStageCount)))
            break;
        if (SettingsImage::patchAnswer(
                State::CurrentStage, [&](FlashDataMap &image) { image.dpiStageCurrent = payload[0]; })) {
            fillWithImageAsItStands(
                [hub](const FlashDataMap &image) { emit hub->SigUpDataDPI(image.dpiStageCurrent); });
            sendBackOnceProfileNamed();
        }
        break;
    case DeviceEvent::DpiIndicator:
        if (payloadLength != DpiIndicatorPayloadSize)
            break;
        if (!takesPartialValue(State::DpiIndicator,
                partHeld(payload, BufferToDPILed, offsetof(FlashDataMap, dpiLedMode), DpiIndicatorBytes)))
            break;
        if (SettingsImage::patchAnswer(State::DpiIndicator,
                [&](FlashDataMap &image) { BufferToDPILed(payload, &image.dpiLedMode); }))
            fillWithImageAsItStands([hub](const FlashDataMap &image) { emit hub->SigUpDataDPILed(image); });
        break;
    case DeviceEvent::LightBar:
        if (payloadLength != LightBarPayloadSize)
            break;
        if (!takesPartialValue(State::LightBar,
                partHeld(payload, BufferToLedBar, offsetof(FlashDataMap, lightMode), LightBarBytes)))
            break;
        if (SettingsImage::patchAnswer(
                State::LightBar, [&](FlashDataMap &image) { BufferToLedBar(payload, &image.lightMode); }))
            fillWithImageAsItStands(
                [hub](const FlashDataMap &image) { emit hub->SigUpDataLightLight(image); });
        break;
    default:
        break;
    }
}

// What a factory reset writes besides the mouse's image: the receiver's status-LED option
// and long-range mode back to the model's defaults. Only the opened device's record and
// boxes show them.
void writeResetDefaults(const DeviceAllInfo &device, bool opened)
{
    PostMsg *hub = PostMsg::Instance();
    const int longRangeDefault = ConfigTable::longRangeDefault(device.driveIndex);
    const int statusLedDefault = ConfigTable::statusLedDefault(device.driveIndex);
    // The options the status LED has; any other number in the table is no default.
    const bool statusLed = statusLedDefault >= 1 && statusLedDefault <= 3;
    const QByteArray path = device.path.toLatin1();

    if (statusLed && !device.wired && opened) {
        // A refused write leaves the record as the receiver still holds it.
        const bool optionSet = ReceiverRecord::exchange([&](DongleRGB &record) {
            return ReceiverRecord::writeOption(path, uint8_t(statusLedDefault), record)
                != ReceiverRecord::OptionWrite::Unread
                && record.bytes[0] != 0;
        });
        if (optionSet)
            emit hub->SigRGBValue(&dongleRGB);
    } else if (statusLed && !device.wired) {
        // The opened device's receiver record stays as it is.
        DongleRGB own {};
        ReceiverRecord::writeOption(path, uint8_t(statusLedDefault), own);
    }
    if (longRangeDefault == 0 || longRangeDefault == 1) {
        const bool taken = UsbFinderC_SetLongRangeMode(path.constData(), longRangeDefault == 1);
        if (opened) {
            // A refusal shows what the receiver still holds.
            if (taken)
                emit hub->SigLongRangeMode(longRangeDefault == 1);
            else
                ShowReceiverLongRange(path);
        }
    }
}

void onSettingsCleared()
{
    // Arms resetKeyDefaultsPending and resetReadPending for the reset mouse's next
    // image when that mouse is the opened one. The reset mouse is the bound one,
    // whichever device the user has opened since.
    const SettingsImage::ResetMouse reset = SettingsImage::armFactoryReset();
    // A device that is flashing takes no write: the reset's read brings the defaults once
    // the run has ended.
    if (!reset.duringFirmwareRun)
        UsbServer_SetBatteryOptimizeEnable(true);
    // A repeat has had the receiver defaults written by the report before it; a flood of
    // them must not write them again each time.
    if (reset.repeat || !reset.known)
        return;
    const DeviceAllInfo &device = reset.device;
    // The cache is the GUI thread's; the job runs ahead of the reset read's page fills. It
    // goes also for a mouse the window no longer holds as opened: the receiver pulled out,
    // the hot-plug run saves the cache and leaves the mouse before it lets the library go,
    // and a report handled in between would leave the settings the reset removed.
    if (reset.windowsMouse) {
        const QString cacheName = DeviceInfoFile::CacheName(device);
        GuiThreadJob::post([cacheName] {
            // A reset of ours tells it once its wait is over.
            if (!RemoveDeviceInfoFile(cacheName) && !factoryResetWaiting)
                emit PostMsg::Instance()->SigDeviceCacheKept(DeviceInfoFolder());
        });
    }
    if (reset.duringFirmwareRun)
        return;
    writeResetDefaults(device, reset.opened);
}

void onVersion()
{
    // A device being flashed is asked nothing: its version comes with the read the run's
    // end owes.
    if (SettingsImage::oweForFirmwareRun())
        return;
    const DeviceAllInfo device = SettingsImage::boundDevice();
    const uint16_t word = UsbFinderC_GetVersion(device.path.toUtf8().constData());
    // No answer (the mouse fell asleep or went after its report) is no version: "v0.00"
    // shown and recorded would ask for a mouse upgrade at every opening of the model. The
    // question stays owed, asked again once the mouse answers.
    if (word == 0)
        return;
    SettingsImage::deviceStateAnswered(SettingsImage::DeviceState::Version);
    const QString version = DeviceVersionText(word);
    // Reaches currentDevice on the GUI thread before the queued SigSetver does. A mouse
    // that answers is online: one opened asleep and woken since would otherwise keep its
    // version off the pages, which show none for a mouse away.
    OpenedDevice::setOnline(device.path, true);
    OpenedDevice::setMouseVersion(device.path, version);
    // Recorded before the pages are told: a version they show is the model's record by then.
    FirmwareRegistry::WriteMouseVersion(device.driveIndex, version);
    emit PostMsg::Instance()->SigSetver(0);
}

// The window's record, ranges and cache belong to the model it was opened as: a mouse of
// another model behind the opened receiver is left, as the hot-plug run leaves it.
bool leaveForAnotherModel(const QByteArray &receiverPath)
{
    return ReachesAnotherModel(receiverPath, OpenedDevice::snapshot().driveIndex);
}

// A mouse paired outside a pairing of ours; nothing of one of another model is read.
void checkMousePaired()
{
    const QString receiverPath = SettingsImage::boundDevice().path;
    const bool otherModel = leaveForAnotherModel(receiverPath.toUtf8());
    // What the old mouse showed goes before the new one is asked: run from the worker
    // thread, the check would otherwise let the new mouse's answers (profile, gauge,
    // version) reach the pages first and then clear them.
    const auto forgetOldMouse = [&receiverPath] { ForgetMouseShown(receiverPath); };
    if (!SettingsImage::receiverPairedMouse(
            !otherModel, otherModel ? std::function<void()>() : forgetOldMouse))
        return;
    if (otherModel)
        emit PostMsg::Instance()->SigChangeMainDialog(0);
}

void onMousePaired()
{
    // A device being flashed is asked nothing, not even the receiver which mouse it now
    // reaches: the check is made once the run has ended.
    if (SettingsImage::holdPairingForFirmwareRun())
        return;
    checkMousePaired();
}
} // namespace

void CheckMousePairedDuringRun()
{
    // Another run may have started since the online poll found none.
    if (!SettingsImage::pairingCheckOwed())
        return;
    checkMousePaired();
}

void ForgetMouseShown(const QString &path)
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigUpDataConfigUI(0, 0, false);
    emit hub->SigBattery(false, NoBatteryLevel, false);
    OpenedDevice::setMouseVersion(path, QString());
    emit hub->SigSetver(0);
}

bool RebindAfterPairing(const QByteArray &receiverPath)
{
    if (leaveForAnotherModel(receiverPath)) {
        emit PostMsg::Instance()->SigChangeMainDialog(0);
        return false;
    }
    return SettingsImage::rebindAfterPairing(receiverPath, DeviceDataCallback);
}

void OwnPairingPairedMouse()
{
    // Bound for the pairing: the receiver that paired.
    const QString receiverPath = SettingsImage::boundDevice().path;
    if (receiverPath.isEmpty() || receiverPath != OpenedDevice::snapshot().path)
        return;
    ForgetMouseShown(receiverPath);
}

void ShowReceiverLongRange(const QByteArray &path)
{
    uint8_t probe = LongRangeUnanswered;
    UsbFinderC_GetLongRangeMode(path.constData(), &probe);
    if (probe != LongRangeUnanswered)
        emit PostMsg::Instance()->SigLongRangeMode(probe != 0);
}

void DeviceDataCallback(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    const SettingsImage::CallbackScope inCallback;
    if (!payload || payloadLength < 0)
        payloadLength = 0;
    const uint8_t type = headerByte(header, headerLength, 1);
    const uint8_t status = headerByte(header, headerLength, 3);
    const uint8_t subType = headerByte(header, headerLength, 4);
    PostMsg *hub = PostMsg::Instance();

    switch (type) {
    case DeviceEvent::Battery:
        if (payloadLength >= BatteryPayloadSize) {
            SettingsImage::deviceStateAnswered(SettingsImage::DeviceState::Battery);
            GetDeviceBatteryStatus(payload, batteryStatusRecord);
            emit hub->SigBattery(batteryStatusRecord[1] != 0, batteryStatusRecord[0], showBatteryValue == 1);
        }
        break;
    case DeviceEvent::Report:
        if (status == 0)
            onReport(subType, payload, payloadLength);
        break;
    case DeviceEvent::PairResult:
        if (payloadLength >= 1 && payload[0] == DeviceEvent::MousePaired)
            onMousePaired();
        break;
    case DeviceEvent::SettingsCleared:
        onSettingsCleared();
        break;
    case DeviceEvent::StatusChanged:
        if (payloadLength >= StatusChangePayloadSize) {
            GetDeviceStatusChanged(payload, statusChangeFlags);
            ReadChangedStatus();
        }
        break;
    case DeviceEvent::Profile:
        if (payloadLength == 1) {
            SettingsImage::deviceStateAnswered(SettingsImage::DeviceState::Profile);
            SettingsImage::noteProfile(payload[0]);
            emit hub->SigUpDataConfigUI(4, payload[0], true);
        } else {
            // A mouse that keeps no profiles answers so: the question is not asked again.
            SettingsImage::deviceStateAnswered(SettingsImage::DeviceState::Profile);
            SettingsImage::noteProfile(-1);
            emit hub->SigUpDataConfigUI(0, 0, false);
        }
        break;
    case DeviceEvent::Version:
        onVersion();
        break;
    case DeviceEvent::ReceiverRecord:
        emit hub->SigRGBValue(&dongleRGB);
        break;
    case DeviceEvent::LongRange:
        if (payloadLength == LongRangePayloadSize)
            emit hub->SigLongRangeMode(false);
        break;
    default:
        break;
    }
}

void ReadChangedStatus()
{
    using State = SettingsImage::DeviceState;
    if (statusChangeFlags[0])
        SettingsImage::mouseChangedPart(State::CurrentStage);
    if (statusChangeFlags[1])
        SettingsImage::mouseChangedPart(State::ReportRate);
    if (statusChangeFlags[6])
        SettingsImage::askDeviceState(State::Battery);
    if (statusChangeFlags[5])
        SettingsImage::mouseChangedPart(State::LightBar);
    if (statusChangeFlags[3])
        SettingsImage::mouseChangedPart(State::DpiIndicator);
    // The device raises a settings change for each of several writes in a row; one
    // full re-read covers them all. A change inside the window is kept for its end.
    // A full read already on its way brings the change: asked again, it would cost two.
    if (statusChangeFlags[2] && !SettingsImage::mouseChangedSettings()) {
        if (rereadTimer.elapsed() > TimeScale::scaled(RereadThrottleMs)) {
            rereadTimer.restart();
            // The change first: a poll that sees the re-read asked starts a pass, and
            // that pass must find the change, or it binds nothing and reads nothing.
            deviceStatusChanged = true;
            rereadWhenOnline = true;
        } else {
            rereadDeferred = true;
        }
    }
}

void ReadDeferredStatus()
{
    // Left to a read that was lost since, a change is read as its own, with its wait.
    if (SettingsImage::settingsChangeLostItsRead())
        rereadDeferred = true;
    if (rereadDeferred && rereadTimer.elapsed() > TimeScale::scaled(RereadThrottleMs)) {
        rereadDeferred = false;
        // A read asked after the change (the one a profile turn owes) brings it, or has:
        // asked again, the change would cost two.
        if (!SettingsImage::settingsChangeNeedsItsOwnRead())
            return;
        rereadTimer.restart();
        deviceStatusChanged = true;
        rereadWhenOnline = true;
    }
}
