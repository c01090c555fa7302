#include "SimulatedBackend.h"

#include "LibraryThread.h"
#include "SettingsDumpCodec.h"
#include "io/BoundedFile.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStandardPaths>
#include <cstring>

namespace
{

constexpr quint32 FlashFileMagic = 0x56534D31; // "VSM1"
constexpr int ProfileCount = 4;
constexpr int FirmwareHeaderSize = 728;
constexpr uint8_t WiredMode = 2;

// The payload being handed to a device-event callback on the library thread, so the
// partial-report decoders, which get no length, never read past it.
thread_local const uint8_t *deliveredPayload = nullptr;
thread_local int deliveredLength = 0;

// Connection mode byte of a receiver class (and of the cable).
uint8_t receiverMode(int receiverClass)
{
    switch (receiverClass) {
    case 1:
        return 0;
    case 2:
        return 4;
    case 4:
        return 1;
    default:
        return 5;
    }
}

QByteArray pathFor(SimulatedBackend::Kind kind, int receiverClass, int bootType, int index)
{
    switch (kind) {
    case SimulatedBackend::Kind::Wired:
        return QByteArray("sim:wired:") + QByteArray::number(index);
    case SimulatedBackend::Kind::Receiver:
        return QByteArray("sim:receiver") + QByteArray::number(receiverClass) + ':'
            + QByteArray::number(index);
    case SimulatedBackend::Kind::Boot:
        break;
    }
    return QByteArray("sim:boot") + QByteArray::number(bootType) + ':' + QByteArray::number(index);
}

uint16_t hexId(const QString &text)
{
    return uint16_t(text.toUInt(nullptr, 16));
}

} // namespace

SimulatedBackend::SimulatedBackend()
    : m_lastImage(new FlashDataMap)
{
}

SimulatedBackend::~SimulatedBackend()
{
    m_flash->flush();
}

QString SimulatedBackend::flashFolder()
{
    // The data folder of the application (the library cannot ask the application).
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/VARNDEL Driver/Simulation/");
}

QByteArray SimulatedBackend::eventHeader(uint8_t type, uint8_t subType, uint8_t status)
{
    QByteArray header(5, '\0');
    header[0] = char(0xA5);
    header[1] = char(type);
    header[3] = char(status);
    header[4] = char(subType);
    return header;
}

QJsonObject SimulatedBackend::defaultScenario()
{
    auto mouse = [](const char *id, int drive) {
        return QJsonObject { { "id", id }, { "drive", drive }, { "online", true }, { "battery", 80 } };
    };
    auto device = [](const char *kind, const char *mouseId, int cls, bool plugged) {
        return QJsonObject { { "kind", kind }, { "mouse", mouseId }, { "class", cls },
            { "plugged", plugged } };
    };
    QJsonArray mice { mouse("mouse1", 1), mouse("mouse2", 2), mouse("mouse3", 3), mouse("mouse4", 1) };
    QJsonArray devices { device("receiver", "mouse1", 4, true), device("wired", "mouse1", 0, false),
        device("receiver", "mouse2", 1, false), device("receiver", "mouse3", 2, false),
        device("receiver", "mouse4", 8, false),
        QJsonObject {
            { "kind", "boot" }, { "type", 211 }, { "class", 4 }, { "drive", 1 }, { "plugged", false } },
        QJsonObject { { "kind", "boot" }, { "type", 210 }, { "drive", 1 }, { "plugged", false } } };
    return QJsonObject { { "mice", mice }, { "devices", devices } };
}

bool SimulatedBackend::loadScenario(const QJsonObject &scenario)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mice.clear();
        m_devices.clear();
    }
    for (const QJsonValue &v : scenario.value("mice").toArray()) {
        const QJsonObject m = v.toObject();
        const QString id = m.value("id").toString();
        // The id names the mouse's flash file: it must stay inside the flash folder.
        if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')))
            return false;
        addMouse(id, m.value("drive").toInt(1), m.value("online").toBool(true));
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse &mouse = m_mice[id];
        mouse.battery = uint8_t(qBound(0, m.value("battery").toInt(80), 100));
        mouse.charging = m.value("charging").toBool(false);
        if (m.contains("version"))
            mouse.version = uint16_t(m.value("version").toString().toUInt(nullptr, 0));
    }
    for (const QJsonValue &v : scenario.value("devices").toArray()) {
        const QJsonObject d = v.toObject();
        const QString kindText = d.value("kind").toString();
        const Kind kind = kindText == "wired" ? Kind::Wired
            : kindText == "boot"              ? Kind::Boot
                                              : Kind::Receiver;
        if (kindText != "wired" && kindText != "boot" && kindText != "receiver")
            return false;
        const QByteArray path = addDevice(kind, d.value("mouse").toString(), d.value("class").toInt(4),
            d.value("drive").toInt(1), d.value("type").toInt(210), d.value("plugged").toBool(true));
        std::lock_guard<std::mutex> lock(m_mutex);
        Device *dev = device(path);
        const QJsonArray address = d.value("address").toArray();
        if (dev && address.size() == 3) {
            for (int i = 0; i < 3; ++i)
                dev->address[i] = uint8_t(address[i].toInt());
        }
        if (dev && d.contains("release"))
            dev->release = uint16_t(d.value("release").toString().toUInt(nullptr, 0));
    }
    notifyUsbChanged();
    return true;
}

QByteArray SimulatedBackend::addMouse(const QString &id, int drive, bool online)
{
    Mouse mouse;
    mouse.id = id;
    mouse.drive = drive;
    mouse.online = online;
    loadFlash(mouse);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mice.insert(id, mouse);
    return id.toUtf8();
}

QByteArray SimulatedBackend::addDevice(
    Kind kind, const QString &mouseId, int receiverClass, int drive, int bootType, bool plugged)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = m_devices.size();
    Device d;
    d.kind = kind;
    d.receiverClass = kind == Kind::Wired ? 0 : receiverClass;
    d.mouseId = kind == Kind::Boot ? QString() : mouseId;
    d.drive = m_mice.contains(mouseId) ? m_mice[mouseId].drive : drive;
    d.bootType = kind == Kind::Boot ? bootType : 0;
    d.plugged = plugged;
    d.path = pathFor(kind, receiverClass, bootType, index);
    d.address[0] = uint8_t(0xA0 + index);
    d.address[1] = 0x31;
    d.address[2] = 0x7E;
    d.rgb.bytes[0] = 1;
    if (kind == Kind::Receiver && m_mice.contains(mouseId)) {
        Mouse &m = m_mice[mouseId];
        if (!m.pairedAddress[0] && !m.pairedAddress[1] && !m.pairedAddress[2])
            std::memcpy(m.pairedAddress, d.address, 3);
    }
    m_devices.append(d);
    return d.path;
}

SimulatedBackend::Device *SimulatedBackend::device(const QByteArray &path)
{
    for (Device &d : m_devices) {
        if (d.path == path)
            return &d;
    }
    return nullptr;
}

SimulatedBackend::Device *SimulatedBackend::pluggedReceiver(const QByteArray &path)
{
    Device *d = device(path);
    return d && d->plugged && d->kind == Kind::Receiver ? d : nullptr;
}

SimulatedBackend::Mouse *SimulatedBackend::mouseOf(const Device *d)
{
    if (!d || d->mouseId.isEmpty())
        return nullptr;
    auto it = m_mice.find(d->mouseId);
    return it == m_mice.end() ? nullptr : &it.value();
}

SimulatedBackend::Mouse *SimulatedBackend::answeringMouse(const QByteArray &path)
{
    Device *d = device(path);
    if (!d || !d->plugged || d->kind == Kind::Boot)
        return nullptr;
    Mouse *m = mouseOf(d);
    if (!m)
        return nullptr;
    return d->kind == Kind::Wired || m->online ? m : nullptr;
}

QByteArray SimulatedBackend::factoryDump(int drive) const
{
    QByteArray dump;
    SettingsDumpCodec::encode(m_table.factoryImage(drive), &dump);
    return dump;
}

void SimulatedBackend::loadFlash(Mouse &mouse)
{
    // Every profile starts as the same factory image: built once, shared until written.
    const QByteArray factory = factoryDump(mouse.drive);
    for (QByteArray &profile : mouse.profiles)
        profile = factory;
    // A write still pending (of this instance or one it replaced) is newer than the file.
    FlashWriter::flushAll();
    // Five profiles of a dump each and a few more bytes; anything larger, or a file that
    // is not a regular one, is not a flash file and leaves the factory settings.
    const BoundedFile::Result file
        = BoundedFile::read(flashFolder() + mouse.id + QStringLiteral(".flash"), 1024 * 1024);
    if (!file.ok())
        return;
    QDataStream in(file.bytes);
    quint32 magic = 0;
    qint32 drive = 0, active = 0;
    quint16 version = 0;
    QByteArray profiles[ProfileCount];
    QByteArray address;
    in >> magic >> drive >> active >> version;
    for (QByteArray &p : profiles)
        in >> p;
    in >> address;
    // A file of another model or a damaged one leaves the factory settings.
    if (in.status() != QDataStream::Ok || magic != FlashFileMagic || drive != mouse.drive || active < 0
        || active >= ProfileCount || address.size() != 3)
        return;
    for (const QByteArray &p : profiles) {
        FlashDataMap check;
        if (p.size() != SettingsDumpSize
            || !SettingsDumpCodec::decode(reinterpret_cast<const uint8_t *>(p.constData()), p.size(), &check))
            return;
    }
    for (int i = 0; i < ProfileCount; ++i)
        mouse.profiles[i] = profiles[i];
    mouse.activeProfile = active;
    mouse.version = version;
    std::memcpy(mouse.pairedAddress, address.constData(), 3);
}

void SimulatedBackend::saveFlash(const Mouse &mouse)
{
    QByteArray contents;
    QDataStream out(&contents, QIODevice::WriteOnly);
    out << FlashFileMagic << qint32(mouse.drive) << qint32(mouse.activeProfile) << quint16(mouse.version);
    for (const QByteArray &p : mouse.profiles)
        out << p;
    out << QByteArray(reinterpret_cast<const char *>(mouse.pairedAddress), 3);
    // The disk write happens on the library thread: the caller may be the GUI thread.
    m_flash->write(flashFolder() + mouse.id + QStringLiteral(".flash"), contents);
}

void SimulatedBackend::notifyUsbChanged()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // Hot-plug callbacks change widgets: they run on the GUI thread, with the callback
    // registered at the time they run.
    UsbChangedCallback registered = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        registered = m_usbCallback;
    }
    if (!registered)
        return;
    QMetaObject::invokeMethod(
        app,
        [this, registered] {
            // Dropped when the callback was replaced or stopped meanwhile: the new
            // registration brings its own call.
            bool current = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                current = m_usbCallback == registered;
            }
            if (current)
                registered();
        },
        Qt::QueuedConnection);
}

void SimulatedBackend::queueEvent(const QByteArray &header, const QByteArray &payload, int delayMs)
{
    LibraryThread::instance()->post(
        [this, header, payload] {
            DeviceEventCallback callback = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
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
        delayMs);
}

void SimulatedBackend::deliverEvent(const QByteArray &header, const QByteArray &payload, int delayMs)
{
    queueEvent(header, payload, delayMs);
}

// ---- control ----

bool SimulatedBackend::setPlugged(const QByteArray &path, bool plugged)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Device *d = device(path);
        if (!d)
            return false;
        if (d->plugged == plugged)
            return true;
        d->plugged = plugged;
    }
    // What a mouse stored is on disk once its device is pulled out.
    if (!plugged)
        m_flash->flush();
    notifyUsbChanged();
    return true;
}

bool SimulatedBackend::setMouseOnline(const QByteArray &path, bool online)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseOf(device(path));
    if (!m && m_mice.contains(QString::fromUtf8(path)))
        m = &m_mice[QString::fromUtf8(path)];
    if (!m)
        return false;
    m->online = online;
    return true;
}

bool SimulatedBackend::setBattery(const QByteArray &path, int level, bool charging)
{
    bool report = false;
    QByteArray payload(4, '\0');
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse *m = mouseOf(device(path));
        if (!m)
            return false;
        m->battery = uint8_t(qBound(0, level, 100));
        m->charging = charging;
        payload[0] = char(m->battery);
        payload[1] = char(charging ? 1 : 0);
        report = path == m_boundPath && answeringMouse(path);
    }
    // The mouse reports a changed level by itself to the bound application.
    if (report)
        queueEvent(eventHeader(4), payload);
    return true;
}

bool SimulatedBackend::setIdentityBlankAnswers(const QByteArray &path, int answers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d)
        return false;
    d->blankIdentityAnswers = answers;
    return true;
}

bool SimulatedBackend::setConnectionMode(const QByteArray &path, int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || mode < -1 || mode > 255)
        return false;
    d->modeOverride = mode;
    return true;
}

bool SimulatedBackend::setPaired(const QByteArray &path, const QString &mouseId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || d->kind != Kind::Receiver || (!mouseId.isEmpty() && !m_mice.contains(mouseId)))
        return false;
    d->mouseId = mouseId;
    return true;
}

bool SimulatedBackend::lastImageSent(FlashDataMap *image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_hasLastImage || !image)
        return false;
    *image = *m_lastImage;
    return true;
}

QList<QByteArray> SimulatedBackend::takeImagesTaken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> taken;
    taken.swap(m_imageLog);
    return taken;
}

bool SimulatedBackend::storedImage(const QByteArray &path, FlashDataMap *image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseOf(device(path));
    if (!m && m_mice.contains(QString::fromUtf8(path)))
        m = &m_mice[QString::fromUtf8(path)];
    if (!m || !image)
        return false;
    const QByteArray &dump = m->profiles[m->activeProfile];
    return SettingsDumpCodec::decode(reinterpret_cast<const uint8_t *>(dump.constData()), dump.size(), image);
}

bool SimulatedBackend::setStoredImage(const QByteArray &path, const FlashDataMap &image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseOf(device(path));
    if (!m && m_mice.contains(QString::fromUtf8(path)))
        m = &m_mice[QString::fromUtf8(path)];
    if (!m)
        return false;
    QByteArray dump;
    // An image the flash cannot hold must not wipe the one it holds.
    if (!SettingsDumpCodec::encode(image, &dump))
        return false;
    m->profiles[m->activeProfile] = dump;
    saveFlash(*m);
    return true;
}

QByteArray SimulatedBackend::lastRawRequest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastRaw;
}

void SimulatedBackend::setTimings(int pairingMs, int upgradeStepMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pairingMs = qMax(0, pairingMs);
    m_upgradeStepMs = qMax(0, upgradeStepMs);
}

void SimulatedBackend::setPairingSucceeds(bool succeeds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pairingSucceeds = succeeds;
}

void SimulatedBackend::setUpgradeFailsAt(int percent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upgradeFailsAt = percent;
}

QList<QByteArray> SimulatedBackend::paths()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> out;
    for (const Device &d : m_devices)
        out.append(d.path);
    return out;
}

// ---- discovery and identification ----

QList<QByteArray> SimulatedBackend::findDevices(const QByteArray &vid, const QByteArray &pid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> found;
    if (hexId(QString::fromLatin1(vid)) != hexId(m_table.vendorId()) || vid.isEmpty())
        return found;
    for (const Device &d : m_devices) {
        if (!d.plugged || d.kind == Kind::Boot)
            continue;
        const QString key
            = d.kind == Kind::Wired ? QStringLiteral("USB_PID") : m_table.receiverPidKey(d.receiverClass);
        if (hexId(QString::fromLatin1(pid)) == hexId(m_table.productId(key)) && !pid.isEmpty())
            found.append(d.path);
    }
    return found;
}

bool SimulatedBackend::usbDeviceAttributes(const QByteArray &path, uint8_t *attributes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || !d->plugged || !attributes)
        return false;
    const QString key
        = d->kind == Kind::Wired ? QStringLiteral("USB_PID") : m_table.receiverPidKey(d->receiverClass);
    const uint16_t vid = hexId(m_table.vendorId());
    const uint16_t pid = hexId(m_table.productId(key));
    const uint16_t release = d->kind == Kind::Wired && mouseOf(d) ? mouseOf(d)->version : d->release;
    std::memset(attributes, 0, UsbDeviceAttributesSize);
    attributes[0] = uint8_t(vid);
    attributes[1] = uint8_t(vid >> 8);
    attributes[2] = uint8_t(pid);
    attributes[3] = uint8_t(pid >> 8);
    attributes[8] = uint8_t(release);
    attributes[9] = uint8_t(release >> 8);
    return true;
}

DeviceIdentity SimulatedBackend::deviceInfo(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || !d->plugged || d->kind == Kind::Boot)
        return DeviceIdentity { 0, 0, 0 };
    const uint8_t mode = d->modeOverride >= 0 ? uint8_t(d->modeOverride)
        : d->kind == Kind::Wired              ? WiredMode
                                              : receiverMode(d->receiverClass);
    // A device still starting up answers with empty ids a few times.
    if (d->blankIdentityAnswers > 0) {
        --d->blankIdentityAnswers;
        return DeviceIdentity { 0, 0, mode };
    }
    const Mouse *m = mouseOf(d);
    return DeviceIdentity { m_table.cid(), m_table.mid(m ? m->drive : d->drive), mode };
}

bool SimulatedBackend::online(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return answeringMouse(path) != nullptr;
}

bool SimulatedBackend::onlineWithAddress(const QByteArray &path, uint8_t *buffer, int bufferSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || !d->plugged || d->kind == Kind::Boot)
        return false;
    const bool isOnline = answeringMouse(path) != nullptr;
    uint8_t record[10] = {};
    record[6] = isOnline ? 1 : 0;
    const Mouse *m = mouseOf(d);
    // A receiver answers with its own address, a mouse on the cable with the address of
    // the receiver it is paired with.
    const uint8_t *address = d->kind == Kind::Receiver ? d->address : m ? m->pairedAddress : nullptr;
    if (address)
        std::memcpy(record + 7, address, 3);
    if (buffer && bufferSize > 0)
        std::memcpy(buffer, record, size_t(qMin(bufferSize, int(sizeof(record)))));
    return isOnline;
}

uint16_t SimulatedBackend::mouseVersion(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Mouse *m = answeringMouse(path);
    return m ? m->version : 0;
}

bool SimulatedBackend::receiverVersion(const QByteArray &path, int *version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = pluggedReceiver(path);
    if (!d || !version)
        return false;
    *version = d->release;
    return true;
}

// ---- receiver records ----

namespace
{
template <typename Record> bool exchangeRecord(Record *stored, Record *callers, bool write, size_t bytes)
{
    if (!callers)
        return false;
    if (write)
        std::memcpy(stored, callers, bytes);
    else
        std::memcpy(callers, stored, bytes);
    return true;
}
} // namespace

// A refused write (one-shot, from the control) keeps what the receiver had.
bool SimulatedBackend::receiverTakesWrite(bool write)
{
    if (!write || !m_failNextReceiverWrite)
        return true;
    m_failNextReceiverWrite = false;
    return false;
}

bool SimulatedBackend::receiverRecord(const QByteArray &path, DongleRGB *record, bool write)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = pluggedReceiver(path);
    if (!d || !receiverTakesWrite(write))
        return false;
    return exchangeRecord(&d->rgb, record, write, sizeof(DongleRGB));
}

bool SimulatedBackend::receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = pluggedReceiver(path);
    if (!d || !receiverTakesWrite(write))
        return false;
    return exchangeRecord(d->lightBar, lightBar, write, DongleLightBarSize);
}

bool SimulatedBackend::receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = pluggedReceiver(path);
    if (!d || !receiverTakesWrite(write))
        return false;
    return exchangeRecord(d->leds, leds, write, DongleIndicatorLedSize);
}

bool SimulatedBackend::longRangeMode(const QByteArray &path, uint8_t *mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = pluggedReceiver(path);
    if (!d || !mode)
        return false;
    *mode = d->longRange;
    return true;
}

bool SimulatedBackend::setLongRangeMode(const QByteArray &path, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = pluggedReceiver(path);
    if (!d || !receiverTakesWrite(true))
        return false;
    d->longRange = on ? 1 : 0;
    return true;
}

bool SimulatedBackend::setReceiverIdToMouse(const QByteArray &path, const uint8_t *id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    Mouse *m = mouseOf(d);
    if (!d || !d->plugged || d->kind != Kind::Wired || !m || !id)
        return false;
    // The id carries the address lowest byte first.
    m->pairedAddress[0] = id[2];
    m->pairedAddress[1] = id[1];
    m->pairedAddress[2] = id[0];
    saveFlash(*m);
    return true;
}

bool SimulatedBackend::openDevice(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || !d->plugged)
        return false;
    m_openedPath = path;
    return true;
}

bool SimulatedBackend::exchangeRaw(const uint8_t *request, uint8_t *reply, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(m_openedPath);
    if (!d || !d->plugged || !request || !reply || length != RawReportSize)
        return false;
    m_lastRaw = QByteArray(reinterpret_cast<const char *>(request), RawReportSize);
    // The device acknowledges by echoing the request with its own checksum.
    std::memmove(reply, request, RawReportSize);
    uint8_t sum = 0;
    for (int i = 0; i < RawReportSize - 1; ++i)
        sum = uint8_t(sum + reply[i]);
    reply[RawReportSize - 1] = uint8_t(0x55 - sum);
    if (m_corruptRawReplies > 0) {
        // The echo arrives, but its checksum does not add up.
        --m_corruptRawReplies;
        reply[RawReportSize - 1] = uint8_t(reply[RawReportSize - 1] + 1);
    }
    return true;
}

// ---- the bound device ----

bool SimulatedBackend::start(const QByteArray &path, DeviceEventCallback callback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse *m = answeringMouse(m_boundPath);
        if (!m)
            return; // nobody answers
        if (m_failNextRead) {
            m_failNextRead = false;
            return;
        }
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
            payload = QByteArray(4, '\0');
            payload[0] = char(m->battery);
            payload[1] = char(m->charging ? 1 : 0);
            break;
        case 'V':
            header = eventHeader(18);
            payload = QByteArray(2, '\0');
            payload[0] = char(m->version & 0xFF);
            payload[1] = char(m->version >> 8);
            break;
        case 'C':
            header = eventHeader(14);
            payload = QByteArray(1, char(m->activeProfile));
            break;
        default:
            return;
        }
    }
    queueEvent(header, payload);
}

void SimulatedBackend::exit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
    // The mouse reports the new profile and that its settings changed.
    queueEvent(eventHeader(14), QByteArray(1, char(profile)));
    QByteArray flags(7, '\0');
    flags[2] = 1;
    queueEvent(eventHeader(10), flags);
    return true;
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

bool SimulatedBackend::startPairing(uint8_t cid)
{
    int delay = 0;
    QByteArray receiver;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Device *d = pluggedReceiver(m_boundPath);
        if (!d)
            return false;
        m_pairing = true;
        delay = m_pairingMs;
        receiver = d->path;
    }
    LibraryThread::instance()->post(
        [this, receiver, cid] {
            bool success = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pairing = false;
                Device *d = device(receiver);
                success = m_pairingSucceeds && cid == m_table.cid() && d && d->plugged;
                if (success) {
                    if (d->mouseId.isEmpty()) {
                        const QString id
                            = QStringLiteral("paired-") + QString::fromLatin1(d->path).replace(':', '-');
                        Mouse m;
                        m.id = id;
                        m.drive = d->drive;
                        loadFlash(m);
                        m_mice.insert(id, m);
                        d->mouseId = id;
                    }
                    Mouse *m = mouseOf(d);
                    m->online = true;
                    std::memcpy(m->pairedAddress, d->address, 3);
                    saveFlash(*m);
                }
            }
            queueEvent(eventHeader(6), QByteArray(1, char(success ? 3 : 2)));
        },
        delay);
    return true;
}

void SimulatedBackend::readPairStatus()
{
    bool pairing = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pairing = m_pairing;
    }
    queueEvent(eventHeader(6), QByteArray(1, char(pairing ? 1 : 0)));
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

// ---- settings image ----

bool SimulatedBackend::parseDump(const uint8_t *payload, FlashDataMap *image)
{
    const int length = payload && payload == deliveredPayload ? deliveredLength : SettingsDumpSize;
    return SettingsDumpCodec::decode(payload, length, image);
}

bool SimulatedBackend::writeImage(const FlashDataMap &image)
{
    QByteArray dump;
    if (!SettingsDumpCodec::encode(image, &dump))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = answeringMouse(m_boundPath);
    if (!m)
        return false;
    if (m_failNextSend) {
        m_failNextSend = false;
        return false;
    }
    m->profiles[m->activeProfile] = dump;
    saveFlash(*m);
    *m_lastImage = image;
    m_hasLastImage = true;
    m_imageLog.append(QByteArray(reinterpret_cast<const char *>(image.bytes()), FlashDataMapSize));
    if (m_imageLog.size() > ImageLogLimit)
        m_imageLog.removeFirst();
    return true;
}

void SimulatedBackend::decodePartial(const uint8_t *payload, uint8_t *destination, int bytes)
{
    if (!payload || !destination)
        return;
    const int available = payload == deliveredPayload ? qMin(bytes, deliveredLength) : bytes;
    std::memcpy(destination, payload, size_t(qMax(0, available)));
}

// ---- firmware ----

bool SimulatedBackend::readFirmwareHeader(const uint8_t *image, int length, FirmwareHeader *header)
{
    if (!image || length < FirmwareHeaderSize)
        return false;
    header->version = uint32_t(image[0x10]) | uint32_t(image[0x11]) << 8 | uint32_t(image[0x12]) << 16
        | uint32_t(image[0x13]) << 24;
    header->type = image[0x14];
    header->cid = image[0x15];
    header->mid = image[0x16];
    const char *model = reinterpret_cast<const char *>(image + 0x57);
    header->model = QByteArray(model, int(qstrnlen(model, 64)));
    return header->type == 210 || header->type == 211;
}

bool SimulatedBackend::takesImage(const Device &d, const FirmwareHeader &h, bool bootOnly) const
{
    if (!d.plugged || h.cid != m_table.cid())
        return false;
    if (d.kind == Kind::Boot) {
        const QString model
            = h.type == 210 ? m_table.mouseModel(d.drive) : m_table.receiverModel(d.drive, d.receiverClass);
        return d.bootType == h.type && m_table.mid(d.drive) == h.mid && model.toLocal8Bit() == h.model;
    }
    if (bootOnly)
        return false;
    if (h.type == 211) {
        return d.kind == Kind::Receiver && m_table.mid(d.drive) == h.mid
            && m_table.receiverModel(d.drive, d.receiverClass).toLocal8Bit() == h.model;
    }
    auto it = m_mice.find(d.mouseId);
    if (it == m_mice.end() || (d.kind == Kind::Receiver && !it->online))
        return false;
    return m_table.mid(it->drive) == h.mid && m_table.mouseModel(it->drive).toLocal8Bit() == h.model;
}

bool SimulatedBackend::findBootDevices(const uint8_t *image, int imageLength, int *count)
{
    FirmwareHeader header;
    const bool valid = readFirmwareHeader(image, imageLength, &header);
    std::lock_guard<std::mutex> lock(m_mutex);
    int found = 0;
    for (const Device &d : m_devices) {
        if (valid && takesImage(d, header, true))
            ++found;
    }
    if (count)
        *count = found;
    return valid;
}

bool SimulatedBackend::startUpgrade(const uint8_t *image, int imageLength, UpgradeCallback callback)
{
    auto message = [callback](uint8_t kind, uint8_t value) {
        if (!callback)
            return;
        uint8_t m[8] = { 7, kind, value, 0, 0, 0, 0, 0 };
        callback(m);
    };
    FirmwareHeader header;
    const bool valid = readFirmwareHeader(image, imageLength, &header);
    QByteArray target;
    int step = 0;
    int failAt = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_upgrading)
            return false;
        // A boot-mode device waiting for the image comes first, then one in normal mode.
        for (int pass = 0; valid && pass < 2 && target.isEmpty(); ++pass) {
            for (const Device &d : m_devices) {
                if (takesImage(d, header, pass == 0)) {
                    target = d.path;
                    break;
                }
            }
        }
        if (!target.isEmpty()) {
            m_upgrading = true;
            step = m_upgradeStepMs;
            failAt = m_upgradeFailsAt;
            m_upgradeFailsAt = -1;
        }
    }
    // Nothing is flashed unless the image fits the device: the run ends at once as failed.
    if (target.isEmpty()) {
        LibraryThread::instance()->post([message] { message(2, 0); });
        return false;
    }
    int tick = 0;
    for (int percent = 0; percent <= 100; percent += 10, ++tick) {
        if (failAt >= 0 && percent > failAt)
            break;
        LibraryThread::instance()->post([message, percent] { message(1, uint8_t(percent)); }, tick * step);
    }
    const bool success = failAt < 0;
    LibraryThread::instance()->post(
        [this, target, header, callback, success, message] {
            finishUpgrade(target, header, callback, success);
            message(2, success ? 1 : 0);
            notifyUsbChanged();
        },
        tick * step);
    return true;
}

void SimulatedBackend::finishUpgrade(QByteArray target, FirmwareHeader header, UpgradeCallback, bool success)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upgrading = false;
    Device *d = device(target);
    if (!d)
        return;
    const int index = int(d - m_devices.data());
    if (!success) {
        // A broken flash leaves the device waiting in boot mode for a repair; a mouse
        // flashed through its receiver keeps its old firmware.
        if (d->kind != Kind::Boot && !(d->kind == Kind::Receiver && header.type == 210)) {
            d->kind = Kind::Boot;
            d->bootType = header.type;
            if (mouseOf(d))
                d->drive = mouseOf(d)->drive;
            d->path = pathFor(Kind::Boot, d->receiverClass, d->bootType, index);
        }
        return;
    }
    if (d->kind == Kind::Boot) {
        d->kind = header.type == 211 ? Kind::Receiver : Kind::Wired;
        if (d->kind == Kind::Wired && d->mouseId.isEmpty()) {
            const QString id = QStringLiteral("flashed-%1").arg(index);
            Mouse m;
            m.id = id;
            m.drive = d->drive;
            loadFlash(m);
            m_mice.insert(id, m);
            d->mouseId = id;
        }
        d->path = pathFor(d->kind, d->receiverClass, 0, index);
    }
    if (header.type == 211) {
        d->release = uint16_t(header.version);
    } else if (Mouse *m = mouseOf(d)) {
        m->version = uint16_t(header.version);
        saveFlash(*m);
    }
}
