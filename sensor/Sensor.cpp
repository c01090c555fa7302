#include "sensor/Sensor.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "settings/ConfigIni.h"

SensorTable sensorDescription;
QString sensorId;

namespace
{
struct ReportRate {
    int code;
    int hz;
};
// Codes as the device keeps them: one bit each, falling as the rate rises up to 1000 Hz.
const ReportRate ReportRates[] = {
    { 0x08, 125 },
    { 0x04, 250 },
    { 0x02, 500 },
    { 0x01, 1000 },
    { 0x10, 2000 },
    { 0x20, 4000 },
    { 0x40, 8000 },
};
} // namespace

Sensor::Sensor(QWidget *parent)
    : QWidget(parent)
{
    static bool descriptionRead = false;
    if (!descriptionRead) {
        sensorDescription.load(SensorTable::shippedPath());
        descriptionRead = true;
    }

    PostMsg::Connect(SIGNAL(SigUpDataLightSensor(FlashDataMap)), this,
        SLOT(SlotUpDataSenSorUISensor(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataSensorUIB(FlashDataMap)), this, SLOT(SlotUpDataSenSorUIB(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigUpDataReportRate(int)), this, SLOT(SlotUpDataReportRate(int)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataDPI(int)), this, SLOT(SlotUpDataDPI(int)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormReset()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigHideModel(int)), this, SLOT(SlotHideModel(int)));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
}

Sensor::~Sensor()
{
    // The device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
}

int Sensor::StageDpi(const DpiStage &stage, const QString &sensor)
{
    // The whole code, high bits included: a register table holds codes above 255 too.
    const int code = StageCode(stage, SensorTable::codeBits(sensor) == 10);
    int dpi = sensorDescription.decodeCode(sensor, code);
    if (stage.range & 0x22)
        dpi *= 2;
    if (stage.range & 0x11)
        dpi *= 2;
    return dpi;
}

void Sensor::AnnounceReportRate(int code)
{
    for (const ReportRate &rate : ReportRates) {
        if (rate.code == code) {
            emit PostMsg::Instance()->SigAddReport(rate.hz);
            return;
        }
    }
}

void Sensor::AnnounceLiftOff(int code)
{
    // The device's own distance, also when the sensor's list does not offer 0.7 mm.
    switch (code) {
    case 1:
        emit PostMsg::Instance()->SigAddLOD(QStringLiteral("1mm"));
        break;
    case 2:
        emit PostMsg::Instance()->SigAddLOD(QStringLiteral("2mm"));
        break;
    case 3:
        emit PostMsg::Instance()->SigAddLOD(QStringLiteral("0.7mm"));
        break;
    default:
        break;
    }
}

void Sensor::fillFromImage(const FlashDataMap &img, PageFillSource source)
{
    const PageFill fill(sensorPageLoading, sensorPageRefreshed, source);

    AnnounceReportRate(img.reportRate);
    // A wired mouse runs 2000 and 4000 Hz at 1000 Hz.
    if (currentDevice.wired && (img.reportRate == 0x10 || img.reportRate == 0x20))
        AnnounceReportRate(0x01);

    sensorId = ConfigTable::sensor(currentDevice.driveIndex);
    AnnounceLiftOff(img.liftOffDistance);

    const int count = qMin(ConfigTable::dpiMaxGrade(currentDevice.driveIndex), FlashDataMap::StageCount);
    for (int i = 0; i < count; ++i) {
        if (i == img.dpiStageCurrent)
            emit PostMsg::Instance()->SigAddSensor(StageDpi(img.dpiStage[i], sensorId));
    }
}

void Sensor::SlotUpDataSenSorUISensor(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::DeviceRead);
}

void Sensor::SlotUpDataSenSorUIB(FlashDataMap DataMap)
{
    fillFromImage(DataMap, PageFillSource::OtherCopy);
}

void Sensor::SlotUpDataReportRate(int index)
{
    AnnounceReportRate(index);
}

void Sensor::SlotUpDataDPI(int /*index*/)
{
}

void Sensor::SlotFormReset()
{
}

void Sensor::SlotHideModel(int /*index*/)
{
}

void Sensor::SlotAllLanguage(int /*index*/)
{
}
