#include "widgets/shell/DeviceOpener.h"

#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/ReceiverModes.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/dialogs/RePair.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/firmware/Match.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/shell/DeviceTiles.h"

#include <QCoreApplication>
#include <QDir>

DeviceOpener::DeviceOpener(QWidget *page)
    : m_page(page)
{
}

void DeviceOpener::ClickTile(int i)
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigIsUsb(false, true);
    emit hub->SigSetver(6);

    const DeviceAllInfo entry = selectionDeviceList.at(i);
    const int mid = ConfigTable::mid(entry.driveIndex);
    if (mid >= 4 && mid <= 9) {
        currentModelId = mid;
        emit hub->SigMouseIndex(mid >= 7 ? 1 : 0);
    }

    bool ended = false;
    if (selectionDeviceList.size() == 2
        && selectionDeviceList.at(0).cidMid == selectionDeviceList.at(1).cidMid) {
        const DeviceAllInfo first = selectionDeviceList.at(0);
        const DeviceAllInfo second = selectionDeviceList.at(1);
        const bool firstOnline = UsbFinderC_GetDeviceOnLine(first.path.toLocal8Bit().constData());
        const bool secondOnline = UsbFinderC_GetDeviceOnLine(second.path.toLocal8Bit().constData());
        if (i == 0 && !firstOnline && secondOnline)
            ended = RunFirmwareGate(first) == GateResult::EndClick;
        else if (i == 1 && firstOnline && !secondOnline)
            ended = RunFirmwareGate(second) == GateResult::EndClick;
    }
    if (!ended && entry.driveIndex == deviceTotal && !entry.wired)
        RunFirmwareGate(entry);
    if (!ended && entry.driveIndex != deviceTotal)
        OpenDevice(entry);
}

void DeviceOpener::OpenDevice(const DeviceAllInfo &entry)
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigSelectMouseInfo(entry);

    const int rate = receiverRateCode(entry.mode);
    const QString receiverVersion = entry.usbVersion;
    QString flag;
    if (QDir(FirmwareImageSearch::BinFolder()).exists()) {
        receiverUpdateAvailable
            = hasOtherImageForCurrentDevice(FirmwareImage::ReceiverType, receiverVersion, rate);
        if (receiverUpdateAvailable)
            flag = QStringLiteral("true");
    }
    emit hub->SigLabelTextB(receiverVersion, flag);
    // The callback below finds the device gone when it was pulled out just before the
    // click, and sends the window back to the list: then nothing is opened.
    bool sentBack = false;
    const QMetaObject::Connection back
        = QObject::connect(hub, &PostMsg::SigMainPageChange, m_page, [&sentBack] { sentBack = true; });
    emit hub->SigChangeMainDialog(1);
    // The page switch registered the open device's hot-plug callback, which names the
    // device's path for the worker. The library queues it to this thread, so it must run
    // before the blocking wait, or the worker can start first and attach to no device.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    QObject::disconnect(back);
    if (sentBack)
        return;
    Sleep(TimeScale::scaled(150));
    // The worker attaches only when it reads 1 here.
    mainPageActive = 1;
    workerRunRequest = true;
    if (workerThread)
        workerThread->StartPass();
}

DeviceOpener::GateResult DeviceOpener::RunFirmwareGate(const DeviceAllInfo &entry)
{
    const FirmwareNeed need = firmwareNeedOf(entry);
    if (need.recordedMouseVersion.isEmpty()) {
        RunPairing(entry);
        return GateResult::EndClick;
    }

    if (need.mouse && !need.receiver) {
        UpDateWarning warning(nullptr);
        warning.SetWarningText(wiredModeText);
        placeDialogOver(&warning, m_page, -20, 0);
        runModal(&warning);
        return GateResult::EndClick;
    }
    if (!need.mouse && need.receiver)
        return GateResult::Continue;

    // The question is about that receiver: pulled out meanwhile, it has nothing to pair.
    RePair question(nullptr);
    m_question = &question;
    m_questionEntry = entry;
    placeDialogOver(&question, m_page);
    runModal(&question);
    m_question = nullptr;
    // Confirmed before the list saw it go: nothing is paired on a device gone.
    if (question.confirmed && StillPlugged(entry.path, entry.vid, entry.pid))
        RunPairing(entry);
    return GateResult::EndClick;
}

void DeviceOpener::DeviceListChanged()
{
    if (m_question && !StillPlugged(m_questionEntry.path, m_questionEntry.vid, m_questionEntry.pid))
        m_question->close();
}

void DeviceOpener::RunPairing(const DeviceAllInfo &entry)
{
    pairingDeviceSet = true;
    pairingDevice = entry;
    Match pairing(nullptr);
    pairing.PreparePairing();
    placeDialogOver(&pairing, m_page);
    runModal(&pairing);
}
