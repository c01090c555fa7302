#pragma once

#include "HIDUsbTypes.h"

#include <QByteArray>
#include <QList>

// The seam between the library's C functions and whatever carries the traffic: the
// simulation today, a real HID transport later. HIDUsb.cpp only forwards to the
// current backend; callers never see which one runs.
class DeviceBackend
{
public:
    virtual ~DeviceBackend() = default;

    virtual QList<QByteArray> findDevices(const QByteArray &vid, const QByteArray &pid) = 0;
    virtual bool usbDeviceAttributes(const QByteArray &path, uint8_t *attributes) = 0;
    virtual DeviceIdentity deviceInfo(const QByteArray &path) = 0;
    virtual bool online(const QByteArray &path) = 0;
    virtual bool onlineWithAddress(const QByteArray &path, uint8_t *buffer, int bufferSize) = 0;
    virtual uint16_t mouseVersion(const QByteArray &path) = 0;
    virtual bool receiverVersion(const QByteArray &path, int *version) = 0;

    virtual bool receiverRecord(const QByteArray &path, DongleRGB *record, bool write) = 0;
    virtual bool receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write) = 0;
    virtual bool receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write) = 0;
    virtual bool longRangeMode(const QByteArray &path, uint8_t *mode) = 0;
    virtual bool setLongRangeMode(const QByteArray &path, bool on) = 0;
    virtual bool setReceiverIdToMouse(const QByteArray &path, const uint8_t *id) = 0;

    virtual bool openDevice(const QByteArray &path) = 0;
    virtual bool exchangeRaw(const uint8_t *request, uint8_t *reply, int length) = 0;

    virtual bool start(const QByteArray &path, DeviceEventCallback callback) = 0;
    virtual bool setDriverPresent(bool present) = 0;
    // The read requests: 'A' all, 'L' DPI LED, 'B' battery, 'V' version, 'C' profile,
    // 'D' current stage, 'R' report rate, 'S' light; answers come as events.
    virtual void read(char what) = 0;
    virtual void exit() = 0;
    virtual bool setBatteryOptimize(bool enable) = 0;
    virtual bool setProfile(uint8_t profile) = 0;
    virtual bool clearSettings() = 0;
    virtual bool startPairing(uint8_t cid) = 0;
    virtual void readPairStatus() = 0;

    virtual void startUsbChanged(UsbChangedCallback callback) = 0;
    virtual void stopUsbChanged() = 0;

    virtual bool parseDump(const uint8_t *payload, FlashDataMap *image) = 0;
    virtual bool writeImage(const FlashDataMap &image) = 0;
    // Partial reports: copy the report's bytes into the caller's record of 'bytes' bytes.
    virtual void decodePartial(const uint8_t *payload, uint8_t *destination, int bytes) = 0;

    virtual bool findBootDevices(const uint8_t *image, int imageLength, int *count) = 0;
    virtual bool startUpgrade(const uint8_t *image, int imageLength, UpgradeCallback callback) = 0;
};
