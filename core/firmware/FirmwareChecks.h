#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The questions asked of the bin folder's firmware images, as plain functions so that
// the device link, the shell and the firmware pages share them. Image kinds are
// FirmwareImage::MouseType (210) and FirmwareImage::ReceiverType (211).

// True when bin holds an image of this kind, CID, MID and model whose version differs
// from version; that image is then the only entry of upgradeImageList.
bool findUpgradeImage(uchar kind, const QString &version, const QString &model, int cid, uchar mid);
// The same answer, keeping no image; false for an empty version.
bool hasOtherImage(uchar kind, const QString &version, const QString &model, int cid, uchar mid);
// The repair run's search: like findUpgradeImage, but only an equal version text is
// passed over; the image found is kept in repairImageList.
bool findRepairImage(uchar kind, const QString &version, const QString &model, int cid, uchar mid);
// hasOtherImage for the current device's model: "MM" for the mouse, the receiver model
// of rate code 1, 2, 4 or 8 for the receiver; any other rate code gives false.
// Refreshes configCid.
bool hasOtherImageForCurrentDevice(int kind, const QString &version, int rateCode);

// The boot-mode devices that would take the image: the library flashes one of them before
// any device in normal mode. `unread` when the library cannot read the image.
int bootDevicesFor(const QByteArray &image, int unread = 0);

// Which part of a device entry needs new firmware, as the device list and the top
// window decide before they pair or open it.
struct FirmwareNeed {
    // The mouse firmware version recorded for the entry's model; empty when the model
    // was never paired, and then nothing else was looked at.
    QString recordedMouseVersion;
    // bin holds another mouse image than the version of the mouse answering through the
    // entry, or, when none answers, than the recorded version
    bool mouse = false;
    bool receiver = false; // bin holds another receiver image than the entry's receiver runs
};
// Looks the mouse up first (its image goes to upgradeImageList), then the receiver (its
// image to repairImageList).
FirmwareNeed firmwareNeedOf(const DeviceAllInfo &entry);

// The image the settings page flashes next: at most one entry, the last one found.
extern QList<QByteArray> upgradeImageList;
// The image the repair run flashes: at most one entry, the last one found.
extern QList<QByteArray> repairImageList;
// Config.ini [Option] "CID" as a number, refreshed by hasOtherImageForCurrentDevice.
extern int configCid;
// Set while the repair dialog is on screen (the dialog keeps it); the hot-plug
// callbacks then ask it to check the bin folder again.
extern bool repairDialogShown;
