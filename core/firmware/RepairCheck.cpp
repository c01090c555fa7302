/*
 * Decides in steps whether a recorded flash failure can be repaired, and leaves at the first
 * obstacle with the answer that names it. check() parses the record, rules out an ambiguous device
 * list, finds the model and its images, and last counts the devices that could take the image.
 * prepareAutomaticStart fills the run's globals from a device instead and sets automaticStart,
 * which makes check() skip the model and image lookup.
 */
#include "core/firmware/RepairCheck.h"

#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/ReceiverModes.h"

RepairCheck::Answer RepairCheck::check()
{
    // Nothing of an earlier check may carry over: it could pick another model's image.
    if (!automaticStart)
        imageReady = false;
    driveGroup.clear();
    receiverModel.clear();
    repairMouseModel.clear();

    // An empty record splits into one empty part, so it fails the size test below just as a
    // damaged one does. Empty parts are kept so that a blank field cannot shift the others.
    repairFailRecord = FirmwareRegistry::ReadUpdateFailInfo().split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (repairFailRecord.size() != 4)
        return Answer::NoRecord;
    repairReceiverClass = 0;
    failedType = repairFailRecord.at(0).toInt();
    const int failedMid = repairFailRecord.at(3).toInt();
    const QString classText = repairFailRecord.at(1);

    if (selectionDeviceList.isEmpty()) {
        return failedType == FirmwareImage::MouseType   ? Answer::NoReceiver
            : failedType == FirmwareImage::ReceiverType ? Answer::NoUsb
                                                        : Answer::NotDevice;
    }
    if (selectionDeviceList.size() > 1) {
        int wired = 0;
        const DeviceAllInfo *wiredEntry = nullptr;
        const DeviceAllInfo *otherEntry = nullptr;
        for (const DeviceAllInfo &info : selectionDeviceList) {
            if (info.wired) {
                ++wired;
                wiredEntry = &info;
            } else {
                otherEntry = &info;
            }
        }
        const int others = selectionDeviceList.size() - wired;
        if (wired >= 2)
            return Answer::MultiMouse;
        if (others >= 2)
            return Answer::MultiDongle;
        // Past the two tests above, a list of several devices holds exactly one wired and one
        // other entry, so both pointers are set. The one of the failed kind must carry the
        // recorded MID.
        if (failedType == FirmwareImage::MouseType && wired == 1 && wiredEntry->mid() != failedMid)
            return Answer::MultiMouse;
        if (failedType == FirmwareImage::ReceiverType && others == 1 && otherEntry->mid() != failedMid)
            return Answer::MultiDongle;
    }

    // A receiver of the failed class still seen in normal mode counts as one target.
    int receivers = 0;
    if (failedType == FirmwareImage::ReceiverType) {
        for (const DeviceAllInfo &info : selectionDeviceMirror) {
            // The break counts a device once even if several classes list its product id.
            for (int receiverClass : { 1, 2, 4, 8 }) {
                if (ConfigTable::wirelessProductIds(receiverClass).contains(info.pid)) {
                    ++receivers;
                    break;
                }
            }
        }
        // A lone receiver counts only if it is of the recorded class: with class 8 in the record,
        // a single class 2 receiver brings the count from 1 to 0. Two or more keep their count
        // whatever their class, which leads to SameDevice below.
        if (receivers == 1) {
            receivers = 0;
            const QStringList classIds = ConfigTable::wirelessProductIds(classText.toInt());
            for (const DeviceAllInfo &info : selectionDeviceMirror) {
                if (classIds.contains(info.pid))
                    ++receivers;
            }
        }
    }

    repairStage = 0;
    if (automaticStart) {
        imageReady = true;
    } else {
        const DeviceAllInfo &first = selectionDeviceList.first();
        // A failed receiver is repaired with its mouse on the cable at the head of the list, a
        // failed mouse with its receiver there; later entries are not looked at.
        if (failedType == FirmwareImage::ReceiverType && (!first.wired || first.mid() != failedMid))
            return Answer::NoUsb;
        if (failedType == FirmwareImage::MouseType && (first.wired || first.mid() != failedMid))
            return Answer::NoReceiver;

        int driveIndex = -1;
        // Drive numbers start at 1 and table indexes at 0, hence n - 1. The first drive with the
        // recorded MID wins.
        for (int n : ConfigTable::listedDrives()) {
            if (ConfigTable::mid(n - 1) == failedMid) {
                driveIndex = n - 1;
                break;
            }
        }
        // No model of this table has the record's MID: there is nothing to flash.
        if (driveIndex < 0)
            return Answer::ErrorFile;
        driveGroup = ConfigTable::driveGroup(driveIndex);

        repairMouseModel = ConfigTable::mouseModel(driveIndex);
        // A class without a model key in the table leaves repairReceiverClass at 0 and
        // receiverModel empty.
        if (!ConfigTable::receiverModelKey(classText.toInt()).isEmpty()) {
            repairReceiverClass = classText.toInt();
            receiverModel = ConfigTable::receiverModel(driveIndex, repairReceiverClass);
        }
        repairCid = repairFailRecord.at(2).toInt();
        repairMid = ConfigTable::mid(driveIndex);
        const uchar mid = uchar(repairMid);

        const bool mouse
            = findRepairImage(FirmwareImage::MouseType, QString(), repairMouseModel, repairCid, mid);
        const bool receiver
            = findRepairImage(FirmwareImage::ReceiverType, QString(), receiverModel, repairCid, mid);
        // Two images make a two-part plan; if either is missing the plan has one part, and
        // imageReady then depends on the failed kind's image alone.
        repairPlan = mouse && receiver ? 2 : 1;
        if (failedType == FirmwareImage::ReceiverType) {
            repairLastStage = 0;
            imageReady = receiver;
        } else {
            repairLastStage = 1;
            // The mouse search is repeated so that the last search is for the failed kind before
            // repairImageList.first() is used below. In the receiver branch the last search was
            // already the right one.
            imageReady
                = findRepairImage(FirmwareImage::MouseType, QString(), repairMouseModel, repairCid, mid);
        }
    }

    // Without the failed device's image there is nothing to offer, and the boot-mode
    // query needs an image to ask about.
    if (!imageReady || repairImageList.isEmpty())
        return Answer::ErrorFile;

    // One boot-mode device and no receiver in normal mode gives 1, as does the reverse; one of
    // each gives 2 and so SameDevice.
    const int total = bootDevicesFor(repairImageList.first(), 5) + receivers;
    if (total == 1)
        return Answer::Ready;
    return total == 0 ? Answer::NoBootDevice : Answer::SameDevice;
}

void RepairCheck::prepareAutomaticStart(const DeviceAllInfo &device)
{
    automaticStart = true;
    driveGroup = ConfigTable::driveGroup(device.driveIndex);
    repairReceiverClass = receiverRateCode(device.mode);
    receiverModel = ConfigTable::receiverModel(device.driveIndex, repairReceiverClass);
    repairMouseModel = ConfigTable::mouseModel(device.driveIndex);
    repairCid = ConfigTable::cid();
    repairMid = ConfigTable::mid(device.driveIndex);
    repairPlan = 1;
    repairStage = 0;
    // Only the record this run writes is its own to clear; a failed mouse or a receiver of
    // another class waiting in boot mode keeps its repair.
    const bool ownRecord = FirmwareRegistry::ReadUpdateFailInfo().isEmpty()
        || FirmwareRegistry::UpdateFailInfoIs(
            FirmwareImage::ReceiverType, repairReceiverClass, repairCid, repairMid);
    // Stage -1 is neither of the last stages check() sets, 0 and 1, and check() leaves this value
    // alone in an automatic start.
    repairLastStage = ownRecord ? 0 : -1;
    imageReady = true;
}
