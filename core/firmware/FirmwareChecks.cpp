/*
 * Runs the firmware image searches and keeps a hit in one of two global lists, from which a flash
 * later takes its image. The upgrade and repair searches share one helper and differ in their list
 * and comparison mode, while the plain yes-or-no questions pass a null image pointer and leave
 * both lists alone. firmwareNeedOf joins the two searches for one entry, so calling it can replace
 * an image selected earlier.
 */
#include "core/firmware/FirmwareChecks.h"

#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/ReceiverModes.h"
#include "hidusb/HIDUsb.h"

QList<QByteArray> upgradeImageList;
QList<QByteArray> repairImageList;
int configCid = 0;
bool repairDialogShown = false;

namespace
{
bool findInto(QList<QByteArray> *list, FirmwareImageSearch::Mode mode, uchar kind, const QString &version,
    const QString &model, int cid, uchar mid)
{
    // Emptied before the search, so a miss cannot leave an earlier device's image selected.
    list->clear();
    QByteArray image;
    // The CID is cut to one byte, the width of that field in the image header: 257 would be
    // searched as 1.
    const bool found = FirmwareImageSearch::Find(kind, version, model, uint8_t(cid), mid, mode, &image);
    // An image found before the search stopped stays selected, whatever the answer.
    if (!image.isEmpty())
        list->append(image);
    return found;
}
} // namespace

bool findUpgradeImage(uchar kind, const QString &version, const QString &model, int cid, uchar mid)
{
    return findInto(&upgradeImageList, FirmwareImageSearch::StopOnSameNumber, kind, version, model, cid, mid);
}

bool findRepairImage(uchar kind, const QString &version, const QString &model, int cid, uchar mid)
{
    return findInto(&repairImageList, FirmwareImageSearch::TextOnly, kind, version, model, cid, mid);
}

bool hasOtherImage(uchar kind, const QString &version, const QString &model, int cid, uchar mid)
{
    // With no version known there is nothing for an image to differ from. The two searches that
    // fill the lists have no such check.
    if (version.isEmpty())
        return false;
    return FirmwareImageSearch::Find(
        kind, version, model, uint8_t(cid), mid, FirmwareImageSearch::StopOnSameNumber, nullptr);
}

bool hasOtherImageForCurrentDevice(int kind, const QString &version, int rateCode)
{
    const int driveIndex = currentDevice.driveIndex;
    configCid = ConfigTable::cid();
    const bool mouse = kind == FirmwareImage::MouseType;
    // This test comes after configCid is refreshed, so the global is current even when the answer
    // is false.
    if (!mouse && ConfigTable::receiverModelKey(rateCode).isEmpty())
        return false;
    const QString model
        = mouse ? ConfigTable::mouseModel(driveIndex) : ConfigTable::receiverModel(driveIndex, rateCode);
    return hasOtherImage(uchar(kind), version, model, configCid, uchar(ConfigTable::mid(driveIndex)));
}

int bootDevicesFor(const QByteArray &image, int unread)
{
    // Preset because the call's return value is not looked at: if the library writes no count, the
    // caller's default comes back.
    int count = unread;
    UsbUpgradeC_FindBootDevices(reinterpret_cast<const uint8_t *>(image.constData()), image.size(), &count);
    return count;
}

namespace
{
// The record is the model's: another mouse of the model may have reported last. A mouse
// that answers through the entry tells its own version; empty when none answers.
QString answeringMouseVersion(const DeviceAllInfo &entry)
{
    if (entry.path.isEmpty())
        return QString();
    // Held in a named variable because constData() points into it and both library calls below use
    // that pointer.
    const QByteArray path = entry.path.toLocal8Bit();
    if (!UsbFinderC_GetDeviceOnLine(path.constData()))
        return QString();
    const uint16_t word = UsbFinderC_GetVersion(path.constData());
    // A zero word counts as no answer. Formatted, it would read v0.00 and hide the recorded
    // version from the fallback in firmwareNeedOf.
    return word ? FirmwareImage::VersionText(word) : QString();
}
} // namespace

FirmwareNeed firmwareNeedOf(const DeviceAllInfo &entry)
{
    FirmwareNeed need;
    need.recordedMouseVersion = FirmwareRegistry::ReadMouseVersion(entry.driveIndex);
    // Leaves both lists as they were, since no search has run yet.
    if (need.recordedMouseVersion.isEmpty())
        return need;
    const int cid = ConfigTable::cid();
    const uchar mid = uchar(ConfigTable::mid(entry.driveIndex));
    const QString own = answeringMouseVersion(entry);
    // The mouse's own answer wins over the record: with v1.05 recorded and v1.03 answered, images
    // are compared with v1.03.
    need.mouse = findUpgradeImage(FirmwareImage::MouseType, own.isEmpty() ? need.recordedMouseVersion : own,
        ConfigTable::mouseModel(entry.driveIndex), cid, mid);
    const QString receiverModel = ConfigTable::receiverModel(entry.driveIndex, receiverRateCode(entry.mode));
    need.receiver = !receiverModel.isEmpty()
        && findRepairImage(FirmwareImage::ReceiverType, entry.usbVersion, receiverModel, cid, mid);
    return need;
}
