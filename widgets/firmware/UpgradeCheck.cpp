/*
 * Sorts a firmware update by how many devices are listed: two lead to a normal update, one to a
 * repair guided by the stored failure record, and other counts are refused. Run reads
 * workerDeviceList and currentDevice, searches for images, and leaves its verdict in globals such
 * as receiverClass and upgradePlan and in the shared UpgradeRunState, from which UpgradeRunner
 * works. The free functions turn a receiver's kind into its class and find the receiver that
 * belongs to a cabled mouse.
 */
#include "widgets/firmware/UpgradeCheck.h"

#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/firmware/UpgradeRunState.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/ReceiverModes.h"
#include "hidusb/HIDUsb.h"
#include "widgets/firmware/UpDateRepair.h"

int upgradeClassOfKind(int kind)
{
    // Kind 3 shows as an 8 kHz tile but has no firmware class of its own.
    return kind == 3 ? 0 : receiverRateCode(uint8_t(kind));
}

// The result points into workerDeviceList, so use it before that list changes. Null also covers
// any list that does not hold exactly two entries.
const DeviceAllInfo *receiverBesideWiredMouse(bool needClass)
{
    if (workerDeviceList.size() != 2)
        return nullptr;
    for (const DeviceAllInfo &info : workerDeviceList) {
        if (!info.receiverAddress.isEmpty() && !info.wired
            && (!needClass || upgradeClassOfKind(info.mode) != 0))
            return &info;
    }
    return nullptr;
}

int openedReceiverClass()
{
    if (!currentDevice.wired)
        return upgradeClassOfKind(currentDevice.mode);
    const DeviceAllInfo *receiver = receiverBesideWiredMouse(true);
    return receiver ? upgradeClassOfKind(receiver->mode) : 0;
}

UpgradeCheck::UpgradeCheck(UpgradeRunState &state)
    : s(state)
{
}

// Always returns false, so Run can set the message and leave in one statement.
bool UpgradeCheck::Refuse(const QString &text)
{
    repairDialog->SetMessage(text);
    repairDialog->ShowIdleState();
    return false;
}

bool UpgradeCheck::Run(const QString &receiverVersion, const QString &mouseVersion)
{
    // A search now would empty upgradeImageList under the image being flashed.
    if (settingsUpgradeRunning || !repairDialog)
        return false;
    receiverClass = 0;
    s.mouseRepair = 0;

    // Empty parts are kept so that a blank field holds its place: "211,,5,7" still gives four
    // parts, with an empty class text. An empty record gives one part and counts as invalid.
    const QStringList record
        = FirmwareRegistry::ReadUpdateFailInfo().split(QLatin1Char(','), Qt::KeepEmptyParts);
    const bool recordValid = record.size() == 4;
    const int recordType = recordValid ? record.at(0).toInt() : 0;
    const QString classText = recordValid ? record.at(1) : QString();
    const int recordCidValue = recordValid ? record.at(2).toInt() : 0;
    const int recordMidValue = recordValid ? record.at(3).toInt() : 0;

    s.driveGroup = ConfigTable::driveGroup(currentDevice.driveIndex);
    const QString mouseModel = ConfigTable::mouseModel(currentDevice.driveIndex);
    const uchar mid = uchar(ConfigTable::mid(currentDevice.driveIndex));

    const int entries = workerDeviceList.size();
    if (entries == 2) {
        const DeviceAllInfo &a = workerDeviceList.at(0);
        const DeviceAllInfo &b = workerDeviceList.at(1);
        if (!a.wired && !b.wired)
            return Refuse(s.noUsbText);
        if (a.mid() != b.mid())
            return Refuse(s.noReceiverText);
        bool qualified = false;
        for (const DeviceAllInfo &info : workerDeviceList) {
            if (!info.receiverAddress.isEmpty() && !info.wired && upgradeClassOfKind(info.mode) != 0) {
                receiverClass = upgradeClassOfKind(info.mode);
                s.receiverModel = ConfigTable::receiverModel(currentDevice.driveIndex, receiverClass);
                qualified = true;
                break;
            }
        }
        if (!qualified)
            return Refuse(s.noReceiverText);
        // Both searches run before the test because the plan needs both answers: 2 when both
        // devices have an image, 1 when only one does.
        const bool r
            = findUpgradeImage(FirmwareImage::ReceiverType, receiverVersion, s.receiverModel, configCid, mid);
        const bool m = findUpgradeImage(FirmwareImage::MouseType, mouseVersion, mouseModel, configCid, mid);
        mouseUpdateAvailable = m;
        if (r || m) {
            upgradePlan = r && m ? 2 : 1;
            return true;
        }
        // UpgradeRunner::Start reads this mark as "no image" for the receiver and goes straight to
        // Continue.
        s.receiverNoImage = true;
        return Refuse(s.newTipsText);
    }
    // With three or more entries, at least one of the two counts below reaches 2, so a message is
    // always set. One wired entry of three leaves two receivers and gives the dongle text.
    if (entries > 2) {
        int wired = 0;
        for (const DeviceAllInfo &info : workerDeviceList)
            wired += info.wired ? 1 : 0;
        if (entries - wired >= 2)
            repairDialog->SetMessage(s.multiDongleText);
        if (wired >= 2)
            return Refuse(s.multiMouseText);
        repairDialog->ShowIdleState();
        return false;
    }
    if (entries == 0)
        return Refuse(s.errorText);

    const DeviceAllInfo &entry = workerDeviceList.first();
    if (!recordValid)
        return Refuse(entry.wired ? s.noReceiverText : s.noUsbText);
    if (recordType == FirmwareImage::ReceiverType) {
        if (!entry.wired || entry.mid() != recordMidValue)
            return Refuse(s.noUsbText);
    } else if (recordType == FirmwareImage::MouseType) {
        // RunUpgradeStep adds this to its count of cabled mice, so a mouse under repair with none
        // on the cable makes 0 + 1 = 1, the single device a run needs.
        s.mouseRepair = 1;
        if (entry.wired || entry.mid() != recordMidValue)
            return Refuse(s.noReceiverText);
    } else {
        return Refuse(s.errorText);
    }
    // Other texts, such as "3" or an empty field, leave receiverClass at 0.
    if (classText == QLatin1String("1") || classText == QLatin1String("2") || classText == QLatin1String("4")
        || classText == QLatin1String("8")) {
        receiverClass = classText.toInt();
        s.repairReceiverModel = ConfigTable::receiverModel(currentDevice.driveIndex, classText.toInt());
    }
    if (entry.cid() != recordCidValue)
        return Refuse(s.errorText);
    if (recordType == FirmwareImage::ReceiverType)
        findUpgradeImage(FirmwareImage::ReceiverType, QString(), s.repairReceiverModel, recordCidValue, mid);
    else
        findUpgradeImage(FirmwareImage::MouseType, QString(), mouseModel, recordCidValue, mid);
    // Without the failed image there is nothing to ask the boot-mode devices about.
    if (upgradeImageList.isEmpty())
        return Refuse(s.errorText);
    // Count before the next search, which refills upgradeImageList. Exactly one boot-mode device
    // may match, or the image could reach the wrong one.
    const int count = bootDevicesFor(upgradeImageList.first(), 5);
    if (count == 0)
        return Refuse(s.noDeviceText);
    if (count != 1)
        return Refuse(s.sameDeviceText);
    // The device that did not fail is searched with its shown version and configCid; an image for
    // it makes the plan 2.
    const bool other = recordType == FirmwareImage::ReceiverType
        ? findUpgradeImage(FirmwareImage::MouseType, mouseVersion, mouseModel, configCid, mid)
        : findUpgradeImage(FirmwareImage::ReceiverType, receiverVersion, s.repairReceiverModel, configCid, mid);
    upgradePlan = other ? 2 : 1;
    // The receiver's success chains the mouse image only when it is marked available; the
    // failure that left the record cleared that mark, and the version display may not
    // have run since.
    if (recordType == FirmwareImage::ReceiverType)
        mouseUpdateAvailable = other;
    return true;
}
