/*
 * Runs the settings page: language, auto start, pairing, factory reset and above all the firmware
 * update of receiver and mouse. ChechIsUpDate decides whether the plugged devices allow an update,
 * on_Start picks the first device, and StartRun starts a timer whose ticks take RunUpgradeStep
 * through steps 0 to 4. Library messages must pass AcceptMessage, and a watchdog ends a flash that
 * falls silent. FinishStep cleans up and may chain the other device. Both devices share
 * upgradeStep and upgradeImageList, so only one run may be active at a time.
 */
#include "firmware/FormSetting.h"
#include "ui_FormSetting.h"

#include "app/DialogPlacement.h"
#include "app/Globals.h"
#include "app/PostMsg.h"
#include "app/ProcessFrame.h"
#include "devicelink/DeviceEventDispatcher.h"
#include "devicelink/FactoryReset.h"
#include "devicelink/MainPageUsbChangedCallback.h"
#include "devicelink/OpenedDevice.h"
#include "devicelink/ReceiverModes.h"
#include "devicelink/SettingsImage.h"
#include "dialogs/ContainReset.h"
#include "dialogs/LedInfo.h"
#include "dialogs/UpDataParam.h"
#include "dialogs/UpDateWarning.h"
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareImageSearch.h"
#include "firmware/FirmwareRegistry.h"
#include "firmware/Match.h"
#include "firmware/UpDateRepair.h"
#include "hidusb/HIDUsb.h"
#include "platform/AddressOpener.h"
#include "platform/AppName.h"
#include "platform/AutoStart.h"
#include "platform/Clock.h"
#include "platform/DialogSeam.h"
#include "platform/MouseSettingsLauncher.h"
#include "platform/Screen.h"
#include "prototypes/InputPicA.h"
#include "prototypes/InputPicB.h"
#include "prototypes/LightModeSet.h"
#include "settings/ConfigIni.h"
#include "settings/LabelsFile.h"
#include "settings/LanguageTables.h"
#include "settings/MacroIni.h"
#include "shell/ComboBoxSkin.h"
#include "shell/PictureFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QTimer>

namespace
{
const int LibraryUpgradeArgument = 10000;
const int CheckIntervalMs = 1000;

// The page whose run the upgrade messages belong to.
FormSetting *runningPage = nullptr;

// cidMid holds the mid above the low byte and the cid in it: 0x0312 gives mid 3 and, through
// recordCid, cid 0x12.
int recordMid(const DeviceAllInfo &info)
{
    return info.cidMid >> 8;
}
int recordCid(const DeviceAllInfo &info)
{
    return info.cidMid & 0xFF;
}

// A wired mouse with exactly one more device plugged: that device's receiver entry.
const DeviceAllInfo *receiverBesideWiredMouse(bool needClass)
{
    // Only an exact pair tells which receiver to take, so any other count gives null. needClass
    // also skips a receiver whose kind has no firmware class. The result points into
    // workerDeviceList and must not be kept once that list changes.
    if (workerDeviceList.size() != 2)
        return nullptr;
    for (const DeviceAllInfo &info : workerDeviceList) {
        if (!info.receiverAddress.isEmpty() && !info.wired
            && (!needClass || FormSetting::UpgradeClassOfKind(info.mode) != 0))
            return &info;
    }
    return nullptr;
}

// The receiver's version word as text: "v" + major in decimal + "." + minor in hex.
QString slaveVersionText(int word)
{
    // The minor part is padded to two hex digits: 0x0205 becomes v2.05 and 0x010A becomes v1.0A.
    return QStringLiteral("v%1.%2").arg(word >> 8).arg(
        QString::number(word & 0xFF, 16).rightJustified(2, QLatin1Char('0')).toUpper());
}
} // namespace

FormSetting::FormSetting(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormSetting)
{
    ui->setupUi(this);

    ui->NewLabel->hide();
    ui->Receive_2->hide();
    ui->TitleButton_5->move(40, 430);
    ui->checkBox->move(40, rowBase + 380);
    ui->label_10->move(70, rowBase + 380);
    ui->label_9->move(70, rowBase + 343);
    ui->toolButton->move(40, rowBase + 420);
    ui->pushButton->move(60, rowBase + 420);

    PostMsg::Connect(SIGNAL(SigLanguageSameB(int)), this, SLOT(SlotLanguageSameB(int)));
    PostMsg::Connect(SIGNAL(SigSetNewVer()), this, SLOT(SetVerText()));
    PostMsg::Connect(SIGNAL(SigLightToFrom(int)), this, SLOT(SlotLightToFrom(int)));
    // The device thread and the worker wait until these have run.
    PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(
        SIGNAL(SigLongRangeMode(bool)), this, SLOT(SlotLongRangeMode(bool)), Qt::BlockingQueuedConnection);
    // Qt deadlocks when a blocking queued signal is emitted from the receiver's own thread, so
    // SigForm and the others connected this way must come from another thread. Even an empty slot
    // makes the emitter wait until this page's thread gets to it.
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
    // Created only when none exists yet; the destructor does not delete it, unlike the other
    // dialogs made here.
    if (!repairDialog) {
        repairDialog = new UpDateRepair(nullptr);
        repairDialog->hide();
    }
    warningDialog = new UpDateWarning(nullptr);
    ledInfo = new LedInfo(nullptr);
    inputPicA = new InputPicA(nullptr);
    inputPicB = new InputPicB(nullptr);
    lightModeSet = new LightModeSet(nullptr);

    optionTransition = ConfigTable::transition();
    buttonColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Button);
    // Reads pictureDir and buttonColor, so both must be set by now.
    ApplySkin();

    dongleCheckTimer = new QTimer(this);
    mouseCheckTimer = new QTimer(this);
    connect(dongleCheckTimer, &QTimer::timeout, this, &FormSetting::onDongleCheckTimer);
    connect(mouseCheckTimer, &QTimer::timeout, this, &FormSetting::onMouseCheckTimer);
    // The timers are only prepared here; StartRun starts the one its device needs.
    dongleCheckTimer->setInterval(CheckIntervalMs);
    mouseCheckTimer->setInterval(CheckIntervalMs);

    versionLabelPos = ui->label->pos();
    // Anything that does not read as the number 1 leaves the box unchecked. setChecked does not
    // emit clicked, so on_checkBox_clicked does not write the setting back.
    ui->checkBox->setChecked(
        MacroIni::Instance()->ReadValue(QStringLiteral("AutoStart"), QStringLiteral("Enable")).toInt() == 1);

    // A flash silent for too long ends as failed, as the library itself would report it.
    watchdog = new UpgradeWatchdog([this] { EndFlashFailed(runningImageType); }, this);
    // The filter is a static function without a page of its own; it reaches the page through
    // runningPage, which StartRun sets.
    UpgradeProtocol::SetSettingsMessageFilter(&FormSetting::AcceptMessage);

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal reports only later changes, so the present language is applied once by hand.
    SlotAllLanguage(languageIndex);
}

FormSetting::~FormSetting()
{
    // A device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
    // Otherwise a late library message would reach a deleted page through this pointer. It is
    // compared first because another page may have started a run since.
    if (runningPage == this)
        runningPage = nullptr;
    UpgradeProtocol::SetSettingsMessageFilter(nullptr);
    delete lightModeSet;
    delete inputPicB;
    delete inputPicA;
    delete ledInfo;
    delete warningDialog;
    delete ui;
}

void FormSetting::MarkUpgradeRunning()
{
    upgradeRunning = true;
}

void FormSetting::StopUpgradeTimers()
{
    dongleCheckTimer->stop();
    mouseCheckTimer->stop();
    upgradeRunning = false;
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

// Takes the press without acting on it; the default handler would ignore the event and let it
// travel on to the parent.
void FormSetting::mousePressEvent(QMouseEvent * /*event*/)
{
}

void FormSetting::ApplySkin()
{
    const QString labelColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    const QString selectColor = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboSelect);
    const QString textColor = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboText);
    const QString backColor = ConfigTable::colorTriple(ConfigTable::SkinColor::ComboBackground);
    const QString &p = pictureDir;

    const QString labelSheet = QStringLiteral("QLabel{color: rgb(%1;);}").arg(labelColor);
    for (QLabel *label : { ui->label, ui->label_2, ui->label_3, ui->label_4, ui->label_5, ui->label_6,
             ui->label_7, ui->label_8, ui->label_9, ui->label_10 })
        label->setStyleSheet(labelSheet);
    const QString pairSheet = QStringLiteral(
        "%1{border:0px;background-position:center;background-repeat:no-repeat;color: rgb(%2;);"
        "background-image: url(%3PariButton.png);}");
    ui->pushButton_2->setStyleSheet(pairSheet.arg(QStringLiteral("QPushButton"), buttonColor, p));
    ui->Reset->setStyleSheet(pairSheet.arg(QStringLiteral("QToolButton"), buttonColor, p));
    const QString linkSheet = QStringLiteral(
        "QPushButton{border:none;background:transparent;color: rgb(%1;);text-align : %2;padding-right:1px;}");
    ui->pushButton->setStyleSheet(linkSheet.arg(labelColor, QStringLiteral("left")));
    ui->pushButton_3->setStyleSheet(linkSheet.arg(labelColor, QStringLiteral("right")));
    ui->pushButton_4->setStyleSheet(linkSheet.arg(labelColor, QStringLiteral("right")));
    for (QToolButton *title :
        { ui->TitleButton_2, ui->TitleButton_3, ui->TitleButton_4, ui->TitleButton_5, ui->TitleButton_8 })
        title->setStyleSheet(
            QStringLiteral("#%1{border-image: url(%2Title.png);}").arg(title->objectName(), p));
    ui->toolButton->setStyleSheet(QStringLiteral("#toolButton{border-image: url(%1Mouse.png);}").arg(p));
    ui->comboBox->setStyleSheet(QStringLiteral(
        "QComboBox{border:1px solid gray;color: rgb(%1);border-image: url(%2ComboboxBack.png);}"
        "QComboBox:disabled{color: rgb(63, 63, 63);}"
        "QComboBox::drop-down{border-radius:5px;background: rgb(%3);}"
        "QComboBox::down-arrow{image: url(%2Menu.png);right:8px;}"
        "QComboBox::down-arrow:on{image: url(%2MenuClicked.png);}"
        "QComboBox QAbstractItemView::item{height:25px;}"
        "QComboBox QAbstractItemView{outline:0px;border:1px solid gray;color: rgb(%1);"
        "border-image: url(%2ComboboxTextBack.png);selection-background-color: rgb(%4);}")
                                    .arg(textColor, p, backColor, selectColor));
    ui->checkBox->setStyleSheet(
        QStringLiteral("#checkBox{color: rgb(255, 255, 255);}"
                       "#checkBox::indicator:unchecked{image: url(%1CheckBox.png);}"
                       "#checkBox::indicator:checked{image: url(%1CheckBoxChecked.png);}")
            .arg(p));
    const QString markSheet
        = QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                         "color: rgb(255,106,0);background-image: url(%1Picture.png);}")
              .arg(p);
    ui->toolButton_2->setStyleSheet(markSheet);
    ui->toolButton_3->setStyleSheet(markSheet);
    // The marks appear when step 1 of a run does not find exactly one device to flash.
    ui->toolButton_2->hide();
    ui->toolButton_3->hide();

    ui->scrollArea->setFrameShape(QFrame::NoFrame);
    ui->scrollAreaWidgetContents->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));

    ComboBoxSkin::setPopupList(ui->comboBox, ComboBoxSkin::popupStyleSheet());
    ui->comboBox->setMaxVisibleItems(5);
}

void FormSetting::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    QFont font(QStringLiteral("微软雅黑"));
    // Starts from 10 on each call, so the screen factor never multiplies an already scaled size. A
    // call that finds fontsScaled not yet 1 keeps the plain 10 points; later calls apply the
    // factor.
    qreal size = 10;
    if (fontsScaled == 1)
        size = size * ProcessFrame::fontScaleFactor(Screen::logicalDpiX());
    font.setPointSizeF(size);
    ui->Receive_2->setFont(font);
    fontsScaled = 1;

    struct Row {
        QPoint receiver, button, receiverMark, mouse, mouseMark;
    };
    // An index outside 0 to 5 keeps these positions. Each case replaces the whole row, so a new
    // language has to give all five points.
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
    // Only index 2 looks for the traditional name. Without one it falls back to entry 1 of the
    // company record, the name index 1 shows; the other languages take entry 0.
    const QString traditional = index == 2 ? CompanyNameTraditional.value(0) : QString();
    ui->pushButton_4->setText(traditional.isEmpty() ? company.value(chinese ? 1 : 0) : traditional);
    // on_pushButton_3_clicked opens exactly this text, so it has to stay an address and not become
    // a caption.
    ui->pushButton_3->setText(company.value(chinese ? 2 : 3));

    ui->label->setText(languageText(home, QStringLiteral("Version"), index) + QStringLiteral("1.0.2.0"));
    ui->label_2->setText(languageText(Settings, QStringLiteral("Language"), index));
    ui->label_3->setText(languageText(Settings, QStringLiteral("DeviceInfo"), index));
    ui->label_4->setText(languageText(Settings, QStringLiteral("DongleVersion"), index));
    ui->label_6->setText(languageText(Settings, QStringLiteral("MouseVersion"), index));
    ui->label_8->setText(languageText(pair, QStringLiteral("PairTool"), index));
    ui->pushButton_2->setText(languageText(pair, QStringLiteral("Pair"), index));
    // Kept in a member because SetVer puts it back on the button after newTipsText stood there.
    upgradeText = languageText(LanguageTables::update, QStringLiteral("Upgrade"), index);
    ui->Receive_2->setText(upgradeText);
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
    // Also serves as a mark: while Receive_2 shows this text, OpenRepairDialog does nothing. A
    // language change puts upgradeText on the button and so lifts the mark.
    newTipsText = languageText(keyboardUpdate, QStringLiteral("newTips"), index);
    noReceiverText = languageText(home, QStringLiteral("NoRecieve"), index);
    noUsbText = languageText(home, QStringLiteral("NoUSB"), index);
    errorText = languageText(home, QStringLiteral("Error"), index);
    multiMouseText = languageText(home, QStringLiteral("MultiMouse"), index);
    multiDongleText = languageText(home, QStringLiteral("MultiDongle"), index);
    ui->label_12->setText(languageText(Settings, QStringLiteral("Restore"), index));
}

void FormSetting::SlotLanguageSameB(int index)
{
    // Keeps listeners of the box quiet while it only follows a choice made elsewhere.
    const QSignalBlocker blocker(ui->comboBox);
    ui->comboBox->setCurrentIndex(index);
}

void FormSetting::SlotScroolChange(int index)
{
    // Counts from the position remembered at construction, not from the present one, so repeated
    // scrolling does not add up: from y 500, scroll value 40 gives 550 and scroll value 0 gives
    // 510.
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

// The class is the rate code of the kind: 0 gives 1, 4 gives 2, 1 gives 4 and 5 gives 8. Result 0
// means that the kind has no receiver firmware, and the callers test for it.
int FormSetting::UpgradeClassOfKind(int kind)
{
    // Kind 3 shows as an 8 kHz tile but has no firmware class of its own.
    return kind == 3 ? 0 : receiverRateCode(uint8_t(kind));
}

// ---- version display ----

void FormSetting::VersionTexts(QString *receiverText, QString *mouseText) const
{
    // Both are emptied first because some cases fill only one. Offline, the mouse text stays
    // empty; with a wired mouse, the receiver text is filled only if a receiver is the one other
    // device plugged in.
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

int FormSetting::ReceiverClass() const
{
    // For a wired mouse the current device's mode is not the receiver's, so the class comes from
    // the receiver plugged beside it, or is 0 when there is none.
    if (!currentDevice.wired)
        return UpgradeClassOfKind(currentDevice.mode);
    const DeviceAllInfo *receiver = receiverBesideWiredMouse(true);
    return receiver ? UpgradeClassOfKind(receiver->mode) : 0;
}

void FormSetting::SetWaitingLook()
{
    ui->Receive_2->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                       "color: rgb(%1;);background-image: url(%2WaitUpdate.png);}"
                       "QToolButton::hover{background-image: url(%2WaitUpdateHover.png);}")
            .arg(buttonColor, pictureDir));
    // Hidden until the first look; from then on the user can click it.
    ui->Receive_2->show();
}

void FormSetting::SetUpToDateLook()
{
    ui->Receive_2->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                       "color: rgb(%1;);border-image: url(%2Confirm.png);}")
            .arg(buttonColor, pictureDir));
    ui->Receive_2->show();
}

// index is a command. 0 refreshes the versions and searches for updates, 1 drops the receiver's
// warning and 2 the mouse's, 3 puts the upgrade text back, 4 and 5 also clear the marks and flags
// of the last run, and 6 empties both versions. Only 0 and 5 leave the switch by break and reach
// the version display below it.
void FormSetting::SetVer(int index)
{
    PostMsg *hub = PostMsg::Instance();
    QString receiverText;
    QString mouseText;
    switch (index) {
    case 0:
        VersionTexts(&receiverText, &mouseText);
        // Without the firmware folder the availability flags and the look of the button stay as
        // they were.
        if (QDir(FirmwareImageSearch::BinFolder()).exists()) {
            const int rateCode = ReceiverClass();
            mouseUpdateAvailable = CheckBinUpdateByType(FirmwareImage::MouseType, mouseText, rateCode);
            receiverUpdateAvailable
                = CheckBinUpdateByType(FirmwareImage::ReceiverType, receiverText, rateCode);
            emit hub->SigAddUpdate(0, mouseUpdateAvailable);
            emit hub->SigAddUpdate(1, receiverUpdateAvailable);
            if (mouseUpdateAvailable || receiverUpdateAvailable) {
                // SlotUpdateFrame is connected to this signal, so a found update opens the repair
                // dialog without a click.
                emit hub->SigUpdateFrame(true);
                SetWaitingLook();
            } else {
                emit hub->SigUpdateFrame(false);
                SetUpToDateLook();
            }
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
        ui->Receive_2->setText(upgradeText);
        return;
    case 4:
    case 5:
        ui->Receive_2->setText(upgradeText);
        receiverWarningCode = mouseWarningCode = 0;
        ui->toolButton_2->hide();
        ui->toolButton_3->hide();
        receiverNoImage = mouseNoImage = false;
        // UpDataParam sends command 4 when its wait time is over, so the flags of an earlier run
        // also go with a plain device wait.
        mouseUpgradeActive = receiverUpgradeActive = false;
        if (index == 4)
            return;
        VersionTexts(&receiverText, &mouseText);
        break;
    case 6:
        ui->label_5->clear();
        ui->label_7->clear();
        emit hub->SigAddVer(1, QString());
        emit hub->SigAddVer(0, QString());
        return;
    default:
        return;
    }
    ui->label_5->setText(receiverText);
    emit hub->SigAddVer(1, receiverText);
    ui->label_7->setText(mouseText);
    emit hub->SigAddVer(0, mouseText);
}

void FormSetting::SetVerText()
{
    ui->Receive_2->setText(newTipsText);
}

void FormSetting::SlotLabelText(int index, QString Text)
{
    // Two numberings meet here: this slot takes 0 for the receiver and 1 for the mouse, while
    // SigAddVer takes 1 for the receiver and 0 for the mouse.
    if (index == 0) {
        ui->label_5->setText(Text);
        emit PostMsg::Instance()->SigAddVer(1, Text);
        OpenedDevice::change([&](DeviceAllInfo &device) { device.usbVersion = Text; });
    } else if (index == 1) {
        ui->label_7->setText(Text);
        emit PostMsg::Instance()->SigAddVer(0, Text);
        OpenedDevice::change([&](DeviceAllInfo &device) { device.mouseVersion = Text; });
    }
}

void FormSetting::SlotLabelTextB(QString TextA, QString Text)
{
    ui->label_5->setText(TextA);
    emit PostMsg::Instance()->SigAddVer(1, TextA);
    // The flag travels as text, and only exactly true in lower case counts as an update.
    const bool update = Text == QLatin1String("true");
    emit PostMsg::Instance()->SigAddUpdate(1, update);
    if (update)
        SetWaitingLook();
    else
        SetUpToDateLook();
}

// ---- upgrade check ----

void FormSetting::PlaceOverPage(QWidget *dialog)
{
    // Centres the dialog and then shifts it 75 left and 65 up: a 400 by 300 dialog over a 1000 by
    // 700 page at (100, 100) lands at (325, 235).
    const QPoint g = mapToGlobal(QPoint(0, 0));
    dialog->move(
        g.x() + (width() - dialog->width()) / 2 - 75, g.y() + (height() - dialog->height()) / 2 - 65);
}

// Returns false in every case, so a check can give its reason and end in one statement.
bool FormSetting::Refuse(const QString &text)
{
    repairDialog->SetMessage(text);
    repairDialog->ShowIdleState();
    return false;
}

// Branches on the number of plugged devices. Two must be a wired mouse and a receiver with the
// same mid. A single one passes only as the repair of a recorded failed flash, and none or more
// than two are refused. After true, upgradePlan holds 2 when both devices have an image and 1 when
// one has.
bool FormSetting::ChechIsUpDate()
{
    // A search now would empty upgradeImageList under the image being flashed.
    if (settingsUpgradeRunning || !repairDialog)
        return false;
    receiverClass = 0;
    mouseRepair = 0;

    // The record reads type, class, cid, mid. Empty parts are kept so that an empty class does not
    // shift the fields after it. An empty record splits into one part, not four, and so counts as
    // no record.
    const QStringList record
        = FirmwareRegistry::ReadUpdateFailInfo().split(QLatin1Char(','), Qt::KeepEmptyParts);
    const bool recordValid = record.size() == 4;
    const int recordType = recordValid ? record.at(0).toInt() : 0;
    const QString classText = recordValid ? record.at(1) : QString();
    const int recordCidValue = recordValid ? record.at(2).toInt() : 0;
    const int recordMidValue = recordValid ? record.at(3).toInt() : 0;

    driveGroup = ConfigTable::driveGroup(currentDevice.driveIndex);
    const QString mouseModel = ConfigTable::mouseModel(currentDevice.driveIndex);
    const uchar mid = uchar(ConfigTable::mid(currentDevice.driveIndex));
    const QString receiverVersion = ui->label_5->text();
    const QString mouseVersion = ui->label_7->text();

    const int entries = workerDeviceList.size();
    if (entries == 2) {
        const DeviceAllInfo &a = workerDeviceList.at(0);
        const DeviceAllInfo &b = workerDeviceList.at(1);
        if (!a.wired && !b.wired)
            return Refuse(noUsbText);
        if (recordMid(a) != recordMid(b))
            return Refuse(noReceiverText);
        bool qualified = false;
        for (const DeviceAllInfo &info : workerDeviceList) {
            if (!info.receiverAddress.isEmpty() && !info.wired && UpgradeClassOfKind(info.mode) != 0) {
                receiverClass = UpgradeClassOfKind(info.mode);
                receiverModel = ConfigTable::receiverModel(currentDevice.driveIndex, receiverClass);
                qualified = true;
                break;
            }
        }
        if (!qualified)
            return Refuse(noReceiverText);
        // Both searches run even when the first one succeeds, because together they set the plan:
        // both found gives 2, one alone gives 1.
        const bool r
            = CheckBinUpdate(FirmwareImage::ReceiverType, receiverVersion, receiverModel, configCid, mid);
        const bool m = CheckBinUpdate(FirmwareImage::MouseType, mouseVersion, mouseModel, configCid, mid);
        mouseUpdateAvailable = m;
        if (r || m) {
            upgradePlan = r && m ? 2 : 1;
            return true;
        }
        // Tells OpenRepairDialog that nothing newer exists, so it marks the button with
        // newTipsText and does not open the dialog.
        receiverNoImage = true;
        return Refuse(newTipsText);
    }
    if (entries > 2) {
        int wired = 0;
        for (const DeviceAllInfo &info : workerDeviceList)
            wired += info.wired ? 1 : 0;
        // With three devices of which one is wired, the message names the receivers. When two are
        // wired as well, as with four devices, the mouse message below replaces it.
        if (entries - wired >= 2)
            repairDialog->SetMessage(multiDongleText);
        if (wired >= 2)
            return Refuse(multiMouseText);
        repairDialog->ShowIdleState();
        return false;
    }
    if (entries == 0)
        return Refuse(errorText);

    const DeviceAllInfo &entry = workerDeviceList.first();
    if (!recordValid)
        return Refuse(entry.wired ? noReceiverText : noUsbText);
    // The listed device is the partner of the one that failed: a wired mouse when the receiver's
    // flash failed, a receiver when the mouse's did. Its mid must match the record, or the repair
    // would start with a foreign pair.
    if (recordType == FirmwareImage::ReceiverType) {
        if (!entry.wired || recordMid(entry) != recordMidValue)
            return Refuse(noUsbText);
    } else if (recordType == FirmwareImage::MouseType) {
        mouseRepair = 1;
        if (entry.wired || recordMid(entry) != recordMidValue)
            return Refuse(noReceiverText);
    } else {
        return Refuse(errorText);
    }
    // Any other text leaves receiverClass at 0.
    if (classText == QLatin1String("1") || classText == QLatin1String("2") || classText == QLatin1String("4")
        || classText == QLatin1String("8")) {
        receiverClass = classText.toInt();
        repairReceiverModel = ConfigTable::receiverModel(currentDevice.driveIndex, classText.toInt());
    }
    if (recordCid(entry) != recordCidValue)
        return Refuse(errorText);
    if (recordType == FirmwareImage::ReceiverType)
        CheckBinUpdate(FirmwareImage::ReceiverType, QString(), repairReceiverModel, recordCidValue, mid);
    else
        CheckBinUpdate(FirmwareImage::MouseType, QString(), mouseModel, recordCidValue, mid);
    // Without the failed image there is nothing to ask the boot-mode devices about.
    if (upgradeImageList.isEmpty())
        return Refuse(errorText);
    // Copied out of the list because the search for the partner below fills upgradeImageList anew.
    const QByteArray image = upgradeImageList.first();
    int count = 5;
    UsbUpgradeC_FindBootDevices(reinterpret_cast<const uint8_t *>(image.constData()), image.size(), &count);
    if (count == 0)
        return Refuse(noDeviceText);
    // With two matching devices in boot mode nothing tells which one failed, so just one is
    // accepted.
    if (count != 1)
        return Refuse(sameDeviceText);
    // Looks for the partner's image too, so that one repair can bring both devices up to date.
    // What it leaves in upgradeImageList does not matter, because the steps of the run search
    // again.
    const bool other = recordType == FirmwareImage::ReceiverType
        ? CheckBinUpdate(FirmwareImage::MouseType, mouseVersion, mouseModel, configCid, mid)
        : CheckBinUpdate(FirmwareImage::ReceiverType, receiverVersion, repairReceiverModel, configCid, mid);
    upgradePlan = other ? 2 : 1;
    // The receiver's success chains the mouse image only when it is marked available; the
    // failure that left the record cleared that mark, and the version display may not
    // have run since.
    if (recordType == FirmwareImage::ReceiverType)
        mouseUpdateAvailable = other;
    return true;
}

void FormSetting::SlotCheckUpdate()
{
    if (ChechIsUpDate())
        repairDialog->ShowReadyState();
}

void FormSetting::SlotUpdateFrame(bool IsVis)
{
    if (!IsVis) {
        // The dialog shows the run until it ends.
        if (repairDialog && !settingsUpgradeRunning)
            repairDialog->close();
        return;
    }
    OpenRepairDialog();
}

void FormSetting::on_Receive_2_clicked()
{
    OpenRepairDialog();
}

void FormSetting::OpenRepairDialog()
{
    // newTipsText on the button means that an earlier check or run found no image. SetVer or a
    // language change puts upgradeText back and opens the way again.
    if (ui->Receive_2->text() == newTipsText || settingsUpgradeRunning || !repairDialog)
        return;
    // Cleared before the check, which sets it again when nothing is newer; an old result would
    // otherwise keep the dialog shut.
    receiverNoImage = false;
    PlaceOverPage(repairDialog);
    repairDialog->setModal(true);
    // Reset before the check, because a refusal writes its reason into the dialog that is shown
    // afterwards.
    repairDialog->ResetUi();
    if (ChechIsUpDate()) {
        repairDialog->ShowReadyState();
        repairDialog->show();
        return;
    }
    if (receiverNoImage) {
        ui->Receive_2->setText(newTipsText);
        return;
    }
    repairDialog->show();
}

// ---- upgrade runner ----

bool FormSetting::AcceptMessage(const UpgradeMessage &message)
{
    FormSetting *page = runningPage;
    // A refused start may still answer, and a run that timed out is over: neither
    // belongs to a flash of this page any more.
    if (!page || !page->acceptingMessages)
        return false;
    // The final message closes the gate, so whatever the library sends after it is refused. Any
    // earlier one arms the watchdog anew, which makes it measure silence and not the length of the
    // flash.
    if (message.isDone()) {
        page->acceptingMessages = false;
        page->watchdog->disarm();
    } else {
        page->watchdog->arm();
    }
    return true;
}

// Only prepares the run. The first step comes with the first timer tick, 1000 ms later, so a
// caller that returns from here has not flashed anything yet but finds settingsUpgradeRunning set.
void FormSetting::StartRun(int type)
{
    const bool receiver = type == FirmwareImage::ReceiverType;
    settingsUpgradeRunning = true;
    runningPage = this;
    upgradeStep = 0;
    if (receiver) {
        receiverWarningCode = 0;
        ui->toolButton_2->hide();
        // The run's own warning was cleared above; this drops the one of the other device, here
        // the mouse.
        SetVer(2);
    } else {
        mouseWarningCode = 0;
        ui->toolButton_3->hide();
        SetVer(1);
    }
    upgradeIdle = false;
    (receiver ? dongleCheckTimer : mouseCheckTimer)->start();
    (receiver ? receiverUpgradeActive : mouseUpgradeActive) = true;
}

void FormSetting::on_Receive_clicked()
{
    // Worked out again for this run, since the devices may have changed since the check. A class
    // of 0 is not refused here: step 1 then tries the class 1 image.
    receiverClass = 0;
    if (currentDevice.wired) {
        if (const DeviceAllInfo *receiver = receiverBesideWiredMouse(true))
            receiverClass = UpgradeClassOfKind(receiver->mode);
    } else {
        receiverClass = UpgradeClassOfKind(currentDevice.mode);
    }
    // The mouse's run uses the same step counter and image list, so the receiver must not start
    // beside it.
    if (receiverNoImage || mouseUpgradeActive)
        return;
    StartRun(FirmwareImage::ReceiverType);
}

void FormSetting::on_Mouse_clicked()
{
    if (currentDevice.wired) {
        // With a wired mouse, the first listed device has to be wired and carry the same mid as
        // the current one; otherwise the image would be meant for another mouse.
        if (workerDeviceList.isEmpty() || !workerDeviceList.first().wired
            || recordMid(workerDeviceList.first()) != recordMid(currentDevice)) {
            emit PostMsg::Instance()->SigProgress(0, 5);
            // Tells on_Start and FinishStep that the dialog has had its message, so that they do
            // not send a second one over it.
            refusalShown = true;
            return;
        }
    }
    if (mouseNoImage) {
        ui->Receive_2->setText(newTipsText);
        return;
    }
    if (receiverUpgradeActive)
        return;
    StartRun(FirmwareImage::MouseType);
}

void FormSetting::on_Start()
{
    // The dialog's start during a run changes nothing.
    if (settingsUpgradeRunning)
        return;
    // Step 1 adds these counts up; one left from an earlier run would count as a device that is no
    // longer there.
    bootCountDM = bootCountD2M = bootCountD4M = bootCountD8M = 0;
    // What an earlier run left must not chain this one: only "no image" carries over.
    receiverUpgradeState = receiverNoImage ? UpgradeNoImage : UpgradeNotStarted;
    mouseUpgradeState = mouseNoImage ? UpgradeNoImage : UpgradeNotStarted;
    chainedRun = false;
    refusalShown = false;
    repairDialog->ShowRunningState();

    const uchar mid = uchar(ConfigTable::mid(currentDevice.driveIndex));
    // Chooses the first device. Normally that is the receiver. The mouse goes first when it is the
    // one to repair and no receiver image is found, or through SlotContinue when the receiver is
    // known to have no image.
    const bool found = CheckBinUpdate(
        FirmwareImage::ReceiverType, ui->label_5->text(), repairReceiverModel, configCid, mid);
    if (!found && mouseRepair == 1) {
        showWarningDialog = true;
        on_Mouse_clicked();
    } else if (mouseUpgradeActive || receiverNoImage) {
        if (receiverNoImage) {
            SetUpToDateLook();
            emit PostMsg::Instance()->SigAddUpdate(0, false);
            emit PostMsg::Instance()->SigAddUpdate(1, false);
            // receiverUpgradeState was set to UpgradeNoImage above, one of the two states
            // SlotContinue accepts before it starts the mouse.
            SlotContinue(0);
        }
    } else {
        StartRun(FirmwareImage::ReceiverType);
        return;
    }
    // No run began and nobody told the dialog why; without this message it would keep the running
    // look given to it above.
    if (!settingsUpgradeRunning && !refusalShown)
        emit PostMsg::Instance()->SigProgress(0, 1);
}

// Starts the second device once the first is done or had no image. Each half asks for the other
// device's state, so a first image that failed or was not started chains nothing. For example, a
// finished receiver with mouseUpdateAvailable set leads to the mouse's run.
void FormSetting::SlotContinue(int /*index*/)
{
    bootCountDM = bootCountD2M = bootCountD4M = bootCountD8M = 0;
    if (settingsUpgradeRunning)
        return;
    if (mouseUpdateAvailable
        && (receiverUpgradeState == UpgradeDone || receiverUpgradeState == UpgradeNoImage)) {
        showWarningDialog = true;
        on_Mouse_clicked();
        // Copied from the run flag and not simply set, because on_Mouse_clicked may have refused
        // to start.
        chainedRun = settingsUpgradeRunning;
    }
    if (settingsUpgradeRunning)
        return;
    if (receiverUpdateAvailable
        && (mouseUpgradeState == UpgradeDone || mouseUpgradeState == UpgradeNoImage)) {
        showWarningDialog = true;
        on_Receive_clicked();
        chainedRun = settingsUpgradeRunning;
    }
}

void FormSetting::onDongleCheckTimer()
{
    RunUpgradeStep(upgradeStep, FirmwareImage::ReceiverType, ui->label_5->text());
}

void FormSetting::onMouseCheckTimer()
{
    RunUpgradeStep(upgradeStep, FirmwareImage::MouseType, ui->label_7->text());
}

bool FormSetting::StartFlash(int type)
{
    // A member keeps these bytes alive after this call returns, while the library may still read
    // through the raw pointer it is given. FinishStep lets go of them.
    flashingImage = upgradeImageList.isEmpty() ? QByteArray() : upgradeImageList.first();
    if (flashingImage.isEmpty())
        return false;
    runningImageType = type;
    // Flashing before the start: the library may answer before the next tick.
    (type == FirmwareImage::ReceiverType ? receiverUpgradeState : mouseUpgradeState) = UpgradeFlashing;
    acceptingMessages = true;
    // Gate and watchdog are both ready before the library starts, since its first message may come
    // before the start call returns.
    watchdog->arm();
    // The record is there before the library starts, so that a flash cut short by a power
    // loss or a crash still offers the repair; the image's success removes it.
    const QString recordBefore
        = FirmwareRegistry::MarkFlashStarting(runningImageType, receiverClass, configCid, configMid);
    const bool started
        = UsbUpgrade_Start(reinterpret_cast<const uint8_t *>(flashingImage.constData()), flashingImage.size(),
            type == FirmwareImage::ReceiverType ? ReceiverUpgradeCallback : MouseUpgradeCallback,
            LibraryUpgradeArgument);
    // A refused start takes gate and watchdog back and restores the earlier record, so an older
    // failed flash is still offered for repair.
    if (!started) {
        acceptingMessages = false;
        watchdog->disarm();
        FirmwareRegistry::RestoreUpdateFailInfo(recordBefore);
    }
    return started;
}

void FormSetting::EndFlashFailed(int type)
{
    int &state = type == FirmwareImage::ReceiverType ? receiverUpgradeState : mouseUpgradeState;
    // The watchdog may fire when the final message has already arrived; the gate is closed by then
    // and the run does not end twice.
    if (!acceptingMessages || state != UpgradeFlashing)
        return;
    // Closed before the failure is handled, so a late message of the library cannot touch the
    // ended run.
    acceptingMessages = false;
    watchdog->disarm();
    // As the library's own failure: the record, the marker file and the failure phase.
    UpgradeMessage failed;
    failed.messageClass = UpgradeMessage::UpgradeClass;
    failed.kind = UpgradeMessage::Done;
    failed.value = 0;
    UpgradeProtocol::HandleSettingsMessage(failed);
}

// One call per timer tick. Step 0 searches image and devices, 1 demands exactly one device and
// starts the flash, 2 lets a tick pass, 3 waits for the result and 4 finishes. A step names its
// successor in upgradeStep and returns, which leaves the event loop free between ticks. The two
// result views also set step 4, so they must not be called while the run is to go on.
void FormSetting::RunUpgradeStep(int step, int type, QString runningVersion)
{
    const bool receiver = type == FirmwareImage::ReceiverType;
    int &state = receiver ? receiverUpgradeState : mouseUpgradeState;
    bool &noImage = receiver ? receiverNoImage : mouseNoImage;
    const int driveIndex = currentDevice.driveIndex;
    const QString group = ConfigTable::driveGroup(driveIndex);
    const uchar mid = uchar(ConfigTable::mid(driveIndex));
    auto resultView = [&] {
        if (receiver)
            ShowReceiverResult();
        else
            ShowMouseResult();
    };

    switch (step) {
    case 0: {
        // Taken at the start of the run; step 1 searches with the same values and StartFlash
        // writes them into the failure record.
        configCid = ConfigTable::cid();
        configMid = ConfigTable::mid(driveIndex);
        bool found = false;
        if (!receiver) {
            found = CheckBinUpdate(FirmwareImage::MouseType, runningVersion,
                ConfigTable::mouseModel(driveIndex), configCid, mid);
        } else {
            // Together with the four boot counts this list gives step 1 its number of receivers,
            // so paths of an earlier run have to go.
            receiverPaths.clear();
            const QString model = ConfigTable::receiverModel(driveIndex, receiverClass);
            if (!model.isEmpty()) {
                // The version is left empty, because this image serves to look for a receiver in
                // boot mode; versions are compared in step 1.
                found = CheckBinUpdate(FirmwareImage::ReceiverType, QString(), model, configCid, mid);
                // The count is stored by class, so step 1 can tell which receiver is waiting: a
                // device found with the class 4 image raises bootCountD4M.
                int *count = receiverClass == 1 ? &bootCountDM
                    : receiverClass == 2        ? &bootCountD2M
                    : receiverClass == 4        ? &bootCountD4M
                                                : &bootCountD8M;
                if (found && !upgradeImageList.isEmpty()) {
                    const QByteArray image = upgradeImageList.first();
                    UsbUpgradeC_FindBootDevices(
                        reinterpret_cast<const uint8_t *>(image.constData()), image.size(), count);
                }
            }
            // With a wired mouse any listed receiver is a candidate, so two of them give two paths
            // and step 1 refuses. Without a cable only the current device's own path is taken,
            // whatever else is plugged in.
            for (const DeviceAllInfo &info : workerDeviceList) {
                if (info.wired)
                    continue;
                if (currentDevice.wired)
                    receiverPaths.append(info.path);
                else if (info.path == currentDevice.path)
                    receiverPaths.append(currentDevice.path);
            }
        }
        // Class 0 goes on without an image, because step 1 has its own search for that case.
        if (found || receiverClass == 0) {
            upgradeStep = 1;
            return;
        }
        state = UpgradeNoImage;
        resultView();
        noImage = true;
        upgradeStep = 4;
        return;
    }
    case 1: {
        // Exactly one device may be the target. A receiver counts by its path or by its boot
        // count, so one of each makes 2 and is refused. For the mouse, mouseRepair adds the one in
        // boot mode, which the device list does not show.
        int devices = 0;
        if (receiver) {
            devices = receiverPaths.size() + bootCountDM + bootCountD2M + bootCountD4M + bootCountD8M;
        } else {
            for (const DeviceAllInfo &info : workerDeviceList)
                devices += info.wired ? 1 : 0;
            devices += mouseRepair;
        }
        if (devices != 1) {
            state = UpgradeNotStarted;
            resultView();
            // A run started by chaining or for a mouse repair set showWarningDialog and explains
            // itself in a dialog. Any other run only shows the mark beside the version, with code
            // 1 for no device and 2 for several.
            if (!showWarningDialog) {
                (receiver ? ui->toolButton_2 : ui->toolButton_3)->show();
                (receiver ? receiverWarningCode : mouseWarningCode) = devices == 0 ? 1 : 2;
            } else {
                PlaceOverPage(warningDialog);
                warningDialog->setModal(true);
                warningDialog->SetWarningText(
                    devices == 0 ? (receiver ? noDeviceText : wiredModeText) : sameDeviceText);
                warningDialog->show();
                showWarningDialog = false;
            }
            upgradeStep = 4;
            return;
        }
        bool found = false;
        if (!receiver) {
            found = CheckBinUpdate(FirmwareImage::MouseType, runningVersion,
                ConfigTable::mouseModel(driveIndex), configCid, mid);
        } else {
            const QList<QPair<int *, int>> boots { { &bootCountDM, 1 }, { &bootCountD2M, 2 },
                { &bootCountD4M, 4 }, { &bootCountD8M, 8 } };
            int bootClass = 0;
            // The total was just found to be 1, so at most one of these counts is 1, and then
            // there is no receiver in normal mode.
            for (const auto &b : boots) {
                if (*b.first == 1) {
                    bootClass = b.second;
                    break;
                }
            }
            if (bootClass != 0) {
                CheckBinUpdate(FirmwareImage::ReceiverType, QString(),
                    ConfigTable::receiverModel(driveIndex, bootClass), configCid, mid);
                // The receiver waits in boot mode whatever its version; without an image
                // for it the start below fails the run.
                found = true;
            } else if (receiverClass == 4 || receiverClass == 8 || receiverClass == 2) {
                // For these classes the version comes from the receiver itself and not from the
                // text on the page. If it does not answer, the search gets an empty version.
                int word = 0;
                const QByteArray path
                    = receiverPaths.isEmpty() ? QByteArray() : receiverPaths.first().toUtf8();
                const QString version = UsbFinderC_GetSlaveVersion(path.constData(), &word)
                    ? slaveVersionText(word)
                    : QString();
                found = CheckBinUpdate(FirmwareImage::ReceiverType, version,
                    ConfigTable::receiverModel(driveIndex, receiverClass), configCid, mid);
            } else {
                // Reached with class 1 and also with class 0, which step 0 let through; both use
                // the class 1 model and the version shown on the page.
                found = CheckBinUpdate(FirmwareImage::ReceiverType, runningVersion,
                    ConfigTable::receiverModel(driveIndex, 1), configCid, mid);
            }
        }
        if (!found) {
            state = UpgradeNoImage;
            resultView();
            noImage = true;
            upgradeStep = 4;
            return;
        }
        if (!StartFlash(type)) {
            // Nothing was flashed: the run fails, the record stays as it was.
            state = UpgradeFailed;
            // Sent here because FinishStep sends no progress message for a failed state.
            emit PostMsg::Instance()->SigProgress(0, 1);
            resultView();
            upgradeStep = 4;
            return;
        }
        upgradeStep = 2;
        return;
    }
    case 2:
        // The state word was set before the start; a quick library may have ended it.
        upgradeStep = 3;
        return;
    case 3:
        // This wait has no limit of its own. A library that stops answering would hold the run
        // here forever if the watchdog did not end the flash as failed.
        if (state != UpgradeFlashing)
            upgradeStep = 4;
        return;
    case 4:
        FinishStep(type);
        return;
    default:
        return;
    }
}

void FormSetting::FinishStep(int type)
{
    const bool receiver = type == FirmwareImage::ReceiverType;
    const int state = receiver ? receiverUpgradeState : mouseUpgradeState;
    (receiver ? receiverUpgradeActive : mouseUpgradeActive) = false;
    if (receiver)
        ShowReceiverResult();
    else
        ShowMouseResult();
    showWarningDialog = false;
    dongleCheckTimer->stop();
    mouseCheckTimer->stop();
    acceptingMessages = false;
    watchdog->disarm();
    flashingImage.clear();
    // Cleared before any chaining, since SlotContinue returns at once while a run is still marked
    // as active.
    settingsUpgradeRunning = false;
    // Kept in a local because a follow-up run started below sets chainedRun anew.
    const bool wasChained = chainedRun;
    chainedRun = false;
    refusalShown = false;

    // A failed image ends everything; a run the chaining started chains no further.
    if (receiver && state != UpgradeFailed && !wasChained) {
        // In a mouse repair the mouse follows the receiver directly, without the availability and
        // state that SlotContinue would ask for.
        if (mouseRepair == 1) {
            showWarningDialog = true;
            on_Mouse_clicked();
            chainedRun = settingsUpgradeRunning;
        } else {
            SlotContinue(0);
        }
    }
    if (settingsUpgradeRunning || refusalShown)
        return;
    // The last run of the sequence: the repair dialog leaves its running look.
    if (state == UpgradeNotStarted || state == UpgradeNoImage) {
        emit PostMsg::Instance()->SigProgress(0, 1);
        if (state == UpgradeNoImage)
            repairDialog->SetMessage(newTipsText);
    } else if (state == UpgradeDone && receiver && upgradePlan == 2) {
        // Reached when the plan promised both images and the receiver succeeded, but no run for
        // the mouse has started.
        emit PostMsg::Instance()->SigProgress(0, 2);
    }
}

void FormSetting::ShowReceiverResult()
{
    upgradeIdle = true;
    PostMsg *hub = PostMsg::Instance();
    switch (receiverUpgradeState) {
    case UpgradeNoImage:
    case UpgradeDone:
        ui->toolButton_2->hide();
        receiverWarningCode = 0;
        // Only a finished flash removes the record. When there was no image, the record stays and
        // a later check can still offer the repair.
        if (receiverUpgradeState == UpgradeDone)
            FirmwareRegistry::RemoveUpdateFailInfo();
        SetUpToDateLook();
        emit hub->SigAddUpdate(0, false);
        emit hub->SigAddUpdate(1, false);
        if (receiverUpgradeState == UpgradeDone)
            receiverUpdateAvailable = false;
        break;
    case UpgradeFlashing:
        ui->toolButton_2->hide();
        receiverWarningCode = 0;
        FirmwareRegistry::RemoveUpdateFailInfo();
        break;
    // A failed run and one that was not started end here and change neither record nor
    // availability.
    default:
        break;
    }
    // Sends the next tick to FinishStep, also when a step ended early without a flash.
    upgradeStep = 4;
}

void FormSetting::ShowMouseResult()
{
    upgradeIdle = true;
    PostMsg *hub = PostMsg::Instance();
    switch (mouseUpgradeState) {
    case UpgradeNoImage:
    case UpgradeDone:
        ui->toolButton_3->hide();
        // Unlike the receiver's view, a missing mouse image also puts newTipsText on the button,
        // which keeps OpenRepairDialog from opening again.
        if (mouseUpgradeState == UpgradeDone)
            FirmwareRegistry::RemoveUpdateFailInfo();
        else
            ui->Receive_2->setText(newTipsText);
        SetUpToDateLook();
        emit hub->SigAddUpdate(0, false);
        emit hub->SigAddUpdate(1, false);
        if (mouseUpgradeState == UpgradeDone)
            mouseUpdateAvailable = false;
        break;
    case UpgradeFlashing:
        ui->toolButton_3->hide();
        FirmwareRegistry::RemoveUpdateFailInfo();
        break;
    default:
        break;
    }
    upgradeStep = 4;
}

// Leaves the images it finds in upgradeImageList, where the check and StartFlash take the first
// one. Each call replaces the result of the one before, so the search for the image to flash has
// to be the last before the start.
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
    // Qt emits activated only for a choice made by the user, so a box moved by SlotLanguageSameB
    // does not come through here and write the setting again.
    MacroIni::Instance()->WriteValue(
        QStringLiteral("Language"), QStringLiteral("Language"), QString::number(index));
    // Set before the signals, so a slot that reads the global already finds the new language.
    languageIndex = index;
    emit PostMsg::Instance()->SigAllLanguage(index);
    emit PostMsg::Instance()->SigLanguageSameA(index);
}

void FormSetting::on_checkBox_clicked(bool checked)
{
    // enable and disable must get the same name, or unchecking the box would leave the old entry
    // behind.
    const QString name = QCoreApplication::applicationName();
    MacroIni::Instance()->WriteValue(QStringLiteral("AutoStart"), QStringLiteral("Enable"),
        checked ? QStringLiteral("1") : QStringLiteral("0"));
    if (checked)
        AutoStart::enable(name, QCoreApplication::applicationFilePath());
    else
        AutoStart::disable(name);
}

void FormSetting::on_checkBox_2_toggled(bool checked)
{
    // toggled also fires when code changes the box; while uiInputEnabled is off, such a change is
    // not sent to the device.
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
        // The inner block destroys the pairing dialog before the callback is set again below, so
        // its destructor cannot interfere with the new one.
        Match pairing(nullptr);
        pairing.PreparePairing();
        placeDialogOver(&pairing, this, -70, -30);
        runModal(&pairing);
    }
    // The pairing took the device callback and maybe the hot-plug callback: give the
    // configuration window its own back, whatever the outcome.
    StartUsbChanged(MainPageUsbChangedCallback, 600);
    SettingsImage::rebindAfterPairing(devicePath);
}

void FormSetting::on_pushButton_3_clicked()
{
    AddressOpener::open(ui->pushButton_3->text());
}

void FormSetting::on_pushButton_clicked()
{
    // The notice is needed only when the launch fails; after a successful one the page has nothing
    // more to do.
    if (MouseSettingsLauncher::launch())
        return;
    UpDateWarning notice(nullptr);
    notice.SetWarningText(noMouseSettingsText);
    placeDialogOver(&notice, this, -75, -65);
    runModal(&notice);
}

void FormSetting::on_Reset_clicked()
{
    // Both functions handed to run refer to locals of this slot, so they must not be called after
    // run has returned.
    ContainReset question(nullptr);
    FactoryReset::run(
        [&] {
            placeDialogOver(&question, this, -75, -65);
            runModal(&question);
            return question.confirmed;
        },
        [&] {
            UpDataParam wait(nullptr);
            wait.StartTimer();
            // Read only when the 2500 ms timer fires inside runModal, so setting it after
            // StartTimer is early enough. It makes the notice wait up to 12 times 500 ms for the
            // pages to refresh, then 2000 ms more, before it closes.
            wait.resetWait = true;
            placeDialogOver(&wait, this, -75, -65);
            runModal(&wait);
        });
}
