#include "SimulatedBackend.h"

#include "LibraryThread.h"
#include "SettingsDumpCodec.h"
#include "io/GuiThreadJob.h"

#include <algorithm>
#include <cstring>

// What reaches the application by itself: hot-plug calls on the GUI thread, and the
// bound device's events (answers to reads, reports of its own) on the library thread.

namespace
{
// The payload being handed to a device-event callback on the library thread, so the
// partial-report decoders, which get no length, never read past it.
thread_local const uint8_t *deliveredPayload = nullptr;
thread_local int deliveredLength = 0;
} // namespace

// The battery event's payload: level, charging flag and two spare bytes.
QByteArray SimulatedBackend::batteryPayload(const Mouse &mouse)
{
    QByteArray payload(4, '\0');
    payload[0] = char(mouse.battery);
    payload[1] = char(mouse.chargingCode >= 0 ? mouse.chargingCode : mouse.charging ? 1 : 0);
    return payload;
}

void SimulatedBackend::notifyUsbChanged()
{
    // Hot-plug callbacks change widgets: they run on the GUI thread, with the callback
    // registered at the time they run.
    UsbChangedCallback registered = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        registered = m_usbCallback;
    }
    if (!registered)
        return;
    GuiThreadJob::post([this, registered] {
        // Dropped when the callback was replaced or stopped meanwhile: the new
        // registration brings its own call.
        bool current = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            current = m_usbCallback == registered;
        }
        if (current)
            registered();
    });
}

void SimulatedBackend::queueEvent(const QByteArray &header, const QByteArray &payload, int delayMs)
{
    queueEventFrom(QByteArray(), header, payload, delayMs);
}

void SimulatedBackend::queueEventFrom(
    const QByteArray &from, const QByteArray &header, const QByteArray &payload, int delayMs, const QString &overLink)
{
    // A mouse sends its reports in the order it made them: what it reports after a
    // late answer arrives after that answer. Queued under the lock, so reports made at
    // once on two threads keep one order too.
    std::lock_guard<std::mutex> queueing(m_mutex);
    const QByteArray origin = from.isEmpty() ? m_boundPath : from;
    // A pairing's result is its receiver's report, whichever opening holds when it ends;
    // every other report goes through the handle open when it was made.
    const bool throughHandle = from.isEmpty() && !origin.isEmpty();
    const uint64_t binding = m_binding;
    const uint64_t queued = ++m_moments;
    // Set below, under the lock the task takes first.
    auto dueMs = std::make_shared<int64_t>(0);
    m_lastEventQueuedMs = LibraryThread::instance()->postInOrder(
        [this, header, payload, origin, throughHandle, binding, queued, dueMs, overLink] {
            DeviceEventCallback callback = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // A report of a device the library has let go of since (its handle
                // closed, another device bound), or pulled out after it was queued and
                // before it was due, never arrives; nor once the same device is opened
                // again, through a new handle. "After" by order, not by time: a pull in
                // the millisecond it was queued may have come before it.
                const auto beforeDue = [&](const std::vector<Moment> &moments) {
                    return std::any_of(moments.cbegin(), moments.cend(),
                        [&](const Moment &at) { return at.order > queued && at.ms < *dueMs; });
                };
                const Device *source = device(origin);
                const bool pulledBeforeDue = source && beforeDue(source->pulledAt);
                // A mouse asleep or out of range sends nothing, not even what it was
                // asked before.
                const auto sender = overLink.isEmpty() ? m_mice.cend() : m_mice.constFind(overLink);
                const bool silentBeforeDue = sender != m_mice.cend() && beforeDue(sender->silentAt);
                const bool heldOpen = throughHandle ? binding == m_binding : origin == m_boundPath;
                if ((origin.isEmpty() || heldOpen) && !pulledBeforeDue && !silentBeforeDue)
                    callback = m_eventCallback;
            }
            if (!callback)
                return;
            deliveredPayload = reinterpret_cast<const uint8_t *>(payload.constData());
            deliveredLength = payload.size();
            callback(reinterpret_cast<const uint8_t *>(header.constData()), header.size(), deliveredPayload,
                deliveredLength);
            deliveredPayload = nullptr;
            deliveredLength = 0;
        },
        delayMs, m_lastEventQueuedMs);
    *dueMs = m_lastEventQueuedMs;
}

void SimulatedBackend::deliverEvent(const QByteArray &header, const QByteArray &payload, int delayMs)
{
    queueEvent(header, payload, delayMs);
}

bool SimulatedBackend::eventsDue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastEventQueuedMs <= LibraryThread::nowMs();
}

void SimulatedBackend::startUsbChanged(UsbChangedCallback callback)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_usbCallback = callback;
    }
    notifyUsbChanged();
}

void SimulatedBackend::stopUsbChanged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_usbCallback = nullptr;
}

// ---- the bound device ----

bool SimulatedBackend::start(const QByteArray &path, DeviceEventCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Started again on the device it holds, the library keeps its handle.
    if (path != m_boundPath)
        ++m_binding;
    m_boundPath = path;
    m_eventCallback = callback;
    Device *d = device(path);
    return d && d->plugged;
}

bool SimulatedBackend::setDriverPresent(bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(m_boundPath);
    return d && d->plugged;
}

void SimulatedBackend::read(char what)
{
    QByteArray header;
    QByteArray payload;
    int delay = 0;
    bool twice = false;
    QString overLink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse *m = answeringMouse(m_boundPath);
        if (!m)
            return; // nobody answers
        const Device *bound = device(m_boundPath);
        if (bound && bound->kind == Kind::Receiver)
            overLink = m->id;
        if (m_readsToFail > 0 && what == 'A') {
            --m_readsToFail;
            return;
        }
        delay = m_answerDelayMs;
        const QByteArray &dump = m->profiles[m->activeProfile];
        FlashDataMap image;
        if (!SettingsDumpCodec::decode(
                reinterpret_cast<const uint8_t *>(dump.constData()), dump.size(), &image))
            return;
        switch (what) {
        case 'A':
            header = eventHeader(8, 0);
            payload = dump;
            break;
        case 'L':
            header = eventHeader(8, 0x4C);
            payload = QByteArray(reinterpret_cast<const char *>(image.bytes()) + 84, 4) + QByteArray(4, '\0');
            break;
        case 'S':
            header = eventHeader(8, 0xA0);
            payload = QByteArray(reinterpret_cast<const char *>(image.bytes()) + 88, 7) + QByteArray(2, '\0');
            break;
        case 'D':
            header = eventHeader(8, 4);
            payload = QByteArray(1, char(image.dpiStageCurrent));
            break;
        case 'R':
            header = eventHeader(8, 0);
            payload = QByteArray(1, char(image.reportRate));
            break;
        case 'B':
            header = eventHeader(4);
            payload = batteryPayload(*m);
            break;
        case 'V':
            header = eventHeader(18);
            payload = QByteArray(2, '\0');
            payload[0] = char(m->version & 0xFF);
            payload[1] = char(m->version >> 8);
            break;
        case 'C':
            header = eventHeader(14);
            payload = QByteArray(1, char(m->profileAnswer >= 0 ? m->profileAnswer : m->activeProfile));
            break;
        default:
            return;
        }
        if (m_answersToRepeat > 0) {
            --m_answersToRepeat;
            twice = true;
        }
    }
    queueEventFrom(QByteArray(), header, payload, delay, overLink);
    if (twice)
        queueEventFrom(QByteArray(), header, payload, delay, overLink);
}

void SimulatedBackend::exit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_binding;
    m_boundPath.clear();
    m_eventCallback = nullptr;
}

bool SimulatedBackend::setBatteryOptimize(bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return answeringMouse(m_boundPath) != nullptr;
}

bool SimulatedBackend::setProfile(uint8_t profile)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse *m = answeringMouse(m_boundPath);
        if (!m || profile >= ProfileCount)
            return false;
        m->activeProfile = profile;
        saveFlash(*m);
    }
    reportProfileSwitch(profile);
    return true;
}

void SimulatedBackend::reportProfileSwitch(uint8_t profile)
{
    queueEvent(eventHeader(14), QByteArray(1, char(profile)));
    QByteArray flags(7, '\0');
    flags[2] = 1;
    queueEvent(eventHeader(10), flags);
}

bool SimulatedBackend::clearSettings()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse *m = answeringMouse(m_boundPath);
        if (!m)
            return false;
        for (QByteArray &p : m->profiles)
            p = factoryDump(m->drive);
        m->activeProfile = 0;
        saveFlash(*m);
    }
    queueEvent(eventHeader(9), QByteArray(1, '\0'));
    return true;
}

// ---- partial reports ----

bool SimulatedBackend::parseDump(const uint8_t *payload, FlashDataMap *image)
{
    const int length = payload && payload == deliveredPayload ? deliveredLength : SettingsDumpSize;
    return SettingsDumpCodec::decode(payload, length, image);
}

void SimulatedBackend::decodePartial(const uint8_t *payload, uint8_t *destination, int bytes)
{
    if (!payload || !destination)
        return;
    const int available = payload == deliveredPayload ? qMin(bytes, deliveredLength) : bytes;
    std::memcpy(destination, payload, size_t(qMax(0, available)));
}
