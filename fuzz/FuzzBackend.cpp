/*
 * Stands in for the devices by handing out one byte string piece by piece. The reading overrides
 * all go through take(), which moves a shared cursor, so the order of the calls decides which
 * bytes each answer gets. Call install() first, then setAnswers() for each input to rewind the
 * cursor.
 */
#include "FuzzBackend.h"

#include "hidusb/BackendRegistry.h"

#include <cstring>

FuzzBackend &FuzzBackend::install()
{
    // The static pointer keeps the backend alive between inputs, so the scenario is loaded on the
    // first call alone.
    static std::shared_ptr<FuzzBackend> backend;
    if (!backend) {
        backend = std::make_shared<FuzzBackend>();
        backend->loadScenario(SimulatedBackend::defaultScenario());
        BackendRegistry::install(backend);
    }
    return *backend;
}

void FuzzBackend::setAnswers(const QByteArray &answers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers = answers;
    m_next = 0;
}

bool FuzzBackend::take(void *out, int size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zeroing first means a caller that ignores the result still sees defined bytes.
    std::memset(out, 0, size_t(size));
    // Too few bytes left means none are given, and the rest is dropped: with 10 bytes and the
    // cursor at 8, a request for 4 moves the cursor to 10 and fails, as does each later request
    // until setAnswers().
    if (size <= 0 || m_next + size > m_answers.size()) {
        m_next = m_answers.size();
        return false;
    }
    std::memcpy(out, m_answers.constData() + m_next, size_t(size));
    m_next += size;
    return true;
}

bool FuzzBackend::usbDeviceAttributes(const QByteArray &, uint8_t *attributes)
{
    return take(attributes, UsbDeviceAttributesSize);
}

DeviceIdentity FuzzBackend::deviceInfo(const QByteArray &)
{
    DeviceIdentity identity {};
    take(&identity, int(sizeof identity));
    return identity;
}

bool FuzzBackend::online(const QByteArray &)
{
    uint8_t answer = 0;
    // Bit 0 of the byte decides: 3 reads as online, 2 as offline.
    return take(&answer, 1) && (answer & 1);
}

bool FuzzBackend::onlineWithAddress(const QByteArray &, uint8_t *buffer, int bufferSize)
{
    return take(buffer, bufferSize);
}

uint16_t FuzzBackend::mouseVersion(const QByteArray &)
{
    uint16_t version = 0;
    take(&version, int(sizeof version));
    return version;
}

bool FuzzBackend::receiverVersion(const QByteArray &, int *version)
{
    return take(version, int(sizeof *version));
}

bool FuzzBackend::receiverRecord(const QByteArray &path, DongleRGB *record, bool write)
{
    // A write goes to the simulation and uses up no input, so it does not shift the answers that
    // follow.
    return write ? SimulatedBackend::receiverRecord(path, record, write) : take(record, int(sizeof *record));
}

bool FuzzBackend::receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write)
{
    return write ? SimulatedBackend::receiverLightBar(path, lightBar, write) : take(lightBar, DongleLightBarSize);
}

bool FuzzBackend::receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write)
{
    return write ? SimulatedBackend::receiverIndicatorLeds(path, leds, write) : take(leds, DongleIndicatorLedSize);
}

bool FuzzBackend::longRangeMode(const QByteArray &, uint8_t *mode)
{
    return take(mode, 1);
}

bool FuzzBackend::exchangeRaw(const uint8_t *, uint8_t *reply, int length)
{
    return take(reply, length);
}
