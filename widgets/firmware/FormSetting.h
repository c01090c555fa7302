#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/ReceiverAddressPairing.h"
#include "core/firmware/UpgradeProtocol.h"
#include "core/firmware/UpgradeRunState.h"
#include "hidusb/FlashDataMap.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/firmware/UpgradeCheck.h"
#include "widgets/firmware/UpgradeRunner.h"

class InputPicA;
class InputPicB;
class LedInfo;
class LightModeSet;
class UpDateWarning;

namespace Ui
{
class FormSetting;
}

// The settings page: firmware versions and upgrade, pairing, language, start with the
// system, factory reset. The upgrade check and the runs are classes of their own that
// share the page's run state (UpgradeRunState).
class FormSetting : public QWidget, public UpgradeRunState, private UpgradeRunView
{
    Q_OBJECT
public:
    explicit FormSetting(QWidget *parent = nullptr);
    ~FormSetting() override;

    // The page's names for findUpgradeImage, hasOtherImage and
    // hasOtherImageForCurrentDevice (core/firmware/FirmwareChecks.h).
    static bool CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    static bool ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    static bool CheckBinUpdateByType(int type, QString version, int rateCode);

    // Starting a run; the form has no controls of these names, the chaining and the
    // repair dialog's start call them.
    void on_Receive_clicked();
    void on_Mouse_clicked();
    void on_Start();
    // One step of a run (steps 0 to 4) for an image type (210 mouse, 211 receiver).
    void RunUpgradeStep(int step, int type, QString runningVersion);
    void ShowReceiverResult();
    void ShowMouseResult();

    // The receiver's long-range switch; the form has no control for it.
    void on_checkBox_2_toggled(bool checked);

    // The receiver status-LED choice, built with the page and never shown.
    LedInfo *ledInfo = nullptr;
    // The screen-picture dialogs and the lighting-mode editor: built with the page, never
    // shown, nothing of the page depends on them.
    InputPicA *inputPicA = nullptr;
    InputPicB *inputPicB = nullptr;
    LightModeSet *lightModeSet = nullptr;

    // Nothing in the application calls these. A run marked going on, or its timers
    // stopped and the mark cleared: the mark is the one the hot-plug callback and the
    // progress notice read (settingsUpgradeRunning).
    void MarkUpgradeRunning();
    void StopUpgradeTimers();
    // Whether the receiver's, the mouse's or either state word says a run is going on.
    static bool IsReceiverUpgrading();
    static bool IsMouseUpgrading();
    static bool IsUpgrading();
    static void WaitMs(int ms);
    // Pairing by the receiver's address over the worker's device list; nothing in the
    // application calls it.
    bool PairByReceiverAddress();
    void ResendReceiverAddress();
    ReceiverAddressPairing addressPairing;
    // Named after controls the form does not have; they do nothing.
    void on_toolButton_4_clicked() { }
    void on_pushButton_5_clicked() { }
    void on_checkBox_2_clicked(bool /*checked*/) { }
    // Shown when the desktop has no mouse settings program.
    QString noMouseSettingsText;

    UpDateWarning *warningDialog = nullptr;

    QString pictureDir;
    QString buttonColor;
    int optionTransition = 0;

public slots:
    void SetVerText();
    void SlotAllLanguage(int index);
    void SlotLanguageSameB(int index);
    void SlotRGBValue(DongleRGB *Rgb);
    void SlotLightToFrom(int index);
    void SlotLongRangeMode(bool Select);
    void onDongleCheckTimer();
    void onMouseCheckTimer();
    void SlotLabelText(int index, QString Text);
    // The receiver version and whether bin holds other firmware for it ("true").
    void SlotLabelTextB(QString TextA, QString Text);
    void SlotScroolChange(int index);
    // 0: show the opened device's versions and update marks; 1, 2: clear one warning
    // mark; 3, 4, 5: back to the upgrade text; 6: clear the versions.
    void SetVer(int index);
    void SlotForm();
    void SlotFormB();
    void SlotFormResetForm();
    void SlotContinue(int index);
    void SlotUpdateFrame(bool IsVis);
    void on_Receive_2_clicked();
    bool ChechIsUpDate();
    // The repair dialog is on screen with a run's result, which stays until the user
    // closes it or opens the dialog again.
    bool RunResultShown() const;
    void SlotCheckUpdate();

    void on_comboBox_activated(int index);
    void on_checkBox_clicked(bool checked);
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_clicked();
    void on_Reset_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Versions of the receiver and the mouse as the opened device and its neighbours
    // give them.
    void VersionTexts(QString *receiverText, QString *mouseText) const;
    void ApplySkin();
    void SetWaitingLook();
    void SetUpToDateLook();
    // The home page's marks and the update button's look for what bin holds for either
    // device (mouseUpdateAvailable, receiverUpdateAvailable): true when anything is owed.
    bool markWhatIsOwed();
    // The update button's words: no other firmware ("newTips"), or the offer ("Upgrade").
    void ShowUpdateAnswer(bool noNewFirmware);
    void OpenRepairDialog();

    // What a run shows here.
    QString shownVersion(bool receiver) const override;
    void setWarningMarkShown(bool receiver, bool shown) override;
    void showOffers() override;
    void showNoNewFirmware() override;
    void showWarningNotice(const QString &text) override;

    Ui::FormSetting *ui;
    QPoint versionLabelPos;
    int fontsScaled = 0;
    // The button says there is no other firmware, in whatever words the language has.
    bool noNewFirmwareShown = false;
    UpgradeCheck check { *this };
    std::unique_ptr<UpgradeRunner> runner;
};
