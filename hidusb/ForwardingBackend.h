#pragma once

#include "DeviceBackend.h"

#include <memory>

// A backend in front of another: every call goes through to the inner backend, between
// callStarts() and callEnds(), so a wrapper (the benchmark's timing, for one) watches
// the traffic without repeating the interface.
class ForwardingBackend : public DeviceBackend
{
public:
    explicit ForwardingBackend(std::shared_ptr<DeviceBackend> inner);

    QList<QByteArray> findDevices(const QByteArray &vid, const QByteArray &pid) override;
    bool usbDeviceAttributes(const QByteArray &path, uint8_t *attributes) override;
    DeviceIdentity deviceInfo(const QByteArray &path) override;
    bool online(const QByteArray &path) override;
    bool onlineWithAddress(const QByteArray &path, uint8_t *buffer, int bufferSize) override;
    uint16_t mouseVersion(const QByteArray &path) override;
    bool receiverVersion(const QByteArray &path, int *version) override;
    bool receiverRecord(const QByteArray &path, DongleRGB *record, bool write) override;
    bool receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write) override;
    bool receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write) override;
    bool longRangeMode(const QByteArray &path, uint8_t *mode) override;
    bool setLongRangeMode(const QByteArray &path, bool on) override;
    bool setReceiverIdToMouse(const QByteArray &path, const uint8_t *id) override;
    bool openDevice(const QByteArray &path) override;
    bool exchangeRaw(const uint8_t *request, uint8_t *reply, int length) override;
    bool start(const QByteArray &path, DeviceEventCallback callback) override;
    bool setDriverPresent(bool present) override;
    void read(char what) override;
    void exit() override;
    bool setBatteryOptimize(bool enable) override;
    bool setProfile(uint8_t profile) override;
    bool clearSettings() override;
    bool startPairing(uint8_t cid) override;
    void readPairStatus() override;
    void startUsbChanged(UsbChangedCallback callback) override;
    void stopUsbChanged() override;
    bool parseDump(const uint8_t *payload, FlashDataMap *image) override;
    bool writeImage(const FlashDataMap &image) override;
    void decodePartial(const uint8_t *payload, uint8_t *destination, int bytes) override;
    bool findBootDevices(const uint8_t *image, int imageLength, int *count) override;
    bool startUpgrade(const uint8_t *image, int imageLength, UpgradeCallback callback) override;

protected:
    // Around each call, on the calling thread; a call the inner backend makes back into
    // the library comes as a call of its own, inside the first.
    virtual void callStarts() {}
    virtual void callEnds() {}

private:
    template <typename Call> auto forward(Call call) -> decltype(call());

    std::shared_ptr<DeviceBackend> m_inner;
};
