#include "dialogs/UpDataParam.h"
#include "ui_UpDataParam.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/DeviceInfoFile.h"
#include "dialogs/InportFail.h"
#include "hidusb/HIDUsb.h"
#include "platform/Clock.h"
#include "platform/DialogSeam.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageTables.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <cstring>

namespace
{
const int WaitTimeoutMs = 2500;
const int PageRefreshTests = 12;
const int PageRefreshStepMs = 500;
const int ResetSettleMs = 2000;
const int ImportSettleSteps = 5;

const quint32 ImageSize = sizeof(FlashDataMap);
// The tag and sensor blocks are 12 bytes as we write them; a little more is tolerated,
// but a length prefix is never trusted for a large allocation.
const quint32 TextBlockLimit = 256;
const quint32 NullBlock = 0xFFFFFFFFu; // how a data stream writes a null byte array

// One data-stream byte block: a big-endian u32 length, then that many bytes.
bool readBlock(QFile &file, quint32 maxLength, QByteArray *bytes)
{
    uchar prefix[4];
    if (file.read(reinterpret_cast<char *>(prefix), 4) != 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(prefix);
    if (length == NullBlock) {
        bytes->clear();
        return true;
    }
    if (length > maxLength)
        return false;
    *bytes = file.read(qint64(length));
    return quint32(bytes->size()) == length;
}

// A zero-terminated text in a fixed field; without a zero it ends with the field.
QString blockText(const QByteArray &block)
{
    const int end = block.indexOf('\0');
    return QString::fromUtf8(end < 0 ? block : block.left(end));
}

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
}

UpDataParam::~UpDataParam()
{
    delete ui;
}

void UpDataParam::StartTimer()
{
    timer->setSingleShot(true);
    timer->start(WaitTimeoutMs);
}

void UpDataParam::SlotAllLanguage(int index)
{
    ui->label->setText(languageText(LanguageTables::infoTips, QStringLiteral("DialogUpdating"), index));
}

bool UpDataParam::waitForPageRefresh()
{
    for (int test = 0; test < PageRefreshTests; ++test) {
        if (lightPageRefreshed && sensorPageRefreshed && keyPageRefreshed)
            return true;
        waitProcessingEvents(PageRefreshStepMs);
    }
    return false;
}

void UpDataParam::onTimeupDestroy()
{
    emit PostMsg::Instance()->SigSetver(4);

    if (resetWait) {
        const bool refreshed = waitForPageRefresh();
        // The device is still settling after its reset; keep the notice up a little longer.
        Sleep(ResetSettleMs);
        close();
        if (!refreshed)
            emit PostMsg::Instance()->SigMouseOffLineo(0);
    } else if (importRequested) {
        runImport();
    } else {
        runPlainWait();
    }
}

void UpDataParam::runImport()
{
    FlashDataMap buffer;
    std::memset(&buffer, 0, sizeof buffer);
    importResult = ImportConfigFile(importPath, reinterpret_cast<unsigned char *>(&buffer));
    bool sendFailed = false;
    if (importResult != 0) {
        InportFail notice(nullptr);
        notice.placeOver(this, 0, 0);
        runModal(&notice);
    } else if (!ProtocolDataUpdate(&buffer)) {
        // The pages must not show settings the device never got: the image stays as
        // it was and the user is told the mouse did not answer.
        sendFailed = true;
    } else {
        flashDataMap = buffer;
        publishImage(flashDataMap);
        // Let the pages refill while the notice still stands.
        for (int step = 0; step < ImportSettleSteps; ++step)
            waitProcessingEvents(PageRefreshStepMs);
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
        if (ReadDeviceInfoFile(deviceCacheName, &cached))
            publishImage(cached);
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        close();
        return;
    }

    const bool refreshed = waitForPageRefresh();
    if (refreshed) {
        lightPageRefreshed = false;
        sensorPageRefreshed = false;
        keyPageRefreshed = false;
    }
    close();
    if (!refreshed)
        emit PostMsg::Instance()->SigMouseOffLineo(1);
    // The first attach of a model leaves a cache behind, so the pages have something to
    // show the next time it is offline.
    FlashDataMap cached;
    if (lastOnline && !ReadDeviceInfoFile(deviceCacheName, &cached))
        WriteDeviceInfoFile(deviceCacheNameRead, flashDataMap);
}

int UpDataParam::ImportConfigFile(QString path, unsigned char *image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;

    QByteArray tagBlock;
    QByteArray sensorBlock;
    QByteArray imageBlock;
    if (!readBlock(file, TextBlockLimit, &tagBlock) || !readBlock(file, TextBlockLimit, &sensorBlock)
        || !readBlock(file, ImageSize, &imageBlock) || quint32(imageBlock.size()) != ImageSize)
        return 1;
    file.close();

    if (blockText(tagBlock) != QLatin1String("Reriv"))
        return 1;

    if (blockText(sensorBlock) != ConfigTable::sensor(currentDevice.driveIndex))
        return 2;

    // The device cannot run with no stage, more stages than it has, or a current stage
    // beyond the count.
    FlashDataMap imported;
    std::memcpy(&imported, imageBlock.constData(), ImageSize);
    const int stageCount = imported.dpiStageCount;
    const int maxStages = ConfigTable::dpiMaxGrade(currentDevice.driveIndex);
    if (stageCount == 0 || stageCount > maxStages || imported.dpiStageCurrent >= stageCount)
        return 2;

    std::memcpy(image, &imported, ImageSize);
    return 0;
}
