#include "DeviceRead.h"

#include "core/hub/PostMsg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

bool emitFromDeviceThread(const std::function<void()> &emitIt)
{
    QThread *emitter = QThread::create(emitIt);
    emitter->start();
    for (int turn = 0; turn < 2000 && !emitter->isFinished(); ++turn)
        QTest::qWait(5);
    // Finished includes the thread's own last steps, which no longer wait on anyone:
    // waiting for them is short, where a wait of 0 ms could report them as a hang.
    if (!emitter->isFinished()) {
        qWarning("the emit from the device thread did not return within 2000 turns of 5 ms");
        return false; // the thread is left running: deleting it would end the process
    }
    emitter->wait();
    delete emitter;
    return true;
}

bool runEventsUntilQuiet(const std::function<bool()> &quiet)
{
    QElapsedTimer waited;
    waited.start();
    int quietTurns = 0;
    // A wait for a condition, long: a busy machine can hold the other thread for seconds.
    while (quietTurns < 2 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents();
        quietTurns = quiet() ? quietTurns + 1 : 0;
        if (quietTurns == 0)
            QThread::usleep(200);
    }
    return quietTurns == 2;
}

bool deliverKeyPageImage(const FlashDataMap &image)
{
    return emitFromDeviceThread([image] { emit PostMsg::Instance()->SigUpDataLightUIButton(image); });
}
