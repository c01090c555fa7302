#include "widgets/firmware/FormSetting.h"
#include "ui_FormSetting.h"

#include "AppVersion.h"

#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/FactoryReset.h"
#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AddressOpener.h"
#include "core/platform/AppName.h"
#include "core/platform/AutoStart.h"
#include "core/platform/Clock.h"
#include "core/platform/MouseSettingsLauncher.h"
#include "core/platform/Screen.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "core/settings/PictureFile.h"
#include "core/settings/ReceiverModes.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/DialogScope.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/common/UnknownValue.h"
#include "widgets/dialogs/ContainReset.h"
#include "widgets/dialogs/LanguageChoice.h"
#include "widgets/dialogs/LedInfo.h"
#include "widgets/dialogs/UpDataParam.h"
#include "widgets/dialogs/UpDateWarning.h"
#include "widgets/firmware/Match.h"
#include "widgets/firmware/SettingsPageSkin.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/prototypes/InputPicA.h"
#include "widgets/prototypes/InputPicB.h"
#include "widgets/prototypes/LightModeSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QTimer>

FormSetting::FormSetting(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormSetting)
{
    ui->setupUi(this);

    ui->NewLabel->hide();
    ui->Receive_2->hide();

    PostMsg::Connect(SIGNAL(SigLanguageSameB(int)), this, SLOT(SlotLanguageSameB(int)));
    PostMsg::Connect(SIGNAL(SigSetNewVer()), this, SLOT(SetVerText()));
    PostMsg::Connect(SIGNAL(SigLightToFrom(int)), this, SLOT(SlotLightToFrom(int)));
    // The device thread and the worker wait until these have run.
    PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(
        SIGNAL(SigLongRangeMode(bool)), this, SLOT(SlotLongRangeMode(bool)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigForm()), this, SLOT(SlotForm()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormB()), this, SLOT(SlotFormB()));
    PostMsg::Connect(SIGNAL(SigSetver(int)), this, SLOT(SetVer(int)));
    PostMsg::Connect(SIGNAL(SigLabelText(int, QString)), this, SLOT(SlotLabelText(int, QString)));
    PostMsg::Connect(SIGNAL(SigCheckUpdate()), this, SLOT(SlotCheckUpdate()));
    PostMsg::Connect(SIGNAL(SigLabelTextB(QString, QString)), this, SLOT(SlotLabelTextB(QString, QString)));
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetForm()), Qt::BlockingQueuedConnection);
    PostMsg::ConnectTyped(
        &PostMsg::SigUpdateStart, this, &FormSetting::on_Start, Qt::AutoConnection, "FormSetting::on_Start");
    PostMsg::Connect(SIGNAL(SigUpdateFrame(bool)), this, SLOT(SlotUpdateFrame(bool)));
    PostMsg::Connect(SIGNAL(SigContinue(int)), this, SLOT(SlotContinue(int)));
    connect(
        ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &FormSetting::SlotScroolChange);

    pictureDir = PictureFile::skinFolder() + QStringLiteral("/FormSetting/");
    if (!repairDialog) {
        repairDialog = new UpDateRepair(nullptr);
        repairDialog->hide();
    }
    // Answered, the dialog is not offered again by a later version report: the page's
    // button offers it, and the device opened anew.
    connect(repairDialog, &QDialog::finished, this, [this] { offerOnOpening = false; });
    warningDialog = new UpDateWarning(nullptr);
    ledInfo = new LedInfo(nullptr);
    inputPicA = new InputPicA(nullptr);
    inputPicB = new InputPicB(nullptr);
    lightModeSet = new LightModeSet(nullptr);

    optionTransition = ConfigTable::transition();
    buttonColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Button);
    ApplySkin();

    runner = std::make_unique<UpgradeRunner>(*this, static_cast<UpgradeRunView &>(*this), this);
    connect(dongleCheckTimer, &QTimer::timeout, this, &FormSetting::onDongleCheckTimer);
    connect(mouseCheckTimer, &QTimer::timeout, this, &FormSetting::onMouseCheckTimer);

    versionLabelPos = ui->label->pos();
    ui->checkBox->setChecked(
        MacroIni::Instance()->ReadValue(QStringLiteral("AutoStart"), QStringLiteral("Enable")).toInt() == 1);

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
}

FormSetting::~FormSetting()
{
    // A device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
    runner.reset();
    delete lightModeSet;
    delete inputPicB;
    delete inputPicA;
    delete ledInfo;
    delete warningDialog;
    delete ui;
}

void FormSetting::MarkUpgradeRunning()
{
    settingsUpgradeRunning = true;
}

void FormSetting::StopUpgradeTimers()
{
    dongleCheckTimer->stop();
    mouseCheckTimer->stop();
    settingsUpgradeRunning = false;
}

bool FormSetting::IsReceiverUpgrading()
{
    return receiverUpgradeState == 1;
}

bool FormSetting::IsMouseUpgrading()
{
    return mouseUpgradeState == 1;
}

bool FormSetting::IsUpgrading()
{
    return IsReceiverUpgrading() || IsMouseUpgrading();
}

void FormSetting::WaitMs(int ms)
{
    waitProcessingEvents(ms);
}

bool FormSetting::PairByReceiverAddress()
{
    return addressPairing.PairByReceiverAddress(workerDeviceList, receiverClass);
}

void FormSetting::ResendReceiverAddress()
{
    addressPairing.ResendReceiverAddress(workerDeviceList, receiverClass);
}

void FormSetting::mousePressEvent(QMouseEvent * /*event*/)
{
}

void FormSetting::ApplySkin()
{
    SettingsPageSkin::apply(ui, pictureDir, buttonColor);
}

void FormSetting::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    QFont font(QStringLiteral("微软雅黑"));
    qreal size = 10;
    if (fontsScaled == 1)
        size = size * ProcessFrame::fontScaleFactor(Screen::logicalDpiX());
    font.setPointSizeF(size);
    ui->Receive_2->setFont(font);
    fontsScaled = 1;

    struct Row {
        QPoint receiver, button, receiverMark, mouse, mouseMark;
    };
    Row row { { 235, 155 }, { 285, 155 }, { 460, 160 }, { 235, 185 }, { 460, 190 } };
    switch (index) {
    case 0:
        row = { { 215, 155 }, { 280, 170 }, { 460, 160 }, { 215, 185 }, { 460, 190 } };
        break;
    case 1:
    case 2:
    case 5:
        row = { { 150, 155 }, { 280, 170 }, { 460, 160 }, { 150, 185 }, { 460, 190 } };
        break;
    case 3:
        row = { { 350, 155 }, { 430, 170 }, { 530, 160 }, { 350, 185 }, { 460, 190 } };
        break;
    case 4:
        row = { { 280, 155 }, { 330, 170 }, { 460, 160 }, { 280, 185 }, { 460, 190 } };
        break;
    default:
        break;
    }
    ui->label_5->move(row.receiver);
    ui->Receive_2->move(row.button);
    ui->toolButton_2->move(row.receiverMark);
    ui->label_7->move(row.mouse);
    ui->toolButton_3->move(row.mouseMark);

    // The labels file may hold no company record, or a short one.
    const QStringList company = CompanyInfo.value(0);
    const bool chinese = index == 1 || index == 2;
    const QString traditional = index == 2 ? CompanyNameTraditional.value(0) : QString();
    ui->pushButton_4->setText(traditional.isEmpty() ? company.value(chinese ? 1 : 0) : traditional);
    ui->pushButton_3->setText(company.value(chinese ? 2 : 3));

    ui->label->setText(
        languageText(home, QStringLiteral("Version"), index) + QStringLiteral(VARNDEL_VERSION));
    ui->label_2->setText(languageText(Settings, QStringLiteral("Language"), index));
    ui->label_3->setText(languageText(Settings, QStringLiteral("DeviceInfo"), index));
    ui->label_4->setText(languageText(Settings, QStringLiteral("DongleVersion"), index));
    ui->label_6->setText(languageText(Settings, QStringLiteral("MouseVersion"), index));
    ui->label_8->setText(languageText(pair, QStringLiteral("PairTool"), index));
    ui->pushButton_2->setText(languageText(pair, QStringLiteral("Pair"), index));
    upgradeText = languageText(LanguageTables::update, QStringLiteral("Upgrade"), index);
    ui->label_9->setText(languageText(home, QStringLiteral("Others"), index));
    ui->label_10->setText(languageText(home, QStringLiteral("AutoOpen"), index));
    ui->Reset->setText(languageText(Settings, QStringLiteral("Restore"), index));
    ui->pushButton->setText(languageText(home, QStringLiteral("WindowSet"), index));
    noMouseSettingsText = languageText(home, QStringLiteral("NoMouseSettings"), index);

    // Shown by the top window and the tile opener when only the mouse needs new firmware.
    wiredModeText = languageText(home, QStringLiteral("WiredMode"), index);
    noDeviceText = languageText(home, QStringLiteral("NoDevice"), index);
    ui->NewLabel->setHtml(languageText(home, QStringLiteral("LabelTip"), index));
    sameDeviceText = languageText(home, QStringLiteral("SameDevice"), index);
    newTipsText = languageText(keyboardUpdate, QStringLiteral("newTips"), index);
    // A new language offers the upgrade again; a click asks anew.
    ShowUpdateAnswer(false);
    noReceiverText = languageText(home, QStringLiteral("NoRecieve"), index);
    noUsbText = languageText(home, QStringLiteral("NoUSB"), index);
    errorText = languageText(home, QStringLiteral("Error"), index);
    multiMouseText = languageText(home, QStringLiteral("MultiMouse"), index);
    multiDongleText = languageText(home, QStringLiteral("MultiDongle"), index);
    ui->label_12->setText(languageText(Settings, QStringLiteral("Restore"), index));
}

void FormSetting::SlotLanguageSameB(int index)
{
    const QSignalBlocker blocker(ui->comboBox);
    ui->comboBox->setCurrentIndex(index);
}

void FormSetting::SlotScroolChange(int index)
{
    ui->label->move(versionLabelPos.x(), versionLabelPos.y() + index + 10);
}

// These signals carry nothing the page shows.
void FormSetting::SlotRGBValue(DongleRGB * /*Rgb*/)
{
}
void FormSetting::SlotLightToFrom(int /*index*/)
{
}
void FormSetting::SlotLongRangeMode(bool /*Select*/)
{
}
void FormSetting::SlotForm()
{
}
void FormSetting::SlotFormB()
{
}
void FormSetting::SlotFormResetForm()
{
}

// ---- version display ----

void FormSetting::VersionTexts(QString *receiverText, QString *mouseText) const
{
    receiverText->clear();
    mouseText->clear();
    if (!currentDevice.online) {
        *receiverText = currentDevice.usbVersion;
    } else if (currentDevice.wired) {
        if (const DeviceAllInfo *receiver = receiverBesideWiredMouse(false))
            *receiverText = receiver->usbVersion;
        *mouseText = currentDevice.mouseVersion;
    } else {
        *receiverText = currentDevice.usbVersion;
        *mouseText = currentDevice.mouseVersion;
    }
}

void FormSetting::SetWaitingLook()
{
    ui->Receive_2->setStyleSheet(SettingsPageSkin::waitingButtonSheet(buttonColor, pictureDir));
    // Hidden until the first look; from then on the user can click it.
    ui->Receive_2->show();
}

void FormSetting::SetUpToDateLook()
{
    ui->Receive_2->setStyleSheet(SettingsPageSkin::upToDateButtonSheet(buttonColor, pictureDir));
    ui->Receive_2->show();
}

void FormSetting::SetVer(int index)
{
    PostMsg *hub = PostMsg::Instance();
    QString receiverText;
    QString mouseText;
    switch (index) {
    case 0:
        VersionTexts(&receiverText, &mouseText);
        if (QDir(FirmwareImageSearch::BinFolder()).exists()) {
            const int rateCode = openedReceiverClass();
            mouseUpdateAvailable = CheckBinUpdateByType(FirmwareImage::MouseType, mouseText, rateCode);
            receiverUpdateAvailable
                = CheckBinUpdateByType(FirmwareImage::ReceiverType, receiverText, rateCode);
            emit hub->SigUpdateFrame(markWhatIsOwed());
        }
        break;
    case 1:
        receiverWarningCode = 0;
        ui->toolButton_2->hide();
        return;
    case 2:
        mouseWarningCode = 0;
        ui->toolButton_3->hide();
        return;
    case 3:
        ShowUpdateAnswer(false);
        return;
    case 4:
    case 5:
        ShowUpdateAnswer(false);
        receiverWarningCode = mouseWarningCode = 0;
        ui->toolButton_2->hide();
        ui->toolButton_3->hide();
        receiverNoImage = mouseNoImage = false;
        mouseUpgradeActive = receiverUpgradeActive = false;
        if (index == 4)
            return;
        VersionTexts(&receiverText, &mouseText);
        break;
    case 6:
        // A device opened anew: its versions may offer the update at once.
        offerOnOpening = true;
        ui->label_5->clear();
        ui->label_7->setText(UnknownValue);
        emit hub->SigAddVer(1, QString());
        emit hub->SigAddVer(0, QString());
        // The marks go with the versions they were for: a mouse that never reports its
        // version (asleep) would show the update of the device opened before.
        mouseUpdateAvailable = receiverUpdateAvailable = false;
        emit hub->SigAddUpdate(0, false);
        emit hub->SigAddUpdate(1, false);
        return;
    default:
        return;
    }
    ui->label_5->setText(receiverText);
    emit hub->SigAddVer(1, receiverText);
    ui->label_7->setText(valueOrUnknown(mouseText));
    emit hub->SigAddVer(0, mouseText);
}

void FormSetting::ShowUpdateAnswer(bool noNewFirmware)
{
    noNewFirmwareShown = noNewFirmware;
    ui->Receive_2->setText(noNewFirmware ? newTipsText : upgradeText);
}

void FormSetting::SetVerText()
{
    // A run's end: up to date only when nothing is owed any more. A sequence that ended
    // before the mouse (the folder kept the receiver's record) still offers the mouse.
    if (mouseUpdateAvailable || receiverUpdateAvailable)
        showOffers();
    else
        ShowUpdateAnswer(true);
}

void FormSetting::SlotLabelText(int index, QString Text)
{
    if (index == 0) {
        ui->label_5->setText(Text);
        emit PostMsg::Instance()->SigAddVer(1, Text);
        OpenedDevice::change([&](DeviceAllInfo &device) { device.usbVersion = Text; });
    } else if (index == 1) {
        ui->label_7->setText(valueOrUnknown(Text));
        emit PostMsg::Instance()->SigAddVer(0, Text);
        OpenedDevice::change([&](DeviceAllInfo &device) { device.mouseVersion = Text; });
    }
}

void FormSetting::SlotLabelTextB(QString TextA, QString Text)
{
    ui->label_5->setText(TextA);
    emit PostMsg::Instance()->SigAddVer(1, TextA);
    // The button offers whatever either device needs; the home page marks each device
    // apart, and a mouse-only update is no receiver update.
    const bool update = Text == QLatin1String("true");
    emit PostMsg::Instance()->SigAddUpdate(1, update && receiverUpdateAvailable);
    if (update)
        SetWaitingLook();
    else
        SetUpToDateLook();
}

// ---- upgrade check ----

bool FormSetting::ChechIsUpDate()
{
    return check.Run(ui->label_5->text(), shownValue(ui->label_7->text()));
}

bool FormSetting::RunResultShown() const
{
    return repairDialog && repairDialog->isVisible() && repairDialog->ShowsResult();
}

void FormSetting::SlotCheckUpdate()
{
    // The device that a run just flashed or broke comes back through hot-plug.
    if (!repairDialog || RunResultShown())
        return;
    if (ChechIsUpDate())
        repairDialog->ShowReadyState();
}

void FormSetting::SlotUpdateFrame(bool IsVis)
{
    // The version report of the read after a run.
    if (RunResultShown())
        return;
    // A report late for a device the window has let go (back on the list after a failed
    // run's OK, or lent to a pairing) touches no dialog: there the dialog is the list's
    // repair, which such a report must not close, and an offer would be a dead end, its
    // Update starting no run of this page. Opened again, the device offers it anew.
    if (mainPageActive == 0)
        return;
    if (!IsVis) {
        // The dialog shows the run until it ends.
        if (repairDialog && !settingsUpgradeRunning)
            repairDialog->close();
        return;
    }
    // After a run the page's button and the home page offer what is owed; the dialog
    // opens on the user's click, or when a device is opened anew.
    if (!offerOnOpening)
        return;
    OpenRepairDialog();
}

void FormSetting::on_Receive_2_clicked()
{
    OpenRepairDialog();
}

void FormSetting::OpenRepairDialog()
{
    if (noNewFirmwareShown || settingsUpgradeRunning || !repairDialog)
        return;
    receiverNoImage = false;
    // Placed by the size it opens with: an ending that named a folder left it taller.
    repairDialog->ResetUi();
    placeDialogOver(repairDialog, this, -75, -65);
    repairDialog->setModal(true);
    if (ChechIsUpDate()) {
        repairDialog->ShowReadyState();
        repairDialog->show();
        return;
    }
    if (receiverNoImage) {
        ShowUpdateAnswer(true);
        return;
    }
    repairDialog->show();
}

// ---- upgrade runner ----

void FormSetting::on_Receive_clicked()
{
    runner->StartReceiverRun();
}

void FormSetting::on_Mouse_clicked()
{
    runner->StartMouseRun();
}

void FormSetting::on_Start()
{
    runner->Start();
}

void FormSetting::SlotContinue(int /*index*/)
{
    runner->Continue();
}

void FormSetting::onDongleCheckTimer()
{
    RunUpgradeStep(upgradeStep, FirmwareImage::ReceiverType, ui->label_5->text());
}

void FormSetting::onMouseCheckTimer()
{
    RunUpgradeStep(upgradeStep, FirmwareImage::MouseType, shownValue(ui->label_7->text()));
}

void FormSetting::RunUpgradeStep(int step, int type, QString runningVersion)
{
    runner->RunUpgradeStep(step, type, runningVersion);
}

void FormSetting::ShowReceiverResult()
{
    runner->ShowReceiverResult();
}

void FormSetting::ShowMouseResult()
{
    runner->ShowMouseResult();
}

QString FormSetting::shownVersion(bool receiver) const
{
    return shownValue((receiver ? ui->label_5 : ui->label_7)->text());
}

void FormSetting::setWarningMarkShown(bool receiver, bool shown)
{
    (receiver ? ui->toolButton_2 : ui->toolButton_3)->setVisible(shown);
}

bool FormSetting::markWhatIsOwed()
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigAddUpdate(0, mouseUpdateAvailable);
    emit hub->SigAddUpdate(1, receiverUpdateAvailable);
    const bool owed = mouseUpdateAvailable || receiverUpdateAvailable;
    if (owed)
        SetWaitingLook();
    else
        SetUpToDateLook();
    return owed;
}

void FormSetting::showOffers()
{
    // Offered in the offer's words, whatever an earlier end said: its click opens it.
    if (markWhatIsOwed())
        ShowUpdateAnswer(false);
}

void FormSetting::showNoNewFirmware()
{
    ShowUpdateAnswer(true);
}

void FormSetting::showWarningNotice(const QString &text)
{
    placeDialogOver(warningDialog, this, -75, -65);
    warningDialog->setModal(true);
    warningDialog->SetWarningText(text);
    warningDialog->show();
}

bool FormSetting::CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    return findUpgradeImage(type, version, model, cid, mid);
}

bool FormSetting::ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    return hasOtherImage(type, version, model, cid, mid);
}

bool FormSetting::CheckBinUpdateByType(int type, QString version, int rateCode)
{
    return hasOtherImageForCurrentDevice(type, version, rateCode);
}

void FormSetting::on_comboBox_activated(int index)
{
    chooseLanguage(index, &PostMsg::SigLanguageSameA, this, -75, -65);
}

void FormSetting::on_checkBox_clicked(bool checked)
{
    // The box goes back, and the user is told, as a refused language choice is told: the
    // box alone going back says nothing of why.
    auto refused = [this, checked] {
        {
            const QSignalBlocker blocker(ui->checkBox);
            ui->checkBox->setChecked(!checked);
        }
        UpDateWarning notice(nullptr);
        notice.SetWarningText(
            languageText(LanguageTables::Settings, QStringLiteral("DialogAutoStartNotSaved")));
        placeDialogOver(&notice, this, -75, -65);
        runModal(&notice);
    };
    const QString name = QCoreApplication::applicationName();
    const bool done = checked ? AutoStart::enable(name, QCoreApplication::applicationFilePath())
                              : AutoStart::disable(name);
    // The box and the stored choice say what the desktop will do at the next login: an
    // entry that could not be written, or not removed, leaves both as they were.
    if (!done) {
        refused();
        return;
    }
    // The next start shows the box as the store holds it: a choice the store did not take
    // takes the entry back, so box, store and desktop still agree.
    if (!MacroIni::Instance()->WriteValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"),
            checked ? QStringLiteral("1") : QStringLiteral("0"))) {
        if (checked)
            AutoStart::disable(name);
        else
            AutoStart::enable(name, QCoreApplication::applicationFilePath());
        refused();
    }
}

void FormSetting::on_checkBox_2_toggled(bool checked)
{
    if (!uiInputEnabled)
        return;
    if (!UsbFinderC_GetDeviceOnLine(devicePath.constData())) {
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        return;
    }
    UsbFinderC_SetLongRangeMode(devicePath.constData(), checked);
}

void FormSetting::on_pushButton_2_clicked()
{
    {
        Match pairing(nullptr);
        pairing.PreparePairing();
        placeDialogOver(&pairing, this, -70, -30);
        runModal(&pairing);
    }
    // The window may have gone back to the list meanwhile; the list keeps its callback.
    if (mainPageActive != 1)
        return;
    // The pairing took the device callback and maybe the hot-plug callback: give the
    // configuration window its own back, whatever the outcome.
    StartUsbChanged(MainPageUsbChangedCallback, 600);
    RebindAfterPairing(devicePath);
}

void FormSetting::on_pushButton_3_clicked()
{
    AddressOpener::open(ui->pushButton_3->text());
}

void FormSetting::on_pushButton_clicked()
{
    if (MouseSettingsLauncher::launch())
        return;
    UpDateWarning notice(nullptr);
    notice.SetWarningText(noMouseSettingsText);
    placeDialogOver(&notice, this, -75, -65);
    runModal(&notice);
}

void FormSetting::on_Reset_clicked()
{
    ContainReset question(nullptr);
    // Answered after the window went back to the list, it would reset nothing it asked about.
    question.closeWhenTheDeviceIsLetGo();
    // Nor is it about another mouse paired to the receiver meanwhile: it closes unanswered.
    const DialogScope scope(&question, DialogScope::For::Device);
    FactoryReset::run(
        [&] {
            placeDialogOver(&question, this, -75, -65);
            runModal(&question);
            return question.confirmed && scope.holds();
        },
        [&] {
            UpDataParam wait(nullptr);
            wait.StartTimer();
            wait.resetWait = true;
            placeDialogOver(&wait, this, -75, -65);
            runModal(&wait);
        });
}
