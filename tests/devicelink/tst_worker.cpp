#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/DeviceInfoFile.h"
#include "devicelink/Worker.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>

#include <QMutex>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

// Stands in for the pages: blocking image slots that log when they ran and on which thread.
class PageProbe : public QObject
{
    Q_OBJECT
public:
    QMutex mutex;
    QStringList log;
    QList<QByteArray> images;
    bool allOnGuiThread = true;

    void add(const QString &entry)
    {
        QMutexLocker lock(&mutex);
        log << entry;
    }
    void slotRan(const QString &name, const FlashDataMap *image = nullptr)
    {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        if (image)
            images << QByteArray(reinterpret_cast<const char *>(image), sizeof *image);
        add(QStringLiteral("slot ") + name);
    }

public slots:
    void SlotUpDataButtonUIButton(FlashDataMap DataMap) { slotRan("key", &DataMap); }
    void SlotUpDataLightUILight(FlashDataMap DataMap) { slotRan("light", &DataMap); }
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap) { slotRan("sensor", &DataMap); }
    void SlotForm() { slotRan("form"); }
    void SlotFormReset() { slotRan("reset"); }
};

class TestWorker : public QObject
{
    Q_OBJECT

    PageProbe *probe = nullptr;
    Worker *worker = nullptr;
    QList<QMetaObject::Connection> hooks;

    static FlashDataMap patternImage()
    {
        FlashDataMap image;
        auto *bytes = reinterpret_cast<uint8_t *>(&image);
        for (size_t i = 0; i < sizeof image; ++i)
            bytes[i] = uint8_t(i * 13 + 1);
        return image;
    }

    void runPass()
    {
        worker->start();
        QTRY_VERIFY(worker->isFinished());
    }

private slots:
    void init()
    {
        PostMsg *hub = PostMsg::Instance();
        probe = new PageProbe;
        // Direct hooks run on the emitting thread at the moment of the emit, before the
        // blocking delivery to the probe.
        hooks << connect(hub, &PostMsg::SigUpDataLightUIButton, [this] { probe->add("emit key"); })
              << connect(hub, &PostMsg::SigUpDataLightLight, [this] { probe->add("emit light"); })
              << connect(hub, &PostMsg::SigUpDataLightSensor, [this] { probe->add("emit sensor"); })
              << connect(hub, &PostMsg::SigForm, [this] { probe->add("emit form"); })
              << connect(hub, &PostMsg::SigFormReset, [this] { probe->add("emit reset"); });
        PostMsg::ClearFailedConnections();
        const auto blocking = Qt::BlockingQueuedConnection;
        PostMsg::Connect(SIGNAL(SigUpDataLightUIButton(FlashDataMap)), probe,
                         SLOT(SlotUpDataButtonUIButton(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigUpDataLightLight(FlashDataMap)), probe, SLOT(SlotUpDataLightUILight(FlashDataMap)),
                         blocking);
        PostMsg::Connect(SIGNAL(SigUpDataLightSensor(FlashDataMap)), probe,
                         SLOT(SlotUpDataSenSorUISensor(FlashDataMap)), blocking);
        PostMsg::Connect(SIGNAL(SigForm()), probe, SLOT(SlotForm()), blocking);
        PostMsg::Connect(SIGNAL(SigFormReset()), probe, SLOT(SlotFormReset()), blocking);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());

        mainPageActive = 1;
        lastOnline = deviceOffline = deviceDataReady = deviceStatusChanged = settingsBusy = false;
        upgradeIdle = true;
        rereadWhenOnline = false;
        worker = new Worker;
        workerThread = worker;
        DeviceAllInfo device;
        device.path = QStringLiteral("offline-mouse");
        device.cidMid = 0x0117;
        emit PostMsg::Instance()->SigSelectMouseInfo(device);
        QDir(AppDataDir() + "/Device_Info").removeRecursively();
    }

    void cleanup()
    {
        for (const auto &hook : hooks)
            disconnect(hook);
        hooks.clear();
        PostMsg::Detach(probe);
        delete probe;
        worker->Stop();
        worker->wait();
        delete worker;
        workerThread = nullptr;
    }

    void selectionSetsDeviceAndCacheName()
    {
        QCOMPARE(currentDevice.path, QStringLiteral("offline-mouse"));
        QCOMPARE(deviceCacheName, QStringLiteral("Device_CID17_MID01.bin"));
    }

    void nothingWithoutRunRequest()
    {
        WriteDeviceInfoFile(deviceCacheName, patternImage());
        workerRunRequest = false;
        deviceDataReady = true;
        runPass();
        QCOMPARE(probe->log, QStringList());
        QVERIFY(deviceDataReady);
        QVERIFY(!deviceOffline);
    }

    void offlineFillsFromCache()
    {
        const FlashDataMap cached = patternImage();
        WriteDeviceInfoFile(deviceCacheName, cached);
        runPass();
        // Each copy reached its page, on the GUI thread, before the next one went out.
        QCOMPARE(probe->log, QStringList({"emit key", "slot key", "emit light", "slot light", "emit sensor",
                                          "slot sensor", "emit form", "slot form"}));
        QVERIFY(probe->allOnGuiThread);
        const QByteArray bytes(reinterpret_cast<const char *>(&cached), sizeof cached);
        QCOMPARE(probe->images, QList<QByteArray>({bytes, bytes, bytes}));
        QVERIFY(deviceOffline);
        QVERIFY(!currentDevice.online);
        QVERIFY(!deviceDataReady);
        QVERIFY(!workerRunRequest);
    }

    void offlineWithoutCacheResets()
    {
        runPass();
        QCOMPARE(probe->log, QStringList({"emit reset", "slot reset"}));
        QVERIFY(deviceOffline);
    }

    void offlineWithShortCacheResets()
    {
        QDir().mkpath(AppDataDir() + "/Device_Info");
        QFile file(AppDataDir() + "/Device_Info/" + deviceCacheName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("0000000A") + QByteArray(10, '\x07'));
        file.close();
        runPass();
        QCOMPARE(probe->log, QStringList({"emit reset", "slot reset"}));
    }

    void hiddenConfigurationWindowAttachesNothing()
    {
        mainPageActive = 0;
        runPass();
        QCOMPARE(probe->log, QStringList());
        QVERIFY(!deviceOffline);
        QVERIFY(!workerRunRequest);
    }

    void unchangedSecondPassIsQuiet()
    {
        runPass();
        QCOMPARE(probe->log.size(), 2);
        workerRunRequest = true;
        runPass();
        QCOMPARE(probe->log.size(), 2);
    }
    void pollEvery1300ms()
    {
        QVERIFY(onlineTimer);
        QCOMPARE(onlineTimer->parent(), worker);
        QCOMPARE(onlineTimer->interval(), 1300);
        QVERIFY(onlineTimer->isActive());
    }

    void pollWithWindowHidden_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("staysOffline");
        QTest::newRow("mode 0 keeps polling") << 0 << true;
        QTest::newRow("other mode stops") << 4 << false;
    }
    void pollWithWindowHidden()
    {
        QFETCH(int, mode);
        QFETCH(bool, staysOffline);
        mainPageActive = 0;
        deviceOffline = true;
        currentDevice.mode = uint8_t(mode);
        QSignalSpy closed(PostMsg::Instance(), &PostMsg::SigCloseOffOnline);
        worker->SlotCheckOnline();
        QCOMPARE(deviceOffline, staysOffline);
        QCOMPARE(closed.count(), 0);
    }

    void pollQuietWhileUpgradeRuns()
    {
        deviceOffline = true;
        upgradeIdle = false;
        attachedOnline = true;
        rereadWhenOnline = true;
        QSignalSpy closed(PostMsg::Instance(), &PostMsg::SigCloseOffOnline);
        worker->SlotCheckOnline();
        QVERIFY(deviceOffline);
        QVERIFY(attachedOnline);
        QVERIFY(rereadWhenOnline);
        QVERIFY(!worker->isRunning());
        QCOMPARE(closed.count(), 0);
    }

    void pollOfflineDeviceStaysOffline()
    {
        deviceOffline = true;
        attachedOnline = true;
        rereadWhenOnline = true;
        QSignalSpy closed(PostMsg::Instance(), &PostMsg::SigCloseOffOnline);
        worker->SlotCheckOnline();
        QVERIFY(deviceOffline);
        QVERIFY(!lastOnline);
        QVERIFY(!attachedOnline); // the next pass attaches again
        QVERIFY(rereadWhenOnline);
        QCOMPARE(closed.count(), 0);
    }
};

QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
