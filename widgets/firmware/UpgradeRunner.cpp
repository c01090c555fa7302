#include "widgets/firmware/UpgradeRunner.h"

#include "core/devicelink/SettingsImage.h"
#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/firmware/UpgradeProtocol.h"
#include "core/firmware/UpgradeRunState.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/firmware/UpgradeCheck.h"

#include <QPair>
#include <QTimer>

namespace
{
const int CheckIntervalMs = 1000;

// The runner whose run the upgrade messages belong to.
UpgradeRunner *runningRunner = nullptr;

// Listed receivers that reach a mouse of the model other than the one on the cable: the
// library may give the mouse image to any of them. The cabled mouse names the receiver it
// is paired with, so its own receiver is no other device.
int otherMiceBehindReceivers(int mid)
{
    QList<uint8_t> pairedWith;
    for (const DeviceAllInfo &info : workerDeviceList) {
        if (info.wired) {
            pairedWith = info.receiverAddress.mid(0, 3);
            break;
        }
    }
    int count = 0;
    for (const DeviceAllInfo &info : workerDeviceList) {
        if (info.wired || !info.online || info.mid() != mid)
            continue;
        if (pairedWith.size() < 3 || info.receiverAddress.mid(0, 3) != pairedWith)
            ++count;
    }
    return count;
}
} // namespace

UpgradeRunner::UpgradeRunner(UpgradeRunState &state, UpgradeRunView &runView, QObject *timerParent)
    : s(state)
    , view(runView)
    // A flash silent for too long ends as failed, as the library itself would report it.
    , flash([this] { EndFlashFailed(runningImageType); }, timerParent)
{
    s.dongleCheckTimer = new QTimer(timerParent);
    s.mouseCheckTimer = new QTimer(timerParent);
    s.dongleCheckTimer->setInterval(TimeScale::scaled(CheckIntervalMs));
    s.mouseCheckTimer->setInterval(TimeScale::scaled(CheckIntervalMs));
    UpgradeProtocol::SetSettingsMessageFilter(&UpgradeRunner::AcceptMessage);
    UpgradeProtocol::SetSettingsRecordKeeper(&UpgradeRunner::KeepRecordOfSuccess);
    UpDateRepair::SetSettingsRunEnder(&UpgradeRunner::EndRunBehindItsEnding);
}

UpgradeRunner::~UpgradeRunner()
{
    if (runningRunner == this)
        runningRunner = nullptr;
    UpgradeProtocol::SetSettingsMessageFilter(nullptr);
    UpgradeProtocol::SetSettingsRecordKeeper(nullptr);
    UpDateRepair::SetSettingsRunEnder(nullptr);
}

bool UpgradeRunner::AcceptMessage(const UpgradeMessage &message)
{
    UpgradeRunner *runner = runningRunner;
    // A refused start may still answer, and a run that timed out is over: neither
    // belongs to a flash of this page any more.
    if (!runner || !runner->acceptingMessages)
        return false;
    if (message.isDone()) {
        runner->acceptingMessages = false;
        runner->flash.disarm();
    } else {
        runner->flash.heard();
    }
    return true;
}

bool UpgradeRunner::KeepRecordOfSuccess()
{
    if (!runningRunner)
        return FirmwareRegistry::RemoveUpdateFailInfo();
    runningRunner->recordKept = !runningRunner->flash.succeeded();
    return !runningRunner->recordKept;
}

void UpgradeRunner::StartRun(int type)
{
    const bool receiver = type == FirmwareImage::ReceiverType;
    settingsUpgradeRunning = true;
    runningRunner = this;
    recordKept = false;
    s.upgradeStep = 0;
    // The run's own mark first, then the other device's.
    for (const bool markOfReceiver : { receiver, !receiver }) {
        (markOfReceiver ? s.receiverWarningCode : s.mouseWarningCode) = 0;
        view.setWarningMarkShown(markOfReceiver, false);
    }
    upgradeIdle = false;
    SettingsImage::holdForFirmwareRun(true);
    (receiver ? s.dongleCheckTimer : s.mouseCheckTimer)->start();
    (receiver ? s.receiverUpgradeActive : s.mouseUpgradeActive) = true;
}

void UpgradeRunner::StartReceiverRun()
{
    receiverClass = openedReceiverClass();
    if (s.receiverNoImage || s.mouseUpgradeActive)
        return;
    StartRun(FirmwareImage::ReceiverType);
}

void UpgradeRunner::StartMouseRun()
{
    if (currentDevice.wired) {
        if (workerDeviceList.isEmpty() || !workerDeviceList.first().wired
            || workerDeviceList.first().mid() != currentDevice.mid()) {
            emit PostMsg::Instance()->SigProgress(0, 5);
            s.refusalShown = true;
            return;
        }
    }
    if (s.mouseNoImage) {
        view.showNoNewFirmware();
        return;
    }
    if (s.receiverUpgradeActive)
        return;
    StartRun(FirmwareImage::MouseType);
}

void UpgradeRunner::Start()
{
    // The dialog's start during a run changes nothing.
    if (settingsUpgradeRunning)
        return;
    s.bootCountDM = s.bootCountD2M = s.bootCountD4M = s.bootCountD8M = 0;
    // What an earlier run left must not chain this one: only "no image" carries over.
    receiverUpgradeState = s.receiverNoImage ? UpgradeNoImage : UpgradeNotStarted;
    mouseUpgradeState = s.mouseNoImage ? UpgradeNoImage : UpgradeNotStarted;
    s.chainedRun = false;
    s.refusalShown = false;
    repairDialog->ShowRunningState();

    const uchar mid = uchar(ConfigTable::mid(currentDevice.driveIndex));
    const bool found = findUpgradeImage(
        FirmwareImage::ReceiverType, view.shownVersion(true), s.repairReceiverModel, configCid, mid);
    if (!found && s.mouseRepair == 1) {
        s.showWarningDialog = true;
        StartMouseRun();
    } else if (s.mouseUpgradeActive || s.receiverNoImage) {
        if (s.receiverNoImage) {
            receiverUpdateAvailable = false;
            view.showOffers();
            Continue();
        }
    } else {
        StartRun(FirmwareImage::ReceiverType);
        return;
    }
    if (!settingsUpgradeRunning && !s.refusalShown)
        emit PostMsg::Instance()->SigProgress(0, 1);
}

void UpgradeRunner::Continue()
{
    s.bootCountDM = s.bootCountD2M = s.bootCountD4M = s.bootCountD8M = 0;
    if (settingsUpgradeRunning)
        return;
    if (mouseUpdateAvailable
        && (receiverUpgradeState == UpgradeDone || receiverUpgradeState == UpgradeNoImage)) {
        s.showWarningDialog = true;
        StartMouseRun();
        s.chainedRun = settingsUpgradeRunning;
    }
    if (settingsUpgradeRunning)
        return;
    if (receiverUpdateAvailable
        && (mouseUpgradeState == UpgradeDone || mouseUpgradeState == UpgradeNoImage)) {
        s.showWarningDialog = true;
        StartReceiverRun();
        s.chainedRun = settingsUpgradeRunning;
    }
}

bool UpgradeRunner::StartFlash(int type)
{
    if (!flash.take(upgradeImageList))
        return false;
    runningImageType = type;
    // Flashing before the start: the library may answer before the next tick.
    (type == FirmwareImage::ReceiverType ? receiverUpgradeState : mouseUpgradeState) = UpgradeFlashing;
    acceptingMessages = true;
    // The image's success removes the record the start writes.
    const bool started = flash.start(runningImageType, receiverClass, configCid, configMid,
        type == FirmwareImage::ReceiverType ? ReceiverUpgradeCallback : MouseUpgradeCallback);
    if (!started)
        acceptingMessages = false;
    return started;
}

void UpgradeRunner::EndFlashFailed(int type)
{
    int &state = type == FirmwareImage::ReceiverType ? receiverUpgradeState : mouseUpgradeState;
    if (!acceptingMessages || state != UpgradeFlashing)
        return;
    acceptingMessages = false;
    flash.disarm();
    // As the library's own failure: the record, the marker file and the failure phase.
    UpgradeMessage failed;
    failed.messageClass = UpgradeMessage::UpgradeClass;
    failed.kind = UpgradeMessage::Done;
    failed.value = 0;
    UpgradeProtocol::HandleSettingsMessage(failed);
}

void UpgradeRunner::RunUpgradeStep(int step, int type, const QString &runningVersion)
{
    const bool receiver = type == FirmwareImage::ReceiverType;
    int &state = receiver ? receiverUpgradeState : mouseUpgradeState;
    bool &noImage = receiver ? s.receiverNoImage : s.mouseNoImage;
    const int driveIndex = currentDevice.driveIndex;
    const uchar mid = uchar(ConfigTable::mid(driveIndex));

    switch (step) {
    case 0: {
        configCid = ConfigTable::cid();
        configMid = ConfigTable::mid(driveIndex);
        bool found = false;
        if (!receiver) {
            found = findUpgradeImage(FirmwareImage::MouseType, runningVersion,
                ConfigTable::mouseModel(driveIndex), configCid, mid);
        } else {
            s.receiverPaths.clear();
            const QString model = ConfigTable::receiverModel(driveIndex, receiverClass);
            if (!model.isEmpty()) {
                found = findUpgradeImage(FirmwareImage::ReceiverType, QString(), model, configCid, mid);
                int *count = receiverClass == 1 ? &s.bootCountDM
                    : receiverClass == 2        ? &s.bootCountD2M
                    : receiverClass == 4        ? &s.bootCountD4M
                                                : &s.bootCountD8M;
                if (found && !upgradeImageList.isEmpty())
                    *count = bootDevicesFor(upgradeImageList.first(), *count);
            }
            for (const DeviceAllInfo &info : workerDeviceList) {
                if (info.wired)
                    continue;
                if (currentDevice.wired)
                    s.receiverPaths.append(info.path);
                else if (info.path == currentDevice.path)
                    s.receiverPaths.append(currentDevice.path);
            }
        }
        if (found || receiverClass == 0) {
            s.upgradeStep = 1;
            return;
        }
        state = UpgradeNoImage;
        ShowResult(receiver);
        noImage = true;
        s.upgradeStep = 4;
        return;
    }
    case 1: {
        int devices = 0;
        if (receiver) {
            devices
                = s.receiverPaths.size() + s.bootCountDM + s.bootCountD2M + s.bootCountD4M + s.bootCountD8M;
        } else {
            for (const DeviceAllInfo &info : workerDeviceList)
                devices += info.wired ? 1 : 0;
            devices += s.mouseRepair;
            // A mouse in boot mode takes the image first; without one, any mouse the
            // library reaches may, beside the one on the cable.
            if (s.mouseRepair != 1 && devices > 0)
                devices += otherMiceBehindReceivers(mid);
        }
        // Not one device for the image: nothing starts, the mark or the notice says why.
        auto refuse = [&](int candidates) {
            state = UpgradeNotStarted;
            ShowResult(receiver);
            if (!s.showWarningDialog) {
                view.setWarningMarkShown(receiver, true);
                (receiver ? s.receiverWarningCode : s.mouseWarningCode) = candidates == 0 ? 1 : 2;
            } else {
                view.showWarningNotice(
                    candidates == 0 ? (receiver ? s.noDeviceText : wiredModeText) : s.sameDeviceText);
                s.showWarningDialog = false;
            }
            s.upgradeStep = 4;
        };
        if (devices != 1) {
            refuse(devices);
            return;
        }
        bool found = false;
        int bootClass = 0;
        if (!receiver) {
            found = findUpgradeImage(FirmwareImage::MouseType, runningVersion,
                ConfigTable::mouseModel(driveIndex), configCid, mid);
        } else {
            const QList<QPair<int *, int>> boots { { &s.bootCountDM, 1 }, { &s.bootCountD2M, 2 },
                { &s.bootCountD4M, 4 }, { &s.bootCountD8M, 8 } };
            for (const auto &b : boots) {
                if (*b.first == 1) {
                    bootClass = b.second;
                    break;
                }
            }
            if (bootClass != 0) {
                findUpgradeImage(FirmwareImage::ReceiverType, QString(),
                    ConfigTable::receiverModel(driveIndex, bootClass), configCid, mid);
                // The receiver waits in boot mode whatever its version; without an image
                // for it the start below fails the run.
                found = true;
            } else if (receiverClass == 4 || receiverClass == 8 || receiverClass == 2) {
                int word = 0;
                const QByteArray path
                    = s.receiverPaths.isEmpty() ? QByteArray() : s.receiverPaths.first().toUtf8();
                const QString version = UsbFinderC_GetSlaveVersion(path.constData(), &word)
                    ? FirmwareImage::VersionText(quint32(word))
                    : QString();
                found = findUpgradeImage(FirmwareImage::ReceiverType, version,
                    ConfigTable::receiverModel(driveIndex, receiverClass), configCid, mid);
            } else {
                found = findUpgradeImage(FirmwareImage::ReceiverType, runningVersion,
                    ConfigTable::receiverModel(driveIndex, 1), configCid, mid);
            }
        }
        if (!found) {
            state = UpgradeNoImage;
            ShowResult(receiver);
            noImage = true;
            s.upgradeStep = 4;
            return;
        }
        // A device of the image's model waiting in boot mode takes the image before the
        // chosen one in normal mode, and the run would end as a success for the wrong device.
        const bool bootTarget = receiver ? bootClass != 0 : s.mouseRepair == 1;
        if (!bootTarget && !upgradeImageList.isEmpty()) {
            const int boot = bootDevicesFor(upgradeImageList.first());
            if (boot > 0) {
                refuse(devices + boot);
                return;
            }
        }
        if (!StartFlash(type)) {
            // Nothing was flashed: the run fails, the record stays as it was.
            state = UpgradeFailed;
            emit PostMsg::Instance()->SigProgress(0, flash.recordRefused() ? PhaseRecordRefused : 1);
            ShowResult(receiver);
            s.upgradeStep = 4;
            return;
        }
        s.upgradeStep = 2;
        return;
    }
    case 2:
        // The state word was set before the start; a quick library may have ended it.
        s.upgradeStep = 3;
        return;
    case 3:
        if (state != UpgradeFlashing)
            s.upgradeStep = 4;
        return;
    case 4:
        FinishStep(type);
        return;
    default:
        return;
    }
}

void UpgradeRunner::FinishStep(int type)
{
    const bool receiver = type == FirmwareImage::ReceiverType;
    const int state = receiver ? receiverUpgradeState : mouseUpgradeState;
    (receiver ? s.receiverUpgradeActive : s.mouseUpgradeActive) = false;
    ShowResult(receiver);
    s.showWarningDialog = false;
    s.dongleCheckTimer->stop();
    s.mouseCheckTimer->stop();
    acceptingMessages = false;
    flash.finish();
    settingsUpgradeRunning = false;
    const bool wasChained = s.chainedRun;
    s.chainedRun = false;
    s.refusalShown = false;

    // A failed image ends everything; a run the chaining started chains no further, nor
    // does an image whose record the folder kept: the sequence ends with what it flashed,
    // told, as a repair run ends.
    if (receiver && state != UpgradeFailed && !wasChained && !recordKept) {
        if (s.mouseRepair == 1) {
            s.showWarningDialog = true;
            StartMouseRun();
            s.chainedRun = settingsUpgradeRunning;
        } else {
            Continue();
        }
    }
    if (settingsUpgradeRunning)
        return;
    EndHold();
    if (s.refusalShown)
        return;
    // The last run of the sequence: the repair dialog leaves its running look.
    if (recordKept) {
        // The receiver's record kept stops the sequence before the mouse it would chain.
        const bool mouseLeft = receiver && !wasChained && (s.mouseRepair == 1 || mouseUpdateAvailable);
        if (mouseLeft && !mouseUpdateAvailable) {
            // The mouse's repair is owed as its update would be: the page offers it.
            mouseUpdateAvailable = true;
            view.showOffers();
        }
        emit PostMsg::Instance()->SigProgress(0, mouseLeft ? PhaseUpdateRecordKept : PhaseUpdatedRecordKept);
    } else if (state == UpgradeNotStarted || state == UpgradeNoImage) {
        emit PostMsg::Instance()->SigProgress(0, 1);
        if (state == UpgradeNoImage)
            repairDialog->SetMessage(s.newTipsText);
    } else if (state == UpgradeDone && receiver && upgradePlan == 2) {
        emit PostMsg::Instance()->SigProgress(0, 2);
    }
}

bool UpgradeRunner::EndRunBehindItsEnding()
{
    UpgradeRunner *runner = runningRunner;
    if (!settingsUpgradeRunning || !runner)
        return !settingsUpgradeRunning;
    // The run is the one whose timer steps it (a hot-plug in the window clears the
    // active flags, not the run).
    const bool receiver = runner->s.dongleCheckTimer->isActive();
    if (!receiver && !runner->s.mouseCheckTimer->isActive())
        return false;
    // Ended: the library's end message came, or a step decided it (a refusal, no image).
    const int state = receiver ? receiverUpgradeState : mouseUpgradeState;
    const bool ended = state == UpgradeDone || state == UpgradeFailed || runner->s.upgradeStep == 4;
    if (state == UpgradeFlashing || !ended)
        return false;
    runner->FinishStep(receiver ? FirmwareImage::ReceiverType : FirmwareImage::MouseType);
    return !settingsUpgradeRunning;
}

void UpgradeRunner::ShowReceiverResult()
{
    ShowResult(true);
}

void UpgradeRunner::ShowMouseResult()
{
    ShowResult(false);
}

void UpgradeRunner::EndHold()
{
    upgradeIdle = true;
    // What the device reports after the run, its version among it, is what is shown: the
    // end of the hold owes its image and state.
    SettingsImage::holdForFirmwareRun(false);
}

void UpgradeRunner::ShowResult(bool receiver)
{
    const int state = receiver ? receiverUpgradeState : mouseUpgradeState;
    switch (state) {
    case UpgradeNoImage:
    case UpgradeDone:
        view.setWarningMarkShown(receiver, false);
        // The mouse's warning code stays: only its mark goes.
        if (receiver)
            s.receiverWarningCode = 0;
        if (state == UpgradeDone)
            flash.succeeded();
        else if (!receiver)
            view.showNoNewFirmware();
        // Nothing newer is owed to this device now; the other is still owed what it was,
        // as a sequence the folder cut short leaves the mouse.
        (receiver ? receiverUpdateAvailable : mouseUpdateAvailable) = false;
        view.showOffers();
        break;
    case UpgradeFlashing:
        view.setWarningMarkShown(receiver, false);
        if (receiver)
            s.receiverWarningCode = 0;
        FirmwareRegistry::RemoveUpdateFailInfo();
        break;
    default:
        break;
    }
    s.upgradeStep = 4;
}
