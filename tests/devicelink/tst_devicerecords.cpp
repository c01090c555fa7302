// Enumeration and identification against the simulated devices and the shipped device table.
#include "core/devicelink/DeviceRecords.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <QtTest>

#include "CpuTime.h"
#include "LargestDeviceTable.h"

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const QByteArray Wired = "sim:wired:1";
const QByteArray Receiver2 = "sim:receiver2:3";

// The least any reading of the table costs, on this build and machine: one pass over its
// lines into a hash, as text.
qint64 onePassCpuNs(const QByteArray &table)
{
    const qint64 start = threadCpuNs();
    QHash<QString, int> lines;
    int number = 0;
    for (const QByteArray &line : table.split('\n'))
        lines.insert(QString::fromUtf8(line), ++number);
    const qint64 spent = threadCpuNs() - start;
    // Used, so the pass is made.
    return lines.isEmpty() ? 0 : spent;
}
} // namespace

class TestDeviceRecords : public QObject
{
    Q_OBJECT

    // The device table file in dir; empty when it could not be written.
    static QString tableFile(const QTemporaryDir &dir, const QByteArray &table)
    {
        QFile file(dir.filePath("Config.ini"));
        if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
            return QString();
        return file.fileName();
    }

private slots:
    void init()
    {
        SimulationControl::loadDefaultScenario();
        SimulationControl::resetCallCounts();
        ResetGlobals();
        devicePath = "a";
    }

    void versionText_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        QTest::newRow("0x0105") << 0x0105 << "v1.05";
        QTest::newRow("0x010F") << 0x010F << "v1.0F";
        QTest::newRow("0x021A") << 0x021A << "v2.1A";
        QTest::newRow("0x0A00") << 0x0A00 << "v10.00";
    }

    void versionText()
    {
        QFETCH(int, word);
        QFETCH(QString, text);
        QCOMPARE(DeviceVersionText(uint16_t(word)), text);
    }

    void idLists()
    {
        const DeviceIdLists lists = ReadDeviceIdLists();
        QCOMPARE(lists.vendorIds, QStringList { "7A11" });
        QCOMPARE(lists.productIds, (QStringList { "F501", "F511", "F512", "F514", "F518" }));
        QCOMPARE(lists.interfaceId, 1);
        QCOMPARE(lists.deviceId, 5);
    }

    void identifySelection_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("blankAnswers");
        QTest::addColumn<bool>("mouseOnline");
        QTest::addColumn<int>("driveIndex");
        QTest::addColumn<int>("cidMid");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("online");
        QTest::newRow("receiver, mouse online") << Receiver << 0 << true << 0 << 0x0417 << 1 << false << true;
        QTest::newRow("receiver, mouse away") << Receiver << 0 << false << 0 << 0x0417 << 1 << false << false;
        QTest::newRow("mouse on the cable") << Wired << 0 << true << 0 << 0x0417 << 2 << true << true;
        QTest::newRow("class-2 receiver of Drive3")
            << Receiver2 << 0 << true << 2 << 0x0517 << 4 << false << true;
        QTest::newRow("ninth answer counts") << Receiver << 8 << true << 0 << 0x0417 << 1 << false << true;
        QTest::newRow("tenth answer does not") << Receiver << 9 << true << 3 << 0 << 0 << false << false;
        QTest::newRow("unidentified cable keeps wired") << Wired << 9 << true << 3 << 0 << 0 << true << false;
    }

    void identifySelection()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, blankAnswers);
        QFETCH(bool, mouseOnline);
        QFETCH(int, driveIndex);
        QFETCH(int, cidMid);
        QFETCH(int, mode);
        QFETCH(bool, wired);
        QFETCH(bool, online);
        SimulationControl::plug(path);
        SimulationControl::setOnline(path, mouseOnline);
        SimulationControl::setIdentityBlankAnswers(path, blankAnswers);
        DeviceAllInfo info;
        info.path = QString::fromLatin1(path);
        QVERIFY(IdentifySelectionDevice(info));
        QCOMPARE(info.driveIndex, driveIndex);
        QCOMPARE(int(info.cidMid), cidMid);
        QCOMPARE(int(info.mode), mode);
        QCOMPARE(info.wired, wired);
        QCOMPARE(info.online, online);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceInfo"), qMin(blankAnswers + 1, 10));
    }

    void unlistedModel()
    {
        SimulationControl::addMouse("stranger", 7); // no Drive7: MID 0 under our CID
        const QByteArray path
            = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, "stranger", 4);
        DeviceAllInfo info;
        QCOMPARE(IdentifyDevice(info, path.constData()), 2);
        QCOMPARE(info.driveIndex, 3);
        QCOMPARE(int(info.cidMid), 0);
        QCOMPARE(int(info.mode), 0);
        QVERIFY(!info.wired);
        info.path = QString::fromLatin1(path);
        QVERIFY(IdentifySelectionDevice(info));
    }

    void identifyWithOpenDeviceFollowsIt()
    {
        currentDevice.path = QString::fromLatin1(Receiver);
        currentDevice.usbVersion = "v9.99";
        DeviceAllInfo info;
        info.path = currentDevice.path;
        info.usbVersion = "v1.02";
        QCOMPARE(IdentifyDevice(info, Receiver.constData()), 1);
        QVERIFY(info.online);
        QCOMPARE(info.receiverAddress.size(), 3);
        QCOMPARE(currentDevice.receiverAddress, info.receiverAddress);
        QCOMPARE(currentDevice.cidMid, uint16_t(0x0417));
        QCOMPARE(currentDevice.usbVersion, QString("v9.99"));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceOnLineWithUsbAddress"), 1);
    }

    void enumerateSelection()
    {
        SimulationControl::plug(Wired);
        const DeviceIdLists ids = ReadDeviceIdLists();
        EnumerateSelectionDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
        QCOMPARE(selectionDeviceList.size(), 2);
        QCOMPARE(selectionDeviceList[0].path, QString::fromLatin1(Wired));
        QCOMPARE(selectionDeviceList[0].pid, QString("F501"));
        QCOMPARE(selectionDeviceList[1].path, QString::fromLatin1(Receiver));
        QCOMPARE(selectionDeviceList[1].pid, QString("F514"));
        QCOMPARE(selectionDeviceList[1].usbVersion, QString("v1.02"));
        QCOMPARE(selectionDeviceMirror.size(), 2);
        QCOMPARE(selectionDeviceMirror[1].cidMid, selectionDeviceList[1].cidMid);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_FindHidDevicesByDefaultDeviceId"), 5);

        // Found under two vendor-id entries: listed once per pair.
        selectionDeviceList.clear();
        EnumerateSelectionDevices({ "7A11", "7a11" }, { "F514" }, 0, 0);
        QCOMPARE(selectionDeviceList.size(), 2);
    }

    void enumerateWorkerSide()
    {
        SimulationControl::plug(Wired);
        SimulationControl::plug(Receiver2);
        const DeviceIdLists ids = ReadDeviceIdLists();
        // No device open: every found device, unidentified.
        EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
        QCOMPARE(workerDeviceList.size(), 3);
        QCOMPARE(workerDeviceList[0].cidMid, uint16_t(0));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceInfo"), 0);

        // With the class-4 receiver of Drive1 open, the Drive3 receiver is dropped.
        workerDeviceList.clear();
        currentDevice.path = QString::fromLatin1(Receiver);
        currentDevice.driveIndex = 0;
        EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
        QCOMPARE(workerDeviceList.size(), 2);
        QCOMPARE(workerDeviceList[0].path, QString::fromLatin1(Wired));
        QVERIFY(workerDeviceList[0].wired);
        QCOMPARE(workerDeviceList[1].path, QString::fromLatin1(Receiver));
        QCOMPARE(devicePath, Receiver);
        // The cable mouse names the receiver it belongs to.
        QCOMPARE(workerDeviceList[0].receiverAddress, workerDeviceList[1].receiverAddress);
    }

    // Every hot-plug run re-enumerates the open device; an unchanged path keeps its buffer.
    void unchangedDeviceKeepsItsPathBuffers()
    {
        currentDevice.path = QString::fromLatin1(Receiver);
        currentDevice.driveIndex = 0;
        const QChar *pathText = currentDevice.path.constData();
        const DeviceIdLists ids = ReadDeviceIdLists();
        EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
        QCOMPARE(devicePath, Receiver);
        const char *pathBytes = devicePath.constData();
        workerDeviceList.clear();
        EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_GetDeviceOnLineWithUsbAddress"), 2);
        QCOMPARE(currentDevice.receiverAddress.size(), 3);
        QVERIFY(devicePath.constData() == pathBytes);
        QVERIFY(currentDevice.path.constData() == pathText);
    }

    // Only a tenth answer came: the worker side still lists the device, as an unlisted
    // model, and the opened device's record is left as it was.
    void unidentifiedStaysListedOnTheWorkerSide()
    {
        SimulationControl::plug(Wired);
        SimulationControl::setIdentityBlankAnswers(Wired, 9);
        currentDevice.path = QString::fromLatin1(Receiver);
        currentDevice.driveIndex = 0;
        const DeviceIdLists ids = ReadDeviceIdLists();
        EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
        QCOMPARE(workerDeviceList.size(), 2);
        const DeviceAllInfo &cable = workerDeviceList[0];
        QCOMPARE(cable.path, QString::fromLatin1(Wired));
        QCOMPARE(cable.driveIndex, ConfigIni::Instance()->ReadValue("Option", "DeviceTotal").toInt());
        QCOMPARE(int(cable.cidMid), 0);
        QVERIFY(cable.wired); // from the mode of the last answer
        QVERIFY(!cable.online);
        QVERIFY(cable.receiverAddress.isEmpty());
        QCOMPARE(workerDeviceList[1].path, QString::fromLatin1(Receiver));
        QCOMPARE(devicePath, Receiver);
    }

    // A device table of the test's own: the shipped one has neither case.
    void tableEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("selectionCount");
        QTest::addColumn<int>("driveIndex");
        QTest::newRow("two groups with the same MID: the lower one wins") << QByteArray(
            "[Option]\nCID=MjM=\nDeviceTotal=3\n[Drive1]\nMID=9\n[Drive2]\nMID=4\n[Drive3]\nMID=4\n")
                                                                          << 1 << 1;
        QTest::newRow("no device table: only unanswered devices are listed")
            << QByteArray("[Option]\nCID=MjM=\nDeviceTotal=0\n[Drive1]\nMID=4\n") << 0 << 0;
        QTest::newRow("missing DeviceTotal") << QByteArray("[Option]\nCID=MjM=\n[Drive1]\nMID=4\n") << 0 << 0;
        // Only the groups the table has are searched, however large the count it claims.
        QTest::newRow("huge DeviceTotal, listed model")
            << QByteArray("[Option]\nCID=MjM=\nDeviceTotal=2147483647\n[Drive1]\nMID=9\n[Drive3]\nMID=4\n")
            << 1 << 2;
        // An unlisted model of our maker is listed as an unknown one: index DeviceTotal.
        QTest::newRow("huge DeviceTotal, unlisted model")
            << QByteArray("[Option]\nCID=MjM=\nDeviceTotal=2147483647\n[Drive1]\nMID=9\n") << 1 << 2147483647;
        QTest::newRow("a group beyond DeviceTotal does not count")
            << QByteArray("[Option]\nCID=MjM=\nDeviceTotal=1\n[Drive1]\nMID=9\n[Drive2]\nMID=4\n") << 1 << 1;
    }
    void tableEdgeCases()
    {
        QFETCH(QByteArray, table);
        QFETCH(int, selectionCount);
        QFETCH(int, driveIndex);
        QTemporaryDir dir;
        const QString path = tableFile(dir, table);
        QVERIFY(!path.isEmpty());
        ConfigIni store(path);
        ConfigIni::ReplaceInstance(&store);

        const QStringList vids = { "7A11" };
        const QStringList pids = { "F514" };
        EnumerateSelectionDevices(vids, pids, 1, 5);
        QCOMPARE(selectionDeviceList.size(), selectionCount);
        if (selectionCount)
            QCOMPARE(selectionDeviceList[0].driveIndex, driveIndex);

        // The worker side lists every found device, matched or not.
        currentDevice.path = "sim:other";
        currentDevice.driveIndex = driveIndex;
        EnumerateDevices(vids, pids, 1, 5);
        QCOMPARE(workerDeviceList.size(), 1);
        ConfigIni::ReplaceInstance(nullptr);
    }

    // A device table as large as its reader takes, of many models, the device's model
    // the last one: every hot-plug and every pointer over a tile identifies the devices
    // through it, so a lookup must not grow with the table. The identification's CPU time
    // is held against one pass over the table's lines made here, not against the wall
    // clock, which a busy machine or a sanitizer build stretches (5.4 s where 5 s was
    // allowed); its wall time is ./bench.sh's (docs/PERFORMANCE.md). A lookup that walks
    // the table again for each of its tens of thousands of models costs thousands of
    // passes.
    void largeTableIdentifiesAtOnce()
    {
        int models = 0;
        const QByteArray table = largestDeviceTable(&models);
        QTemporaryDir dir;
        const QString path = tableFile(dir, table);
        QVERIFY(!path.isEmpty());
        ConfigIni store(path);
        ConfigIni::ReplaceInstance(&store);

        const qint64 onePass = onePassCpuNs(table);
        const qint64 start = threadCpuNs();
        EnumerateSelectionDevices({ "7A11" }, { "F514" }, 1, 5);
        const qint64 took = threadCpuNs() - start;
        ConfigIni::ReplaceInstance(nullptr);
        QCOMPARE(selectionDeviceList.size(), 1);
        QCOMPARE(selectionDeviceList[0].driveIndex, models - 1);
        qInfo("%d models: identification %.1f ms of CPU, one pass %.1f ms", models, took / 1e6, onePass / 1e6);
        QVERIFY2(took < 20 * onePass,
            qPrintable(QString("identification took %1 ms of CPU, one pass over the table %2 ms")
                           .arg(took / 1e6)
                           .arg(onePass / 1e6)));
    }
};

QTEST_MAIN(TestDeviceRecords)
#include "tst_devicerecords.moc"
