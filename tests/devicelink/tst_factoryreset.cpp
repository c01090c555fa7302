// The shared factory reset on the simulated mouse: what reaches the device and in
// which order, the online poll and settingsBusy around it, and the ways it stops.
#include "core/devicelink/FactoryReset.h"

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include "ImageFixtures.h"
#include "ReadOnlyFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestFactoryReset : public QObject
{
    Q_OBJECT

    QByteArray receiver;
    QTimer poll;

    static int calls(const char *f) { return SimulationControl::callCount(f); }
    QByteArray stored()
    {
        FlashDataMap image;
        if (!SimulationControl::storedImage("m", &image))
            return QByteArray();
        return bytesOf(image);
    }

private slots:
    void init()
    {
        SimulationControl::reset();
        SimulationControl::addMouse("m", 1, true);
        receiver = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, "m", 4, 1);
        ResetGlobals();
        devicePath = receiver;
        QVERIFY(UsbServerC_Start(receiver.constData(), receiver.constData(), nullptr));
        flashDataMap = storablePatternImage();
        QVERIFY(SimulationControl::setStoredImage("m", flashDataMap));
        poll.setInterval(1300);
        poll.start();
        onlineTimer = &poll;
        SimulationControl::resetCallCounts();
    }

    void cleanup() { onlineTimer = nullptr; }

    // Battery optimisation off, the current image, then the clear command; the poll
    // stays stopped and settingsBusy set until the wait is over.
    void confirmedReset()
    {
        const QByteArray before = bytesOf(flashDataMap);
        QStringList steps;
        const auto result = FactoryReset::run(
            [&] {
                steps << QString("confirm %1 %2")
                             .arg(calls("UsbServer_SetBatteryOptimizeEnable"))
                             .arg(calls("ProtocolDataUpdate"));
                return true;
            },
            [&] {
                steps << QString("wait busy=%1 poll=%2 read=%3 battery=%4 image=%5 clear=%6")
                             .arg(settingsBusy.load())
                             .arg(poll.isActive())
                             .arg(workerRunRequest.load())
                             .arg(calls("UsbServer_SetBatteryOptimizeEnable"))
                             .arg(calls("ProtocolDataUpdate"))
                             .arg(calls("UsbServer_SetClearSetting"));
            });
        QCOMPARE(result, FactoryReset::Result::Done);
        QCOMPARE(
            steps, QStringList({ "confirm 0 0", "wait busy=1 poll=0 read=1 battery=1 image=1 clear=1" }));
        QVERIFY(!settingsBusy);
        QVERIFY(poll.isActive());
        // The image went out before the clear: the mouse ends with its factory settings.
        const QList<FlashDataMap> taken = SimulationControl::takeImagesTaken();
        QCOMPARE(taken.size(), 1);
        QCOMPARE(bytesOf(taken.first()), before);
        QVERIFY(stored() != before);
    }

    // A cache that cannot go (a read-only folder) is told once the wait is over: told
    // before, its notice would open over the wait notice.
    void cacheKeptIsToldAfterTheWait()
    {
        const QString name = DeviceInfoFile::CacheName(OpenedDevice::snapshot());
        QVERIFY(WriteDeviceInfoFile(name, flashDataMap));
        ReadOnlyFolder readOnly(DeviceInfoFolder());
        QVERIFY(readOnly.holds());
        QSignalSpy kept(PostMsg::Instance(), &PostMsg::SigDeviceCacheKept);
        int toldDuringTheWait = -1;
        const auto result = FactoryReset::run([] { return true; }, [&] { toldDuringTheWait = kept.count(); });
        QCOMPARE(result, FactoryReset::Result::CacheKept);
        QCOMPARE(toldDuringTheWait, 0);
        QCOMPARE(kept.count(), 1);
        QCOMPARE(kept.first().first().toString(), DeviceInfoFolder());
    }

    void offlineMouseIsNotAsked()
    {
        QVERIFY(SimulationControl::setOnline("m", false));
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        bool asked = false;
        const auto result = FactoryReset::run([&] { return asked = true; }, [] {});
        QCOMPARE(result, FactoryReset::Result::Offline);
        QVERIFY(!asked);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toInt(), 0);
        QCOMPARE(calls("UsbServer_SetClearSetting") + calls("ProtocolDataUpdate"), 0);
    }

    void cancelledChangesNothing()
    {
        const auto result = FactoryReset::run([] { return false; }, [] { QFAIL("waited after a cancel"); });
        QCOMPARE(result, FactoryReset::Result::Cancelled);
        QVERIFY(!settingsBusy);
        QVERIFY(poll.isActive());
        QCOMPARE(calls("UsbServer_SetBatteryOptimizeEnable") + calls("UsbServer_SetClearSetting")
                + calls("ProtocolDataUpdate"),
            0);
    }

    // The mouse goes away while the question stands: the clear is refused, so there is
    // no reset to wait for.
    void refusedClearRaisesTheNotice()
    {
        const QByteArray before = stored();
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        bool waited = false;
        const auto result = FactoryReset::run(
            [] { return SimulationControl::setOnline("m", false); }, [&] { waited = true; });
        QCOMPARE(result, FactoryReset::Result::Refused);
        QVERIFY(!waited);
        QCOMPARE(notices.size(), 1);
        QVERIFY(!settingsBusy);
        QVERIFY(poll.isActive());
        QVERIFY(!workerRunRequest);
        QCOMPARE(stored(), before);
    }
};

QTEST_MAIN(TestFactoryReset)
#include "tst_factoryreset.moc"
