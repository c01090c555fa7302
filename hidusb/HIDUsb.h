#pragma once

// The device-access library: finds the mouse and its receivers, reads and writes
// the settings image, reports device events, pairs and flashes firmware.
// Paths are 8-bit C strings as returned by the find calls. Callbacks:
//  - device events, pairing status and upgrade messages run on a thread of the
//    library, one at a time, never on the GUI thread;
//  - hot-plug callbacks run on the GUI thread.
// No library lock is held while a callback runs, so a callback (or a slot it waits
// for) may call the library again.

#include "HIDUsbTypes.h"

#if defined(HIDUSB_BUILD)
#define HIDUSB_API extern "C" __attribute__((visibility("default")))
#else
#define HIDUSB_API extern "C"
#endif

// Discovery and identification.
HIDUSB_API const char *const *UsbFinderC_FindHidDevicesByDeviceId(
    const char *vid, const char *pid, int usage, int usagePage, int *count);
HIDUSB_API const char *const *UsbFinderC_FindHidDevicesByDefaultDeviceId(
    const char *vid, const char *pid, int *count);
HIDUSB_API bool UsbFinderC_GetUsbDeviceAttribute(const char *path, uint8_t *attributes);
HIDUSB_API DeviceIdentity UsbFinderC_GetDeviceInfo(const char *path, int reserved);
HIDUSB_API bool UsbFinderC_GetDeviceOnLine(const char *path);
// Fills at most bufferSize bytes: byte 6 = 1 when online, bytes 7..9 the receiver address.
HIDUSB_API bool UsbFinderC_GetDeviceOnLineWithUsbAddress(const char *path, uint8_t *buffer, int bufferSize);
HIDUSB_API uint16_t UsbFinderC_GetVersion(const char *path);
HIDUSB_API bool UsbFinderC_GetSlaveVersion(const char *path, int *version);

// Receiver records and link options.
HIDUSB_API bool UsbFinderC_Get4KDongleRGBValue(const char *path, DongleRGB *record);
HIDUSB_API bool UsbFinderC_Set4KDongleRGB(const char *path, const DongleRGB *record);
HIDUSB_API bool UsbFinderC_GetDongleRGBBarMode(const char *path, uint8_t *lightBar);
HIDUSB_API bool UsbFinderC_SetDongleRGBBarMode(const char *path, const uint8_t *lightBar);
HIDUSB_API bool UsbFinderC_GetDongleIndicatorLed(const char *path, uint8_t *leds);
HIDUSB_API bool UsbFinderC_SetDongleIndicatorLed(const char *path, const uint8_t *leds);
HIDUSB_API bool UsbFinderC_GetLongRangeMode(const char *path, uint8_t *mode);
HIDUSB_API bool UsbFinderC_SetLongRangeMode(const char *path, bool on);
HIDUSB_API bool UsbFinderC_SetDongleIDToMouse(const char *path, const uint8_t *id);

// Raw 40-byte exchange with a device opened by UsbFinderC_OpenDevice.
HIDUSB_API bool UsbFinderC_OpenDevice(const char *path);
HIDUSB_API bool UsbFinderC_ReadWriteDeviceData(const uint8_t *request, uint8_t *reply, int length);

// The bound device.
HIDUSB_API bool UsbServerC_Start(const char *path, const char *path2, DeviceEventCallback callback);
HIDUSB_API bool UsbServer_SetPCDriverStatus(bool present);
HIDUSB_API void UsbServer_ReadAllFlashData();
HIDUSB_API void UsbServer_Exit();
HIDUSB_API void UsbServer_ReadDPILed();
HIDUSB_API void UsbServer_ReadBatteryLevel();
HIDUSB_API void UsbServer_ReadVersion();
HIDUSB_API void UsbServer_ReadConfig();
HIDUSB_API void UsbServer_ReadCurrentDPI();
HIDUSB_API void UsbServer_ReadReportRate();
HIDUSB_API void UsbServer_ReadLedBar();
HIDUSB_API bool UsbServer_SetBatteryOptimizeEnable(bool enable);
HIDUSB_API bool UsbServer_SetCurrentConfig(uint8_t profile);
HIDUSB_API bool UsbServer_SetClearSetting();
HIDUSB_API bool UsbServer_EnterDonglePairOnlyCid(uint8_t cid);
HIDUSB_API void UsbServer_ReadDonglePairStatus();

// Hot-plug.
HIDUSB_API void StartUsbChanged(UsbChangedCallback callback, int interval);
HIDUSB_API void StopUsbChanged();

// Settings image codec and partial reports.
HIDUSB_API bool ProtocolDataParser(const uint8_t *payload, FlashDataMap *image);
HIDUSB_API bool ProtocolDataUpdate(const FlashDataMap *image);
HIDUSB_API void BufferToDPILed(const uint8_t *payload, uint8_t *dpiLedBytes);
HIDUSB_API void BufferToLedBar(const uint8_t *payload, uint8_t *lightBytes);
HIDUSB_API void GetDeviceBatteryStatus(const uint8_t *payload, uint8_t *batteryStatus);
HIDUSB_API void GetDeviceStatusChanged(const uint8_t *payload, uint8_t *statusFlags);

// Firmware upgrade of boot-mode devices. The image is the whole file, header first.
HIDUSB_API bool UsbUpgradeC_FindBootDevices(const uint8_t *image, int imageLength, int *count);
HIDUSB_API bool UsbUpgrade_Start(
    const uint8_t *image, int imageLength, UpgradeCallback callback, int timeout);
