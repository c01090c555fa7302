/*
 * Answers reads and writes of a plugged receiver's records, keeps those records in a file per
 * receiver, and plays out the pairing of a mouse. Record access goes through one locked helper,
 * which saves the file after a write that succeeded. Pairing starts on the caller's thread and
 * ends in a task on the library thread, which updates the mouse and queues the result as an event.
 * The device, mouse and pairing state is shared under m_mutex, which is not recursive, so events
 * are queued only once it is released.
 */
#include "SimulatedBackend.h"

#include "LibraryThread.h"
#include "SettingsDumpCodec.h"
#include "io/BoundedFile.h"

#include <algorithm>
#include <cstring>

// The receiver's own records, its long-range mode, and pairing a mouse to it.

namespace
{
// Hands a value to the caller's variable; false without one.
template <typename Value> bool copyOut(Value *out, Value value)
{
    if (!out)
        return false;
    *out = value;
    return true;
}
} // namespace

// Runs access on the plugged receiver at path with m_mutex held, so access must not take that lock
// itself. The receiver is looked up first: a write to an absent one does not use up the one-shot
// refusal. When access returns false, nothing is saved.
template <typename Access> bool SimulatedBackend::onReceiver(const QByteArray &path, bool write, Access access)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device *d = pluggedReceiver(path);
    if (!d || !receiverTakesWrite(write))
        return false;
    if (!access(*d))
        return false;
    if (write)
        saveReceiverOptions(*d);
    return true;
}

namespace
{
// Four characters with no terminating zero, so each use has to pass the length 4.
constexpr char ReceiverFileMagic[4] = { 'V', 'S', 'R', '1' };
// The magic, the model's drive, then the records as the receiver holds them.
constexpr int ReceiverFileSize = int(sizeof ReceiverFileMagic) + 1 + int(sizeof(DongleRGB))
    + DongleLightBarSize + DongleIndicatorLedSize + 1;
} // namespace

// Colons in the device path become hyphens: a path "1:2" gives "1-2.receiver".
QString SimulatedBackend::receiverOptionsPath(const Device &receiver)
{
    return flashFolder() + QString::fromLatin1(receiver.path).replace(QLatin1Char(':'), QLatin1Char('-'))
        + QStringLiteral(".receiver");
}

void SimulatedBackend::loadReceiverOptions(Device &receiver)
{
    const QString path = receiverOptionsPath(receiver);
    QByteArray bytes;
    // Contents still waiting to be written are newer than the file, so they are preferred to it.
    if (!FlashWriter::pendingContents(path, &bytes))
        bytes = BoundedFile::readOrEmpty(path, ReceiverFileSize);
    // A short, damaged or other model's file leaves the factory options.
    if (bytes.size() != ReceiverFileSize || !bytes.startsWith(QByteArray(ReceiverFileMagic, 4))
        || uint8_t(bytes.at(4)) != uint8_t(receiver.drive))
        return;
    // Skips four bytes of magic and one of drive. The exact size check above keeps the fixed-size
    // copies below inside the buffer.
    const char *at = bytes.constData() + 5;
    std::memcpy(&receiver.rgb, at, sizeof(DongleRGB));
    at += sizeof(DongleRGB);
    std::memcpy(receiver.lightBar, at, DongleLightBarSize);
    at += DongleLightBarSize;
    std::memcpy(receiver.leds, at, DongleIndicatorLedSize);
    at += DongleIndicatorLedSize;
    receiver.longRange = uint8_t(*at);
}

// The order of the fields must match loadReceiverOptions, which finds them by position alone. The
// drive is kept as one byte, hence the comparison through uint8_t there.
void SimulatedBackend::saveReceiverOptions(const Device &receiver)
{
    QByteArray bytes(ReceiverFileMagic, 4);
    bytes.append(char(receiver.drive));
    bytes.append(reinterpret_cast<const char *>(&receiver.rgb), sizeof(DongleRGB));
    bytes.append(reinterpret_cast<const char *>(receiver.lightBar), DongleLightBarSize);
    bytes.append(reinterpret_cast<const char *>(receiver.leds), DongleIndicatorLedSize);
    bytes.append(char(receiver.longRange));
    m_flash->write(receiverOptionsPath(receiver), bytes, flashRoot());
}

bool SimulatedBackend::receiverVersion(const QByteArray &path, int *version)
{
    return onReceiver(path, false, [version](Device &d) { return copyOut(version, int(d.release)); });
}

namespace
{
// The size is passed in because for the byte arrays Record is uint8_t, whose sizeof would copy a
// single byte.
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
    return onReceiver(
        path, write, [&](Device &d) { return exchangeRecord(&d.rgb, record, write, sizeof(DongleRGB)); });
}

bool SimulatedBackend::receiverLightBar(const QByteArray &path, uint8_t *lightBar, bool write)
{
    return onReceiver(
        path, write, [&](Device &d) { return exchangeRecord(d.lightBar, lightBar, write, DongleLightBarSize); });
}

bool SimulatedBackend::receiverIndicatorLeds(const QByteArray &path, uint8_t *leds, bool write)
{
    return onReceiver(
        path, write, [&](Device &d) { return exchangeRecord(d.leds, leds, write, DongleIndicatorLedSize); });
}

bool SimulatedBackend::longRangeMode(const QByteArray &path, uint8_t *mode)
{
    return onReceiver(path, false, [mode](Device &d) { return copyOut(mode, d.longRange); });
}

bool SimulatedBackend::setLongRangeMode(const QByteArray &path, bool on)
{
    return onReceiver(path, true, [on](Device &d) {
        d.longRange = on ? 1 : 0;
        return true;
    });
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
    // An id of 11 22 33 is stored as 33 22 11, the order in which endPairingRun copies a
    // receiver's address.
    m->pairedAddress[1] = id[1];
    m->pairedAddress[2] = id[0];
    saveFlash(*m);
    return true;
}

// ---- pairing ----

bool SimulatedBackend::startPairing(uint8_t cid)
{
    int delay = 0;
    auto run = std::make_shared<PairingRun>();
    // A cid that does not match is not refused here: the run still starts, and reports failure
    // when it ends.
    run->cid = cid;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Device *d = pluggedReceiver(m_boundPath);
        if (!d)
            return false;
        m_pairing = true;
        delay = m_pairingMs;
        // The path is kept rather than the Device pointer, and looked up again at the end, when
        // the receiver may be unplugged.
        run->receiver = d->path;
        m_pairingRuns.push_back(run);
    }
    LibraryThread::instance()->post([this, run] { endPairingRun(run); }, delay);
    return true;
}

// Can be called twice for one run, by its timer and by endPairing. The first call sets ended under
// the lock and takes the run off the list, so the result is reported once.
void SimulatedBackend::endPairingRun(const std::shared_ptr<PairingRun> &run)
{
    bool success = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (run->ended)
            return;
        run->ended = true;
        m_pairingRuns.erase(std::find(m_pairingRuns.begin(), m_pairingRuns.end(), run));
        m_pairing = false;
        Device *d = device(run->receiver);
        success = m_pairingSucceeds && run->cid == m_table.cid() && d && d->plugged;
        if (success) {
            // A receiver that already has a mouse keeps it, with its profiles; only one without
            // gets a new mouse.
            if (d->mouseId.isEmpty())
                addMouseBehind(d, QStringLiteral("paired-") + QString::fromLatin1(d->path).replace(':', '-'));
            Mouse *m = mouseOf(d);
            m->online = true;
            std::memcpy(m->pairedAddress, d->address, 3);
            saveFlash(*m);
        }
    }
    // The receiver that paired reports it: not heard through another device the
    // library was bound to meanwhile.
    queueEventFrom(run->receiver, eventHeader(6), QByteArray(1, char(success ? 3 : 2)));
}

bool SimulatedBackend::endPairing()
{
    std::vector<std::shared_ptr<PairingRun>> runs;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Works on a copy, since endPairingRun removes runs from m_pairingRuns.
        runs = m_pairingRuns;
    }
    // On the library thread, as at the end of their time; the timed ends then do nothing.
    for (const auto &run : runs)
        LibraryThread::instance()->post([this, run] { endPairingRun(run); });
    return !runs.empty();
}

void SimulatedBackend::readPairStatus()
{
    bool pairing = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pairing = m_pairing;
    }
    // Shares its event header with the pairing result, so the payload tells them apart: 1 or 0 for
    // running or not, 3 or 2 for a run that succeeded or failed.
    queueEvent(eventHeader(6), QByteArray(1, char(pairing ? 1 : 0)));
}
