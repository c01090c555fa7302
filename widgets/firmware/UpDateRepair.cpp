#include "widgets/firmware/UpDateRepair.h"
#include "ui_UpDateRepair.h"

#include "core/devicelink/SettingsImage.h"
#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareFlash.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/FolderInText.h"
#include "widgets/common/HeldKey.h"
#include "widgets/common/ProcessFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeySequence>

UpDateRepair *repairDialog = nullptr;

namespace
{
UpDateRepair::SettingsRunEnder settingsRunEnder = nullptr;

void endRunFailed();

// One flash for every repair dialog: the run's state is the process's, not a dialog's.
FirmwareFlash &flash()
{
    static FirmwareFlash repairFlash(endRunFailed, QCoreApplication::instance());
    return repairFlash;
}

void finishRun()
{
    repairRunning = false;
    repairProgressSeen = false;
    upgradeIdle = true;
    flash().finish();
    // The run may have flashed the opened mouse or its receiver: the end of the hold owes
    // their image and state.
    SettingsImage::holdForFirmwareRun(false);
}

// ending: 2, or a phase of a record the config folder would not give up.
void endRunSucceeded(int ending)
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigAutoRepair(0);
    emit hub->SigUpDateButton(FirmwareRegistry::ReadUpdateFailInfo().isEmpty());
    emit hub->SigProgress(0, ending);
    finishRun();
}

// A run that flashed nothing new (no image, a refused start, a silent library): the
// failure look, and the repair button as the record says. A refused start leaves the
// record as it was, and so the button; a silent flash leaves the record of its image,
// whose device it may have broken.
void endRunFailed()
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigAutoRepair(1);
    emit hub->SigUpDateButton(FirmwareRegistry::ReadUpdateFailInfo().isEmpty());
    emit hub->SigProgress(0, flash().recordRefused() ? PhaseRecordRefused : 6);
    finishRun();
}

// Hands the first image of repairImageList to the library.
bool startFirstImage()
{
    if (!flash().take(repairImageList))
        return false;
    repairProgressSeen = false;
    return flash().start(repairStage == 0 ? FirmwareImage::ReceiverType : FirmwareImage::MouseType,
        repairReceiverClass, repairCid, repairMid, RepairUpgradeCallback);
}

// The automatic start flashes the receiver image its caller's search kept, nothing else.
bool receiverImageKept()
{
    return !repairImageList.isEmpty()
        && FirmwareImage::FromBytes(repairImageList.first()).deviceType() == FirmwareImage::ReceiverType;
}

} // namespace

void RepairUpgradeCallback(const uint8_t *message)
{
    UpgradeRelay::post(message, &UpDateRepair::HandleRepairMessage);
}

UpDateRepair::UpDateRepair(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpDateRepair)
{
    ui->setupUi(this);
    answerNewKeyPressesOnly(this);
    barSheet = ui->progressBar_2->styleSheet();
    startButtonPos = ui->NewHong_2->pos();
    ui->NewHong->hide();
    ui->progressBar_2->hide();
    ui->NewHong_2->hide();
    ui->ToolText_2->hide();

    pictureDir = PictureFile::skinFolder() + QStringLiteral("/WarningDialog/");
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // Outside the skin picture's rounded corners the window shows through.
    setAttribute(Qt::WA_TranslucentBackground);

    ui->ToolText->setStyleSheet(QStringLiteral("#ToolText{color: %1;background-color:rgba(0,0,0,0);}")
                                    .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Label)));
    SetTone(Tone::Error);
    const QString buttonSheet
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                         "color: %1;border-image: url(%2ok_nr.png);}"
                         "QToolButton:hover{border-image: url(%2ok_enter.png); }")
              .arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Button), pictureDir);
    ui->NewHong->setStyleSheet(buttonSheet);
    ui->NewHong_2->setStyleSheet(buttonSheet);
    ui->CloseButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-image: url(%1Close.png);background-position:center;"
                       "background-repeat:no-repeat;}"
                       "QToolButton:hover{background-image: url(%1CloseHover.png);}"
                       "QToolButton:pressed{background-image: url(%1CloseClick.png);}")
            .arg(pictureDir));
    ui->AutoRepair->setStyleSheet(
        QStringLiteral("#AutoRepair{border:0px;background-position:center;background-repeat:no-repeat;"
                       "border-image: url(%1BackGround.png);}")
            .arg(pictureDir));

    PostMsg::Connect(SIGNAL(SigAutoRepair(int)), this, SLOT(SlotAutoRepair(int)));
    PostMsg::Connect(SIGNAL(SigAutoRepairProgress(int)), this, SLOT(SlotAutoRepairProgress(int)));
    PostMsg::Connect(SIGNAL(SigProgress(int, int)), this, SLOT(SlotProgress(int, int)));
    PostMsg::Connect(SIGNAL(SigRepairCheckUpdate()), this, SLOT(SlotRepairCheckUpdate()));
    ui->NewHong->hide();
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);

    ScaleWidgetFonts(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
}

UpDateRepair::~UpDateRepair()
{
    if (this == repairDialog)
        repairDialogShown = false;
    delete ui;
}

void UpDateRepair::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    ui->ToolText->setText(languageText(home, QStringLiteral("WarnUpdate"), index));
    warnUpdateText = languageText(home, QStringLiteral("WarnUpdate"), index);
    upgradingText = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeRunning"), index);
    upgradeStartText = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeStart"), index);
    notDeviceText = languageText(home, QStringLiteral("NotDevice"), index);
    sameDeviceText = languageText(home, QStringLiteral("SameDevice"), index);
    upgradeFailText = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeFail"), index);
    upgradeSuccessText = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeSuccess"), index);
    cancelText = languageText(common, QStringLiteral("Cancel"), index);
    okText = languageText(common, QStringLiteral("OK"), index);
    noReceiverText = languageText(home, QStringLiteral("NoRecieve"), index);
    noUsbText = languageText(home, QStringLiteral("NoUSB"), index);
    errorFileText = languageText(home, QStringLiteral("ErrorFile"), index);
    multiDongleText = languageText(home, QStringLiteral("MultiDongle"), index);
    multiMouseText = languageText(home, QStringLiteral("MultiMouse"), index);
    readyUpdateText = languageText(home, QStringLiteral("ReadyUpdate"), index);
    recordRefusedText
        = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeRecordRefused"), index);
    recordKeptText = languageText(LanguageTables::update, QStringLiteral("DialogRepairRecordKept"), index);
    updateRecordKeptText
        = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeRecordKept"), index);
    updatedRecordKeptText
        = languageText(LanguageTables::update, QStringLiteral("DialogUpgradeDoneRecordKept"), index);
    repairMouseLeftText
        = languageText(LanguageTables::update, QStringLiteral("DialogRepairRecordKeptMouseLeft"), index);
}

void UpDateRepair::BindKeys()
{
    ui->NewHong_2->setShortcut(QKeySequence(Qt::Key_Return));
    ui->NewHong->setShortcut(QKeySequence(Qt::Key_Escape));
}

void UpDateRepair::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Only the one repair dialog of the settings page counts, not a dialog run for a
    // single upgrade.
    if (this == repairDialog)
        repairDialogShown = isVisible();
}

void UpDateRepair::ShowStartButton(const QString &text)
{
    ui->NewHong_2->move(startButtonPos);
    ui->NewHong_2->setText(text);
    ui->NewHong_2->show();
}

void UpDateRepair::ResetUi()
{
    ShowFirstSize();
    showingResult = false;
    startRefusedShown = false;
    SetTone(Tone::Error);
    ShowStartButton(upgradeStartText);
    ui->NewHong->setText(cancelText);
    ui->NewHong->show();
    ui->CloseButton->show();
    ui->ToolText_2->clear();
    ui->ToolText_2->show();
    ui->progressBar_2->setValue(0);
    ui->progressBar_2->hide();
    BindKeys();
}

void UpDateRepair::ShowReadyState()
{
    ShowFirstSize();
    ShowStartButton(upgradeStartText);
    ui->NewHong->setText(cancelText);
    ui->NewHong->show();
    ui->NewHong->setEnabled(true);
    ui->CloseButton->show();
    ui->CloseButton->setEnabled(true);
    ui->ToolText_2->setText(readyUpdateText);
    SetTone(Tone::Neutral);
    ui->ToolText_2->show();
    ui->progressBar_2->hide();
    BindKeys();
}

void UpDateRepair::ShowIdleState()
{
    ShowFirstSize();
    ShowStartButton(okText);
    ui->NewHong->show();
    ui->NewHong->setEnabled(true);
    ui->CloseButton->show();
    ui->CloseButton->setEnabled(true);
    ui->ToolText_2->show();
    ui->progressBar_2->hide();
    BindKeys();
}

void UpDateRepair::ShowRunningState()
{
    ShowFirstSize();
    showingResult = false;
    startRefusedShown = false;
    ui->NewHong_2->hide();
    ui->NewHong->hide();
    ui->NewHong->setEnabled(false);
    ui->CloseButton->show();
    ui->CloseButton->setEnabled(false);
    // The standing instruction stays above; the message says what is going on.
    ui->ToolText_2->setText(upgradingText);
    SetTone(Tone::Neutral);
    ui->ToolText_2->show();
    ui->progressBar_2->show();
    BindKeys();
}

void UpDateRepair::SetMessage(QString text)
{
    ShowFirstSize();
    ui->ToolText_2->setText(text);
    SetTone(Tone::Error);
}

void UpDateRepair::SetTone(Tone tone)
{
    const QString colour = tone == Tone::Neutral ? ConfigTable::colorRgb(ConfigTable::SkinColor::Label)
        : tone == Tone::Success                  ? QStringLiteral("rgb(80,240,0)")
        : tone == Tone::Partial                  ? QStringLiteral("rgb(255,180,0)")
                                                 : QStringLiteral("rgb(255,0,0)");
    ui->ToolText_2->setStyleSheet(
        QStringLiteral("#ToolText_2{color: %1;background-color:rgba(0,0,0,0);}").arg(colour));
    // A darker amber than the message's, under the bar's white figures.
    const QString sheet = tone == Tone::Partial
        ? barSheet + QStringLiteral("\nQProgressBar::chunk{background-color: rgb(168,104,0);}")
        : barSheet;
    if (ui->progressBar_2->styleSheet() != sheet)
        ui->progressBar_2->setStyleSheet(sheet);
}

void UpDateRepair::SetFolderMessage(const QString &text)
{
    ShowFirstSize();
    setTextWithFolderGrowing(ui->ToolText_2, text, QDir::toNativeSeparators(FirmwareRegistry::Folder()),
        [this](int pixels) { GrowDown(pixels); });
}

void UpDateRepair::GrowDown(int pixels)
{
    ui->ToolText_2->resize(ui->ToolText_2->width(), ui->ToolText_2->height() + pixels);
    const QList<QWidget *> below { ui->progressBar_2, ui->NewHong, ui->NewHong_2 };
    for (QWidget *widget : below)
        widget->move(widget->x(), widget->y() + pixels);
    // The skin's picture is drawn stretched over the frame.
    ui->AutoRepair->resize(ui->AutoRepair->width(), ui->AutoRepair->height() + pixels);
    resize(width(), height() + pixels);
    grownBy += pixels;
}

void UpDateRepair::ShowFirstSize()
{
    if (grownBy != 0)
        GrowDown(-grownBy);
}

void UpDateRepair::HideCancelAndProgress()
{
    ui->NewHong->hide();
    ui->progressBar_2->hide();
}

void UpDateRepair::ShowResult(bool success)
{
    showingResult = true;
    startRefusedShown = false;
    ui->ToolText_2->setText(success ? upgradeSuccessText : upgradeFailText);
    SetTone(success ? Tone::Success : Tone::Error);
    ui->ToolText_2->show();
    ui->NewHong_2->setText(okText);
    ui->NewHong_2->show();
    ui->NewHong_2->setEnabled(true);
    ui->NewHong->hide();
    ui->CloseButton->setEnabled(true);
    // Alone, the button stands in the middle.
    ui->NewHong_2->move((ui->AutoRepair->width() - ui->NewHong_2->width()) / 2, ui->NewHong_2->y());
}

void UpDateRepair::SlotAutoRepair(int index)
{
    ShowResult(index == 0);
    BindKeys();
}

void UpDateRepair::SlotAutoRepairProgress(int index)
{
    ui->progressBar_2->setValue(index);
}

void UpDateRepair::SlotProgress(int schedue, int Discrib)
{
    // An ending is set whole before anything paints: setting the bar's value repaints the
    // bar at once, and with it whatever else waits to be painted, so it comes last.
    int endingValue = -1;
    switch (Discrib) {
    case 0:
        ui->progressBar_2->setValue(schedue);
        break;
    case 1:
        ShowResult(false);
        break;
    case 2:
        ShowResult(true);
        endingValue = 100;
        break;
    case 3:
        ui->NewHong->hide();
        break;
    case 4:
        ui->NewHong->hide();
        ui->progressBar_2->setValue(0);
        break;
    case 5:
        ShowResult(false);
        endingValue = 50;
        break;
    case 6:
        ShowResult(false);
        break;
    case PhaseRecordRefused:
        // Nothing of this start was flashed, whatever an image before it showed.
        ShowResult(false);
        startRefusedShown = true;
        SetFolderMessage(recordRefusedText);
        endingValue = 0;
        break;
    case PhaseRecordKept:
    case PhaseUpdateRecordKept:
    case PhaseUpdatedRecordKept:
    case PhaseRepairRecordKeptMouseLeft:
        // Flashed, the record kept: the repair's words, or the update's.
        ShowResult(true);
        SetFolderMessage(Discrib == PhaseRecordKept ? recordKeptText
                : Discrib == PhaseUpdateRecordKept  ? updateRecordKeptText
                : Discrib == PhaseUpdatedRecordKept ? updatedRecordKeptText
                                                    : repairMouseLeftText);
        // The receiver flashed and the mouse not: neither a success nor a failure. The
        // bar stands at 100 as the run is over, but not in the green of a whole run.
        if (Discrib == PhaseUpdateRecordKept || Discrib == PhaseRepairRecordKeptMouseLeft)
            SetTone(Tone::Partial);
        endingValue = 100;
        break;
    default:
        break;
    }
    BindKeys();
    if (endingValue >= 0)
        ui->progressBar_2->setValue(endingValue);
}

void UpDateRepair::SlotRepairCheckUpdate()
{
    // The device that a run just flashed or broke comes back through hot-plug; the result
    // stays on screen until the dialog is opened again.
    if (showingResult)
        return;
    if (CheckFailedUpgrade())
        ShowReadyState();
}

void UpDateRepair::reject()
{
    // Escape on an ending answers it as OK does.
    if (showingResult && !repairProgressSeen) {
        CloseWithEmits();
        return;
    }
    if (repairRunning || settingsUpgradeRunning)
        return;
    QDialog::reject();
}

void UpDateRepair::CloseWithEmits()
{
    // A run under way cannot be left. Its ending can, at the first click: the settings
    // page's run may show it a tick or two before its last step, which runs now, so that
    // the page and the window are as the ending says once the dialog has gone.
    const bool runGoesOn = showingResult ? settingsUpgradeRunning && !(settingsRunEnder && settingsRunEnder())
                                         : repairRunning || settingsUpgradeRunning;
    if (runGoesOn)
        return;
    // A failed run may have left the device in boot mode: the window goes back to the
    // list. A start refused for its record flashed nothing: the window stays.
    const bool ran = ui->progressBar_2->isVisibleTo(this);
    const bool whole = ran && ui->progressBar_2->value() == 100;
    const bool toTheList = ran && !whole && mainPageActive != 0 && !startRefusedShown;
    // Gone before the window changes under it. Not close(): its close event would come
    // back here through reject().
    QDialog::reject();
    if (whole)
        emit PostMsg::Instance()->SigSetNewVer();
    else if (toTheList)
        emit PostMsg::Instance()->SigChangeMainDialog(0);
}

void UpDateRepair::on_CloseButton_clicked()
{
    if (repairProgressSeen)
        return;
    CloseWithEmits();
}

void UpDateRepair::on_NewHong_clicked()
{
    if (repairProgressSeen)
        return;
    CloseWithEmits();
}

void UpDateRepair::on_NewHong_2_clicked()
{
    if (!repairProgressSeen && ui->progressBar_2->isVisibleTo(this)) {
        CloseWithEmits();
        return;
    }
    if (ui->NewHong_2->text() == okText) {
        close();
        return;
    }
    if (mainPageActive != 0) {
        emit PostMsg::Instance()->SigUpdateStart();
        return;
    }
    StartRepairRun();
}

void UpDateRepair::SetSettingsRunEnder(SettingsRunEnder ender)
{
    settingsRunEnder = ender;
}

bool UpDateRepair::PairByReceiverAddress()
{
    return addressPairing.PairByReceiverAddress(selectionDeviceMirror, repairReceiverClass);
}

void UpDateRepair::ResendReceiverAddress()
{
    addressPairing.ResendReceiverAddress(selectionDeviceMirror, repairReceiverClass);
}

bool UpDateRepair::CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    return findRepairImage(type, version, model, cid, mid);
}

QString UpDateRepair::RefusalText(RepairCheck::Answer answer) const
{
    switch (answer) {
    case RepairCheck::Answer::NoReceiver:
        return noReceiverText;
    case RepairCheck::Answer::NoUsb:
        return noUsbText;
    case RepairCheck::Answer::MultiMouse:
        return multiMouseText;
    case RepairCheck::Answer::MultiDongle:
        return multiDongleText;
    case RepairCheck::Answer::ErrorFile:
        return errorFileText;
    case RepairCheck::Answer::SameDevice:
        return sameDeviceText;
    case RepairCheck::Answer::NotDevice:
    case RepairCheck::Answer::NoBootDevice:
    case RepairCheck::Answer::Ready:
    case RepairCheck::Answer::NoRecord:
        break;
    }
    return notDeviceText;
}

bool UpDateRepair::CheckFailedUpgrade()
{
    const RepairCheck::Answer answer = check.check();
    if (answer == RepairCheck::Answer::Ready)
        return true;
    if (answer == RepairCheck::Answer::NoRecord)
        return false;
    SetMessage(RefusalText(answer));
    ShowIdleState();
    if (answer == RepairCheck::Answer::NoBootDevice || answer == RepairCheck::Answer::SameDevice)
        repairRunning = false;
    return false;
}

void UpDateRepair::StartUpgrade(const DeviceAllInfo &device)
{
    check.prepareAutomaticStart(device);
    StartRepairRun();
}

void UpDateRepair::StartRepairRun()
{
    if (!check.imageReady)
        return;
    // The automatic start upgrades the listed receiver in normal mode; with a device of its
    // model waiting in boot mode the library would flash that one instead, so nothing starts.
    if (check.automaticStart && receiverImageKept() && bootDevicesFor(repairImageList.first()) > 0) {
        SetMessage(sameDeviceText);
        ShowIdleState();
        return;
    }
    repairRunning = true;
    ShowRunningState();
    upgradeIdle = false;
    SettingsImage::holdForFirmwareRun(true);
    repairProgressSeen = false;

    if (check.automaticStart) {
        // The caller's own search kept the image of the receiver's model and version.
        if (!receiverImageKept()) {
            endRunFailed();
            return;
        }
        repairStage = 0;
    } else {
        const uchar mid = uchar(repairMid);
        if (CheckBinUpdate(FirmwareImage::ReceiverType, QString(), check.receiverModel, repairCid, mid)) {
            repairStage = 0;
        } else {
            repairStage = 1;
            if (!CheckBinUpdate(FirmwareImage::MouseType, QString(), repairMouseModel, repairCid, mid)) {
                endRunFailed();
                return;
            }
        }
    }
    check.imageReady = startFirstImage();
    if (!check.imageReady)
        endRunFailed();
}

void UpDateRepair::HandleRepairMessage(const UpgradeMessage &m)
{
    // A run that has already ended (refused, silent too long) takes no late messages.
    if (m.messageClass != UpgradeMessage::UpgradeClass || !repairRunning)
        return;
    PostMsg *hub = PostMsg::Instance();
    if (m.isProgress()) {
        repairProgressSeen = true;
        flash().heard();
        int value = m.value;
        if (repairPlan == 2)
            value = m.value / 2 + (repairStage == 1 ? 50 : 0);
        emit hub->SigAutoRepairProgress(value);
        return;
    }
    if (!m.isDone())
        return;

    if (!m.succeeded()) {
        emit hub->SigAutoRepair(1);
        emit hub->SigUpDateButton(false);
        emit hub->SigProgress(0, 6);
        FirmwareRegistry::WriteUpdateFailInfo(
            repairStage == 0 ? FirmwareImage::ReceiverType : FirmwareImage::MouseType, repairReceiverClass,
            repairCid, repairMid);
        finishRun();
        return;
    }

    // A record the folder keeps reads as none from now on (RemoveUpdateFailInfo), and the
    // result says so: the next start offers the repair again.
    bool recordKept = false;
    if (repairStage == repairLastStage)
        recordKept = !FirmwareRegistry::RemoveUpdateFailInfo();
    else
        FirmwareRegistry::RestoreUpdateFailInfo(flash().recordBefore());
    if (repairStage == 1) {
        endRunSucceeded(recordKept ? PhaseRecordKept : 2);
        return;
    }
    repairStage = 1;
    const bool found
        = CheckBinUpdate(FirmwareImage::MouseType, QString(), repairMouseModel, repairCid, uchar(repairMid));
    bool mousePresent = repairLastStage == 1;
    for (const DeviceAllInfo &info : selectionDeviceList)
        mousePresent = mousePresent || (info.wired && info.mid() == repairMid);
    // A folder that kept the record would take no record for the mouse image either: the
    // run ends with the repair it made, as the repair button (gone with the record) says,
    // and with the mouse's image left unflashed where there was one for it.
    if (!found || !mousePresent || recordKept) {
        endRunSucceeded(!recordKept     ? 2
                : found && mousePresent ? PhaseRepairRecordKeptMouseLeft
                                        : PhaseRecordKept);
        return;
    }
    // The run goes on with the mouse image; it ends, and the pause of hot-plug with it,
    // only at that image's done message.
    if (!startFirstImage())
        endRunFailed();
}
