#include "TimedBackend.h"

#include "Probe.h"

#include "hidusb/BackendRegistry.h"

namespace
{
std::atomic<qint64> spentNs { 0 };

// Adds the time of one call on the timed thread; a call inside another counts once.
class CallTimer
{
public:
    explicit CallTimer(bool timed)
        : m_timed(timed && depth++ == 0)
        , m_start(m_timed ? Probe::nowNs() : 0)
    {
    }
    ~CallTimer()
    {
        if (m_timed) {
            spentNs += Probe::nowNs() - m_start;
            --depth;
        }
    }

private:
    static thread_local int depth;
    const bool m_timed;
    const qint64 m_start;
};
thread_local int CallTimer::depth = 0;
} // namespace

void TimedBackend::install()
{
    BackendRegistry::install(std::make_shared<TimedBackend>(BackendRegistry::current()));
}

qint64 TimedBackend::deviceNs()
{
    return spentNs.load();
}

TimedBackend::TimedBackend(std::shared_ptr<DeviceBackend> inner)
    : m_inner(std::move(inner))
    , m_timedThread(std::this_thread::get_id())
{
}

template <typename Call> auto TimedBackend::timed(Call call) -> decltype(call())
{
    const CallTimer timer(std::this_thread::get_id() == m_timedThread);
    return call();
}

QList<QByteArray> TimedBackend::findDevices(const QByteArray &vid, const QByteArray &pid)
{
    return timed([&] { return m_inner->findDevices(vid, pid); });
}
bool TimedBackend::usbDeviceAttributes(const QByteArray &path, uint8_t *attributes)
{
    return timed([&] { return m_inner->usbDeviceAttributes(path, attributes); });
}
DeviceIdentity TimedBackend::deviceInfo(const QByteArray &path)
{
    return timed([&] { return m_inner->deviceInfo(path); });
}
bool TimedBackend::online(const QByteArray &path)
{
    return timed([&] { return m_inner->online(path); });
}
bool TimedBackend::onlineWithAddress(const QByteArray &path, uint8_t *buffer, int bufferSize)
{
    return timed([&] { return m_inner->onlineWithAddress(path, buffer, bufferSize); });
}
uint16_t TimedBackend::mouseVersion(const QByteArray &path)
{
    return timed([&] { return m_inner->mouseVersion(path); });
}
bool TimedBackend::receiverVersion(const QByteArray &path, int *version)
{
    return timed([&] { return m_inner->receiverVersion(path, version); });
}
bool TimedBackend::receiverRecord(const QByteArray &path, DongleRGB *record, bool write)
{
    return timed([&] { return m_inner->receiverRecord(path, record, write); });
}
bool TimedBackend::receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write)
{
    return timed([&] { return m_inner->receiverLightBar(path, lightBar, write); });
}
bool TimedBackend::receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write)
{
    return timed([&] { return m_inner->receiverIndicatorLeds(path, leds, write); });
}
bool TimedBackend::longRangeMode(const QByteArray &path, uint8_t *mode)
{
    return timed([&] { return m_inner->longRangeMode(path, mode); });
}
bool TimedBackend::setLongRangeMode(const QByteArray &path, bool on)
{
    return timed([&] { return m_inner->setLongRangeMode(path, on); });
}
bool TimedBackend::setReceiverIdToMouse(const QByteArray &path, const uint8_t *id)
{
    return timed([&] { return m_inner->setReceiverIdToMouse(path, id); });
}
bool TimedBackend::openDevice(const QByteArray &path)
{
    return timed([&] { return m_inner->openDevice(path); });
}
bool TimedBackend::exchangeRaw(const uint8_t *request, uint8_t *reply, int length)
{
    return timed([&] { return m_inner->exchangeRaw(request, reply, length); });
}
bool TimedBackend::start(const QByteArray &path, DeviceEventCallback callback)
{
    return timed([&] { return m_inner->start(path, callback); });
}
bool TimedBackend::setDriverPresent(bool present)
{
    return timed([&] { return m_inner->setDriverPresent(present); });
}
void TimedBackend::read(char what)
{
    timed([&] { m_inner->read(what); });
}
void TimedBackend::exit()
{
    timed([&] { m_inner->exit(); });
}
bool TimedBackend::setBatteryOptimize(bool enable)
{
    return timed([&] { return m_inner->setBatteryOptimize(enable); });
}
bool TimedBackend::setProfile(uint8_t profile)
{
    return timed([&] { return m_inner->setProfile(profile); });
}
bool TimedBackend::clearSettings()
{
    return timed([&] { return m_inner->clearSettings(); });
}
bool TimedBackend::startPairing(uint8_t cid)
{
    return timed([&] { return m_inner->startPairing(cid); });
}
void TimedBackend::readPairStatus()
{
    timed([&] { m_inner->readPairStatus(); });
}
void TimedBackend::startUsbChanged(UsbChangedCallback callback)
{
    timed([&] { m_inner->startUsbChanged(callback); });
}
void TimedBackend::stopUsbChanged()
{
    timed([&] { m_inner->stopUsbChanged(); });
}
bool TimedBackend::parseDump(const uint8_t *payload, FlashDataMap *image)
{
    return timed([&] { return m_inner->parseDump(payload, image); });
}
bool TimedBackend::writeImage(const FlashDataMap &image)
{
    return timed([&] { return m_inner->writeImage(image); });
}
void TimedBackend::decodePartial(const uint8_t *payload, uint8_t *destination, int bytes)
{
    timed([&] { m_inner->decodePartial(payload, destination, bytes); });
}
bool TimedBackend::findBootDevices(const uint8_t *image, int imageLength, int *count)
{
    return timed([&] { return m_inner->findBootDevices(image, imageLength, count); });
}
bool TimedBackend::startUpgrade(const uint8_t *image, int imageLength, UpgradeCallback callback)
{
    return timed([&] { return m_inner->startUpgrade(image, imageLength, callback); });
}
