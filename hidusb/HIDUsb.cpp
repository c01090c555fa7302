// Placeholder bodies until the simulated devices land.
#include "HIDUsb.h"

const char *const * UsbFinderC_FindHidDevicesByDeviceId(const char *vid, const char *pid, int usage, int usagePage, int *count) { if (count) *count = 0; return nullptr; }
const char *const * UsbFinderC_FindHidDevicesByDefaultDeviceId(const char *vid, const char *pid, int *count) { if (count) *count = 0; return nullptr; }
bool UsbFinderC_GetUsbDeviceAttribute(const char */*path*/, uint8_t */*attributes*/) { return false; }
DeviceIdentity UsbFinderC_GetDeviceInfo(const char */*path*/, int /*reserved*/) { return {}; }
bool UsbFinderC_GetDeviceOnLine(const char */*path*/) { return false; }
bool UsbFinderC_GetDeviceOnLineWithUsbAddress(const char */*path*/, uint8_t */*buffer*/, int /*bufferSize*/) { return false; }
uint16_t UsbFinderC_GetVersion(const char */*path*/) { return 0; }
bool UsbFinderC_GetSlaveVersion(const char */*path*/, int */*version*/) { return false; }
bool UsbFinderC_Get4KDongleRGBValue(const char */*path*/, DongleRGB */*record*/) { return false; }
bool UsbFinderC_Set4KDongleRGB(const char */*path*/, const DongleRGB */*record*/) { return false; }
bool UsbFinderC_GetDongleRGBBarMode(const char */*path*/, uint8_t */*lightBar*/) { return false; }
bool UsbFinderC_SetDongleRGBBarMode(const char */*path*/, const uint8_t */*lightBar*/) { return false; }
bool UsbFinderC_GetDongleIndicatorLed(const char */*path*/, uint8_t */*leds*/) { return false; }
bool UsbFinderC_SetDongleIndicatorLed(const char */*path*/, const uint8_t */*leds*/) { return false; }
bool UsbFinderC_GetLongRangeMode(const char */*path*/, uint8_t */*mode*/) { return false; }
bool UsbFinderC_SetLongRangeMode(const char */*path*/, bool /*on*/) { return false; }
bool UsbFinderC_SetDongleIDToMouse(const char */*path*/, const uint8_t */*id*/) { return false; }
bool UsbFinderC_OpenDevice(const char */*path*/) { return false; }
bool UsbFinderC_ReadWriteDeviceData(const uint8_t */*request*/, uint8_t */*reply*/, int /*length*/) { return false; }
bool UsbServerC_Start(const char */*path*/, const char */*path2*/, DeviceEventCallback /*callback*/) { return false; }
bool UsbServer_SetPCDriverStatus(bool /*present*/) { return false; }
void UsbServer_ReadAllFlashData() {  }
void UsbServer_Exit() {  }
void UsbServer_ReadDPILed() {  }
void UsbServer_ReadBatteryLevel() {  }
void UsbServer_ReadVersion() {  }
void UsbServer_ReadConfig() {  }
void UsbServer_ReadCurrentDPI() {  }
void UsbServer_ReadReportRate() {  }
void UsbServer_ReadLedBar() {  }
bool UsbServer_SetBatteryOptimizeEnable(bool /*enable*/) { return false; }
bool UsbServer_SetCurrentConfig(uint8_t /*profile*/) { return false; }
bool UsbServer_SetClearSetting() { return false; }
bool UsbServer_EnterDonglePairOnlyCid(uint8_t /*cid*/) { return false; }
void UsbServer_ReadDonglePairStatus() {  }
void StartUsbChanged(UsbChangedCallback /*callback*/, int /*interval*/) {  }
void StopUsbChanged() {  }
bool ProtocolDataParser(const uint8_t */*payload*/, FlashDataMap */*image*/) { return false; }
bool ProtocolDataUpdate(const FlashDataMap */*image*/) { return false; }
void BufferToDPILed(const uint8_t */*payload*/, uint8_t */*dpiLedBytes*/) {  }
void BufferToLedBar(const uint8_t */*payload*/, uint8_t */*lightBytes*/) {  }
void GetDeviceBatteryStatus(const uint8_t */*payload*/, uint8_t */*batteryStatus*/) {  }
void GetDeviceStatusChanged(const uint8_t */*payload*/, uint8_t */*statusFlags*/) {  }
bool UsbUpgradeC_FindBootDevices(const uint8_t */*image*/, int /*imageLength*/, int */*count*/) { return false; }
bool UsbUpgrade_Start(const uint8_t */*image*/, int /*imageLength*/, UpgradeCallback /*callback*/, int /*timeout*/) { return false; }
