#include "widgets/shell/Dialog.h"
#include "ui_Dialog.h"

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/KeyMacroBindings.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "core/platform/CrashDumpHandler.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/common/PictureCache.h"
#include "widgets/common/UnknownValue.h"
#include "widgets/dialogs/UpDataParam.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/firmware/Match.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/LampLight.h"
#include "widgets/macro/Macro.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/PreVier.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

namespace
{
const int LeaveSettleMs = 100;
// Below this level the gauge turns red-brown.
const int BatteryLowBelow = 16;

QString navigationSheet(
    const QString &dir, const QString &normal, const QString &hover, const QString &checked)
{
    return QStringLiteral("QToolButton{border: 0px;background-position:center;background-repeat:no-repeat;"
                          "background-image: url(%1%2);}QToolButton:hover{background-image:  url(%1%3);}"
                          "QToolButton:checked{background-image: url(%1%4);}")
        .arg(dir, normal, hover, checked);
}

QString pressSheet(const QString &dir, const QString &normal, const QString &hover, const QString &pressed)
{
    return QStringLiteral("QToolButton{border:0px;background-image: url(%1%2);background-position:center;"
                          "background-repeat:no-repeat;}QToolButton:hover{background-image: url(%1%3);}"
                          "QToolButton:pressed{background-image: url(%1%4);}")
        .arg(dir, normal, hover, pressed);
}

QString batterySheet(int level)
{
    return QStringLiteral("#progressBar{border: none;background-color: transparent;}"
                          "#progressBar::chunk {background-color: %1;}")
        .arg(level < BatteryLowBelow ? QStringLiteral("rgb(152, 43, 34)")
                                     : QStringLiteral("rgb(0, 255, 153)"));
}
} // namespace

Dialog::Dialog(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::Dialog)
{
    ui->setupUi(this);
    skinPath = PictureFile::skinFolder() + QStringLiteral("/Dialog/");
    // The frame paints its background itself (see eventFilter); its sheet only removes
    // the panel line, and is set while the frame is still empty.
    ui->frame_2->setStyleSheet(QStringLiteral("#frame_2{border:0px;}"));
    ui->frame_2->installEventFilter(this);

    // Pages that answer the same hub signal run in this creation order; the key page
    // creates the worker. Each is made inside the page stack: moved there afterwards, a
    // page already styled would be styled again.
    preVier = new PreVier(ui->stackedWidgetDialog);
    advanced = new Advanced(ui->stackedWidgetDialog);
    buttoninterface = new Buttoninterface(ui->stackedWidgetDialog);
    lampLight = new LampLight(ui->stackedWidgetDialog);
    macro = new Macro(ui->stackedWidgetDialog);
    sensor = new Sensor(ui->stackedWidgetDialog);
    formSetting = new FormSetting(ui->stackedWidgetDialog);

    for (QWidget *page : std::initializer_list<QWidget *> {
             preVier, buttoninterface, sensor, macro, lampLight, advanced, formSetting })
        ui->stackedWidgetDialog->addWidget(page);

    updateDialog = new UpDataParam(nullptr);
    qDebug("Start");

    ApplySkin();
    ui->label->hide();
    ui->SetButton->hide();
    GroupNavButtons();
    connect(ui->MinButton, SIGNAL(clicked()), this, SLOT(WindowMin()));
    ui->PreButton->setChecked(true);

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(size());

    static CrashDumpHandler *crashHandler = new CrashDumpHandler;
    crashHandler->InstallExceptionFilter();

    ui->stackedWidgetDialog->setCurrentWidget(preVier);
    ShowBackground();

    PostMsg::Connect(SIGNAL(SigSecondPageChange()), this, SLOT(SlotSecondDialog()));
    PostMsg::Connect(SIGNAL(SigIsUsb(bool, bool)), this, SLOT(SlotIsUsb(bool, bool)));
    PostMsg::Connect(SIGNAL(SigUpDataParam(int)), this, SLOT(SlotUpDataParam(int)));
    PostMsg::Connect(SIGNAL(SigStartRecord(int)), this, SLOT(SlotStartRecord(int)));
    PostMsg::Connect(SIGNAL(SigMouseIndex(int)), this, SLOT(SlotMouseIndex(int)));
    // Emitted on the device library's thread, which waits until the gauge is drawn.
    PostMsg::Connect(SIGNAL(SigBattery(bool, int, bool)), this, SLOT(SlotBattery(bool, int, bool)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigSelectMouseInfo(DeviceAllInfo)), this, SLOT(SlotDeviceOpened()));

    ui->label_3->hide();
}

Dialog::~Dialog()
{
    // The device thread may be blocked in a battery emit to this window.
    PostMsg::Detach(this);
    // Each page deleted would otherwise make another one current and restyle the frame.
    ui->stackedWidgetDialog->blockSignals(true);
    delete preVier;
    delete buttoninterface;
    delete lampLight;
    delete macro;
    delete sensor;
    delete advanced;
    delete formSetting;
    // A notice still running its job is inside its own exec(); it goes once that returns.
    if (updateDialog->isVisible())
        updateDialog->deleteLater();
    else
        delete updateDialog;
    delete ui;
}

void Dialog::StopForExit()
{
    delete buttoninterface->StopWorker();
}

void Dialog::ApplySkin()
{
    const QString &p = skinPath;
    ui->PreButton->setStyleSheet(navigationSheet(p, "Pre.png", "PreHover.png", "PreHover.png"));
    ui->ButtonMain->setStyleSheet(navigationSheet(p, "Home.png", "HomeHover.png", "HomeChecked.png"));
    ui->SensorButton->setStyleSheet(navigationSheet(p, "Sensor.png", "SensorHover.png", "SensorChecked.png"));
    ui->MacroButton->setStyleSheet(navigationSheet(p, "Macro.png", "MacroHover.png", "MacroChecked.png"));
    ui->LightsButton->setStyleSheet(navigationSheet(p, "Light.png", "LightHover.png", "LightChecked.png"));
    ui->Advanced->setStyleSheet(navigationSheet(p, "Advance.png", "AdvanceHover.png", "AdvanceHover.png"));
    ui->FormSetting->setStyleSheet(navigationSheet(p, "Setting.png", "SettingHover.png", "SettingClick.png"));
    ui->CloseButton->setStyleSheet(pressSheet(p, "Close.png", "CloseHover.png", "CloseClick.png"));
    ui->MinButton->setStyleSheet(pressSheet(p, "Min.png", "MinHover.png", "MinClick.png"));
    ui->SetButton->setStyleSheet(pressSheet(p, "Setting.png", "SettingHover.png", "SettingClick.png"));
    ui->UpArrow->setStyleSheet(pressSheet(p, "PageChange.png", "PageChangeHover.png", "PageChangeClick.png"));

    ui->label_2->setStyleSheet(
        QStringLiteral("#label_2{color: %1;}").arg(ConfigTable::colorRgb(ConfigTable::SkinColor::Label)));
    ui->BatteryButtonC->setStyleSheet(
        QStringLiteral("#BatteryButtonC{border:0px;background-image: url(%1Battery.png);"
                       "background-position:center;background-repeat:no-repeat;}")
            .arg(p));
    ui->label->setStyleSheet(QStringLiteral("#label{border-image: url(%1Charg.png);}").arg(p));
    // The background picture draws the layout; the panels must not add frame lines of
    // their own over it.
    for (QFrame *panel : { ui->frame, ui->frame_3, ui->frame_4 })
        panel->setStyleSheet(QStringLiteral("#%1{border:0px;}").arg(panel->objectName()));
}

void Dialog::GroupNavButtons()
{
    navGroup = new QButtonGroup(this);
    navGroup->setExclusive(true);
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *> { ui->PreButton, ui->Advanced,
             ui->ButtonMain, ui->MacroButton, ui->LightsButton, ui->SensorButton, ui->FormSetting })
        navGroup->addButton(button);
}

void Dialog::SaveDeviceCache()
{
    SaveOpenedDeviceCache();
}

void Dialog::WindowClosed()
{
    on_CloseButton_clicked();
}

void Dialog::WindowMin()
{
    emit PostMsg::Instance()->SigChangeSize(0);
}

void Dialog::on_ButtonMain_clicked()
{
    ui->stackedWidgetDialog->setCurrentWidget(buttoninterface);
    emit PostMsg::Instance()->SigAddMacroButton();
}

void Dialog::on_SensorButton_clicked()
{
    ui->stackedWidgetDialog->setCurrentWidget(sensor);
}

void Dialog::on_MacroButton_clicked()
{
    ui->stackedWidgetDialog->setCurrentWidget(macro);
}

void Dialog::on_LightsButton_clicked()
{
    ui->stackedWidgetDialog->setCurrentWidget(lampLight);
}

void Dialog::on_FormSetting_clicked()
{
    ui->stackedWidgetDialog->setCurrentWidget(formSetting);
}

void Dialog::on_PreButton_clicked()
{
    ui->stackedWidgetDialog->setCurrentWidget(preVier);
}

void Dialog::on_Advanced_clicked()
{
    // The page lays itself out before it becomes visible.
    emit PostMsg::Instance()->SigtVis(0);
    ui->stackedWidgetDialog->setCurrentWidget(advanced);
}

void Dialog::on_UpArrow_clicked()
{
    KeyMacroBindings::sendWaitingSaves();
    StopWatchingTheDevice();
    UsbServer_SetPCDriverStatus(false);
    SaveDeviceCache();
    ui->PreButton->setChecked(true);
    waitProcessingEvents(TimeScale::scaled(LeaveSettleMs));
    SettingsImage::release();
    emit PostMsg::Instance()->SigChangeMainDialog(0);
    if (onlineTimer)
        onlineTimer->start();
    emit PostMsg::Instance()->SigSetMacroPage();
}

void Dialog::on_CloseButton_clicked()
{
    // A macro saved just before sends its steps first, so that the cache holds them.
    KeyMacroBindings::sendWaitingSaves();
    StopWatchingTheDevice();
    SaveDeviceCache();
    emit PostMsg::Instance()->SigChangeSize(1);
}

void Dialog::StopWatchingTheDevice()
{
    // The waits of leaving run the event loop: a re-read the poll started then, or a
    // hot-plug call already queued that finds the mouse on its cable, would bind the
    // mouse again, tell it the window is back and read it, after it was told the window
    // had left and its image saved. The device list registers its own hot-plug call.
    // A pass already under way may wait for the pages in those waits too.
    if (onlineTimer)
        onlineTimer->stop();
    StopUsbChanged();
    if (workerThread)
        workerThread->StopAttaching();
}

void Dialog::on_SetButton_clicked()
{
}

void Dialog::SlotSecondDialog()
{
    ui->PreButton->setChecked(true);
    ui->stackedWidgetDialog->setCurrentWidget(preVier);
}

void Dialog::SlotIsUsb(bool Usb, bool /*IsVs*/)
{
    linkWired = Usb;
    ShowLinkIcon();
}

void Dialog::ShowLinkIcon()
{
    // A mouse that has not told its battery since it was opened has not answered (asleep
    // or out of range): the header shows the device list's off-line mark for it.
    const QString picture = !mouseAnswered
        ? PictureFile::skinFolder() + QStringLiteral("/DialogChange/DisOnline.png")
        : skinPath + (linkWired ? QStringLiteral("OnLineUsb.png") : QStringLiteral("OnLineWifi.png"));
    const QString sheet = QStringLiteral("QLabel{border-image: url(%1);}").arg(picture);
    if (ui->label_4->styleSheet() != sheet)
        ui->label_4->setStyleSheet(sheet);
}

void Dialog::SlotUpDataParam(int index)
{
    // None stands over the pairing dialog: its exec would be held under the notice's, and
    // the dialog's caller reads the mouse as it closes. A pass before the pairing's start
    // still binds and reads the mouse; the pages fill as its answer comes.
    if (Match::Shown())
        return;
    // A second arrival while the notice stands is covered by the job already running;
    // restarting its timer would run the job again on a closed notice.
    if (updateDialog->isVisible()) {
        if (index == 1)
            updateDialog->resetWait = true;
        return;
    }
    // The notice is this window's one, shown again for every wait: each wait is the kind
    // asked now. A reported change's wait left behind would hold every later opening's
    // notice up as long as a reset's, and skip the first opening's cache of a model.
    updateDialog->resetWait = index == 1;
    updateDialog->StartTimer();
    placeDialogOver(updateDialog, this, 0, -20);
    runModal(updateDialog);
}

void Dialog::SlotStartRecord(int index)
{
    if (index != 0 && index != 1)
        return;
    for (QAbstractButton *button : navGroup->buttons())
        button->setEnabled(index == 1);
}

void Dialog::SlotBattery(bool IsCharg, int Number, bool IsText)
{
    if (Number == NoBatteryLevel) {
        SlotDeviceOpened();
        return;
    }
    ui->label->setVisible(IsCharg);
    // The bar ignores a value outside its range and would go on showing the level before;
    // the text says the level as sent.
    ui->progressBar->setValue(qBound(ui->progressBar->minimum(), Number, ui->progressBar->maximum()));
    ui->label_2->setText(IsText ? QString::number(Number) + QLatin1Char('%') : QString::number(Number));
    ui->progressBar->setStyleSheet(batterySheet(Number));
    mouseAnswered = true;
    ShowLinkIcon();
}

void Dialog::SlotDeviceOpened()
{
    // The gauge showed the device opened before: a mouse that does not answer (asleep)
    // would go on showing that one's level and charging until it wakes.
    ui->label->setVisible(false);
    ui->progressBar->setValue(ui->progressBar->minimum());
    ui->label_2->setText(UnknownValue);
    mouseAnswered = false;
    ShowLinkIcon();
}

void Dialog::SlotMouseIndex(int /*index*/)
{
}

void Dialog::on_stackedWidgetDialog_currentChanged(int arg1)
{
    ShowBackground();
    if (arg1 != 0)
        ui->UpArrow->setVisible(true);
}

QString Dialog::BackgroundPicture() const
{
    return ui->stackedWidgetDialog->currentIndex() == 0 ? QStringLiteral("BackGround2.png")
                                                        : QStringLiteral("BackGround.png");
}

void Dialog::PreloadBackground()
{
    PictureCache::instance().preload({ skinPath + BackgroundPicture() });
}

void Dialog::ShowBackground()
{
    // Painted rather than set as a sheet: a new sheet on the frame would restyle every
    // page below it. The picture is decoded once, in the picture cache.
    const QString picture = BackgroundPicture();
    if (picture == shownBackground)
        return;
    shownBackground = picture;
    ui->frame_2->setProperty("backgroundPicture", skinPath + picture);
    ui->frame_2->update();
}

bool Dialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->frame_2 && event->type() == QEvent::Paint) {
        QPainter painter(ui->frame_2);
        painter.drawPixmap(ui->frame_2->rect(), PictureCache::instance().pixmap(skinPath + shownBackground));
    }
    return QWidget::eventFilter(watched, event);
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    // Escape would otherwise reach the top window, which must never close on it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F12)
        return;
    QWidget::keyPressEvent(event);
}

void Dialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
