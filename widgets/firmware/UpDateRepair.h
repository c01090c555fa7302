#pragma once

#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/ReceiverAddressPairing.h"
#include "core/firmware/RepairCheck.h"
#include "core/firmware/UpgradeProtocol.h"
#include "core/hub/DeviceAllInfo.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>

namespace Ui
{
class UpDateRepair;
}

// SigProgress's phases of a run's end beside the failure (1, 6) and the success (2): a
// start refused because the config folder would not take the failure record (progress
// 0: nothing of it was flashed), and a repair whose record the folder would not give
// up. Each names the folder. The settings page's update whose record the folder kept
// ends in the update's own words: one phase where it flashed the receiver and stopped
// before the mouse, one where it flashed all it was to. A repair that flashed the receiver
// and left the mouse its image for the record kept has a phase of its own too.
constexpr int PhaseRecordRefused = 7;
constexpr int PhaseRecordKept = 8;
constexpr int PhaseUpdateRecordKept = 9;
constexpr int PhaseUpdatedRecordKept = 10;
constexpr int PhaseRepairRecordKeptMouseLeft = 11;

// The firmware dialog: repairs a failed upgrade on its own (check and run), shows the
// settings page's upgrade, and runs the top window's automatic receiver upgrade.
class UpDateRepair : public QDialog
{
    Q_OBJECT
public:
    explicit UpDateRepair(QWidget *parent = nullptr);
    ~UpDateRepair() override;

    // Keeps repairDialogShown, which the hot-plug callbacks read, in step with repairDialog.
    void setVisible(bool visible) override;

    // The looks. Each ends by binding Return to the start/OK button and Escape to Cancel.
    void ResetUi();
    void ShowReadyState();
    void ShowIdleState();
    void ShowRunningState();
    void SetMessage(QString text);
    void HideCancelAndProgress();
    // The message names a run's result, until the next ResetUi.
    bool ShowsResult() const { return showingResult; }

    // Pairing by the receiver's address over the device list's mirror, with the failed
    // model's receiver class; nothing in the application calls it.
    bool PairByReceiverAddress();
    void ResendReceiverAddress();
    ReceiverAddressPairing addressPairing;

    // The dialog's name for findRepairImage (core/firmware/FirmwareChecks.h).
    static bool CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);

    // The repair check (RepairCheck); true when the repair can start. A refusal names
    // its reason.
    bool CheckFailedUpgrade();
    // Flashes the receiver image of the failed model, then its mouse image.
    void StartRepairRun();
    // The top window's automatic start: flashes the receiver image that the caller's own
    // search left in repairImageList, for the caller's device. Without one it ends as a
    // failure.
    void StartUpgrade(const DeviceAllInfo &device);

    // One message of the repair run, on the GUI thread.
    static void HandleRepairMessage(const UpgradeMessage &message);

    // What ends the settings page's run at once when the user answers an ending shown
    // before its last step: true once no run of the page goes on. Set by the page's runner.
    using SettingsRunEnder = bool (*)();
    static void SetSettingsRunEnder(SettingsRunEnder ender);

    // What the last check found, and whether this dialog runs the automatic start.
    RepairCheck check;

public slots:
    void SlotAllLanguage(int index);

protected:
    // Escape would hide the dialog while a device is being flashed; the run's time-out
    // keeps this from trapping the user.
    void reject() override;

private slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void SlotAutoRepair(int index);
    void SlotAutoRepairProgress(int index);
    void SlotProgress(int schedue, int Discrib);
    void on_NewHong_2_clicked();
    void SlotRepairCheckUpdate();

private:
    void BindKeys();
    // The start/OK button with its text, beside Cancel.
    void ShowStartButton(const QString &text);
    // A run's end: its result, in green for a success and red for a failure, and OK as
    // the one way out (× and Escape answer it alike).
    void ShowResult(bool success);
    // Partial: a result that is not whole, one device flashed and the other not.
    enum class Tone { Neutral, Error, Success, Partial };
    void SetTone(Tone tone);
    // A message naming the config folder, the dialog grown by whole lines until the user
    // can tell the folder (setTextWithFolderGrowing).
    void SetFolderMessage(const QString &text);
    // Taller by `pixels` (shorter for fewer than 0): the message line gets the room, the
    // bar and the buttons below it move down.
    void GrowDown(int pixels);
    // The form's size again, for a message that names no folder (the start button's place
    // beside Cancel is the form's).
    void ShowFirstSize();
    // The message of a check's refusal.
    QString RefusalText(RepairCheck::Answer answer) const;
    void CloseWithEmits();

    Ui::UpDateRepair *ui;
    QString pictureDir;
    // Set while the message names a run's result, so that a hot-plug re-check does not
    // replace it; the next ResetUi clears it.
    bool showingResult = false;
    // Set while the result is a start refused for its record, which flashed nothing.
    bool startRefusedShown = false;
    // Where the start button stands beside Cancel; a finished run centres it.
    QPoint startButtonPos;
    // How much taller than its form the dialog stands for a folder it names.
    int grownBy = 0;

    QString warnUpdateText;
    QString upgradingText;
    QString upgradeStartText;
    QString notDeviceText;
    QString sameDeviceText;
    QString upgradeFailText;
    QString upgradeSuccessText;
    QString cancelText;
    QString okText;
    QString noReceiverText;
    QString noUsbText;
    QString errorFileText;
    QString multiDongleText;
    QString multiMouseText;
    QString readyUpdateText;
    QString recordRefusedText;
    QString recordKeptText;
    QString updateRecordKeptText;
    QString updatedRecordKeptText;
    QString repairMouseLeftText;
    // The bar as the form has it: a partial ending tints it, every other look takes it back.
    QString barSheet;
};

// The repair run's upgrade callback, given to UsbUpgrade_Start.
void RepairUpgradeCallback(const uint8_t *message);

// The one repair dialog, created by the settings page and kept for the whole run.
extern UpDateRepair *repairDialog;
