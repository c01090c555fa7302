/*
 * Fills the rate and lift-off panels from a device settings image and announces the current
 * stage's DPI to the rest of the program. Both image slots lead to fillFromImage and differ only
 * in the source they report. The sensor table and the sensor id are globals: the first page built
 * loads the table, and each fill refreshes the id before using it. Language changes replace the
 * panels' texts without touching the values.
 */
#include "sensor/Sensor.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "sensor/SensorLOD.h"
#include "sensor/SensorRate.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageTables.h"

SensorTable sensorDescription;
QString sensorId;

namespace
{
// Report-rate codes as the device keeps them, by the rate panel's index (125 to 8000 Hz).
const int ReportRateCodes[] = { 0x08, 0x04, 0x02, 0x01, 0x10, 0x20, 0x40 };
// Position of 0x01 in ReportRateCodes; it has to follow any reordering of that list.
const int RateIndex1000Hz = 3;

// The fast rates a receiver kind offers, as the rate panel's capability level; -1
// leaves the panel as it is.
int rateCapability(int receiverMode)
{
    // The levels do not rise with speed: 1 shows 2000 and 4000 Hz, 2 shows 2000 Hz alone, 3 shows
    // all three fast rates and 0 none.
    switch (receiverMode) {
    case 0:
    case 2:
        return 0;
    case 1:
        return 1;
    case 4:
        return 2;
    case 3:
    case 5:
        return 3;
    default:
        return -1;
    }
}
} // namespace

Sensor::Sensor(QWidget *parent)
    : QWidget(parent)
{
    // The table is shared by all pages, so a later page reuses what the first one loaded.
    static bool descriptionRead = false;
    if (!descriptionRead) {
        sensorDescription.load(SensorTable::shippedPath());
        descriptionRead = true;
    }

    // Where the page's form will hold them.
    frameRate = new SensorRate(this);
    frameRate->setObjectName(QStringLiteral("frameRate"));
    frameRate->setGeometry(80, 208, 725, 82);
    frameLOD = new SensorLOD(this);
    frameLOD->setObjectName(QStringLiteral("frameLOD"));
    frameLOD->setGeometry(255, 360, 131, 61);

    PostMsg::Connect(SIGNAL(SigUpDataLightSensor(FlashDataMap)), this,
        SLOT(SlotUpDataSenSorUISensor(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataSensorUIB(FlashDataMap)), this, SLOT(SlotUpDataSenSorUIB(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigUpDataReportRate(int)), this, SLOT(SlotUpDataReportRate(int)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataDPI(int)), this, SLOT(SlotUpDataDPI(int)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormReset()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigHideModel(int)), this, SLOT(SlotHideModel(int)));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    // The signal reports only later changes, so the current language is applied by hand. The
    // panels must already exist, as the slot uses both.
    SlotAllLanguage(languageIndex);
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
    // Each test doubles when either of its bits is set, so 0x11 or 0x22 gives twice the DPI and
    // 0x33 four times. Without a register table, code 31 is 1600 DPI, and range 0x33 makes it
    // 6400. EncodeStageDpi does the reverse and must stay in step.
    if (stage.range & 0x22)
        dpi *= 2;
    if (stage.range & 0x11)
        dpi *= 2;
    return dpi;
}

void Sensor::ShowReportRate(int code)
{
    // The codes are not in numeric order, so the position is searched: 0x20 is found at 5, which
    // the panel shows as 4000 Hz.
    for (int i = 0; i < int(sizeof ReportRateCodes / sizeof ReportRateCodes[0]); ++i) {
        if (ReportRateCodes[i] == code) {
            frameRate->SetRate(i);
            return;
        }
    }
}

void Sensor::fillFromImage(const FlashDataMap &img, PageFillSource source)
{
    // Has to be a named local: it then lasts until the function returns, while an unnamed
    // temporary would be destroyed before the panels are filled.
    const PageFill fill(sensorPageLoading, sensorPageRefreshed, source);

    // Comes before the wired case, whose SetRate must have the last word: code 0x10 first selects
    // 2000 Hz, then 1000 Hz replaces it on the panel and in the announcement.
    ShowReportRate(img.reportRate);
    // A wired mouse runs 2000 and 4000 Hz at 1000 Hz.
    if (currentDevice.wired && (img.reportRate == 0x10 || img.reportRate == 0x20))
        frameRate->SetRate(RateIndex1000Hz);

    sensorId = ConfigTable::sensor(currentDevice.driveIndex);
    if (sensorId == QLatin1String("3950"))
        frameLOD->AddLOD07();
    else
        frameLOD->RemoveLOD07();
    // The panel's index starts at 0, so a stored 1 becomes 0. The 07 entry is added or removed
    // beforehand.
    frameLOD->SetLOD(img.liftOffDistance - 1);

    // The cap keeps the loop inside the image's stages when the model's configured maximum is
    // larger. A current stage at or beyond the count announces no DPI.
    const int count = qMin(ConfigTable::dpiMaxGrade(currentDevice.driveIndex), FlashDataMap::StageCount);
    for (int i = 0; i < count; ++i) {
        if (i == img.dpiStageCurrent)
            emit PostMsg::Instance()->SigAddSensor(StageDpi(img.dpiStage[i], sensorId));
    }

    const int capability = rateCapability(currentDevice.mode);
    if (capability >= 0)
        frameRate->SetRateCapability(capability);
    frameLOD->SetEnabled(sensorDescription.supports(SensorTable::LodCal, sensorId));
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
    // The value is a device rate code, not a panel index: 1 selects 1000 Hz, not 250 Hz.
    ShowReportRate(index);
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

void Sensor::SlotAllLanguage(int index)
{
    // Only the tip's position is limited to languages 0 to 7; the texts below are looked up for
    // whatever index arrives.
    if (index >= 0 && index <= 7)
        frameLOD->MoveTips(index);
    frameRate->SetText(languageText(LanguageTables::sensor, QStringLiteral("ReportRate"), index));
    frameLOD->SetText(languageText(LanguageTables::sensor, QStringLiteral("LOD"), index));
    frameLOD->SetTips(languageText(LanguageTables::sensor, QStringLiteral("LODTips"), index));
}
