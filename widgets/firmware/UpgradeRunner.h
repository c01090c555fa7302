#pragma once

#include "core/firmware/FirmwareFlash.h"

#include <QString>

class QWidget;
struct UpgradeMessage;
struct UpgradeRunState;

// What a run shows on the settings page.
class UpgradeRunView
{
public:
    virtual ~UpgradeRunView() = default;
    // The version the page shows for the receiver or the mouse.
    virtual QString shownVersion(bool receiver) const = 0;
    // The warning mark beside the receiver's or the mouse's version.
    virtual void setWarningMarkShown(bool receiver, bool shown) = 0;
    // The update button and the home page's marks offer what bin still holds for either
    // device (mouseUpdateAvailable, receiverUpdateAvailable); the up-to-date look once
    // neither is owed anything.
    virtual void showOffers() = 0;
    // The update button says that bin holds nothing newer.
    virtual void showNoNewFirmware() = 0;
    // The warning notice over the page, for a chained run that found no or several devices.
    virtual void showWarningNotice(const QString &text) = 0;
};

// The settings page's upgrade runs: a receiver run or a mouse run, each driven one step
// per tick of its timer (find the image and the devices, hand the image to the library,
// wait for the library to report the end, show the result and chain the next run).
class UpgradeRunner
{
public:
    // The timers and the watchdog belong to timerParent, the page.
    UpgradeRunner(UpgradeRunState &state, UpgradeRunView &view, QObject *timerParent);
    ~UpgradeRunner();

    // Starting a run: the page's on_Receive_clicked, on_Mouse_clicked and on_Start.
    void StartReceiverRun();
    void StartMouseRun();
    void Start();
    // The chaining after a run: the page's SlotContinue.
    void Continue();
    // One step of a run (steps 0 to 4) for an image type (210 mouse, 211 receiver).
    void RunUpgradeStep(int step, int type, const QString &runningVersion);
    void ShowReceiverResult();
    void ShowMouseResult();
    // The dialog's answer to an ending shown before the run's last tick: the run ends now,
    // so that what the ending says holds as the dialog closes. False while an image is
    // still being flashed, or when its end started another run.
    static bool EndRunBehindItsEnding();

private:
    void StartRun(int type);
    // Hands the run's own copy of the image to the library; false when it refused.
    bool StartFlash(int type);
    void FinishStep(int type);
    void EndFlashFailed(int type);
    // The end of the last run of a sequence. Not at a run's own result: a receiver run
    // that found no image goes on with the mouse run a tick later, and a mouse paired in
    // between would be read then, its version forgotten, and the mouse run with it.
    void EndHold();
    void ShowResult(bool receiver);
    // Called for each upgrade message before the protocol handles it.
    static bool AcceptMessage(const UpgradeMessage &message);
    // An image's success: the failure record of its device goes, another device's stays;
    // a record the folder kept ends the sequence (false).
    static bool KeepRecordOfSuccess();

    UpgradeRunState &s;
    UpgradeRunView &view;
    FirmwareFlash flash;
    // Messages of the run are taken only while its image is flashing.
    bool acceptingMessages = false;
    // The config folder kept the record of the image that just succeeded: the sequence
    // ends there, and says so.
    bool recordKept = false;
};
