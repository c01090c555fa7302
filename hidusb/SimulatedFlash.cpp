#include "SimulatedBackend.h"

#include "LibraryThread.h"
#include "SettingsDumpCodec.h"
#include "io/BoundedFile.h"
#include "io/XdgHome.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <cstring>

// The flash of the simulated mice: a file per mouse under the data folder, holding its
// four profiles' settings dumps, active profile, firmware version and paired address.

namespace
{
constexpr quint32 FlashFileMagic = 0x56534D31; // "VSM1"
} // namespace

QString SimulatedBackend::flashFolder()
{
    // The data folder of the application (the library cannot ask the application).
    return XdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/VARNDEL Driver/Simulation/");
}

QString SimulatedBackend::flashRoot()
{
    return QFileInfo(QDir::cleanPath(flashFolder())).path();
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
    // A write still pending (of this instance or one it replaced) is newer than the file;
    // one the disk did not take yet is still the newest.
    FlashWriter::flushAll();
    const QString path = flashFolder() + mouse.id + QStringLiteral(".flash");
    QByteArray bytes;
    if (!FlashWriter::pendingContents(path, &bytes)) {
        // Five profiles of a dump each and a few more bytes; anything larger, or a file
        // that is not a regular one, is not a flash file and leaves the factory settings.
        const BoundedFile::Result file = BoundedFile::read(path, 1024 * 1024);
        if (!file.ok())
            return;
        bytes = file.bytes;
    }
    QDataStream in(bytes);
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
    m_flash->write(flashFolder() + mouse.id + QStringLiteral(".flash"), contents, flashRoot());
}

// A new mouse with the device's model, its flash read from the simulation's file.
void SimulatedBackend::addMouseBehind(Device *d, const QString &id)
{
    Mouse m;
    m.id = id;
    m.drive = d->drive;
    loadFlash(m);
    m_mice.insert(id, m);
    d->mouseId = id;
}

// ---- the images the mice hold ----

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

bool SimulatedBackend::storedImage(const QByteArray &path, FlashDataMap *image, int profile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseAt(path);
    if (!m || !image || profile >= ProfileCount)
        return false;
    const QByteArray &dump = m->profiles[profile < 0 ? m->activeProfile : profile];
    return SettingsDumpCodec::decode(reinterpret_cast<const uint8_t *>(dump.constData()), dump.size(), image);
}

bool SimulatedBackend::setStoredImage(const QByteArray &path, const FlashDataMap &image)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Mouse *m = mouseAt(path);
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
