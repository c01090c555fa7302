#include "widgets/lighting/LampLight.h"
#include "ui_LampLight.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/PictureFile.h"
#include "hidusb/HIDUsb.h"
#include "widgets/common/HiddenTabBar.h"
#include "widgets/common/InputUnderWay.h"
#include "widgets/lighting/MouseLight.h"
#include "widgets/lighting/OneLed.h"
#include "widgets/lighting/ReceiveLight.h"
#include "widgets/lighting/SensorEffect.h"
#include "widgets/lighting/ThreeLed.h"

#include <QButtonGroup>
#include <QWheelEvent>

namespace
{
bool modelHasStatusLed()
{
    return currentModelId == 4 || currentModelId == 5;
}

// The model's default status-LED option 1..3 as a box index, -1 when it has none.
int defaultStatusLedIndex()
{
    const int option = ConfigTable::statusLedDefault(currentDevice.driveIndex);
    return option >= 1 && option <= 3 ? option - 1 : -1;
}

// Puts a lighting panel (mouse or light bar) on stored levels and colour, writing none
// of them back.
template <typename Panel> void showLevelsAndColour(Panel *panel, int brightness, int speed, int r, int g, int b)
{
    panel->BlockValueSignals(true);
    panel->SetBrightnessSlider(brightness);
    panel->SetSpeedSlider(speed);
    panel->SetBrightnessSpin(brightness);
    panel->SetSpeedSpin(speed);
    panel->SetRGB(r, g, b);
    panel->BlockValueSignals(false);
}
} // namespace

LampLight::LampLight(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::LampLight)
{
    ui->setupUi(this);
    picturePath = PictureFile::skinFolder() + QStringLiteral("/Light/");
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);

    ui->FrameMouseLight->hide();
    ui->verticalScrollBar->hide();
    ui->tabWidget->setStyleSheet(QStringLiteral(
        "QTabWidget::pane {    border: 0px solid #AAAAAA;    background-color: transparent;}"));
    hideTabBar(ui->tabWidget);
    ui->FrameOneLed->hide();

    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(languageIndex);
    PostMsg::Connect(SIGNAL(SigUpDataLightLight(FlashDataMap)), this,
        SLOT(SlotUpDataLightUILight(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataLightUIA(FlashDataMap)), this, SLOT(SlotUpDataLightUIA(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetLight()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataDPILed(FlashDataMap)), this, SLOT(SlotUpDataDPILed(FlashDataMap)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigForm()), this, SLOT(SlotForm()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormB()), this, SLOT(SlotFormB()));
    PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)),
        Qt::BlockingQueuedConnection);

    ui->tabWidget->setCurrentIndex(0);
}

LampLight::~LampLight()
{
    // The device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
    delete ui;
}

void LampLight::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void LampLight::changeEvent(QEvent *)
{
}

// Bound by name to controls of the hidden mouse panel and to the hidden scroll bar:
// they do nothing. The page has no sleep-time control; that byte is the Advanced page's.
void LampLight::on_LightSpinBox_2_valueChanged(int)
{
}
void LampLight::on_SpeedSpinBox_2_valueChanged(int)
{
}
void LampLight::on_LightMod_editTextChanged(const QString &)
{
}
void LampLight::on_LightMod_activated(int)
{
}
void LampLight::on_verticalScrollBar_valueChanged(int)
{
}

void LampLight::SlotAllLanguage(int index)
{
    using namespace LanguageTables;
    for (int i = 0; i < 3; ++i)
        ui->frameEffect->SetItemText(i, languageText(DPIEffectOptions, QString::number(i), index));
    ui->frameEffect->SetTitle(languageText(light, QStringLiteral("DPIEffect"), index));
    ui->frameEffect->SetSpeedText(languageText(light, QStringLiteral("Speed"), index));
    ui->frameEffect->SetLightText(languageText(light, QStringLiteral("Brightness"), index));
}

void LampLight::showStatusLedByModel()
{
    // The panel is the receiver's: every fill keeps it off a cabled mouse, not only the
    // full read's form slot (a light report fills the page with no such slot after it).
    ui->FrameOneLed->setVisible(modelHasStatusLed() && !currentDevice.wired);
}

void LampLight::hideStatusLedWhereNone()
{
    if (ConfigTable::statusLedDefault(currentDevice.driveIndex) == -1 || currentDevice.wired)
        ui->FrameOneLed->hide();
}

void LampLight::fillDpiIndicator(const FlashDataMap &image)
{
    SensorEffect *effect = ui->frameEffect;
    if (image.dpiLedOn == 0)
        effect->SetMode(0);
    else if (image.dpiLedMode == 1 || image.dpiLedMode == 2)
        effect->SetMode(image.dpiLedMode);
    effect->SetSpeed(image.dpiLedSpeed);
    effect->SetLight(SensorEffect::BrightnessLevel(image.dpiLedBrightness));
}

void LampLight::fillFromImage(const FlashDataMap &image, PageFillSource source)
{
    const PageFill fill(lightPageLoading, lightPageRefreshed, source);
    // A list opened on what was shown before would write its choice over this image.
    endInputUnderWay(this);
    // An imported or cached image may hold levels the mouse has not confirmed: its
    // sliders wait for the next device read.
    ui->FrameMouseLight->SetSlidersEnabled(source == PageFillSource::DeviceRead);

    // A receiver that does not answer leaves the records as they were. Nothing is asked
    // of it while a firmware run flashes it or its mouse (an image taken just before the
    // run began may reach the page after): the records stay, and the run's end reads all
    // again.
    const bool receiverAsked = upgradeIdle;
    if (receiverAsked) {
        const char *path = devicePath.constData();
        UsbFinderC_GetDongleRGBBarMode(path, dongleLightBar.bytes());
        UsbFinderC_GetDongleIndicatorLed(path, dongleIndicatorLed.led);
    }

    lastLed1Mode = dongleIndicatorLed.led[0];
    lastLed2Mode = dongleIndicatorLed.led[1];
    lastLed3Mode = dongleIndicatorLed.led[2];
    ui->FrameThreeLed->SetLed1Mode(dongleIndicatorLed.led[0]);
    ui->FrameThreeLed->SetLed2Mode(dongleIndicatorLed.led[1]);
    ui->FrameThreeLed->SetLed3Mode(dongleIndicatorLed.led[2]);

    ReceiveLight *bar = ui->FrameReceiveLight;
    const DongleLightBar record = dongleLightBar;
    showLevelsAndColour(bar, record.brightness + 1, record.speed + 1, record.red, record.green, record.blue);
    lastBarBrightness = record.brightness + 1;
    lastBarSpeed = record.speed + 1;
    const int barMode = record.on != 0 ? record.mode : 0;
    bar->SetLightMode(barMode);
    lastBarMode = barMode;

    ui->frameEffect->SetSlidersEnabled(true);
    ui->frameEffect->ReleaseSliders();
    fillDpiIndicator(image);

    MouseLight *mouse = ui->FrameMouseLight;
    showLevelsAndColour(
        mouse, image.lightBrightness + 1, image.lightSpeed + 1, image.lightR, image.lightG, image.lightB);
    const int lightMode = image.lightOn != 0 ? image.lightMode : 0;
    mouse->SetLightMode(lightMode);
    lastLightMode = lightMode;
    mouse->SetMovingOffLight(image.movingOffLight != 0);

    showStatusLedByModel();
    if (receiverAsked)
        showReceiverStatusLed(defaultStatusLedIndex());
}

// The status LED shows what the opened receiver holds, read now (the shared record may
// still be another device's); a receiver that does not say shows the fallback.
void LampLight::showReceiverStatusLed(int fallbackIndex)
{
    DongleRGB receiver {};
    const bool answered = UsbFinderC_Get4KDongleRGBValue(devicePath.constData(), &receiver);
    const int option = receiver.bytes[0];
    if (answered && option >= 1 && option <= 3)
        ui->FrameOneLed->SetOptionSilent(option - 1);
    else
        ui->FrameOneLed->SetOptionSilent(fallbackIndex);
}

void LampLight::SlotUpDataLightUILight(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::DeviceRead);
}

void LampLight::SlotUpDataLightUIA(FlashDataMap DataMap)
{
    // An import or the cache: the lighting no longer shows what the device last sent.
    fillFromImage(DataMap, PageFillSource::StaleCopy);
}

void LampLight::SlotUpDataDPILed(FlashDataMap DataMap)
{
    fillDpiIndicator(DataMap);
}

void LampLight::SlotFormResetLight()
{
    // Factory values on screen only: nothing is sent and the receiver records stay.
    const PageFill fill(lightPageLoading, lightPageRefreshed, PageFillSource::OtherCopy);
    endInputUnderWay(this);
    MouseLight *mouse = ui->FrameMouseLight;
    ReceiveLight *bar = ui->FrameReceiveLight;
    mouse->SetLightMode(1);
    bar->SetLightMode(1);
    lastLightMode = 1;
    mouse->SetBrightnessSlider(10);
    mouse->SetSpeedSlider(8);
    lastBarMode = 1;
    bar->SetBrightnessSlider(10);
    lastBarBrightness = 10;
    bar->SetSpeedSlider(8);
    lastBarSpeed = 8;
    bar->SetSpeedSpin(8);
    bar->SetBrightnessSpin(10);
    mouse->SetBrightnessSpin(10);
    mouse->SetSpeedSpin(8);
    mouse->SetMovingOffLight(false);
    showStatusLedByModel();
    // The receiver answers while its mouse is away: its option is no factory value.
    if (modelHasStatusLed()) {
        const int index = defaultStatusLedIndex();
        showReceiverStatusLed(index >= 0 ? index : 1);
    }
    ui->frameEffect->SetMode(0);
    ui->frameEffect->SetSpeed(3);
    ui->frameEffect->SetLight(5);
    ui->FrameThreeLed->SetLed1Mode(0);
    ui->FrameThreeLed->SetLed2Mode(0);
    ui->FrameThreeLed->SetLed3Mode(0);
    lastLed1Mode = lastLed2Mode = lastLed3Mode = 0;
}

void LampLight::SlotRGBValue(DongleRGB *Rgb)
{
    if (!Rgb || ConfigTable::statusLedDefault(currentDevice.driveIndex) == -1 || currentDevice.wired
        || !modelHasStatusLed())
        return;
    ui->FrameOneLed->show();
    const int option = Rgb->bytes[0];
    if (option >= 1 && option <= 3)
        ui->FrameOneLed->SetOptionSilent(option - 1);
}

void LampLight::SlotForm()
{
    hideStatusLedWhereNone();
}

void LampLight::SlotFormB()
{
    hideStatusLedWhereNone();
}
