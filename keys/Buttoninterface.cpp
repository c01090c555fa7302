#include "keys/Buttoninterface.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/Worker.h"
#include "hidusb/HIDUsb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtDebug>

namespace {
// How long teardown waits for a worker pass before it gives the thread up.
const int WorkerStopLimitMs = 5000;
} // namespace

Buttoninterface::Buttoninterface(QWidget *parent)
    : QWidget(parent)
{
    workerThread = new Worker(nullptr);

    PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), this,
                     SLOT(SlotUpDataButtonUIButton(FlashDataMap)), Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigUpDataConfigUI(int,int,bool)), this, SLOT(SlotUpDataConfigUI(int,int,bool)),
                     Qt::BlockingQueuedConnection);
    PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormResetButton()), Qt::BlockingQueuedConnection);
}

Buttoninterface::~Buttoninterface()
{
    Worker *worker = workerThread;
    workerThread = nullptr;
    if (worker)
        worker->Stop();
    // A worker pass or a library callback may be blocked in an emit to this page; cut
    // our connections and drop the pending calls first, or waiting below never ends.
    PostMsg::Detach(this);
    if (worker) {
        // The pass may also wait on another page's slot: deliver those calls while waiting,
        // since this thread is the one that runs them.
        QElapsedTimer waited;
        waited.start();
        bool stopped = worker->wait(10);
        while (!stopped && waited.elapsed() < WorkerStopLimitMs) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            stopped = worker->wait(10);
        }
        if (stopped) {
            worker->deleteLater();
        } else {
            // Deleting a running thread aborts the process; leaving it costs only memory at exit.
            qWarning("Buttoninterface: the worker did not stop; leaving it behind");
            if (onlineTimer)
                onlineTimer->stop();
            onlineTimer = nullptr;
        }
    }
    StopUsbChanged();
}

void Buttoninterface::SlotUpDataButtonUIButton(FlashDataMap /*DataMap*/)
{
}

void Buttoninterface::SlotUpDataConfigUI(int /*ToTalItem*/, int /*SelectIndex*/, bool /*ItemEnable*/)
{
}

void Buttoninterface::SlotFormResetButton()
{
}
