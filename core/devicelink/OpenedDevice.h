#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The one lock of the opened device's shared values: currentDevice, devicePath,
// deviceCacheName and deviceCacheNameRead.
//
// The GUI thread owns currentDevice, devicePath and deviceCacheName: only it changes
// them, always through here under the lock, and it reads them directly. The worker and
// library threads read them only through the copies below. Their own findings (the
// online answer of a worker pass, the mouse version of event 18) reach currentDevice on
// the GUI thread, queued and never waited for, ahead of the signals the thread emits
// after them; a finding about a device that is no longer the opened one is dropped.
// deviceCacheNameRead is written on the library thread: both sides go through here.
class OpenedDevice
{
public:
    // GUI thread.
    static void select(const DeviceAllInfo &device);
    static void change(const std::function<void(DeviceAllInfo &)> &change);
    static void setLibraryPath(const QByteArray &path);
    static void setCacheName(const QString &name);

    // Any thread: copies no other thread changes halfway.
    static DeviceAllInfo snapshot();
    static QByteArray libraryPath();
    static QString cacheName();

    // Any thread: what was learned about the device at path. On the GUI thread it
    // applies at once.
    static void setOnline(const QString &path, bool online);
    static void setMouseVersion(const QString &path, const QString &version);

    // Library thread (the dispatcher, after each full image) writes; the GUI reads.
    static void setCacheNameRead(const QString &name);
    static QString cacheNameRead();
};
