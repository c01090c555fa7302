/*
 * Wraps another DeviceBackend and runs each operation on it between callStarts() and callEnds().
 * Every method packs its inner call in a lambda and hands it to forward(), which alone keeps the
 * pairing. Arguments and results pass through unchanged, so an operation added here must also go
 * through forward() to get the two hooks.
 */
#include "ForwardingBackend.h"

// inner must not be null, since the methods use it unchecked. The shared pointer keeps it alive as
// long as this wrapper holds it.
ForwardingBackend::ForwardingBackend(std::shared_ptr<DeviceBackend> inner)
    : m_inner(std::move(inner))
{
}

// The return type follows the lambda's, so one template serves both the methods with a result and
// the void ones.
template <typename Call> auto ForwardingBackend::forward(Call call) -> decltype(call())
{
    // Ties callEnds() to leaving the function, so it also runs when the inner call throws.
    struct Scope {
        ForwardingBackend *backend;
        explicit Scope(ForwardingBackend *b)
            : backend(b)
        {
            // If this throws, the Scope was never built, so callEnds() does not run and neither
            // does the inner call.
            backend->callStarts();
        }
        ~Scope() { backend->callEnds(); }
    } scope(this);
    // The result is made before scope is destroyed, so callEnds() comes after the inner call has
    // finished.
    return call();
}

QList<QByteArray> ForwardingBackend::findDevices(const QByteArray &vid, const QByteArray &pid)
{
    // Capturing by reference is enough here and below, because forward() runs the lambda before it
    // returns and keeps no copy.
    return forward([&] { return m_inner->findDevices(vid, pid); });
}
bool ForwardingBackend::usbDeviceAttributes(const QByteArray &path, uint8_t *attributes)
{
    // Output pointers go on as they are: the inner backend gets the caller's own buffer, and no
    // length or null check is added here.
    return forward([&] { return m_inner->usbDeviceAttributes(path, attributes); });
}
DeviceIdentity ForwardingBackend::deviceInfo(const QByteArray &path)
{
    return forward([&] { return m_inner->deviceInfo(path); });
}
bool ForwardingBackend::online(const QByteArray &path)
{
    return forward([&] { return m_inner->online(path); });
}
bool ForwardingBackend::onlineWithAddress(const QByteArray &path, uint8_t *buffer, int bufferSize)
{
    return forward([&] { return m_inner->onlineWithAddress(path, buffer, bufferSize); });
}
uint16_t ForwardingBackend::mouseVersion(const QByteArray &path)
{
    return forward([&] { return m_inner->mouseVersion(path); });
}
bool ForwardingBackend::receiverVersion(const QByteArray &path, int *version)
{
    return forward([&] { return m_inner->receiverVersion(path, version); });
}
bool ForwardingBackend::receiverRecord(const QByteArray &path, DongleRGB *record, bool write)
{
    // The write flag is passed on unread; the inner backend decides by it which way the record
    // travels.
    return forward([&] { return m_inner->receiverRecord(path, record, write); });
}
bool ForwardingBackend::receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write)
{
    return forward([&] { return m_inner->receiverLightBar(path, lightBar, write); });
}
bool ForwardingBackend::receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write)
{
    return forward([&] { return m_inner->receiverIndicatorLeds(path, leds, write); });
}
bool ForwardingBackend::longRangeMode(const QByteArray &path, uint8_t *mode)
{
    return forward([&] { return m_inner->longRangeMode(path, mode); });
}
bool ForwardingBackend::setLongRangeMode(const QByteArray &path, bool on)
{
    return forward([&] { return m_inner->setLongRangeMode(path, on); });
}
bool ForwardingBackend::setReceiverIdToMouse(const QByteArray &path, const uint8_t *id)
{
    return forward([&] { return m_inner->setReceiverIdToMouse(path, id); });
}
bool ForwardingBackend::openDevice(const QByteArray &path)
{
    return forward([&] { return m_inner->openDevice(path); });
}
bool ForwardingBackend::exchangeRaw(const uint8_t *request, uint8_t *reply, int length)
{
    // No path is given, so which device this reaches is up to the inner backend.
    return forward([&] { return m_inner->exchangeRaw(request, reply, length); });
}
bool ForwardingBackend::start(const QByteArray &path, DeviceEventCallback callback)
{
    // The callback is handed over unwrapped, so events the inner backend delivers after start()
    // has returned fall outside the callStarts() and callEnds() pair.
    return forward([&] { return m_inner->start(path, callback); });
}
bool ForwardingBackend::setDriverPresent(bool present)
{
    return forward([&] { return m_inner->setDriverPresent(present); });
}
void ForwardingBackend::read(char what)
{
    // The pair covers the request alone; answers that arrive later as events are not part of it.
    forward([&] { m_inner->read(what); });
}
void ForwardingBackend::exit()
{
    forward([&] { m_inner->exit(); });
}
bool ForwardingBackend::setBatteryOptimize(bool enable)
{
    return forward([&] { return m_inner->setBatteryOptimize(enable); });
}
bool ForwardingBackend::setProfile(uint8_t profile)
{
    return forward([&] { return m_inner->setProfile(profile); });
}
bool ForwardingBackend::clearSettings()
{
    return forward([&] { return m_inner->clearSettings(); });
}
bool ForwardingBackend::startPairing(uint8_t cid)
{
    return forward([&] { return m_inner->startPairing(cid); });
}
void ForwardingBackend::readPairStatus()
{
    forward([&] { m_inner->readPairStatus(); });
}
void ForwardingBackend::startUsbChanged(UsbChangedCallback callback)
{
    // As with start(), later notifications go straight to the callback without the hooks.
    forward([&] { m_inner->startUsbChanged(callback); });
}
void ForwardingBackend::stopUsbChanged()
{
    forward([&] { m_inner->stopUsbChanged(); });
}
bool ForwardingBackend::parseDump(const uint8_t *payload, FlashDataMap *image)
{
    return forward([&] { return m_inner->parseDump(payload, image); });
}
bool ForwardingBackend::writeImage(const FlashDataMap &image)
{
    // The image goes on by reference, so this layer adds no copy of the 10448-byte record.
    return forward([&] { return m_inner->writeImage(image); });
}
void ForwardingBackend::decodePartial(const uint8_t *payload, uint8_t *destination, int bytes)
{
    forward([&] { m_inner->decodePartial(payload, destination, bytes); });
}
bool ForwardingBackend::findBootDevices(const uint8_t *image, int imageLength, int *count)
{
    return forward([&] { return m_inner->findBootDevices(image, imageLength, count); });
}
bool ForwardingBackend::startUpgrade(const uint8_t *image, int imageLength, UpgradeCallback callback)
{
    // Only the launch is bracketed; progress reported after it returns reaches the callback
    // directly.
    return forward([&] { return m_inner->startUpgrade(image, imageLength, callback); });
}
