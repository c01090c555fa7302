#pragma once

#include <QString>
#include <QStringList>

class QTimer;

// What the settings page, its upgrade check and its upgrade runner share: the state of
// a run, the fields the check fills for the run, the two timers and the texts of the
// current language. The page is built on it, so every field keeps its place on the page.
struct UpgradeRunState {
    // Run state, read by the tests as the page keeps it.
    int upgradeStep = 0;
    bool receiverNoImage = false;
    bool mouseNoImage = false;
    bool mouseUpgradeActive = false;
    bool receiverUpgradeActive = false;
    QStringList receiverPaths;
    bool showWarningDialog = false;
    int receiverWarningCode = 0;
    int mouseWarningCode = 0;
    int bootCountDM = 0;
    int bootCountD2M = 0;
    int bootCountD4M = 0;
    int bootCountD8M = 0;
    int mouseRepair = 0;
    // Set for a run that the chaining started: its end chains no further run.
    bool chainedRun = false;
    // Set when a mouse run refused at its start has already shown the failure.
    bool refusalShown = false;
    // A version report may open the update dialog: set when a device is opened anew, gone
    // once the dialog has been answered (its Cancel, or the OK of a run's ending). A later
    // report, the read after a run among them, only updates the page.
    bool offerOnOpening = true;

    // Fields the check fills.
    QString driveGroup;
    QString receiverModel;
    QString repairReceiverModel;

    // The two 1000 ms timers that drive a run, one step per tick.
    QTimer *dongleCheckTimer = nullptr;
    QTimer *mouseCheckTimer = nullptr;

    // Texts of the current language kept for the check and the runner.
    QString noDeviceText;
    QString sameDeviceText;
    QString noReceiverText;
    QString noUsbText;
    QString errorText;
    QString multiDongleText;
    QString multiMouseText;
    QString upgradeText;
    QString newTipsText;
};
