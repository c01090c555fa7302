/*
 * Ties the lighting page to the application's message hub and takes in settings images. Both image
 * slots end in the same fill routine and differ only in the source they name, a device read or a
 * stale copy. The constructor makes the connections and the destructor detaches the page from the
 * hub.
 */
#include "lighting/LampLight.h"

#include "app/Globals.h"
#include "app/PostMsg.h"

LampLight::LampLight(QWidget *parent)
    : QWidget(parent)
{
    // A blocking connection holds the emitting thread until the slot returns, so these signals
    // must come from a thread other than the page's own, or the emit deadlocks.
    PostMsg::Connect(SIGNAL(SigUpDataLightLight(FlashDataMap)), this,
        SLOT(SlotUpDataLightUILight(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataLightUIA(FlashDataMap)), this, SLOT(SlotUpDataLightUIA(FlashDataMap)));
    PostMsg::Connect(SIGNAL(SigUpDataDPILed(FlashDataMap)), this, SLOT(SlotUpDataDPILed(FlashDataMap)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)),
        Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigForm()), this, SLOT(SlotForm()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormB()), this, SLOT(SlotFormB()));
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetLight()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
}

LampLight::~LampLight()
{
    // The device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
}

void LampLight::fillFromImage(const FlashDataMap & /*image*/, PageFillSource source)
{
    // The object needs a name: an unnamed one would be destroyed at the semicolon, not at the end
    // of the function.
    const PageFill fill(lightPageLoading, lightPageRefreshed, source);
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

void LampLight::SlotUpDataDPILed(FlashDataMap /*DataMap*/)
{
}

void LampLight::SlotRGBValue(DongleRGB * /*Rgb*/)
{
}

void LampLight::SlotForm()
{
}

void LampLight::SlotFormB()
{
}

void LampLight::SlotFormResetLight()
{
}

void LampLight::SlotAllLanguage(int /*index*/)
{
}
