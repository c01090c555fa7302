#include "core/devicelink/Worker.h"

#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/ReceiverRecord.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"

#include <QTimer>
#include <QtDebug>
#include <utility>

namespace
{
// Reads and a factory reset of the device opened before belong to it alone, and so does
// the receiver record read from it.
void forgetDeviceOpenedBefore()
{
    SettingsImage::forgetDevice();
    ReceiverRecord::forget();
}

// What the pages show of the opened mouse while its own image is not read (away at the
// opening, or its first read lost): what its model held when last read (the device
// cache), else the factory values. The receiver keeps the long-range mode and answers
// while its mouse is away: the box must not keep what the device opened before had.
void showModelValuesUnlessRead(const QByteArray &receiverPath)
{
    PostMsg *hub = PostMsg::Instance();
    FlashDataMap cached;
    const bool read = SettingsImage::holdsReadOfOpenedDevice() && !SettingsImage::released();
    if (read && SettingsImage::holdsOtherProfile()) {
        // Read before the mouse took the profile the list names, and gone before that
        // profile was read: the cache names no profile and may hold the one it left, so
        // nothing of the profile it has is known, as for an opening without a cache.
        emit hub->SigFormReset();
    } else if (read) {
        // Read since it was bound (a re-read pass that finds it gone again, or the read
        // came after all): the pages keep what was read from it, newer than the model's
        // cache or the factory values. A lost read is owed and asked once it answers.
    } else if (ReadDeviceInfoFile(OpenedDevice::cacheName(), &cached)) {
        // Blocking connections: each page has filled itself before the next copy goes out.
        emit hub->SigUpDataLightUIButton(cached);
        emit hub->SigUpDataLightLight(cached);
        emit hub->SigUpDataLightSensor(cached);
        emit hub->SigForm();
    } else {
        emit hub->SigFormReset();
    }
    ShowReceiverLongRange(receiverPath);
}
} // namespace

Worker::Worker(QObject * /*parent*/)
    : QThread(nullptr)
{
    workerRunRequest = true;
    rereadTimer.start();
    OpenedDevice::setLibraryPath(QByteArray(&pathPlaceholder, 1));
    lastOnline = false;

    onlineTimer = new QTimer(this);
    connect(onlineTimer, &QTimer::timeout, this, &Worker::SlotCheckOnline);
    onlineTimer->setInterval(TimeScale::scaled(1300));
    onlineTimer->start();

    PostMsg::Connect(
        SIGNAL(SigSelectMouseInfo(DeviceAllInfo)), this, SLOT(SlotSelectMouseInfo(DeviceAllInfo)));
    PostMsg::Connect(SIGNAL(SigMainPageChange()), this, SLOT(SlotMainPageChange()));

    showBatteryValue = ConfigTable::showBatteryValue();
}

Worker::~Worker()
{
    // The owner has waited for the pass; this only covers a worker deleted some other way.
    wait();
    // The thread's last write was under this lock. Taking it orders that write before
    // the object's end where ThreadSanitizer can see it (QThread::wait waits on a bare
    // futex).
    std::lock_guard<std::mutex> lastPass(passMutex);
    if (onlineTimer && onlineTimer->parent() == this)
        onlineTimer = nullptr;
}

void Worker::Stop()
{
    std::lock_guard<std::mutex> lock(passMutex);
    passAsked = passAgain = false;
    workerRunRequest = false;
}

void Worker::SlotSelectMouseInfo(DeviceAllInfo SelectInfo)
{
    if (SelectInfo.path != currentDevice.path)
        forgetDeviceOpenedBefore();
    OpenedDevice::select(SelectInfo);
    OpenedDevice::setCacheName(DeviceInfoFile::CacheName(SelectInfo));
}

void Worker::SlotMainPageChange()
{
    StopAttaching();
    attachedOnline = false;
    attachAgain = true;
}

void Worker::StopAttaching()
{
    // Waits for a pass that is attaching right now, so the leaving's word to the mouse
    // comes after the pass's.
    std::lock_guard<std::mutex> lock(passMutex);
    ++leavings;
}

void Worker::WindowShown(bool shown, bool tell)
{
    std::unique_lock<std::mutex> attaching;
    if (workerThread)
        attaching = std::unique_lock<std::mutex>(workerThread->passMutex);
    windowMinimised = !shown;
    if (tell)
        UsbServer_SetPCDriverStatus(shown);
}

void Worker::run()
{
    bool asked = false;
    quint64 leavingsAsked = 0;
    {
        std::lock_guard<std::mutex> lock(passMutex);
        // A thread started other than through StartPass is under way from now on.
        if (!inPass)
            SettingsImage::passUnderWay(true);
        inPass = true;
        asked = std::exchange(passAsked, false);
        // A thread started other than through StartPass is asked for now.
        leavingsAsked = asked ? passLeavings : leavings;
    }
    for (;;) {
        Pass(asked, leavingsAsked);
        std::lock_guard<std::mutex> lock(passMutex);
        if (!passAgain) {
            inPass = false;
            SettingsImage::passUnderWay(false);
            return;
        }
        passAgain = false;
        asked = true;
        leavingsAsked = passLeavings;
    }
}

// A pass started through StartPass runs also when the request has been cleared since
// its starter set it: a full image of the device read before clears it as it arrives,
// and that image says nothing of a device opened meanwhile.
void Worker::Pass(bool asked, quint64 leavingsAsked)
{
    if (!workerRunRequest && !asked)
        return;
    if (pairingCheckDue.exchange(false) && mainPageActive == 1)
        CheckMousePairedDuringRun();
    // One copy for the whole pass: the GUI thread may open another device or point
    // devicePath elsewhere meanwhile.
    const QByteArray path = OpenedDevice::libraryPath();
    const DeviceAllInfo device = OpenedDevice::snapshot();
    if (!lastOnline)
        lastOnline = UsbFinderC_GetDeviceOnLine(path.constData());
    // A change reported by a mouse the window has let go since (it went back to the list),
    // raised or put off, is no change of the device opened now: the opening's own full
    // read covers it, with an opening's wait, whichever device it opens. Nor is one
    // reported while a pairing holds the page, which binds nothing: the binding after the
    // pairing reads the mouse anew. Kept, it would raise a wait and a read for a change
    // read long before.
    if (SettingsImage::released() || mainPageActive != 1)
        deviceStatusChanged = rereadDeferred = false;

    // A pass before the opened device's library path is known binds the old path; the
    // next pass must bind again.
    const bool unchanged = device.path == attachedPath && path == attachedLibraryPath
        && device.mode == attachedMode && attachedOnline == lastOnline && !deviceStatusChanged
        && !attachAgain;
    if (!unchanged && mainPageActive == 1) {
        // A new binding's wait notice ends on fills from its own read: the marks that
        // fills from the device bound before left must not end it at once.
        if (attachAgain || device.path != attachedPath || path != attachedLibraryPath)
            lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = false;
        attachAgain = false;
        PostMsg *hub = PostMsg::Instance();
        const bool online = UsbFinderC_GetDeviceOnLine(path.constData());
        // A mouse that woke after the first answer is attached and read as online here:
        // the poll must see it so too, or the re-reads it asks for never start.
        if (online)
            lastOnline = true;
        // Reaches currentDevice on the GUI thread before the signals below.
        OpenedDevice::setOnline(device.path, online);
        // Before the binding: what the new mouse answers to it is not cleared.
        if (mouseShownForgotten.exchange(false))
            ForgetMouseShown(device.path);
        if (!online) {
            deviceOffline = true;
            // Waits for the pages, which may start leaving the device meanwhile.
            showModelValuesUnlessRead(device.path.toLatin1());
        }

        if (void (*hook)() = beforeAttachForTests.load())
            hook();
        // Held while attaching: the window's leaving waits for it, or attaching waits for
        // the leaving to have begun and then attaches nothing.
        std::lock_guard<std::mutex> attaching(passMutex);
        if (leavings == leavingsAsked) {
            if (online) {
                if (deviceStatusChanged) {
                    // The wait ends on the pages' fill from the re-read: an earlier
                    // read's fill says nothing of the change.
                    lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = false;
                    emit hub->SigUpDataParam(1);
                    deviceStatusChanged = false;
                } else if (!settingsBusy) {
                    emit hub->SigUpDataParam(0);
                }
            } else {
                // A re-read pass that finds the mouse away owes its full read below, asked
                // once the mouse answers again; no pass comes for the change then, so kept
                // asked it would stand for a re-read never made.
                deviceStatusChanged = false;
            }

            attachedPath = device.path;
            attachedLibraryPath = path;
            attachedMode = device.mode;

            // Attached even while offline, so the device's events arrive as soon as it answers.
            SettingsImage::bind(path, device, DeviceDataCallback);
            qDebug() << "OnlinA";
            // Minimised, the mouse keeps hearing that the window has gone, until it is back.
            if (!windowMinimised)
                UsbServer_SetPCDriverStatus(true);
            SettingsImage::requestFullRead(online);
            attachedOnline = lastOnline.load();
            qDebug() << "OnlinB";
        }
    }

    // The opening's wait ended without the mouse's read (ShowModelValuesUntilRead).
    if (modelValuesAsked.exchange(false) && mainPageActive == 1 && !LeftSince(leavingsAsked))
        showModelValuesUnlessRead(device.path.toLatin1());

    deviceDataReady = lastOnline.load();
    workerRunRequest = false;
}

bool Worker::LeftSince(quint64 leavingsAsked)
{
    std::lock_guard<std::mutex> lock(passMutex);
    return leavings != leavingsAsked;
}

void Worker::SlotCheckOnline()
{
    if (deviceOffline) {
        if (mainPageActive == 0) {
            if (currentDevice.mode != 0)
                deviceOffline = false;
        } else if (upgradeIdle) {
            lastOnline = UsbFinderC_GetDeviceOnLine(devicePath.constData());
            attachedOnline = false;
            if (!lastOnline) {
                // Asks nothing of a mouse away, and drops what it was asked before.
                SettingsImage::askAgainForLostReads();
                return;
            }
            emit PostMsg::Instance()->SigCloseOffOnline();
            deviceOffline = false;
        }
    }
    ReadDeferredStatus();
    // A mouse paired while a firmware run flashed is checked by a pass, whose thread may
    // wait for the pages; the read the run's end owes waits for that check. Not between a
    // receiver run and the mouse run it goes on with: the check forgets the mouse's
    // version, and with it the mouse run.
    if (upgradeIdle && !settingsUpgradeRunning && SettingsImage::pairingCheckOwed()) {
        pairingCheckDue = true;
        StartPass();
    }
    // Nothing is read from a device in the middle of a firmware upgrade or repair, nor is
    // it bound again, nor the wait notice raised over the run's dialog: a re-read asked
    // for (a settings change the mouse reported) is the read the run's end owes.
    if (!upgradeIdle && rereadWhenOnline) {
        rereadWhenOnline = false;
        deviceStatusChanged = false;
        SettingsImage::oweFullRead();
    }
    // A re-read pass asks for the image itself.
    const bool passRereads = lastOnline && rereadWhenOnline;
    if (upgradeIdle && !passRereads)
        SettingsImage::askAgainForLostReads();
    if (passRereads) {
        rereadWhenOnline = false;
        workerRunRequest = true;
        StartPass();
    }
}

void Worker::ForgetMouseShownAtAttach()
{
    mouseShownForgotten = true;
}

void Worker::ShowModelValuesUntilRead()
{
    modelValuesAsked = true;
    StartPass();
}

void (*Worker::afterStartForTests)() = nullptr;
std::atomic<void (*)()> Worker::beforeAttachForTests { nullptr };

void Worker::StartPass()
{
    {
        std::lock_guard<std::mutex> lock(passMutex);
        // QThread's own start would do nothing while the thread runs, and the pass
        // would then clear the request at its end.
        if (inPass) {
            passAgain = true;
            passLeavings = leavings;
            return;
        }
        // Set here, not only in run(): a start that comes before the new thread has
        // begun must not wait below for a pass that may wait on this thread. From here
        // on a read owed is the pass's, however late the thread gets to it.
        inPass = true;
        SettingsImage::passUnderWay(true);
        passAsked = true;
        passLeavings = leavings;
    }
    // The thread may still be on its way out of a pass that has decided to end; that
    // takes it no further than its return, so this wait is short.
    wait();
    start(QThread::InheritPriority);
    if (afterStartForTests)
        afterStartForTests();
}

void SelectDeviceAndStartWorker(DeviceAllInfo record)
{
    const QByteArray path = record.path.toUtf8();
    if (UsbFinderC_GetDeviceOnLine(path.constData())) {
        if (record.path != currentDevice.path) {
            forgetDeviceOpenedBefore();
            if (workerThread)
                workerThread->ForgetMouseShownAtAttach();
        }
        OpenedDevice::select(record);
        OpenedDevice::setLibraryPath(path);
    }
    workerRunRequest = true;
    if (workerThread)
        workerThread->StartPass();
}
