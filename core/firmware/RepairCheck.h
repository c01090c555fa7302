#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QString>

// Whether a failed upgrade can be repaired now: reads the failure record, matches it to
// the listed devices and a model of the table, looks for its images and counts the
// devices in boot mode. It fills the repair run's globals (repairFailRecord,
// repairReceiverClass, repairCid, repairMid, repairMouseModel, repairPlan, repairStage,
// repairLastStage) and repairImageList; the repair dialog shows what it answers.
class RepairCheck
{
public:
    enum class Answer {
        Ready, // exactly one device would take the image
        NoRecord, // no failure record of four parts: nothing to say
        NoReceiver,
        NoUsb,
        NotDevice, // a record of neither kind and no device listed
        MultiMouse,
        MultiDongle,
        ErrorFile, // no model or no image for the record
        NoBootDevice, // no device would take the image
        SameDevice, // more than one device would take the image
    };
    Answer check();
    // The top window's automatic start for `device`: the run's globals of its receiver,
    // whose image the caller's own search left in repairImageList.
    void prepareAutomaticStart(const DeviceAllInfo &device);

    // The failed image's kind, as the record gives it.
    int failedType = 0;
    QString driveGroup;
    QString receiverModel;
    // The image of the failed device is at hand (the automatic start: the caller's).
    bool imageReady = false;
    bool automaticStart = false;
};
