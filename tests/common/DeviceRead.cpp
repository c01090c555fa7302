#include "DeviceRead.h"

#include "core/hub/PostMsg.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

bool deliverKeyPageImage(const FlashDataMap &image)
{
    QThread *emitter = QThread::create([image] { emit PostMsg::Instance()->SigUpDataLightUIButton(image); });
    emitter->start();
    QElapsedTimer waited;
    waited.start();
    while (!emitter->isFinished() && waited.elapsed() < 5000)
        QTest::qWait(5);
    const bool taken = emitter->wait(0);
    if (!taken)
        qWarning("the device image was not taken within 5 s");
    delete emitter;
    return taken;
}
