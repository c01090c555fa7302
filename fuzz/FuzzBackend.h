#pragma once

#include "hidusb/SimulatedBackend.h"

#include <QByteArray>
#include <mutex>

// The simulation with the default scenario (its devices, paths and events), except
// that every answer a caller reads out of the device (identity, attributes, the online
// record with its address, versions, receiver records, the long-range mode and the raw
// 40-byte replies) is taken from the fuzz input, in call order; past its end the
// device answers nothing.
class FuzzBackend : public SimulatedBackend
{
public:
    // The backend the library forwards to from now on, loaded once.
    static FuzzBackend &install();
    void setAnswers(const QByteArray &answers);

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
    bool exchangeRaw(const uint8_t *request, uint8_t *reply, int length) override;

private:
    // Copies the next bytes into out; false (out zeroed) once the input is used up.
    bool take(void *out, int size);

    std::mutex m_mutex;
    QByteArray m_answers;
    int m_next = 0;
};
