/*
 * Holds the current backend, the backends it replaced and a call counter per function name, all
 * under one mutex. current() hands out shared ownership and builds the start-up simulation if
 * install() has not already filled the slot.
 */
#include "BackendRegistry.h"

#include "SimulatedBackend.h"
#include "io/BoundedFile.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QtDebug>
#include <mutex>

namespace
{
// Not recursive: code holding it must not call another function here that locks it. The references
// from slot(), retired() and counts() are for use under this lock.
std::mutex registryMutex;
std::shared_ptr<DeviceBackend> &slot()
{
    static std::shared_ptr<DeviceBackend> backend;
    return backend;
}
// Backends replaced by a new library instance stay alive: queued hot-plug calls and
// library tasks may still name them.
QList<std::shared_ptr<DeviceBackend>> &retired()
{
    static QList<std::shared_ptr<DeviceBackend>> list;
    return list;
}
QHash<QByteArray, int> &counts()
{
    static QHash<QByteArray, int> map;
    return map;
}
} // namespace

namespace BackendRegistry
{

std::shared_ptr<DeviceBackend> startupSimulation()
{
    auto sim = std::make_shared<SimulatedBackend>();
    const QString file = qEnvironmentVariable("VARNDEL_SIM_SCENARIO");
    if (!file.isEmpty()) {
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(BoundedFile::readOrEmpty(file, 1024 * 1024), &error);
        // A document that is not an object and a scenario the simulation refuses both end in the
        // warning and the default.
        if (doc.isObject() && sim->loadScenario(doc.object()))
            return sim;
        qWarning() << "Simulation scenario" << file << "not usable; using the default scenario";
    }
    sim->loadScenario(SimulatedBackend::defaultScenario());
    return sim;
}

std::shared_ptr<DeviceBackend> current()
{
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        if (slot())
            return slot();
    }
    // Built outside the lock: loading a scenario reads files and may be slow.
    auto created = startupSimulation();
    std::lock_guard<std::mutex> lock(registryMutex);
    // Another thread may have filled the slot during the build; its backend stays and this one is
    // dropped, so callers share one instance.
    if (!slot())
        slot() = created;
    return slot();
}

void install(std::shared_ptr<DeviceBackend> backend)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    if (slot())
        retired().append(slot());
    slot() = std::move(backend);
}

void countCall(const char *function)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    // The key copies the characters, so equal names share a counter whatever their pointers; a new
    // name starts from 0.
    ++counts()[QByteArray(function)];
}

int callCount(const char *function)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    // A name never counted gives 0 and adds no entry.
    return counts().value(QByteArray(function));
}

void resetCallCounts()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    counts().clear();
}

} // namespace BackendRegistry
