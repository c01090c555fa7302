#include "DeviceRead.h"

#include "core/hub/PostMsg.h"

#include <QTest>
#include <QThread>

bool emitFromDeviceThread(const std::function<void()> &emitIt)
{
    QThread *emitter = QThread::create(emitIt);
    emitter->start();
    for (int turn = 0; turn < 2000 && !emitter->isFinished(); ++turn)
        QTest::qWait(5);
    if (!emitter->wait(0)) {
        qWarning("the emit from the device thread did not return within 2000 turns of 5 ms");
        return false; // the thread is left running: deleting it would end the process
    }
    delete emitter;
    return true;
}

bool deliverKeyPageImage(const FlashDataMap &image)
{
    return emitFromDeviceThread([image] { emit PostMsg::Instance()->SigUpDataLightUIButton(image); });
}
