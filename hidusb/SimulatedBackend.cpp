/*
 * Plays the part of real mice and receivers for the library, keeping their state in memory.
 * Devices name their mouse by id, so a cable and a receiver can lead to the same mouse and show
 * the same battery, version and profile. Control methods change that state, and the discovery and
 * identification calls answer from it. The state is guarded by m_mutex, which is not recursive:
 * device(), mouseOf(), mouseAt() and answeringMouse() take no lock and need the caller to hold it.
 * Methods that report a change collect what they need under the lock and send it after releasing
 * it.
 */
#include "SimulatedBackend.h"

#include "LibraryThread.h"
#include "SettingsDumpCodec.h"
#include "io/BoundedFile.h"

#include <QJsonArray>
#include <cstring>

namespace
{

constexpr uint8_t WiredMode = 2;

// Connection mode byte of a receiver class (and of the cable).
uint8_t receiverMode(int receiverClass)
{
    // The values do not rise with the class: class 2 gives 4 while class 4 gives 1. A class that
    // is not listed counts as 8.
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

// Accepts hex digits with or without "0x". Empty or unreadable text gives 0, so two such texts
// compare equal and callers have to check for empty text themselves.
uint16_t hexId(const QString &text)
{
    return uint16_t(text.toUInt(nullptr, 16));
}

} // namespace

QByteArray SimulatedBackend::pathFor(Kind kind, int receiverClass, int bootType, int index)
{
    // The index keeps two devices of the same kind and class apart. Examples are "sim:wired:1",
    // "sim:receiver4:0" and "sim:boot211:5".
    switch (kind) {
    case Kind::Wired:
        return QByteArray("sim:wired:") + QByteArray::number(index);
    case Kind::Receiver:
        return QByteArray("sim:receiver") + QByteArray::number(receiverClass) + ':'
            + QByteArray::number(index);
    case Kind::Boot:
        break;
    }
    return QByteArray("sim:boot") + QByteArray::number(bootType) + ':' + QByteArray::number(index);
}

SimulatedBackend::SimulatedBackend()
    : m_lastImage(new FlashDataMap)
{
}

SimulatedBackend::~SimulatedBackend()
{
    // Flash writes are coalesced, so the last changes may still be waiting when the backend goes.
    m_flash->flush();
}

QByteArray SimulatedBackend::eventHeader(uint8_t type, uint8_t subType, uint8_t status)
{
    // Byte 2 stays 0, and the sub type follows the status although the parameters come the other
    // way round.
    QByteArray header(5, '\0');
    header[0] = char(0xA5);
    header[1] = char(type);
    header[3] = char(status);
    header[4] = char(subType);
    return header;
}

// Four mice with a receiver each, where mouse1 also has a cable, and two boot devices. At the
// start just the class 4 receiver of mouse1 is plugged in; the others wait for setPlugged(). Boot
// devices have no mouse, so they name their model by "drive".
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
        // Held for the clearing alone, because addMouse() and addDevice() below lock the same
        // mutex themselves and would deadlock. Mice are loaded before devices, since addDevice()
        // takes the model and the pairing from a mouse that exists. A false return leaves the
        // entries added so far in place.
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
        // The version has to be a JSON string. Base 0 follows the prefix, so "0x0105" and "261"
        // give the same version.
        if (m.contains("version"))
            mouse.version = uint16_t(m.value("version").toString().toUInt(nullptr, 0));
    }
    for (const QJsonValue &v : scenario.value("devices").toArray()) {
        const QJsonObject d = v.toObject();
        const QString kindText = d.value("kind").toString();
        const Kind kind = kindText == "wired" ? Kind::Wired
            : kindText == "boot"              ? Kind::Boot
                                              : Kind::Receiver;
        // The choice above turns an unknown kind into a receiver, so the text itself is checked
        // before a device is made from it.
        if (kindText != "wired" && kindText != "boot" && kindText != "receiver")
            return false;
        const QByteArray path = addDevice(kind, d.value("mouse").toString(), d.value("class").toInt(4),
            d.value("drive").toInt(1), d.value("type").toInt(210), d.value("plugged").toBool(true));
        std::lock_guard<std::mutex> lock(m_mutex);
        // The pointer leads into m_devices, which may move its elements when it grows, so it is
        // used under this lock and dropped before the next device is added.
        Device *dev = device(path);
        const QJsonArray address = d.value("address").toArray();
        // Replaces the address made by addDevice() when the scenario gives exactly three numbers;
        // another length is ignored.
        if (dev && address.size() == 3) {
            for (int i = 0; i < 3; ++i)
                dev->address[i] = uint8_t(address[i].toInt());
        }
        if (dev && d.contains("release"))
            dev->release = uint16_t(d.value("release").toString().toUInt(nullptr, 0));
    }
    // Sent once for the whole scenario, after the last device is in place.
    notifyUsbChanged();
    return true;
}

QByteArray SimulatedBackend::addMouse(const QString &id, int drive, bool online)
{
    // The mouse is filled from its flash as a local copy, so other threads do not see it half
    // loaded. A mouse with the same id is replaced. The returned id can be used where a path is
    // looked up through mouseAt().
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
    // The index is the current length of the list, so paths stay unique as long as devices are not
    // removed one by one.
    const int index = m_devices.size();
    Device d;
    d.kind = kind;
    d.receiverClass = kind == Kind::Wired ? 0 : receiverClass;
    d.mouseId = kind == Kind::Boot ? QString() : mouseId;
    // The model of a known mouse wins over the drive passed in, which serves devices without one.
    d.drive = m_mice.contains(mouseId) ? m_mice[mouseId].drive : drive;
    d.bootType = kind == Kind::Boot ? bootType : 0;
    d.plugged = plugged;
    d.path = pathFor(kind, receiverClass, bootType, index);
    // The index makes the addresses differ: the third device gets A2 31 7E.
    d.address[0] = uint8_t(0xA0 + index);
    d.address[1] = 0x31;
    d.address[2] = 0x7E;
    // The options a factory reset writes back are the ones the receiver left the factory with.
    const int statusLed = m_table.statusLedDefault(d.drive);
    // A model that names no option gives -1 and gets option 1. In the same way, long range stays
    // off unless the table says 1.
    d.rgb.bytes[0] = uint8_t(statusLed > 0 ? statusLed : 1);
    d.longRange = m_table.longRangeDefault(d.drive) == 1 ? 1 : 0;
    // Comes after the model's defaults, so that they do not overwrite options kept from an earlier
    // run.
    if (kind == Kind::Receiver)
        loadReceiverOptions(d);
    if (kind == Kind::Receiver && m_mice.contains(mouseId)) {
        Mouse &m = m_mice[mouseId];
        // Three zero bytes mean the mouse has no receiver yet. The first receiver added for it
        // fills them in; later ones leave the address alone.
        if (!m.pairedAddress[0] && !m.pairedAddress[1] && !m.pairedAddress[2])
            std::memcpy(m.pairedAddress, d.address, 3);
    }
    m_devices.append(d);
    return d.path;
}

// The result points into m_devices. It holds while the caller keeps the lock and adds no device.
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
    // Uses find() because operator[] would insert an empty mouse for an unknown id.
    auto it = m_mice.find(d->mouseId);
    return it == m_mice.end() ? nullptr : &it.value();
}

SimulatedBackend::Mouse *SimulatedBackend::mouseAt(const QByteArray &path)
{
    // The device is tried first, then the text is taken as a mouse id. This reaches a mouse that
    // has no device at all.
    Mouse *m = mouseOf(device(path));
    if (!m && m_mice.contains(QString::fromUtf8(path)))
        m = &m_mice[QString::fromUtf8(path)];
    return m;
}

SimulatedBackend::Mouse *SimulatedBackend::answeringMouse(const QByteArray &path)
{
    Device *d = device(path);
    if (!d || !d->plugged || d->kind == Kind::Boot)
        return nullptr;
    Mouse *m = mouseOf(d);
    if (!m)
        return nullptr;
    // The online flag stands for the wireless link, so a mouse on its cable answers whatever the
    // flag says.
    return d->kind == Kind::Wired || m->online ? m : nullptr;
}

// ---- control ----

bool SimulatedBackend::setPlugged(const QByteArray &path, bool plugged)
{
    // Carries the interrupted flash out of the locked block, so that ending it is posted after the
    // lock is released.
    std::shared_ptr<UpgradeRun> lostRun;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Device *d = device(path);
        if (!d)
            return false;
        // Repeating the present state succeeds without a new moment, a flush or a USB
        // notification.
        if (d->plugged == plugged)
            return true;
        d->plugged = plugged;
        if (!plugged)
            d->pulledAt.push_back({ ++m_moments, LibraryThread::nowMs() });
        // A device pulled out while it is flashed ends the flash as failed, at once.
        if (!plugged && m_upgradeRun && m_upgradeRun->target == path) {
            // Set at once under the lock, while endUpgrade() runs later on the library thread. The
            // shared pointer in the posted call keeps the run alive until then.
            m_upgradeRun->targetLost = true;
            lostRun = m_upgradeRun;
        }
    }
    if (lostRun)
        LibraryThread::instance()->post([this, lostRun] { endUpgrade(lostRun, false); });
    // What a mouse stored is on disk once its device is pulled out.
    if (!plugged)
        m_flash->flush();
    notifyUsbChanged();
    return true;
}

bool SimulatedBackend::setMouseOnline(const QByteArray &path, bool online)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseAt(path);
    if (!m)
        return false;
    // A moment is noted when the link really goes from answering to silent, not when a silent
    // mouse is set offline again.
    if (m->online && !online)
        m->silentAt.push_back({ ++m_moments, LibraryThread::nowMs() });
    m->online = online;
    return true;
}

bool SimulatedBackend::setMouseFirmware(const QByteArray &path, uint16_t version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseAt(path);
    // Version 0 is refused because mouseVersion() uses it to say that no mouse answers.
    if (!m || version == 0)
        return false;
    m->version = version;
    return true;
}

int SimulatedBackend::mouseFirmware(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike mouseVersion(), this also finds a mouse that is offline or unplugged; -1 means the
    // path leads to no mouse.
    const Mouse *m = mouseAt(path);
    return m ? int(m->version) : -1;
}

bool SimulatedBackend::setBattery(const QByteArray &path, int level, bool charging)
{
    bool report = false;
    QByteArray payload;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes the path of a device. A bare mouse id, which setOddBattery() accepts, finds
        // nothing here.
        Mouse *m = mouseOf(device(path));
        if (!m)
            return false;
        m->battery = uint8_t(qBound(0, level, 100));
        m->charging = charging;
        // Drops a charging byte left by setOddBattery(), so the charging flag counts again.
        m->chargingCode = -1;
        payload = batteryPayload(*m);
        // Whichever way the application is bound to that mouse, by cable or receiver.
        report = answeringMouse(m_boundPath) == m;
    }
    // The mouse reports a changed level by itself to the bound application.
    if (report)
        queueEvent(eventHeader(4), payload);
    return true;
}

bool SimulatedBackend::setOddBattery(const QByteArray &path, uint8_t level, uint8_t chargingCode)
{
    QByteArray payload;
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse *m = mouseAt(path);
        if (!m)
            return false;
        // The level is stored without limits: 255 stays 255, where setBattery() would make it 100.
        m->battery = level;
        m->charging = chargingCode != 0;
        m->chargingCode = chargingCode;
        payload = batteryPayload(*m);
        report = answeringMouse(m_boundPath) == m;
    }
    if (report)
        queueEvent(eventHeader(4), payload);
    return true;
}

bool SimulatedBackend::setProfileAnswer(const QByteArray &path, int profile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseAt(path);
    // The range is that of a byte, plus -1 to return to the active profile. Values beyond
    // ProfileCount are allowed here on purpose of the range check, unlike in pressProfileButton().
    if (!m || profile < -1 || profile > 255)
        return false;
    m->profileAnswer = profile;
    return true;
}

bool SimulatedBackend::pressProfileButton(const QByteArray &path, int profile)
{
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Mouse *m = mouseAt(path);
        if (!m || profile < 0 || profile >= ProfileCount)
            return false;
        // The switch is stored before it is reported, and it is kept even when the application is
        // not bound to this mouse.
        m->activeProfile = profile;
        saveFlash(*m);
        // Whichever way the application is bound to that mouse, by cable or receiver.
        report = answeringMouse(m_boundPath) == m;
    }
    if (report)
        reportProfileSwitch(uint8_t(profile));
    return true;
}

bool SimulatedBackend::setLongRangeByte(const QByteArray &path, uint8_t mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d)
        return false;
    // Takes a byte other than 0 or 1 as well, and changes the value in memory without saving the
    // receiver's options.
    d->longRange = mode;
    return true;
}

bool SimulatedBackend::setIdentityBlankAnswers(const QByteArray &path, int answers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d)
        return false;
    // deviceInfo() counts this down. With 2, the next two answers have empty ids and the third has
    // the real ones; 0 or less ends the effect.
    d->blankIdentityAnswers = answers;
    return true;
}

bool SimulatedBackend::setAttributeReadFailures(const QByteArray &path, int reads)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || reads < 0)
        return false;
    // usbDeviceAttributes() uses up one failure for each refused read, and 0 cancels those still
    // left.
    d->failedAttributeReads = reads;
    return true;
}

bool SimulatedBackend::setConnectionMode(const QByteArray &path, int mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    if (!d || mode < -1 || mode > 255)
        return false;
    // The value replaces the mode byte in deviceInfo() until -1 restores the one of the device's
    // kind.
    d->modeOverride = mode;
    return true;
}

bool SimulatedBackend::setPaired(const QByteArray &path, const QString &mouseId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    // An empty id is accepted and unpairs the receiver. An unknown id is refused, so the receiver
    // does not point at a mouse that is not there.
    if (!d || d->kind != Kind::Receiver || (!mouseId.isEmpty() && !m_mice.contains(mouseId)))
        return false;
    // When unpairing, the mouse keeps its stored address. Other devices that name the same mouse
    // are not changed.
    d->mouseId = mouseId;
    // As a pairing leaves it: the mouse keeps the address of the receiver that took it, in
    // its flash, so its cable names that receiver from now on.
    if (Mouse *m = mouseOf(d)) {
        std::memcpy(m->pairedAddress, d->address, 3);
        saveFlash(*m);
    }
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
    // Negative times are raised to 0.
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
    // Includes unplugged and boot devices, in the order they were added.
    for (const Device &d : m_devices)
        out.append(d.path);
    return out;
}

// ---- discovery and identification ----

QList<QByteArray> SimulatedBackend::findDevices(const QByteArray &vid, const QByteArray &pid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> found;
    // Ids are compared as numbers, so letter case and a "0x" prefix do not matter. The check for
    // empty text is needed because it parses as 0, which would match a table without a vendor id.
    if (hexId(QString::fromLatin1(vid)) != hexId(m_table.vendorId()) || vid.isEmpty())
        return found;
    for (const Device &d : m_devices) {
        if (!d.plugged || d.kind == Kind::Boot)
            continue;
        const QString key
            = d.kind == Kind::Wired ? QStringLiteral("USB_PID") : m_table.receiverPidKey(d.receiverClass);
        // Devices whose product ids are the same in the table are found together, whatever their
        // class.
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
    // A device another program holds open, or one busy answering, refuses the request.
    if (d->failedAttributeReads > 0) {
        // Counted down after the checks above, so asking for an unplugged device does not use up a
        // failure.
        --d->failedAttributeReads;
        return false;
    }
    const QString key
        = d->kind == Kind::Wired ? QStringLiteral("USB_PID") : m_table.receiverPidKey(d->receiverClass);
    const uint16_t vid = hexId(m_table.vendorId());
    const uint16_t pid = hexId(m_table.productId(key));
    // On the cable the release number is the mouse's firmware version, so setMouseFirmware() shows
    // here too. Other devices give their own.
    const uint16_t release = d->kind == Kind::Wired && mouseOf(d) ? mouseOf(d)->version : d->release;
    // The caller's buffer must hold UsbDeviceAttributesSize bytes. Numbers go in low byte first:
    // release 0x0102 puts 02 in byte 8 and 01 in byte 9.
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
    // An override of 0 is valid, which is why -1 marks its absence.
    const uint8_t mode = d->modeOverride >= 0 ? uint8_t(d->modeOverride)
        : d->kind == Kind::Wired              ? WiredMode
                                              : receiverMode(d->receiverClass);
    // A device still starting up answers with empty ids a few times.
    if (d->blankIdentityAnswers > 0) {
        --d->blankIdentityAnswers;
        // The mode is already right while the ids are still empty.
        return DeviceIdentity { 0, 0, mode };
    }
    const Mouse *m = mouseOf(d);
    // The model is that of the mouse paired now, so it can change with setPaired(). The device's
    // own drive serves when it has no mouse.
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
    // Byte 6 tells whether the mouse answers and bytes 7 to 9 hold the address. The record is
    // filled for a silent mouse as well, so a false result can still come with a usable address.
    uint8_t record[10] = {};
    record[6] = isOnline ? 1 : 0;
    const Mouse *m = mouseOf(d);
    // A receiver answers with its own address, a mouse on the cable with the address of
    // the receiver it is paired with.
    const uint8_t *address = d->kind == Kind::Receiver ? d->address : m ? m->pairedAddress : nullptr;
    if (address)
        std::memcpy(record + 7, address, 3);
    // A shorter buffer gets the front of the record: with 8 bytes, the online flag and the first
    // address byte.
    if (buffer && bufferSize > 0)
        std::memcpy(buffer, record, size_t(qMin(bufferSize, int(sizeof(record)))));
    return isOnline;
}

uint16_t SimulatedBackend::mouseVersion(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Mouse *m = answeringMouse(path);
    // An offline or unplugged mouse gives 0, even though its version is known here.
    return m ? m->version : 0;
}

bool SimulatedBackend::openDevice(const QByteArray &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = device(path);
    // A refused call leaves the path opened before in place. Boot devices can be opened too.
    if (!d || !d->plugged)
        return false;
    m_openedPath = path;
    return true;
}

bool SimulatedBackend::exchangeRaw(const uint8_t *request, uint8_t *reply, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The device is looked up again for each exchange, because it may have been pulled out since
    // openDevice().
    Device *d = device(m_openedPath);
    if (!d || !d->plugged || !request || !reply || length != RawReportSize)
        return false;
    // Copied before the reply is written, since both pointers may name the same buffer; memmove
    // below allows for that as well. A refused request does not replace the stored one.
    m_lastRaw = QByteArray(reinterpret_cast<const char *>(request), RawReportSize);
    // The device acknowledges by echoing the request with its own checksum.
    std::memmove(reply, request, RawReportSize);
    uint8_t sum = 0;
    // The last byte is chosen so that the whole report adds up to 0x55 modulo 256. If the other
    // bytes sum to 0xF0, it becomes 0x65, as 0xF0 + 0x65 = 0x155.
    for (int i = 0; i < RawReportSize - 1; ++i)
        sum = uint8_t(sum + reply[i]);
    reply[RawReportSize - 1] = uint8_t(0x55 - sum);
    if (m_corruptRawReplies > 0) {
        // The echo arrives, but its checksum does not add up.
        --m_corruptRawReplies;
        // One more than the right value cannot match, even when the byte wraps from 0xFF to 0. The
        // call still returns true, so the caller has to notice the bad sum itself.
        reply[RawReportSize - 1] = uint8_t(reply[RawReportSize - 1] + 1);
    }
    return true;
}
