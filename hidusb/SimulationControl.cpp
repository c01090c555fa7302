/*
 * Steers the simulated backend from outside by passing most calls straight to the instance that
 * sim() finds. Resetting, loading a scenario and restarting replace that instance with a new one
 * instead of changing it, and lastScenario remembers what a restart loads again. Call counts and
 * the idle state belong to BackendRegistry and LibraryThread, so those are asked directly.
 */
#include "SimulationControl.h"

#include "BackendRegistry.h"
#include "LibraryThread.h"
#include "SimulatedBackend.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

namespace
{
// What restartLibrary() loads. It changes only with reset(), loadDefaultScenario() and a
// successful loadScenarioFile(); mice and devices added by single calls are not recorded here, so
// a restart drops them.
QJsonObject lastScenario = SimulatedBackend::defaultScenario();

std::shared_ptr<SimulatedBackend> sim()
{
    // Looked up on every call, so that control calls follow a newly installed backend. The shared
    // pointer keeps the instance alive until the call is over, even if another one is installed
    // meanwhile.
    auto backend = std::dynamic_pointer_cast<SimulatedBackend>(BackendRegistry::current());
    if (!backend) {
        // A real transport is installed: control calls get a detached simulation.
        static auto detached = std::make_shared<SimulatedBackend>();
        return detached;
    }
    return backend;
}

void installFresh(const QJsonObject &scenario)
{
    // The old instance's pending flash writes are kept; its queued tasks are not.
    FlashWriter::flushAll();
    // Queued upgrade steps hold a bare pointer to the old backend, so they must be gone before the
    // install below can release it.
    LibraryThread::instance()->clear();
    auto backend = std::make_shared<SimulatedBackend>();
    BackendRegistry::install(backend);
    backend->loadScenario(scenario);
}
} // namespace

namespace SimulationControl
{

void reset()
{
    lastScenario = QJsonObject();
    installFresh(lastScenario);
    // Comes last so that calls counted while the new backend was set up are dropped as well.
    BackendRegistry::resetCallCounts();
}

void loadDefaultScenario()
{
    lastScenario = SimulatedBackend::defaultScenario();
    installFresh(lastScenario);
}

bool loadScenarioFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject())
        return false;
    // The scenario is tried on a backend that is not installed yet. A file that cannot be opened,
    // is not a JSON object (a top-level array, for one) or is refused by loadScenario therefore
    // leaves the running simulation and lastScenario as they were.
    auto backend = std::make_shared<SimulatedBackend>();
    if (!backend->loadScenario(doc.object()))
        return false;
    lastScenario = doc.object();
    LibraryThread::instance()->clear();
    BackendRegistry::install(backend);
    return true;
}

void restartLibrary()
{
    installFresh(lastScenario);
}

void addMouse(const QString &id, int drive, bool online)
{
    sim()->addMouse(id, drive, online);
}

QByteArray addDevice(
    DeviceKind kind, const QString &mouseId, int receiverClass, int drive, int bootType, bool plugged)
{
    const auto k = kind == DeviceKind::Wired ? SimulatedBackend::Kind::Wired
        : kind == DeviceKind::Boot           ? SimulatedBackend::Kind::Boot
                                             : SimulatedBackend::Kind::Receiver;
    // Added unplugged and then plugged by the same call that plug() makes, so a device that starts
    // plugged in goes through the same steps as one plugged in later.
    const QByteArray path = sim()->addDevice(k, mouseId, receiverClass, drive, bootType, false);
    if (plugged)
        sim()->setPlugged(path, true);
    return path;
}

QList<QByteArray> devicePaths()
{
    return sim()->paths();
}

bool plug(const QByteArray &path)
{
    return sim()->setPlugged(path, true);
}

bool unplug(const QByteArray &path)
{
    return sim()->setPlugged(path, false);
}

bool setOnline(const QByteArray &pathOrMouseId, bool online)
{
    return sim()->setMouseOnline(pathOrMouseId, online);
}

bool setMouseVersion(const QByteArray &pathOrMouseId, uint16_t version)
{
    return sim()->setMouseFirmware(pathOrMouseId, version);
}

int mouseVersion(const QByteArray &pathOrMouseId)
{
    return sim()->mouseFirmware(pathOrMouseId);
}

bool setBatteryLevel(const QByteArray &path, int level, bool charging)
{
    return sim()->setBattery(path, level, charging);
}

bool setOddBattery(const QByteArray &pathOrMouseId, uint8_t level, uint8_t chargingCode)
{
    return sim()->setOddBattery(pathOrMouseId, level, chargingCode);
}

bool setProfileAnswer(const QByteArray &pathOrMouseId, int profile)
{
    return sim()->setProfileAnswer(pathOrMouseId, profile);
}

bool pressProfileButton(const QByteArray &pathOrMouseId, int profile)
{
    return sim()->pressProfileButton(pathOrMouseId, profile);
}

bool setLongRangeByte(const QByteArray &receiverPath, uint8_t mode)
{
    return sim()->setLongRangeByte(receiverPath, mode);
}

bool setIdentityBlankAnswers(const QByteArray &path, int answers)
{
    return sim()->setIdentityBlankAnswers(path, answers);
}

bool setAttributeReadFailures(const QByteArray &path, int reads)
{
    return sim()->setAttributeReadFailures(path, reads);
}

bool setConnectionMode(const QByteArray &path, int mode)
{
    return sim()->setConnectionMode(path, mode);
}

bool setPairedMouse(const QByteArray &receiverPath, const QString &mouseId)
{
    return sim()->setPaired(receiverPath, mouseId);
}

void injectEvent(const QByteArray &header, const QByteArray &payload)
{
    sim()->deliverEvent(header, payload);
}

void injectBurst(const QByteArray &header, const QByteArray &payload, int count)
{
    // A count of zero or less delivers nothing.
    for (int i = 0; i < count; ++i)
        sim()->deliverEvent(header, payload);
}

QByteArray eventHeader(int type, int subType, int status)
{
    // Each value is cut to its low byte: 256 becomes 0 and -1 becomes 255.
    return SimulatedBackend::eventHeader(uint8_t(type), uint8_t(subType), uint8_t(status));
}

void failNextSend()
{
    sim()->failNextSend();
}

void setAnswerDelay(int ms)
{
    sim()->setAnswerDelay(ms);
}

void repeatNextAnswers(int count)
{
    sim()->repeatAnswers(count);
}

void failNextRead(bool fail)
{
    // Shares its count with failReads(), so passing false also takes back losses that failReads()
    // left unused.
    sim()->failReads(fail ? 1 : 0);
}

void failReads(int count)
{
    sim()->failReads(count);
}

void failNextReceiverWrite()
{
    sim()->failNextReceiverWrite();
}

bool lastImageSent(FlashDataMap *image)
{
    return sim()->lastImageSent(image);
}

QList<FlashDataMap> takeImagesTaken()
{
    QList<FlashDataMap> images;
    for (const QByteArray &bytes : sim()->takeImagesTaken()) {
        FlashDataMap image;
        // Reads sizeof(image) bytes without looking at the array's length, so each entry must hold
        // at least a whole FlashDataMap.
        std::memcpy(&image, bytes.constData(), sizeof(image));
        images.append(image);
    }
    return images;
}

bool storedImage(const QByteArray &pathOrMouseId, FlashDataMap *image)
{
    return sim()->storedImage(pathOrMouseId, image);
}

bool storedProfileImage(const QByteArray &pathOrMouseId, int profile, FlashDataMap *image)
{
    return sim()->storedImage(pathOrMouseId, image, profile);
}

bool setStoredImage(const QByteArray &pathOrMouseId, const FlashDataMap &image)
{
    return sim()->setStoredImage(pathOrMouseId, image);
}

QByteArray lastRawRequest()
{
    return sim()->lastRawRequest();
}

void corruptNextRawReplies(int replies)
{
    sim()->corruptNextRawReplies(replies);
}

int callCount(const char *function)
{
    return BackendRegistry::callCount(function);
}

void resetCallCounts()
{
    BackendRegistry::resetCallCounts();
}

void setTimings(int pairingMs, int upgradeStepMs)
{
    // startUpgrade reads the step time once, when it posts its tasks; a change during a run
    // affects only later runs.
    sim()->setTimings(pairingMs, upgradeStepMs);
}

void setPairingSucceeds(bool succeeds)
{
    sim()->setPairingSucceeds(succeeds);
}

bool endPairing()
{
    return sim()->endPairing();
}

void setUpgradeFailsAt(int percent)
{
    // Spent by the next startUpgrade that finds a device; one refused earlier leaves it set. With
    // 100, all the progress messages are posted and the flash still ends as failed.
    sim()->setUpgradeFailsAt(percent);
}

bool libraryIdle()
{
    return LibraryThread::instance()->idle();
}

bool eventsDelivered()
{
    // Due first: a report falls due and is then taken off the queue.
    return sim()->eventsDue() && LibraryThread::instance()->idle();
}

QString flashFolder()
{
    FlashWriter::flushAll();
    return SimulatedBackend::flashFolder();
}

int flashFileWrites()
{
    // Counted per backend: writes that installFresh() flushes for the old instance are not part of
    // the new one's number.
    return sim()->flashWrites();
}

} // namespace SimulationControl
