// Pairing by a receiver's address: an online receiver's address reaches every mouse of
// the list that is on the cable, as the simulated mice then report it.
#include "core/firmware/ReceiverAddressPairing.h"

#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QDir>
#include <QTest>

class TestReceiverAddressPairing : public QObject
{
    Q_OBJECT

    QByteArray receiver;
    QByteArray wired;
    QList<DeviceAllInfo> devices;

    static QByteArray addressOf(const QByteArray &path)
    {
        uint8_t record[OnlineAddressRecordSize] = {};
        UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), record, OnlineAddressRecordSize);
        return QByteArray(reinterpret_cast<const char *>(record + 7), 3);
    }

private slots:
    void init()
    {
        // Mice keep what they were told in their flash files: each test starts without.
        QDir(SimulationControl::flashFolder()).removeRecursively();
        SimulationControl::reset();
        SimulationControl::addMouse(QStringLiteral("behind"), 1, true);
        SimulationControl::addMouse(QStringLiteral("cable"), 1, true);
        receiver
            = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, QStringLiteral("behind"));
        wired = SimulationControl::addDevice(SimulationControl::DeviceKind::Wired, QStringLiteral("cable"));
        DeviceAllInfo r;
        r.path = QString::fromLatin1(receiver);
        DeviceAllInfo w;
        w.path = QString::fromLatin1(wired);
        w.wired = true;
        devices = { w, r };
        QVERIFY(addressOf(receiver) != addressOf(wired));
        SimulationControl::resetCallCounts();
    }

    void onlineReceiverPairsTheMouseOnTheCable()
    {
        ReceiverAddressPairing pairing;
        QVERIFY(pairing.PairByReceiverAddress(devices, 4));
        QCOMPARE(addressOf(wired), addressOf(receiver));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIDToMouse"), 1);

        pairing.ResendReceiverAddress(devices, 4);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIDToMouse"), 2);
        QCOMPARE(addressOf(wired), addressOf(receiver));
    }

    // A receiver whose mouse does not answer gives no address: nothing is sent, then or
    // on a resend.
    void offlineReceiverSendsNothing()
    {
        const QByteArray before = addressOf(wired);
        QVERIFY(SimulationControl::setOnline("behind", false));
        ReceiverAddressPairing pairing;
        QVERIFY(!pairing.PairByReceiverAddress(devices, 4));
        pairing.ResendReceiverAddress(devices, 4);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIDToMouse"), 0);
        QCOMPARE(addressOf(wired), before);
    }
};

QTEST_MAIN(TestReceiverAddressPairing)
#include "tst_receiveraddresspairing.moc"
