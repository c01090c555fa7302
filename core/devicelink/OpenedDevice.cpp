/*
 * Each getter and setter holds one mutex for a single copy or assignment, so a reader gets a whole
 * value. Findings about a device take a longer way: setOnline and setMouseVersion pass through
 * changeIfStillOpened to onGuiThread, which runs them at once or posts them, and the path is
 * compared when they run, not when they are reported.
 */
#include "core/devicelink/OpenedDevice.h"

#include "core/hub/Globals.h"
#include "io/GuiThreadJob.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace
{
std::mutex &lock()
{
    static std::mutex m;
    return m;
}

// Queued behind whatever the calling thread posted before and ahead of what it emits
// next, so a page slot reached by a later signal sees the change. Never waited for:
// the GUI thread may itself be waiting on the caller.
void onGuiThread(std::function<void()> apply)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no GUI thread to post to, so the change is made on
    // the caller's.
    if (!app || QThread::currentThread() == app->thread()) {
        apply();
        return;
    }
    GuiThreadJob::post(std::move(apply));
}

void changeIfStillOpened(const QString &path, const std::function<void(DeviceAllInfo &)> &change)
{
    // Captured by value: a posted job may run after the caller has returned.
    onGuiThread([path, change] {
        // Read without the lock, as this runs on the thread that alone changes currentDevice.
        if (currentDevice.path == path)
            OpenedDevice::change(change);
    });
}
} // namespace

void OpenedDevice::select(const DeviceAllInfo &device)
{
    std::lock_guard<std::mutex> guard(lock());
    currentDevice = device;
}

void OpenedDevice::change(const std::function<void(DeviceAllInfo &)> &change)
{
    std::lock_guard<std::mutex> guard(lock());
    // The callback runs with the mutex held, and the mutex is not recursive: calling select() or
    // snapshot() from it would hang.
    change(currentDevice);
}

void OpenedDevice::setLibraryPath(const QByteArray &path)
{
    std::lock_guard<std::mutex> guard(lock());
    devicePath = path;
}

void OpenedDevice::setCacheName(const QString &name)
{
    std::lock_guard<std::mutex> guard(lock());
    deviceCacheName = name;
}

DeviceAllInfo OpenedDevice::snapshot()
{
    std::lock_guard<std::mutex> guard(lock());
    return currentDevice;
}

QByteArray OpenedDevice::libraryPath()
{
    std::lock_guard<std::mutex> guard(lock());
    return devicePath;
}

QString OpenedDevice::cacheName()
{
    std::lock_guard<std::mutex> guard(lock());
    return deviceCacheName;
}

void OpenedDevice::setOnline(const QString &path, bool online)
{
    changeIfStillOpened(path, [online](DeviceAllInfo &device) { device.online = online; });
}

void OpenedDevice::setMouseVersion(const QString &path, const QString &version)
{
    changeIfStillOpened(path, [version](DeviceAllInfo &device) { device.mouseVersion = version; });
}

void OpenedDevice::setCacheNameRead(const QString &name)
{
    std::lock_guard<std::mutex> guard(lock());
    deviceCacheNameRead = name;
}

QString OpenedDevice::cacheNameRead()
{
    std::lock_guard<std::mutex> guard(lock());
    return deviceCacheNameRead;
}
