#include "ImageFixtures.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "widgets/keys/Buttoninterface.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

// Another GUI-thread page with a blocking image slot.
class OtherPage : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void SlotUpDataLightUILight(FlashDataMap) { ++calls; }
};

// Destroying the key page while a thread is blocked in an emit must neither hang nor
// leave the thread blocked.
class TestKeyPageTeardown : public QObject
{
    Q_OBJECT

    enum Blocked { WorkerOnPage, WorkerOnOtherPage, LibraryThreadOnPage };

private slots:
    void initTestCase()
    {
        mainPageActive = 1;
        currentDevice = DeviceAllInfo();
        currentDevice.path = QStringLiteral("teardown-device");
        currentDevice.cidMid = 0x0117;
        deviceCacheName = DeviceInfoFile::CacheName(currentDevice);
        WriteDeviceInfoFile(deviceCacheName, fittedPatternImage());
    }

    void destroyWhileEmitPending_data()
    {
        QTest::addColumn<int>("blocked");
        QTest::newRow("worker blocked on the page") << int(WorkerOnPage);
        QTest::newRow("worker blocked on another page") << int(WorkerOnOtherPage);
        QTest::newRow("library thread blocked on the page") << int(LibraryThreadOnPage);
    }
    void destroyWhileEmitPending()
    {
        QFETCH(int, blocked);
        PostMsg *hub = PostMsg::Instance();
        QSemaphore emitting;
        // Direct hooks made before the pages connect run on the emitting thread just
        // before the blocking call is posted.
        QMetaObject::Connection hook;
        if (blocked == WorkerOnPage)
            hook = connect(hub, &PostMsg::SigUpDataLightUIButton, [&] { emitting.release(); });
        else if (blocked == WorkerOnOtherPage)
            hook = connect(hub, &PostMsg::SigUpDataLightLight, [&] { emitting.release(); });
        else
            hook = connect(hub, &PostMsg::SigUpDataConfigUI, [&] { emitting.release(); });

        OtherPage other;
        PostMsg::ClearFailedConnections();
        PostMsg::Connect(SIGNAL(SigUpDataLightLight(FlashDataMap)), &other,
            SLOT(SlotUpDataLightUILight(FlashDataMap)), Qt::BlockingQueuedConnection);
        auto *page = new Buttoninterface;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        QPointer<Worker> worker = workerThread;
        QVERIFY(worker);

        QThread *library = nullptr;
        if (blocked == LibraryThreadOnPage) {
            library = QThread::create([hub] { emit hub->SigUpDataConfigUI(4, 1, true); });
            library->start();
            QVERIFY(emitting.tryAcquire(1, 20000));
        } else {
            worker->start();
            if (blocked == WorkerOnPage) {
                QVERIFY(emitting.tryAcquire(1, 20000));
            } else {
                // Let only the key page's slot run, so the pass moves on and blocks on the other page.
                QElapsedTimer waited;
                waited.start();
                while (!emitting.tryAcquire()) {
                    // A wait for a condition, long: a busy machine can hold the other thread for seconds.
                    QVERIFY2(waited.elapsed() < 20000, "the worker never blocked on the other page");
                    QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
                    QThread::msleep(1);
                }
            }
        }
        QThread::msleep(50); // the blocking call is posted right after the hook

        delete page;
        QVERIFY(!workerThread);
        QVERIFY(!onlineTimer || !onlineTimer->isActive());
        if (library) {
            // Long: on a busy machine the other thread can be held for seconds.
            QVERIFY(library->wait(20000));
            delete library;
        } else {
            QVERIFY(worker && worker->isFinished());
            // Released from the page, the pass went on to the other page, whose slot ran.
            QCOMPARE(other.calls, 1);
        }
        disconnect(hook);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!worker);
    }
};

QTEST_MAIN(TestKeyPageTeardown)
#include "tst_keypageteardown.moc"
