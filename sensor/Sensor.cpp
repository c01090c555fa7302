#include "sensor/Sensor.h"

#include "app/Globals.h"
#include "app/PostMsg.h"

Sensor::Sensor(QWidget *parent)
    : QWidget(parent)
{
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

void Sensor::fillFromImage(const FlashDataMap & /*image*/)
{
    sensorPageLoading = true;
    sensorPageRefreshed = true;
    sensorPageLoading = false;
}

void Sensor::SlotUpDataSenSorUISensor(FlashDataMap DataMap)
{
    fillFromImage(DataMap);
}

void Sensor::SlotUpDataSenSorUIB(FlashDataMap DataMap)
{
    fillFromImage(DataMap);
}

void Sensor::SlotUpDataReportRate(int /*index*/)
{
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
