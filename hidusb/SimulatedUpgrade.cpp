/*
 * Plays a firmware flash as timed tasks on the library thread. startUpgrade parses the image
 * header, picks a target with takesImage, records the run in m_upgradeRun and posts the progress
 * messages and a closing endUpgrade, which lets finishUpgrade change the device before it reports
 * the result. m_upgradeRun admits one run at a time; m_mutex guards it, the run's flags and the
 * device list. The callback is invoked with that mutex released.
 */
#include "SimulatedBackend.h"

#include "LibraryThread.h"
#include "SettingsDumpCodec.h"

// Flashing a firmware image: which device takes it, the run's progress messages on the
// library thread, and what a finished or broken flash leaves behind.

namespace
{
constexpr int FirmwareHeaderSize = 728;
constexpr uint8_t UpgradeProgress = 1;
constexpr uint8_t UpgradeDone = 2;

// The value is a percentage for progress, and 1 or 0 for done. The bytes live on the stack, so a
// callback must copy what it keeps.
void sendUpgradeMessage(UpgradeCallback callback, uint8_t kind, uint8_t value)
{
    if (!callback)
        return;
    uint8_t m[8] = { 7, kind, value, 0, 0, 0, 0, 0 };
    callback(m);
}
} // namespace

bool SimulatedBackend::readFirmwareHeader(const uint8_t *image, int length, FirmwareHeader *header)
{
    // A header without a body holds no firmware: no device takes it.
    if (!image || length <= FirmwareHeaderSize)
        return false;
    // Little-endian: bytes 05 01 00 00 give 0x0105.
    header->version = uint32_t(image[0x10]) | uint32_t(image[0x11]) << 8 | uint32_t(image[0x12]) << 16
        | uint32_t(image[0x13]) << 24;
    header->type = image[0x14];
    header->cid = image[0x15];
    header->mid = image[0x16];
    // The name starts at byte 87 and at most 64 bytes are scanned, so even an unterminated one
    // ends by byte 150, inside the header length checked above.
    const char *model = reinterpret_cast<const char *>(image + 0x57);
    header->model = QByteArray(model, int(qstrnlen(model, 64)));
    return header->type == 210 || header->type == 211;
}

// The caller must hold m_mutex.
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
    // A type 210 image reaches a mouse by cable or through its receiver; the receiver route needs
    // the mouse online.
    auto it = m_mice.find(d.mouseId);
    if (it == m_mice.end() || (d.kind == Kind::Receiver && !it->online))
        return false;
    return m_table.mid(it->drive) == h.mid && m_table.mouseModel(it->drive).toLocal8Bit() == h.model;
}

// Returns whether the header is sound, not whether a device was found; a bad image still sets
// count to 0.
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
    FirmwareHeader header;
    const bool valid = readFirmwareHeader(image, imageLength, &header);
    auto run = std::make_shared<UpgradeRun>();
    int step = 0;
    int failAt = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A start during another run is refused without a message, while a start that finds no
        // device also posts a failed end.
        if (m_upgradeRun)
            return false;
        // A boot-mode device waiting for the image comes first, then one in normal mode.
        for (int pass = 0; valid && pass < 2 && run->target.isEmpty(); ++pass) {
            for (const Device &d : m_devices) {
                if (takesImage(d, header, pass == 0)) {
                    run->target = d.path;
                    break;
                }
            }
        }
        if (!run->target.isEmpty()) {
            run->header = header;
            run->callback = callback;
            m_upgradeRun = run;
            step = m_upgradeStepMs;
            failAt = m_upgradeFailsAt;
            m_upgradeFailsAt = -1;
        }
    }
    // Nothing is flashed unless the image fits the device: the run ends at once as failed.
    if (run->target.isEmpty()) {
        LibraryThread::instance()->post([callback] { sendUpgradeMessage(callback, UpgradeDone, 0); });
        return false;
    }
    // Each step looks at the device first: one pulled out has already ended the run.
    int tick = 0;
    // A full run posts eleven messages at ticks 0 to 10 and ends at tick 11. With failAt 35 it
    // posts 0, 10, 20 and 30, breaks at 40 with tick 4, and the failed end is posted for that
    // tick.
    for (int percent = 0; percent <= 100; percent += 10, ++tick) {
        if (failAt >= 0 && percent > failAt)
            break;
        LibraryThread::instance()->post(
            [this, run, callback, percent] {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (run->ended || run->targetLost)
                        return;
                }
                sendUpgradeMessage(callback, UpgradeProgress, uint8_t(percent));
            },
            tick * step);
    }
    const bool success = failAt < 0;
    LibraryThread::instance()->post([this, run, success] { endUpgrade(run, success); }, tick * step);
    return true;
}

void SimulatedBackend::endUpgrade(const std::shared_ptr<UpgradeRun> &run, bool success)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (run->ended)
            return;
        run->ended = true;
        success = success && !run->targetLost;
        if (m_upgradeRun == run)
            m_upgradeRun.reset();
    }
    // The lock is released by now because finishUpgrade takes the same non-recursive mutex. The
    // run is cleared and the device changed before the message goes out, so a callback can start
    // the next upgrade and sees the new state.
    finishUpgrade(run->target, run->header, success);
    sendUpgradeMessage(run->callback, UpgradeDone, success ? 1 : 0);
    notifyUsbChanged();
}

void SimulatedBackend::finishUpgrade(QByteArray target, FirmwareHeader header, bool success)
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
            // takesImage judges a boot device by its own drive, so the mouse's drive is copied
            // over for a repair image to match.
            if (mouseOf(d))
                d->drive = mouseOf(d)->drive;
            d->path = pathFor(Kind::Boot, d->receiverClass, d->bootType, index);
        }
        return;
    }
    if (d->kind == Kind::Boot) {
        d->kind = header.type == 211 ? Kind::Receiver : Kind::Wired;
        // Without a mouse the version below would have nowhere to go; a device at index 6 gets
        // "flashed-6".
        if (d->kind == Kind::Wired && d->mouseId.isEmpty())
            addMouseBehind(d, QStringLiteral("flashed-%1").arg(index));
        d->path = pathFor(d->kind, d->receiverClass, 0, index);
    }
    if (header.type == 211) {
        d->release = uint16_t(header.version);
    } else if (Mouse *m = mouseOf(d)) {
        // Only the low 16 bits are kept: 0x00010105 is stored as 0x0105.
        m->version = uint16_t(header.version);
        saveFlash(*m);
    }
}
