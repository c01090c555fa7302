/*
 * Carries one pairing of a receiver through a dialog. PreparePairing picks the target, a button
 * click starts the attempt, and timers then poll the receiver and animate the button text. The
 * result enters through PairStatusCallback, is posted to the GUI thread and ends in
 * TakePairResult, which reaches the dialog through PostMsg signals. The flags of a pairing
 * (pairingActive, pairState, pairRestoreMainPage) are not members of the dialog, so they outlive
 * it and each way out has to settle them. PreparePairing must run before the dialog is used,
 * because it starts the timer that decides whether pairing is allowed.
 */
#include "widgets/firmware/Match.h"
#include "ui_Match.h"

#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "core/platform/Screen.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "io/GuiThreadJob.h"
#include "widgets/common/HeldKey.h"
#include "widgets/common/ProcessFrame.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace
{
// Compared with the second header byte of a device event; the result is then the first payload
// byte.
constexpr uint8_t PairEvent = 6;
// Any result other than these two is dropped, both in the callback and in TakePairResult, and
// leaves the pairing running.
constexpr uint8_t PairFailed = 2;
constexpr uint8_t PairSucceeded = 3;

// The dialog on screen; results reach it through the hub, the timers through this.
QPointer<Match> openDialog;
} // namespace

Match::Match(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Match)
{
    ui->setupUi(this);
    answerNewKeyPressesOnly(this);
    ScaleWidgetFonts(this, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));

    // Ends in a slash because the style sheets append the bare file name to it.
    pictureDir = PictureFile::skinFolder() + QStringLiteral("/Setting/");
    setWindowFlags(Qt::SubWindow | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(size());

    const QString labelColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Label);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->textEdit->setStyleSheet(
        QStringLiteral("#textEdit{border: transparent;background-color: transparent;color: rgb(%1;);}")
            .arg(labelColor));
    ui->label->setStyleSheet(QStringLiteral("#label{color: rgb(%1;);}").arg(labelColor));
    ui->label->hide();
    buttonColor = ConfigTable::colorTriple(ConfigTable::SkinColor::Button);
    SetButtonLook(QStringLiteral("Pair.png"));
    ui->toolButton_2->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-position:center;background-repeat:no-repeat;"
                       "color: rgb(255,255,255);background-image: url(%1Picture.png);}")
            .arg(pictureDir));
    ui->CloseButton->setStyleSheet(
        QStringLiteral("QToolButton{border:0px;background-image: url(%1CloseSecondPage.png);"
                       "background-position:center;background-repeat:no-repeat;}"
                       "QToolButton:hover{background-image: url(%1CloseSecondPageHover.png);}"
                       "QToolButton:pressed{background-image: url(%1CloseSecondPageClick.png);}")
            .arg(pictureDir));
    ui->MatchA->setStyleSheet(
        QStringLiteral("#MatchA{border:0px;background-position:center;background-repeat:no-repeat;"
                       "background-image: url(%1BackSecondPage.png); }")
            .arg(pictureDir));

    // PreparePairing takes the receiver path from this copy, not from the live currentDevice,
    // while mainPageActive is 1.
    devicePathCopy = currentDevice.path;

    usbTimer = new QTimer(this);
    pollTimer = new QTimer(this);
    textTimer = new QTimer(this);
    connect(usbTimer, &QTimer::timeout, this, &Match::onUSBTimeupDestroy);
    connect(pollTimer, &QTimer::timeout, this, &Match::onPairTimeupDestroy);
    connect(textTimer, &QTimer::timeout, this, &Match::onTextTimeupDestroy);
    // Only the intervals are set here: PreparePairing starts usbTimer, and the other two wait for
    // a pairing to start.
    usbTimer->setInterval(TimeScale::scaled(100));
    pollTimer->setInterval(TimeScale::scaled(1000));
    textTimer->setInterval(TimeScale::scaled(500));

    // SIGNAL and SLOT are matched as text at run time, so renaming one of these slots still
    // compiles but breaks the connection.
    PostMsg::Connect(SIGNAL(SigTimerStop()), this, SLOT(SlotStopTimer()));
    PostMsg::Connect(SIGNAL(SigButtonEnable(int)), this, SLOT(SlotButtonenable(int)));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    connect(ui->CloseButton, &QToolButton::clicked, this, &Match::WindowClosedSet);
    // Fills startPairText and the other texts, which PreparePairing and the pairing steps put on
    // the button later.
    SlotAllLanguage(languageIndex);

    ui->label->hide();
    ui->textEdit->hide();
    openDialog = this;
}

Match::~Match()
{
    // QPointer is cleared only by the base class destructors, so EndPairing can still reach this
    // dialog's timers through openDialog here.
    if (pairingActive)
        EndPairing();
    GiveBackMainPage();
    delete ui;
}

void Match::SetButtonLook(const QString &picture)
{
    ui->MatchButton->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;background-position:center;background-repeat:no-repeat;"
                       "color: rgb(%1;);background-image: url(%2%3);}")
            .arg(buttonColor, pictureDir, picture));
}

void Match::PreparePairing()
{
    ui->MatchButton->setShortcut(QKeySequence(Qt::Key_Space));
    textStep = 0;
    pairState = 0;
    // A dialog closed earlier always ended its pairing; start clean all the same.
    pairingActive = false;
    pairRestoreMainPage = false;
    ui->MatchButton->setEnabled(true);
    SetButtonLook(QStringLiteral("Pair.png"));
    ui->MatchButton->setText(startPairText);

    // The opened device comes first, then a device set explicitly for pairing, then the first of
    // the device list. With none of them target stays null, the receiver fields are cleared and
    // onUSBTimeupDestroy shows the label instead of the instructions.
    const DeviceAllInfo *target = nullptr;
    if (mainPageActive == 1) {
        target = &currentDevice;
    } else if (pairingDeviceSet) {
        target = &pairingDevice;
    } else if (!selectionDeviceList.isEmpty()) {
        target = &selectionDeviceList.first();
    }
    hasTarget = target != nullptr;
    if (target) {
        receiverPath = mainPageActive == 1 ? devicePathCopy : target->path;
        receiverVid = target->vid;
        receiverPid = target->pid;
        targetWired = target->wired;
    } else {
        receiverPath.clear();
        receiverVid.clear();
        receiverPid.clear();
        targetWired = false;
    }
    // Only the low byte is kept: a value of 0x0123 would become 0x23.
    cid = uint8_t(ConfigTable::cid() & 0xFF);
    openDialog = this;
    usbTimer->start();
}

// Runs on each usbTimer tick. The verdict is left alone while a pairing is running, so the texts
// do not change under it, but the button's enabled state is written every time.
void Match::onUSBTimeupDestroy()
{
    if (!pairingActive) {
        pairingAllowed = hasTarget && !targetWired;
        ui->label->setVisible(!pairingAllowed);
        ui->textEdit->setVisible(pairingAllowed);
    }
    ui->MatchButton->setEnabled(pairingAllowed);
    if (!pairingAllowed)
        ui->MatchButton->setStyleSheet(
            QStringLiteral("QPushButton{border:0px;background-position:center;background-repeat:no-repeat;"
                           "color: rgb(0,0,0);background-image: url(%1Pair.png);}")
                .arg(pictureDir));
}

void Match::on_MatchButton_clicked()
{
    // State 2 is a finished pairing. The usbTimer tick enables the button again after a success,
    // so this test is what keeps another click from pairing once more.
    if (pairState == 2 || !pairingAllowed)
        return;
    // State and look are set before the start, because StartPairing can fail at once and
    // ShowFailure must then have the last word.
    pairState = 1;
    textTimer->start();
    ui->MatchButton->setText(pairingText);
    SetButtonLook(QStringLiteral("Pair.png"));
    RestartPairing();
}

void Match::RestartPairing()
{
    // Remembers that the main page was active so that GiveBackMainPage can restore it. On a second
    // attempt mainPageActive is already 0, the block is skipped and the flag keeps its value from
    // the first.
    if (mainPageActive == 1) {
        mainPageActive = 0;
        pairRestoreMainPage = true;
    }
    // With the flag still set, StartPairing would only send the pairing command again, without
    // binding the receiver or starting the poll.
    pairingActive = false;
    StartPairing();
}

void Match::WaitMs(int ms)
{
    waitProcessingEvents(ms);
}

bool Match::Shown()
{
    return openDialog && openDialog->isVisible();
}

void Match::StartPairing()
{
    if (pairingActive) {
        UsbServer_EnterDonglePairOnlyCid(cid);
        return;
    }
    qDebug() << "Enter";
    // Has to be set by the time a result is taken, since TakePairResult ignores results while it
    // is false.
    pairingActive = true;
    pollTimer->start();
    const QByteArray path = receiverPath.toUtf8();
    // Through the image owner: no image or write may reach the receiver while it pairs.
    // The binding fails for a receiver pulled out since the dialog opened: the library is
    // then not asked to pair, which would go to whatever it still talks to. A receiver
    // that refuses the start never answers. Either ends as failed now.
    if (!SettingsImage::bindForPairing(path, PairStatusCallback) || !UsbServer_EnterDonglePairOnlyCid(cid)) {
        // EndPairing comes first to stop textTimer; a further text step would write the pairing
        // text over the failure text.
        EndPairing();
        ShowFailure();
    }
}

void Match::onTextTimeupDestroy()
{
    // The steps give zero, one, two and three dots; textStep is then 4 and goes back to 0, so four
    // texts repeat.
    if (textStep >= 4)
        textStep = 0;
    ui->MatchButton->setText(pairingText + QString(textStep, QLatin1Char('.')));
    ++textStep;
}

void Match::onPairTimeupDestroy()
{
    UsbServer_ReadDonglePairStatus();
    // A receiver that was pulled out sends no result. Without this check pairingActive would stay
    // set, and WindowClosedSet refuses to close while it is.
    if (!StillPlugged(receiverPath, receiverVid, receiverPid) && pairingActive) {
        EndPairing();
        ShowFailure();
    }
}

void Match::ShowFailure()
{
    // State 3 does not block on_MatchButton_clicked, so the user can try again from here.
    pairState = 3;
    ui->MatchButton->setText(pairFailText);
    SetButtonLook(QStringLiteral("PairFail.png"));
}

void Match::EndPairing()
{
    // usbTimer keeps running, so the target is judged again after the pairing ends. Without a
    // dialog only the flag is cleared.
    if (openDialog) {
        openDialog->pollTimer->stop();
        openDialog->textTimer->stop();
    }
    pairingActive = false;
}

void Match::GiveBackMainPage()
{
    // Clearing the flag makes repeated calls harmless: closing can pass through WindowClosedSet,
    // done and the destructor, and only the first call restores the page.
    if (pairRestoreMainPage) {
        pairRestoreMainPage = false;
        mainPageActive = 1;
    }
}

void Match::TakePairResult(uint8_t result)
{
    if (!pairingActive || (result != PairFailed && result != PairSucceeded))
        return;
    const bool paired = result == PairSucceeded;
    emit PostMsg::Instance()->SigTimerStop();
    pairingActive = false;
    qDebug() << (paired ? "success" : "fail");
    // The numbers cross over: result 3 (paired) becomes pairState 2, and result 2 (failed) becomes
    // pairState 3.
    pairState = paired ? 2 : 3;
    emit PostMsg::Instance()->SigButtonEnable(paired ? 1 : 0);
}

void Match::SlotStopTimer()
{
    pollTimer->stop();
    textTimer->stop();
}

void Match::SlotButtonenable(int index)
{
    // 1 is paired and 0 is failed; other values change nothing. The failure branch leaves the
    // button enabled for another attempt.
    if (index == 1) {
        ui->MatchButton->setText(pairSuccessText);
        SetButtonLook(QStringLiteral("PairSuccess.png"));
        ui->MatchButton->setEnabled(false);
    } else if (index == 0) {
        ui->MatchButton->setText(pairFailText);
        SetButtonLook(QStringLiteral("PairFail.png"));
    }
}

void Match::WindowClosedSet()
{
    // The close button does nothing during a pairing, whereas Escape goes through done, which ends
    // the pairing.
    if (pairingActive)
        return;
    // Must come before the callback is chosen: it can set mainPageActive back to 1, which selects
    // the main page's callback.
    GiveBackMainPage();
    // The hot-plug callback of the page the user goes back to.
    StartUsbChanged(mainPageActive == 1 ? MainPageUsbChangedCallback : deviceListUsbChanged, 600);
    usbTimer->stop();
    pollTimer->stop();
    textTimer->stop();
    close();
}

void Match::done(int result)
{
    // A result already posted to the GUI thread is then ignored, because TakePairResult finds
    // pairingActive false.
    if (pairingActive)
        EndPairing();
    GiveBackMainPage();
    usbTimer->stop();
    pollTimer->stop();
    textTimer->stop();
    QDialog::done(result);
}

void Match::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        return;
    }
    QDialog::changeEvent(event);
}

void Match::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    ui->label->setText(languageText(home, QStringLiteral("NoPair"), index));
    ui->textEdit->setText(languageText(pair, QStringLiteral("DialogPairTips"), index));
    startPairText = languageText(pair, QStringLiteral("StartPair"), index);
    ui->MatchButton->setText(startPairText);
    pairingText = languageText(pair, QStringLiteral("Pairing"), index);
    pairFailText = languageText(pair, QStringLiteral("PairFail"), index);
    pairSuccessText = languageText(pair, QStringLiteral("PairSuccess"), index);
}

void PairStatusCallback(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    // A missing or too short header gives type 0, which is not a pairing event.
    const int type = header && headerLength >= 2 ? header[1] : 0;
    // A pairing event without its result byte carries nothing to act on.
    if (type != PairEvent || !payload || payloadLength < 1)
        return;
    const uint8_t result = payload[0];
    if (result != PairFailed && result != PairSucceeded)
        return;
    // Done here, before anything of the new mouse can arrive: on the GUI thread, where
    // the dialog's callers bind the receiver again, the pages cannot be waited for.
    if (result == PairSucceeded)
        OwnPairingPairedMouse();
    // The result is captured by value, so the job needs neither of the library's buffers after
    // this callback has returned.
    GuiThreadJob::post([result] { Match::TakePairResult(result); });
}
