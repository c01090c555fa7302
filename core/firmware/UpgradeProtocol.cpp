#include "core/firmware/UpgradeProtocol.h"

#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/TimeScale.h"
#include "io/GuiThreadJob.h"
#include "io/WholeFile.h"

#include <QFile>
#include <QFileInfo>

UpgradeMessage UpgradeMessage::FromBytes(const uint8_t *bytes)
{
    UpgradeMessage m;
    if (bytes) {
        m.messageClass = bytes[0];
        m.kind = bytes[1];
        m.value = bytes[2];
    }
    return m;
}

void UpgradeRelay::post(const uint8_t *message, Handler handler)
{
    const UpgradeMessage copy = UpgradeMessage::FromBytes(message);
    if (!handler)
        return;
    GuiThreadJob::post([copy, handler] { handler(copy); });
}

UpgradeWatchdog::UpgradeWatchdog(std::function<void()> onStall, QObject *parent)
    : QObject(parent)
    , m_onStall(std::move(onStall))
{
    // Polls rather than waits a whole time-out, so a test that advances the clock
    // sees the stall within a moment.
    m_poll.setInterval(TimeScale::scaled(200));
    connect(&m_poll, &QTimer::timeout, this, &UpgradeWatchdog::check);
}

void UpgradeWatchdog::arm()
{
    m_lastSign = Clock::nowMs();
    m_poll.start();
}

void UpgradeWatchdog::disarm()
{
    m_poll.stop();
}

void UpgradeWatchdog::check()
{
    if (Clock::nowMs() - m_lastSign < TimeScale::scaled(UpgradeStallTimeoutMs))
        return;
    m_poll.stop();
    if (m_onStall)
        m_onStall();
}

namespace
{
UpgradeProtocol::SettingsMessageFilter settingsMessageFilter = nullptr;
UpgradeProtocol::SuccessRecordKeeper settingsRecordKeeper = nullptr;

void deliverSettingsMessage(const UpgradeMessage &message)
{
    if (settingsMessageFilter && !settingsMessageFilter(message))
        return;
    UpgradeProtocol::HandleSettingsMessage(message);
}
} // namespace

void UpgradeProtocol::SetSettingsMessageFilter(SettingsMessageFilter filter)
{
    settingsMessageFilter = filter;
}

void UpgradeProtocol::SetSettingsRecordKeeper(SuccessRecordKeeper keeper)
{
    settingsRecordKeeper = keeper;
}

void ReceiverUpgradeCallback(const uint8_t *message)
{
    UpgradeRelay::post(message, &deliverSettingsMessage);
}

void MouseUpgradeCallback(const uint8_t *message)
{
    UpgradeRelay::post(message, &deliverSettingsMessage);
}

QString UpgradeProtocol::UpgradeLogPath()
{
    return AppDataDir() + QStringLiteral("/Exception/UpDateLog.txt");
}

bool UpgradeProtocol::TouchUpgradeLog()
{
    const QString path = UpgradeLogPath();
    const QString root = AppDataDir();
    // An Exception folder that is a link leads to the user's own files: nothing there is
    // removed or written.
    if (WholeFile::throughLink(QFileInfo(path).path(), root))
        return false;
    // Only a file of our own is the marker: opening a link would empty what it points to,
    // and opening a FIFO would wait for a reader. Either goes, what a link names stays.
    const QFileInfo existing(path);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        QFile::remove(path);
    return WholeFile::write(path, QByteArray(), root).ok;
}

QString UpgradeProtocol::FirstImageVersionText(const QList<QByteArray> &images)
{
    if (images.isEmpty())
        return QString();
    const FirmwareImage image = FirmwareImage::FromBytes(images.first());
    return image.isValid() ? FirmwareImage::VersionText(image.version()) : QString();
}

void UpgradeProtocol::HandleSettingsMessage(const UpgradeMessage &m)
{
    PostMsg *hub = PostMsg::Instance();
    if (m.isProgress()) {
        if (receiverUpgradeState == UpgradeFlashing)
            emit hub->SigProgress(upgradePlan == 1 ? m.value : m.value / 2, 0);
        if (mouseUpgradeState == UpgradeFlashing)
            emit hub->SigProgress(upgradePlan == 1 ? m.value : m.value / 2 + 50, 0);
        return;
    }
    if (m.succeeded()) {
        // The record first: a dialog that showed the success before a kept record's
        // ending would tell the run's end twice.
        const bool recordGone
            = settingsRecordKeeper ? settingsRecordKeeper() : FirmwareRegistry::RemoveUpdateFailInfo();
        if (receiverUpgradeState == UpgradeFlashing) {
            receiverUpgradeState = UpgradeDone;
            const QString text = FirstImageVersionText(upgradeImageList);
            // A receiver image that the mouse image follows reports no success of its own.
            if (upgradePlan == 1 && recordGone)
                emit hub->SigProgress(0, 2);
            emit hub->SigLabelText(0, text);
        }
        if (mouseUpgradeState == UpgradeFlashing) {
            mouseUpgradeState = UpgradeDone;
            const QString text = FirstImageVersionText(upgradeImageList);
            FirmwareRegistry::WriteMouseVersion(currentDevice.driveIndex, text);
            if (recordGone)
                emit hub->SigProgress(0, 2);
            emit hub->SigLabelText(1, text);
        }
        return;
    }
    if (m.isDone()) {
        TouchUpgradeLog();
        mouseUpdateAvailable = false;
        receiverUpdateAvailable = false;
        if (receiverUpgradeState == UpgradeFlashing)
            receiverUpgradeState = UpgradeFailed;
        if (mouseUpgradeState == UpgradeFlashing)
            mouseUpgradeState = UpgradeFailed;
        emit hub->SigProgress(0, 1);
        FirmwareRegistry::WriteUpdateFailInfo(runningImageType, receiverClass, configCid, configMid);
    }
}
