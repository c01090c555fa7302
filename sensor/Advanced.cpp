/*
 * Ties the page to the PostMsg signals for its whole lifetime: the constructor connects them and
 * the destructor detaches. The slots have empty bodies, so a delivered signal changes nothing on
 * the page.
 */
#include "sensor/Advanced.h"

#include "app/PostMsg.h"

Advanced::Advanced(QWidget *parent)
    : QWidget(parent)
{
    // A blocking queued connection holds the emitting thread until the slot has returned here;
    // emitting such a signal from this page's own thread would deadlock. Signals and slots are
    // matched by their text at run time, so a slot renamed in the class must be renamed here too.
    PostMsg::Connect(SIGNAL(SigUpDataLightSensor(FlashDataMap)), this,
        SLOT(SlotUpDataSenSorUISensor(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataSensorUIB(FlashDataMap)), this, SLOT(SlotUpDataSenSorUIB(FlashDataMap)));
    PostMsg::Connect(
        SIGNAL(SigLongRangeMode(bool)), this, SLOT(SlotLongRangeMode(bool)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigForm()), this, SLOT(SlotForm()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormB()), this, SLOT(SlotFormB()));
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormReset()), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(Sig20KOpen(bool)), this, SLOT(Slot20KOpen(bool)));
    PostMsg::Connect(SIGNAL(SigtVis(int)), this, SLOT(SetPos(int)));
    PostMsg::Connect(SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
}

Advanced::~Advanced()
{
    // The device thread may be blocked in an emit to this page.
    PostMsg::Detach(this);
}

void Advanced::SlotUpDataSenSorUISensor(FlashDataMap /*DataMap*/)
{
}

void Advanced::SlotUpDataSenSorUIB(FlashDataMap /*DataMap*/)
{
}

void Advanced::SlotLongRangeMode(bool /*Select*/)
{
}

void Advanced::SlotForm()
{
}

void Advanced::SlotFormB()
{
}

void Advanced::SlotFormReset()
{
}

void Advanced::Slot20KOpen(bool /*Open*/)
{
}

void Advanced::SetPos(int /*index*/)
{
}

void Advanced::SlotAllLanguage(int /*index*/)
{
}
