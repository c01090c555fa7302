/*
 * Carries the library's plain C functions over to the backend the registry currently holds. A call
 * goes through BACKEND, which counts it under the function's own name and fetches the backend,
 * while pathOf() turns C strings into byte arrays. Results come back as the backend gives them,
 * except that keepPaths() turns the lists of the find calls into null-terminated C arrays. Those
 * arrays are the only state kept here, under their own mutex.
 */
#include "HIDUsb.h"

#include "BackendRegistry.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace
{

// Returns the shared_ptr by value, so the backend stays alive until the calling statement is done,
// even if the registry switches to another meanwhile.
std::shared_ptr<DeviceBackend> backendFor(const char *function)
{
    BackendRegistry::countCall(function);
    return BackendRegistry::current();
}

QByteArray pathOf(const char *path)
{
    // A null path becomes an empty one. The bytes are copied, so the result doesn't depend on the
    // caller's string living on.
    return QByteArray(path ? path : "");
}

// The path arrays handed out by the find calls belong to the library. Callers read
// them right away; the last few stay valid so two searches in a row do not pull
// the first one's array from under its reader.
const char *const *keepPaths(const QList<QByteArray> &paths, int *count)
{
    // The pointers lead into the strings of the paths beside them, so both must be dropped
    // together.
    struct Result {
        QList<QByteArray> paths;
        std::vector<const char *> pointers;
    };
    static std::mutex mutex;
    static std::deque<Result> kept;
    if (count)
        *count = paths.size();
    std::lock_guard<std::mutex> lock(mutex);
    // The pointers are taken once the entry is in the deque. Adding at the back and removing at
    // the front don't move the other entries, so r stays valid.
    kept.push_back(Result { paths, {} });
    Result &r = kept.back();
    for (const QByteArray &p : r.paths)
        r.pointers.push_back(p.constData());
    // The end mark isn't part of *count: two paths give three pointers, and an empty search gives
    // an array holding just the null.
    r.pointers.push_back(nullptr);
    // Both find functions and all threads share these 16 places, so an array is freed by the 16th
    // search after its own.
    while (kept.size() > 16)
        kept.pop_front();
    return r.pointers.data();
}

} // namespace

// A macro, since __func__ has to expand inside the exported function to give that function's name.
#define BACKEND backendFor(__func__)

// The two usage numbers are ignored, so this is the same search as the default one below, counted
// under another name.
const char *const *UsbFinderC_FindHidDevicesByDeviceId(const char *vid, const char *pid, int, int, int *count)
{
    return keepPaths(BACKEND->findDevices(pathOf(vid), pathOf(pid)), count);
}

const char *const *UsbFinderC_FindHidDevicesByDefaultDeviceId(const char *vid, const char *pid, int *count)
{
    return keepPaths(BACKEND->findDevices(pathOf(vid), pathOf(pid)), count);
}

bool UsbFinderC_GetUsbDeviceAttribute(const char *path, uint8_t *attributes)
{
    return BACKEND->usbDeviceAttributes(pathOf(path), attributes);
}

DeviceIdentity UsbFinderC_GetDeviceInfo(const char *path, int)
{
    return BACKEND->deviceInfo(pathOf(path));
}

bool UsbFinderC_GetDeviceOnLine(const char *path)
{
    return BACKEND->online(pathOf(path));
}

bool UsbFinderC_GetDeviceOnLineWithUsbAddress(const char *path, uint8_t *buffer, int bufferSize)
{
    return BACKEND->onlineWithAddress(pathOf(path), buffer, bufferSize);
}

uint16_t UsbFinderC_GetVersion(const char *path)
{
    return BACKEND->mouseVersion(pathOf(path));
}

bool UsbFinderC_GetSlaveVersion(const char *path, int *version)
{
    return BACKEND->receiverVersion(pathOf(path), version);
}

bool UsbFinderC_Get4KDongleRGBValue(const char *path, DongleRGB *record)
{
    return BACKEND->receiverRecord(pathOf(path), record, false);
}

bool UsbFinderC_Set4KDongleRGB(const char *path, const DongleRGB *record)
{
    // receiverRecord() takes a writable pointer for both directions, so it gets a copy and can't
    // alter the caller's const record. A null record returns false before BACKEND runs, and so
    // isn't counted either.
    DongleRGB copy {};
    if (record)
        copy = *record;
    return record && BACKEND->receiverRecord(pathOf(path), &copy, true);
}

bool UsbFinderC_GetDongleRGBBarMode(const char *path, uint8_t *lightBar)
{
    return BACKEND->receiverLightBar(pathOf(path), lightBar, false);
}

bool UsbFinderC_SetDongleRGBBarMode(const char *path, const uint8_t *lightBar)
{
    uint8_t copy[DongleLightBarSize] = {};
    if (lightBar)
        std::copy(lightBar, lightBar + DongleLightBarSize, copy);
    return lightBar && BACKEND->receiverLightBar(pathOf(path), copy, true);
}

bool UsbFinderC_GetDongleIndicatorLed(const char *path, uint8_t *leds)
{
    return BACKEND->receiverIndicatorLeds(pathOf(path), leds, false);
}

bool UsbFinderC_SetDongleIndicatorLed(const char *path, const uint8_t *leds)
{
    // Takes exactly 3 bytes from leds. For null the copy stays zero but is never sent, as the &&
    // below stops first.
    uint8_t copy[DongleIndicatorLedSize] = {};
    if (leds)
        std::copy(leds, leds + DongleIndicatorLedSize, copy);
    return leds && BACKEND->receiverIndicatorLeds(pathOf(path), copy, true);
}

bool UsbFinderC_GetLongRangeMode(const char *path, uint8_t *mode)
{
    return BACKEND->longRangeMode(pathOf(path), mode);
}

bool UsbFinderC_SetLongRangeMode(const char *path, bool on)
{
    return BACKEND->setLongRangeMode(pathOf(path), on);
}

bool UsbFinderC_SetDongleIDToMouse(const char *path, const uint8_t *id)
{
    return BACKEND->setReceiverIdToMouse(pathOf(path), id);
}

bool UsbFinderC_OpenDevice(const char *path)
{
    return BACKEND->openDevice(pathOf(path));
}

bool UsbFinderC_ReadWriteDeviceData(const uint8_t *request, uint8_t *reply, int length)
{
    return BACKEND->exchangeRaw(request, reply, length);
}

bool UsbServerC_Start(const char *path, const char *, DeviceEventCallback callback)
{
    return BACKEND->start(pathOf(path), callback);
}

bool UsbServer_SetPCDriverStatus(bool present)
{
    return BACKEND->setDriverPresent(present);
}

void UsbServer_ReadAllFlashData()
{
    // The letter tells the backend what to read. No data comes back from here, as read() returns
    // nothing.
    BACKEND->read('A');
}

void UsbServer_Exit()
{
    BACKEND->exit();
}

void UsbServer_ReadDPILed()
{
    BACKEND->read('L');
}

void UsbServer_ReadBatteryLevel()
{
    BACKEND->read('B');
}

void UsbServer_ReadVersion()
{
    BACKEND->read('V');
}

void UsbServer_ReadConfig()
{
    BACKEND->read('C');
}

void UsbServer_ReadCurrentDPI()
{
    BACKEND->read('D');
}

void UsbServer_ReadReportRate()
{
    BACKEND->read('R');
}

void UsbServer_ReadLedBar()
{
    BACKEND->read('S');
}

bool UsbServer_SetBatteryOptimizeEnable(bool enable)
{
    return BACKEND->setBatteryOptimize(enable);
}

bool UsbServer_SetCurrentConfig(uint8_t profile)
{
    return BACKEND->setProfile(profile);
}

bool UsbServer_SetClearSetting()
{
    return BACKEND->clearSettings();
}

bool UsbServer_EnterDonglePairOnlyCid(uint8_t cid)
{
    return BACKEND->startPairing(cid);
}

void UsbServer_ReadDonglePairStatus()
{
    BACKEND->readPairStatus();
}

void StartUsbChanged(UsbChangedCallback callback, int)
{
    BACKEND->startUsbChanged(callback);
}

void StopUsbChanged()
{
    BACKEND->stopUsbChanged();
}

bool ProtocolDataParser(const uint8_t *payload, FlashDataMap *image)
{
    return BACKEND->parseDump(payload, image);
}

bool ProtocolDataUpdate(const FlashDataMap *image)
{
    // The null test must come first, as writeImage() takes a reference.
    return image && BACKEND->writeImage(*image);
}

void BufferToDPILed(const uint8_t *payload, uint8_t *dpiLedBytes)
{
    // Image bytes 84..87: mode, brightness, speed, on.
    BACKEND->decodePartial(payload, dpiLedBytes, 4);
}

void BufferToLedBar(const uint8_t *payload, uint8_t *lightBytes)
{
    // Image bytes 88..94: mode, red, green, blue, speed, brightness, on.
    BACKEND->decodePartial(payload, lightBytes, 7);
}

void GetDeviceBatteryStatus(const uint8_t *payload, uint8_t *batteryStatus)
{
    // The backend is told only the size, not the kind of report; batteryStatus needs room for 4
    // bytes.
    BACKEND->decodePartial(payload, batteryStatus, 4);
}

void GetDeviceStatusChanged(const uint8_t *payload, uint8_t *statusFlags)
{
    BACKEND->decodePartial(payload, statusFlags, 7);
}

bool UsbUpgradeC_FindBootDevices(const uint8_t *image, int imageLength, int *count)
{
    return BACKEND->findBootDevices(image, imageLength, count);
}

// The last argument, the timeout, is ignored and doesn't reach the backend.
bool UsbUpgrade_Start(const uint8_t *image, int imageLength, UpgradeCallback callback, int)
{
    return BACKEND->startUpgrade(image, imageLength, callback);
}
