#include "widgets/dialogs/UpDataParam.h"
#include "ui_UpDataParam.h"

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "core/platform/TimeScale.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/DialogPlacement.h"
#include "widgets/dialogs/InportFail.h"
#include "widgets/platform/DialogSeam.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <cstring>

namespace
{
const int WaitTimeoutMs = 2500;
const int PageRefreshTests = 12;
const int PageRefreshStepMs = 500;
const int ResetSettleMs = 2000;
const int ImportSettleSteps = 5;

void publishImage(const FlashDataMap &image)
{
    PostMsg *hub = PostMsg::Instance();
    emit hub->SigUpDataLightUIA(image);
    emit hub->SigUpDataSensorUIB(image);
    emit hub->SigUpDataButtonUIC(image);
    emit hub->SigFormB();
}
} // namespace

UpDataParam::UpDataParam(QWidget *parent)
    : NoticeDialog(parent)
    , ui(new Ui::UpDataParam)
{
    ui->setupUi(this);
    applySkin(ui->UpDataParamA, ui->label, nullptr, {});
    timer = new QTimer(this);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    connect(timer, &QTimer::timeout, this, &UpDataParam::onTimeupDestroy);
    SlotAllLanguage(languageIndex);
    scaleFontsToScreen();
    closeWhenTheDeviceIsLetGo();
}

UpDataParam::~UpDataParam()
{
    delete ui;
}

void UpDataParam::StartTimer()
{
    clearDeviceLetGo();
    importTarget = SettingsImage::profileId();
    timer->setSingleShot(true);
    timer->start(TimeScale::scaled(WaitTimeoutMs));
}

void UpDataParam::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::infoTips, QStringLiteral("DialogUpdating"), index));
}

void UpDataParam::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    NoticeDialog::keyPressEvent(event);
}

void UpDataParam::closeEvent(QCloseEvent *event)
{
    // The job's own close() and the device let go are not spontaneous.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    NoticeDialog::closeEvent(event);
}

void UpDataParam::onDeviceLetGo()
{
    timer->stop();
}

bool UpDataParam::waitForPageRefresh()
{
    for (int test = 0; test < PageRefreshTests && !deviceLetGo(); ++test) {
        // A fill of an image read before the clear, held up until this wait ran the
        // event loop, marks the pages filled too: only a fill after the reset's own
        // read ends a reset's wait.
        if (lightPageRefreshed && sensorPageRefreshed && keyPageRefreshed
            && !(resetWait && SettingsImage::awaitsResetRead()))
            return true;
        // The online check, which asks again for a lost read, stops during a reset.
        if (resetWait)
            SettingsImage::askAgainForLostReads();
        waitProcessingEvents(TimeScale::scaled(PageRefreshStepMs));
    }
    return false;
}

void UpDataParam::onTimeupDestroy()
{
    emit PostMsg::Instance()->SigSetver(4);

    if (resetWait) {
        const bool refreshed = waitForPageRefresh();
        if (deviceLetGo())
            return;
        // The device is still settling after its reset; keep the notice up a little longer,
        // with the window still answering.
        waitProcessingEvents(TimeScale::scaled(ResetSettleMs));
        if (deviceLetGo())
            return;
        if (!refreshed)
            showModelValuesUnlessRead();
        close();
        if (!refreshed)
            emit PostMsg::Instance()->SigMouseOffLineo(0);
    } else if (importRequested) {
        runImport();
    } else {
        runPlainWait();
    }
}

void UpDataParam::showModelValuesUnlessRead()
{
    // The opened mouse's own image, or that of the profile it took, has not come: the
    // pages must not go on showing the device opened before, or the profile it left.
    // The online check asks for the lost read again, and it fills them when it comes.
    if (workerThread && (!SettingsImage::holdsReadOfOpenedDevice() || SettingsImage::holdsOtherProfile()))
        workerThread->ShowModelValuesUntilRead();
}

void UpDataParam::runImport()
{
    FlashDataMap buffer;
    std::memset(&buffer, 0, sizeof buffer);
    importResult = ImportConfigFile(importPath, reinterpret_cast<unsigned char *>(&buffer));
    // A file chosen for the mouse and profile shown before (the mouse's own button
    // switched the profile during the wait, or another mouse was paired) goes to no
    // other; the mouse answers, so the user is told that, not that it is offline.
    if (importResult == 0 && SettingsImage::profileId() != importTarget)
        importResult = ImportMouseSwitched;
    bool sendFailed = false;
    if (importResult != 0) {
        InportFail notice(nullptr);
        placeDialogOver(&notice, this);
        runModal(&notice);
    } else if (!SetFlashImage(buffer)) {
        // The pages must not show settings the device never got: the image stays as
        // it was and the user is told the mouse did not answer.
        sendFailed = true;
    } else {
        publishImage(SettingsImage::snapshot());
        // Let the pages refill while the notice still stands.
        for (int step = 0; step < ImportSettleSteps; ++step)
            waitProcessingEvents(TimeScale::scaled(PageRefreshStepMs));
    }
    importRequested = false;
    close();
    if (sendFailed)
        emit PostMsg::Instance()->SigMouseOffLineo(0);
}

void UpDataParam::runPlainWait()
{
    if (!deviceDataReady) {
        FlashDataMap cached;
        if (ReadDeviceInfoFile(deviceCacheName, &cached)) {
            publishImage(cached);
            // The pages show the model's cache now: the mouse is read once it answers.
            SettingsImage::oweFullRead();
        }
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        close();
        return;
    }

    const bool refreshed = waitForPageRefresh();
    if (deviceLetGo())
        return;
    if (refreshed) {
        lightPageRefreshed = false;
        sensorPageRefreshed = false;
        keyPageRefreshed = false;
    } else {
        showModelValuesUnlessRead();
    }
    close();
    if (!refreshed)
        emit PostMsg::Instance()->SigMouseOffLineo(1);
    // The first attach of a model leaves a cache behind, so the pages have something to
    // show the next time it is offline: the mouse's own image, once it is read.
    FlashDataMap cached;
    FlashDataMap own;
    if (lastOnline && !ReadDeviceInfoFile(deviceCacheName, &cached)
        && SettingsImage::imageForCache(&own) == SettingsImage::CacheImage::Own)
        WriteDeviceInfoFile(OpenedDevice::cacheNameRead(), own);
}

int UpDataParam::ImportConfigFile(QString path, unsigned char *image)
{
    const QString sensor = ConfigTable::sensor(currentDevice.driveIndex);
    const int maxStages = ConfigTable::dpiMaxGrade(currentDevice.driveIndex);
    FlashDataMap imported;
    const SettingsFile::Result result = SettingsFile::read(path, sensor, maxStages, &imported);
    if (result == SettingsFile::Accepted)
        std::memcpy(image, &imported, sizeof(FlashDataMap));
    return result;
}
