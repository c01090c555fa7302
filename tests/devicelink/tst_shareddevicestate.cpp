// The opened device and the receiver record between the GUI thread, the worker thread
// and the library thread: what one thread learns reaches the GUI thread whole, in
// order with the signals after it, and never lands on another device.
#include "DeviceLibraryFixture.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/ReceiverRecord.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

namespace
{
const QString FirstVersion = QStringLiteral("v2.03");
const QString SecondVersion = QStringLiteral("v1.05");

DeviceAllInfo record(const QByteArray &path, int drive, const QString &receiverVersion)
{
    DeviceAllInfo device;
    device.path = QString::fromLatin1(path);
    device.cidMid = uint16_t(0x17 | ((drive + 1) << 8));
    device.driveIndex = drive;
    device.mode = 4;
    device.usbVersion = receiverVersion;
    return device;
}

// Waits without running events: the thread under test must get there on its own. Long:
// a busy machine can hold the other thread for seconds.
bool spinUntil(const std::function<bool()> &reached)
{
    QElapsedTimer timer;
    timer.start();
    while (!reached()) {
        if (timer.elapsed() > 20000)
            return false;
        QThread::usleep(200);
    }
    return true;
}
} // namespace

// Stands in for the pages: records what currentDevice holds when each slot runs.
class DeviceProbe : public QObject
{
    Q_OBJECT
public:
    QStringList versionsSeen;
    QStringList onlineSeen;
    int recordOption = -1;

    DeviceProbe()
    {
        const auto blocking = Qt::BlockingQueuedConnection;
        PostMsg::Connect(SIGNAL(SigSetver(int)), this, SLOT(SetVer(int)));
        PostMsg::Connect(SIGNAL(SigUpDataParam(int)), this, SLOT(SlotUpDataParam(int)));
        PostMsg::Connect(SIGNAL(SigFormReset()), this, SLOT(SlotFormReset()), blocking);
        PostMsg::Connect(SIGNAL(SigRGBValue(DongleRGB *)), this, SLOT(SlotRGBValue(DongleRGB *)), blocking);
    }
    ~DeviceProbe() override { PostMsg::Detach(this); }

public slots:
    void SetVer(int) { versionsSeen << currentDevice.path + QLatin1Char(' ') + currentDevice.mouseVersion; }
    void SlotUpDataParam(int) { onlineSeen << QStringLiteral("online %1").arg(currentDevice.online); }
    void SlotFormReset() { onlineSeen << QStringLiteral("online %1").arg(currentDevice.online); }
    void SlotRGBValue(DongleRGB *Rgb) { recordOption = Rgb->bytes[0]; }
};

class TestSharedDeviceState : public QObject
{
    Q_OBJECT

    QByteArray firstPath;
    QByteArray secondPath;
    DeviceAllInfo first;
    DeviceAllInfo second;
    DeviceProbe *probe = nullptr;

    // Whole and of one device: a path with the other device's fields or version is torn.
    QString tornPart(const DeviceAllInfo &device) const
    {
        const bool isFirst = device.path == first.path;
        const DeviceAllInfo &expected = isFirst ? first : second;
        const QString version = isFirst ? FirstVersion : SecondVersion;
        if (!isFirst && device.path != second.path)
            return QStringLiteral("path ") + device.path;
        if (device.cidMid != expected.cidMid || device.driveIndex != expected.driveIndex
            || device.usbVersion != expected.usbVersion)
            return QStringLiteral("fields of ") + device.path;
        if (!device.mouseVersion.isEmpty() && device.mouseVersion != version)
            return QStringLiteral("version %1 on %2").arg(device.mouseVersion, device.path);
        return QString();
    }

    void open(const DeviceAllInfo &device)
    {
        OpenedDevice::select(device);
        OpenedDevice::setLibraryPath(device.path.toLatin1());
    }

    void settle() { SETTLE_LIBRARY(); }

private slots:
    void initTestCase()
    {
        probe = new DeviceProbe;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    void cleanupTestCase()
    {
        settle();
        delete probe;
    }

    void init()
    {
        using namespace LibraryEvents;
        const QList<QByteArray> paths
            = loadScenario({ mouse(QStringLiteral("m1"), 1, { { "version", "0x0203" } }),
                               mouse(QStringLiteral("m2"), 2, { { "version", "0x0105" } }) },
                { receiver(QStringLiteral("m1"), { 1, 2, 3 }, 1),
                    receiver(QStringLiteral("m2"), { 4, 5, 6 }, 2) });
        QCOMPARE(paths.size(), 2);
        firstPath = paths.at(0);
        secondPath = paths.at(1);
        first = record(firstPath, 0, QStringLiteral("r1"));
        second = record(secondPath, 1, QStringLiteral("r2"));
        ResetGlobals();
        SettingsImage::reset();
        mainPageActive = 1;
        open(first);
        QVERIFY(UsbServerC_Start(firstPath.constData(), firstPath.constData(), DeviceDataCallback));
        probe->versionsSeen.clear();
        probe->onlineSeen.clear();
        probe->recordOption = -1;
    }

    void cleanup() { settle(); }

    // Version reports (library thread) cross device switches (GUI thread) while another
    // thread copies the opened device without pause: no copy is torn, no version lands
    // on the other device, and the last report is what the version slot shows.
    void versionReportsCrossSwitches()
    {
        const QStringList cacheNames { DeviceInfoFile::CacheName(first), DeviceInfoFile::CacheName(second) };
        std::atomic<bool> stop { false };
        std::atomic<int> copies { 0 };
        std::mutex tornLock;
        QStringList torn;
        std::thread reader([&] {
            while (!stop) {
                QString part = tornPart(OpenedDevice::snapshot());
                const QString cacheName = OpenedDevice::cacheNameRead();
                if (!cacheName.isEmpty() && !cacheNames.contains(cacheName))
                    part = QStringLiteral("cache name ") + cacheName;
                ++copies;
                if (!part.isEmpty()) {
                    std::lock_guard<std::mutex> guard(tornLock);
                    torn << part;
                }
            }
        });
        auto stopReader = qScopeGuard([&] {
            stop = true;
            reader.join();
        });

        const QByteArray versionPayload("\x03\x02", 2);
        SimulationControl::resetCallCounts();
        const int rounds = 200;
        int switches = 0;
        QString shown;
        for (int round = 0; round < rounds && shown.isEmpty(); ++round) {
            // A full read now and then names the cache file after the device it finds open.
            if (round % 10 == 0)
                SettingsImage::requestFullRead();
            SimulationControl::injectEvent(
                SimulationControl::eventHeader(DeviceEvent::Version), versionPayload);
            // Switch devices while the library thread takes its copy and asks the mouse.
            const bool asked = spinUntil([&] {
                OpenedDevice::select(++switches % 2 ? second : first);
                QCoreApplication::processEvents();
                const QString part = tornPart(currentDevice);
                if (!part.isEmpty() && shown.isEmpty())
                    shown = QStringLiteral("round %1: %2").arg(round).arg(part);
                return SimulationControl::callCount("UsbFinderC_GetVersion") > round;
            });
            QVERIFY2(asked, qPrintable(QStringLiteral("round %1: the report was never handled").arg(round)));
        }
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        settle();
        QCOMPARE(tornPart(currentDevice), QString());
        stopReader.dismiss();
        stop = true;
        reader.join();
        QVERIFY(copies > 0);
        QVERIFY2(cacheNames.contains(OpenedDevice::cacheNameRead()), "no full read named the cache file");
        QVERIFY2(torn.isEmpty(),
            qPrintable(QStringLiteral("%1 torn copies, the first: %2").arg(torn.size()).arg(torn.value(0))));
        for (const QString &shown : qAsConst(probe->versionsSeen)) {
            const QStringList parts = shown.split(QLatin1Char(' '));
            const QString version = parts.value(1);
            const QString expected = parts.value(0) == first.path ? FirstVersion : SecondVersion;
            QVERIFY2(version.isEmpty() || version == expected, qPrintable(shown));
        }

        // The opened device's own report, quietly: it reaches the device and the slot.
        open(first);
        probe->versionsSeen.clear();
        SimulationControl::injectEvent(SimulationControl::eventHeader(DeviceEvent::Version), versionPayload);
        WAIT_COMPARE_WITH_TIMEOUT(probe->versionsSeen.size(), 1, 5000);
        QCOMPARE(probe->versionsSeen.first(), first.path + QLatin1Char(' ') + FirstVersion);
        QCOMPARE(currentDevice.mouseVersion, FirstVersion);
        QCOMPARE(OpenedDevice::snapshot().mouseVersion, FirstVersion);
    }

    // A worker pass's online answer reaches currentDevice before the pages hear of the
    // pass, and never the device opened while the pass ran.
    void workerOnlineAnswer_data()
    {
        QTest::addColumn<bool>("mouseOnline");
        QTest::addColumn<bool>("switchDuringPass");
        QTest::addColumn<QString>("slotSaw");
        QTest::addColumn<bool>("openedOnline");
        QTest::newRow("online") << true << false << "online 1" << true;
        QTest::newRow("offline") << false << false << "online 0" << false;
        QTest::newRow("other device opened meanwhile") << false << true << "online 1" << true;
    }

    void workerOnlineAnswer()
    {
        QFETCH(bool, mouseOnline);
        QFETCH(bool, switchDuringPass);
        QFETCH(QString, slotSaw);
        QFETCH(bool, openedOnline);

        Worker worker;
        onlineTimer->stop();
        DeviceAllInfo device = first;
        device.online = !mouseOnline;
        open(device);
        QVERIFY(SimulationControl::setOnline(firstPath, mouseOnline));
        SimulationControl::resetCallCounts();
        workerRunRequest = true;

        worker.start();
        if (switchDuringPass) {
            // The pass has taken its copy of the device once it asks the library.
            QVERIFY2(spinUntil([] { return SimulationControl::callCount("UsbFinderC_GetDeviceOnLine") > 0; }),
                "the worker pass never asked the library");
            DeviceAllInfo other = second;
            other.online = true;
            OpenedDevice::select(other);
        }
        WAIT_VERIFY2_WITH_TIMEOUT(worker.isFinished(), "the worker pass did not end", 5000);
        settle();
        QCOMPARE(probe->onlineSeen, QStringList { slotSaw });
        QCOMPARE(currentDevice.online, openedOnline);
        QCOMPARE(currentDevice.path, switchDuringPass ? second.path : first.path);
    }

    // A full read refills the receiver record while the status-LED panel's exchange
    // holds it: the refill waits, the option the panel sends is the one the receiver
    // keeps, and the slots hear of it.
    void fullReadWaitsForThePanelExchange()
    {
        DongleRGB start {};
        start.bytes[0] = 1;
        for (int i = 1; i < 10; ++i)
            start.bytes[i] = uint8_t(0x50 + i);
        QVERIFY(UsbFinderC_Set4KDongleRGB(firstPath.constData(), &start));
        ReceiverRecord::exchange([&](DongleRGB &held) {
            held = start;
            return true;
        });
        SimulationControl::resetCallCounts();

        SettingsImage::requestFullRead();
        bool sent = false;
        QString during;
        ReceiverRecord::exchange([&](DongleRGB &held) {
            held.bytes[0] = 3;
            // The full read asks for the configuration just before it refills the record.
            if (!spinUntil([] { return SimulationControl::callCount("UsbServer_ReadConfig") > 0; }))
                during = QStringLiteral("the full read never came");
            QThread::msleep(150);
            if (during.isEmpty() && held.bytes[0] != 3)
                during = QStringLiteral("refilled while held: option %1").arg(held.bytes[0]);
            sent = UsbFinderC_Set4KDongleRGB(firstPath.constData(), &held);
            return sent;
        });
        QVERIFY2(during.isEmpty(), qPrintable(during));
        QVERIFY(sent);
        settle();

        DongleRGB onReceiver {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(firstPath.constData(), &onReceiver));
        QCOMPARE(int(onReceiver.bytes[0]), 3);
        QCOMPARE(int(ReceiverRecord::snapshot().bytes[0]), 3);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(onReceiver.bytes + 1), 9),
            QByteArray(reinterpret_cast<const char *>(start.bytes + 1), 9));
        QCOMPARE(probe->recordOption, 3);
    }
};

QTEST_MAIN(TestSharedDeviceState)
#include "tst_shareddevicestate.moc"
