/*
 * Turns a change of one setting into a write of the settings image. A writer names its field by
 * its offset in FlashDataMap, an ImagePatch stores the bytes, and writeSettings hands that patch
 * to SettingsImage and turns the result into a bool, with the offline notice for a refusal.
 * Writers that take a stage or key index check it first, because the index goes straight into an
 * offset. Fields that belong together share one patch and so go out in one send. SendFlashData and
 * SetFlashImage use no patch and raise no notice.
 */
#include "core/devicelink/SettingsWriters.h"

#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"

#include <QByteArray>
#include <cstddef>
#include <cstring>
#include <optional>

namespace
{
bool deviceOnline()
{
    return UsbFinderC_GetDeviceOnLine(devicePath.constData());
}

// A page that fills its controls from an image may hit a refused write; the user
// did nothing then, so no notice.
void raiseOfflineNotice()
{
    // One page loading is enough to silence the notice; the writer still returns false, so its
    // caller learns of the refusal.
    if (keyPageLoading || lightPageLoading || sensorPageLoading)
        return;
    emit PostMsg::Instance()->SigMouseOffLineo(0);
}

// The fields one writer changes, set in the image the owner hands over under its lock.
class ImagePatch
{
public:
    explicit ImagePatch(FlashDataMap &image)
        : m_image(image)
    {
    }
    // Keeps the low 8 bits: 300 (0x12C) is stored as 44 (0x2C) and -1 as 255. Returns the patch
    // itself so that calls chain.
    ImagePatch &set(std::size_t offset, int value)
    {
        const uint8_t byte = uint8_t(value & 0xFF);
        return setBytes(offset, &byte, 1);
    }
    // The caller must keep offset + length inside the image and the source apart from the target:
    // memcpy takes both as given. That is why the indexed writers check first and copy their
    // records.
    ImagePatch &setBytes(std::size_t offset, const void *bytes, std::size_t length)
    {
        std::memcpy(m_image.bytes() + offset, bytes, length);
        return *this;
    }

private:
    FlashDataMap &m_image;
};

// A send the device refused leaves the image as the device still has it. A write
// whose image is not the opened mouse's, not of the profile it has now, or older than a
// change the mouse reported, is refused as for a mouse away: the user hears that the
// choice did not reach the mouse, and the notice's end reads the mouse again.
template <typename Patcher>
bool writeSettings(Patcher patch, std::optional<SettingsImage::DeviceState> shownPart = {})
{
    // Holds this call's patch by reference, so it is good only until writeSettings returns.
    const auto change = [&](FlashDataMap &image) {
        ImagePatch patcher(image);
        patch(patcher);
    };
    // Without shownPart the plain overload runs. Only writers that build on a state on show pass
    // one, so that a newer report from the mouse can refuse them.
    const SettingsImage::SendResult result
        = shownPart ? SettingsImage::patchAndSend(change, *shownPart) : SettingsImage::patchAndSend(change);
    if (result == SettingsImage::SendResult::Sent)
        return true;
    raiseOfflineNotice();
    return false;
}

// For fields of one byte: the bytes beside it stay as they are.
bool setByte(std::size_t offset, int value)
{
    return writeSettings([&](ImagePatch &image) { image.set(offset, value); });
}

// The lower bound matters as much as the upper: a negative stage cast to size_t would give a huge
// offset.
bool validStage(int stage)
{
    return stage >= 0 && stage < FlashDataMap::StageCount;
}

bool validKey(int key)
{
    return key >= 0 && key < FlashDataMap::KeyCount;
}

// For stage 2 this is the start of dpiStage plus two whole DpiStage records plus field. Field 0
// gives the start of the record, which the stage swap uses to write it whole.
std::size_t stageOffset(int stage, std::size_t field)
{
    return offsetof(FlashDataMap, dpiStage) + std::size_t(stage) * sizeof(DpiStage) + field;
}

std::size_t keyFunctionOffset(int key)
{
    return offsetof(FlashDataMap, keyFunction) + std::size_t(key) * sizeof(KeyFunction);
}
} // namespace

// Asks the device anew and writes nothing. A write that follows can still be refused, so its own
// result counts too.
bool CheckDeviceOnLine()
{
    if (deviceOnline())
        return true;
    raiseOfflineNotice();
    return false;
}

bool SetFlashReportRate(int code)
{
    return setByte(offsetof(FlashDataMap, reportRate), code);
}
bool SetFlashCurrentDPI(int stage)
{
    return setByte(offsetof(FlashDataMap, dpiStageCurrent), stage);
}
// Stores the same byte as SetFlashCurrentDPI; the CurrentStage argument is the whole difference.
bool SetFlashCurrentDPIShown(int stage)
{
    return writeSettings(
        [&](ImagePatch &image) { image.set(offsetof(FlashDataMap, dpiStageCurrent), stage); },
        SettingsImage::DeviceState::CurrentStage);
}
bool SetFlash20KFps(int on)
{
    return setByte(offsetof(FlashDataMap, kfps20), on);
}
bool SetFlashLOD(int code)
{
    return setByte(offsetof(FlashDataMap, liftOffDistance), code);
}
bool SetFlashDebounce(int ms)
{
    return setByte(offsetof(FlashDataMap, debounceMs), ms);
}
bool SetFlashMotionSync(int on)
{
    return setByte(offsetof(FlashDataMap, motionSync), on);
}
bool SetFlashSleepTime(int code)
{
    return setByte(offsetof(FlashDataMap, sleepTime), code);
}
bool SetFlashStraightLine(int on)
{
    return setByte(offsetof(FlashDataMap, angleSnapping), on);
}
bool SetFlashRippleControl(int on)
{
    return setByte(offsetof(FlashDataMap, rippleControl), on);
}
bool SetFlashMovingOffLight(int on)
{
    return setByte(offsetof(FlashDataMap, movingOffLight), on);
}
bool SetFlashPerformance(int on)
{
    return setByte(offsetof(FlashDataMap, performance), on);
}
bool SetFlashPerformanceTime(int code)
{
    return setByte(offsetof(FlashDataMap, performanceTime), code);
}
bool SetFlashSensorMode(int mode)
{
    return setByte(offsetof(FlashDataMap, sensorMode), mode);
}

bool SetFlashAngleTune(int angle)
{
    return writeSettings([&](ImagePatch &image) {
        // angleTuneSet becomes 1 for an angle of 0 too. A negative angle is stored as its low
        // byte, so -5 becomes 251.
        image.set(offsetof(FlashDataMap, angleTuneSet), 1).set(offsetof(FlashDataMap, angleTune), angle);
    });
}

bool SetFlashDPIValue(int stage, int xCode, int yCode, int range)
{
    if (!validStage(stage))
        return false;
    // One patch for all three, so the device is not sent a new xCode with the old yCode or range.
    // The colour in the same record stays.
    return writeSettings([&](ImagePatch &image) {
        image.set(stageOffset(stage, offsetof(DpiStage, xCode)), xCode)
            .set(stageOffset(stage, offsetof(DpiStage, yCode)), yCode)
            .set(stageOffset(stage, offsetof(DpiStage, range)), range);
    });
}

bool SetFlashDPIColor(int stage, int r, int g, int b)
{
    if (!validStage(stage))
        return false;
    return writeSettings([&](ImagePatch &image) {
        image.set(stageOffset(stage, offsetof(DpiStage, red)), r)
            .set(stageOffset(stage, offsetof(DpiStage, green)), g)
            .set(stageOffset(stage, offsetof(DpiStage, blue)), b);
    });
}

bool SetFlashDPIStageCount(int count)
{
    // A count, not an index: StageCount itself is allowed and 0 is not. Tested before the value is
    // cut to a byte, so 257 is refused and not stored as 1.
    if (count < 1 || count > FlashDataMap::StageCount)
        return false;
    return setByte(offsetof(FlashDataMap, dpiStageCount), count);
}

bool SetFlashDPIStageSwap(const DpiStage &first, const DpiStage &second, int j, int i, int n)
{
    if (!validStage(i) || !validStage(j))
        return false;
    // Copies first: the callers may pass references into the image itself.
    const DpiStage firstCopy = first;
    const DpiStage secondCopy = second;
    return writeSettings(
        [&](ImagePatch &image) {
            // With i = 1, j = 2 and n = 2, first lands in stage 1, second in stage 2, the current
            // stage becomes 2 and the count 3. If i equals j, the later copy stays, which is
            // second.
            image.setBytes(stageOffset(i, 0), &firstCopy, sizeof(DpiStage))
                .setBytes(stageOffset(j, 0), &secondCopy, sizeof(DpiStage))
                .set(offsetof(FlashDataMap, dpiStageCurrent), n)
                .set(offsetof(FlashDataMap, dpiStageCount), n + 1);
        },
        // The stages change places around the current stage on show.
        SettingsImage::DeviceState::CurrentStage);
}

bool SetFlashDPILedMode(int mode)
{
    return writeSettings([&](ImagePatch &image) {
        // Tests the byte that would be stored, not the int: 256 would be stored as 0, so it
        // switches off as 0 does.
        if ((mode & 0xFF) != 0)
            image.set(offsetof(FlashDataMap, dpiLedOn), 1).set(offsetof(FlashDataMap, dpiLedMode), mode);
        else
            image.set(offsetof(FlashDataMap, dpiLedOn), 0);
    });
}

bool SetFlashDPILedBright(int brightness)
{
    return setByte(offsetof(FlashDataMap, dpiLedBrightness), brightness);
}
bool SetFlashDPILedSpeed(int speed)
{
    return setByte(offsetof(FlashDataMap, dpiLedSpeed), speed);
}

bool SetFlashLightMode(int mode)
{
    return writeSettings([&](ImagePatch &image) {
        // Mode 3 sets lightOn to 1 and lightMode to 3; 0 and 256 clear lightOn alone.
        if ((mode & 0xFF) != 0)
            image.set(offsetof(FlashDataMap, lightOn), 1).set(offsetof(FlashDataMap, lightMode), mode);
        else
            image.set(offsetof(FlashDataMap, lightOn), 0);
    });
}

bool SetFlashLightRGB(int r, int g, int b)
{
    // lightOn is not touched, so a colour can be stored while the light is off.
    return writeSettings([&](ImagePatch &image) {
        image.set(offsetof(FlashDataMap, lightR), r)
            .set(offsetof(FlashDataMap, lightG), g)
            .set(offsetof(FlashDataMap, lightB), b);
    });
}

bool SetFlashLightSpeed(int value)
{
    return setByte(offsetof(FlashDataMap, lightSpeed), value);
}
bool SetFlashLightBright(int value)
{
    return setByte(offsetof(FlashDataMap, lightBrightness), value);
}

bool SetFlashKey(int key, int kind, int p1, int p2)
{
    if (!validKey(key))
        return false;
    return writeSettings([&](ImagePatch &image) {
        const std::size_t at = keyFunctionOffset(key);
        // Relies on kind, p1 and p2 being the first three bytes of KeyFunction, in that order. The
        // key's events and macro records stay as they are.
        image.set(at, kind).set(at + 1, p1).set(at + 2, p2);
    });
}

bool SetFlashKeyEvents(int key, const KeyFunction &function, const KeyEventsRecord &events)
{
    if (!validKey(key))
        return false;
    // Copied for the same reason as in the stage swap. The function and its events then go out in
    // one send, so neither reaches the device without the other.
    const KeyFunction functionCopy = function;
    const KeyEventsRecord eventsCopy = events;
    return writeSettings([&](ImagePatch &image) {
        image.setBytes(keyFunctionOffset(key), &functionCopy, sizeof(KeyFunction))
            .setBytes(offsetof(FlashDataMap, keyEvents) + std::size_t(key) * sizeof(KeyEventsRecord),
                &eventsCopy, sizeof(KeyEventsRecord));
    });
}

bool SetFlashKeyMacro(int key, const KeyFunction &function, const MacroRecord &macro)
{
    if (!validKey(key))
        return false;
    const KeyFunction functionCopy = function;
    const MacroRecord macroCopy = macro;
    // The macro record has the same index as the key, one per key; the key's events record is left
    // alone.
    return writeSettings([&](ImagePatch &image) {
        image.setBytes(keyFunctionOffset(key), &functionCopy, sizeof(KeyFunction))
            .setBytes(offsetof(FlashDataMap, macro) + std::size_t(key) * sizeof(MacroRecord), &macroCopy,
                sizeof(MacroRecord));
    });
}

bool SetFlashKeyRecords(const FlashDataMap &from, const QList<int> &keys)
{
    // The whole list is checked before anything is patched, so one bad index refuses all of it. An
    // empty list passes and still goes through writeSettings, with a patch that sets nothing.
    for (int key : keys) {
        if (!validKey(key))
            return false;
    }
    // Copied whole, so that from may be the very image being patched.
    const FlashDataMap source = from;
    return writeSettings([&](ImagePatch &image) {
        for (int key : keys) {
            image.setBytes(keyFunctionOffset(key), &source.keyFunction[key], sizeof(KeyFunction))
                .setBytes(offsetof(FlashDataMap, keyEvents) + std::size_t(key) * sizeof(KeyEventsRecord),
                    &source.keyEvents[key], sizeof(KeyEventsRecord))
                .setBytes(offsetof(FlashDataMap, macro) + std::size_t(key) * sizeof(MacroRecord),
                    &source.macro[key], sizeof(MacroRecord));
        }
    });
}

void SendFlashData()
{
    SettingsImage::send();
}

bool SetFlashImage(const FlashDataMap &image)
{
    // The contents go as given: the index and count checks of the writers above are not made here.
    return SettingsImage::replaceAndSend(image) == SettingsImage::SendResult::Sent;
}
