#include "FirmwareFiles.h"
#include "GuiThreadSpy.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/firmware/UpDateRepair.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The configuration window's hot-plug callback against the simulated devices, called
// by the library on the GUI thread as in the application.
class TestMainPageUsbChanged : public QObject
{
    Q_OBJECT

    const QByteArray receiver = "sim:receiver4:0"; // Drive1, mouse1
    const QByteArray cable = "sim:wired:1"; // mouse1 on the cable
    const QByteArray sameModel = "sim:receiver8:4"; // Drive1, mouse4
    const QByteArray otherModel = "sim:receiver1:2"; // Drive2

    Worker *worker = nullptr;
    QTemporaryDir binRoot;

    // What a tile click leaves behind: the identified record as the opened device.
    void openDevice(const QByteArray &path)
    {
        currentDevice = DeviceAllInfo();
        DeviceAllInfo record;
        record.path = QString::fromLatin1(path);
        QCOMPARE(IdentifyDevice(record, path.constData()), 1);
        currentDevice = record;
        devicePath = path;
        mainPageActive = 1;
    }

    // Runs the callback the library raises after a plug change.
    void hotPlug(const std::function<void()> &change, const GuiThreadSpy &setver)
    {
        const int before = setver.count();
        change();
        WAIT_VERIFY(setver.count() > before);
        WAIT_VERIFY(SimulationControl::libraryIdle());
    }

private slots:
    void initTestCase()
    {
        worker = new Worker;
        workerThread = worker;
        worker->Stop();
        FirmwareImageSearch::SetBinFolder(binRoot.path() + "/bin");
    }

    void cleanupTestCase()
    {
        StopUsbChanged();
        worker->Stop();
        // Long: on a busy machine the other thread can be held for seconds.
        QVERIFY2(worker->wait(20000), "the worker pass did not end");
        delete worker;
        workerThread = nullptr;
    }

    void init()
    {
        SimulationControl::loadDefaultScenario();
        SimulationControl::resetCallCounts();
        ResetGlobals();
        QDir(binRoot.path() + "/bin").removeRecursively();
        openDevice(receiver);
    }

    void cleanup()
    {
        StopUsbChanged();
        // Long: on a busy machine the other thread can be held for seconds.
        QVERIFY2(worker->wait(20000), "the worker pass did not end");
        WAIT_VERIFY(SimulationControl::libraryIdle());
    }

    void unplugAndReplug_data()
    {
        QTest::addColumn<bool>("upgrading");
        QTest::addColumn<bool>("otherStays");
        QTest::addColumn<bool>("backToList");
        QTest::addColumn<bool>("deviceKept");
        QTest::newRow("last device gone") << false << false << true << false;
        QTest::newRow("another of the model stays") << false << true << true << true;
        QTest::newRow("only another model stays") << false << false << true << false;
        QTest::newRow("gone during an upgrade") << true << false << false << true;
    }
    void unplugAndReplug()
    {
        QFETCH(bool, upgrading);
        QFETCH(bool, otherStays);
        QFETCH(bool, backToList);
        QFETCH(bool, deviceKept);
        if (otherStays)
            SimulationControl::plug(sameModel);
        if (QByteArray(QTest::currentDataTag()) == "only another model stays")
            SimulationControl::plug(otherModel);
        upgradeIdle = !upgrading;

        GuiThreadSpy setver(PostMsg::Instance(), &PostMsg::SigSetver);
        QSignalSpy page(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        StartUsbChanged(MainPageUsbChangedCallback, 600);
        WAIT_COMPARE(setver.count(), 1);
        QCOMPARE(setver.first().first().toInt(), 4);
        QCOMPARE(page.count(), 0); // the opened device is still there
        QCOMPARE(devicePath, receiver);

        hotPlug([this] { SimulationControl::unplug(receiver); }, setver);
        QCOMPARE(page.count(), backToList ? 1 : 0);
        if (backToList)
            QCOMPARE(page.first().first().toInt(), 0);
        QCOMPARE(currentDevice.path, deviceKept ? QString::fromLatin1(receiver) : QString());

        if (deviceKept && upgrading) {
            // Plugged in again while the upgrade still runs: the same device, online again.
            SimulationControl::setOnline(receiver, false);
            hotPlug([this] { SimulationControl::plug(receiver); }, setver);
            QCOMPARE(page.count(), 0);
            QCOMPARE(currentDevice.path, QString::fromLatin1(receiver));
            QCOMPARE(devicePath, receiver);
            QVERIFY(!currentDevice.online);
            SimulationControl::setOnline(receiver, true);
            MainPageUsbChangedCallback();
            QVERIFY(currentDevice.online);
        }
    }

    void mouseReachedByCable()
    {
        GuiThreadSpy setver(PostMsg::Instance(), &PostMsg::SigSetver);
        QSignalSpy page(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        QSignalSpy versions(PostMsg::Instance(), &PostMsg::SigLabelTextB);
        StartUsbChanged(MainPageUsbChangedCallback, 600);
        WAIT_COMPARE(setver.count(), 1);

        hotPlug([this] { SimulationControl::plug(cable); }, setver);
        // The mouse used through its receiver now hangs on the cable: it becomes the opened device.
        QCOMPARE(currentDevice.path, QString::fromLatin1(cable));
        QVERIFY(currentDevice.wired);
        QCOMPARE(devicePath, cable);
        QCOMPARE(page.count(), 0);
        WAIT_VERIFY(worker->isFinished());
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 1);
        // Without a bin folder there is nothing to offer; the receiver's version is shown.
        QCOMPARE(versions.count(), 1);
        DeviceAllInfo receiverRecord;
        for (const DeviceAllInfo &entry : qAsConst(workerDeviceList))
            if (!entry.wired)
                receiverRecord = entry;
        QCOMPARE(versions.first().at(0).toString(), receiverRecord.usbVersion);
        QCOMPARE(versions.first().at(1).toString(), QString());
    }

    // A mouse of the same model on a cable, but paired with another receiver (another
    // address in bytes 7..9 of its online record), is someone else's: the open device stays.
    void sameModelOfAnotherReceiverNeverTakesOver()
    {
        const QByteArray strangerCable
            = SimulationControl::addDevice(SimulationControl::DeviceKind::Wired, "mouse4", 0, 1, 210, false);
        GuiThreadSpy setver(PostMsg::Instance(), &PostMsg::SigSetver);
        QSignalSpy page(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        StartUsbChanged(MainPageUsbChangedCallback, 600);
        WAIT_COMPARE(setver.count(), 1);

        hotPlug([&] { SimulationControl::plug(strangerCable); }, setver);
        QCOMPARE(currentDevice.path, QString::fromLatin1(receiver));
        QCOMPARE(devicePath, receiver);
        QCOMPARE(page.count(), 0);
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 0);

        // Its own mouse on the cable still takes the receiver's place beside the stranger.
        hotPlug([this] { SimulationControl::plug(cable); }, setver);
        QCOMPARE(currentDevice.path, QString::fromLatin1(cable));
        QCOMPARE(devicePath, cable);
        WAIT_VERIFY(worker->isFinished());
    }

    // The opened receiver now reaches a mouse of another model (paired to it meanwhile),
    // listed or not: the window of the first model is not kept for it. The device list
    // opens it anew, with the pages, ranges and cache of its own model.
    void receiverPairedToAnotherModel_data()
    {
        QTest::addColumn<int>("drive");
        QTest::newRow("listed model") << 2;
        QTest::newRow("model the table lacks") << 7; // our maker's id, no group has its MID
    }

    void receiverPairedToAnotherModel()
    {
        QFETCH(int, drive);
        const DeviceAllInfo opened = currentDevice;
        GuiThreadSpy setver(PostMsg::Instance(), &PostMsg::SigSetver);
        QSignalSpy page(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        StartUsbChanged(MainPageUsbChangedCallback, 600);
        WAIT_COMPARE(setver.count(), 1);
        QCOMPARE(page.count(), 0);

        SimulationControl::addMouse("modelTwo", drive);
        QVERIFY(SimulationControl::setPairedMouse(receiver, "modelTwo"));
        hotPlug([this] { SimulationControl::plug(sameModel); }, setver);
        QCOMPARE(page.count(), 1);
        QCOMPARE(page.first().first().toInt(), 0);
        QCOMPARE(currentDevice.driveIndex, opened.driveIndex);
        QCOMPARE(currentDevice.cidMid, opened.cidMid);
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 0);
    }

    void wiredMouseUpdateMarks_data()
    {
        QTest::addColumn<QString>("modelKey");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("receiverUpdate");
        QTest::addColumn<bool>("mouseUpdate");
        QTest::newRow("newer mouse image") << "MM" << 210 << false << true;
        QTest::newRow("newer image of the class-4 receiver") << "D4M" << 211 << true << false;
        QTest::newRow("image of another receiver class") << "D8M" << 211 << false << false;
    }
    void wiredMouseUpdateMarks()
    {
        QFETCH(QString, modelKey);
        QFETCH(int, type);
        QFETCH(bool, receiverUpdate);
        QFETCH(bool, mouseUpdate);
        SimulationControl::plug(cable);
        openDevice(cable);
        currentDevice.mouseVersion = QStringLiteral("v1.01");
        ConfigIni *config = ConfigIni::Instance();
        writeFirmwareFile(binRoot.path() + "/bin", "image.bin",
            makeFirmwareImage(uint8_t(type), uint8_t(config->ReadValue("Option", "CID").toInt()),
                uint8_t(config->ReadValue("Drive1", "MID").toInt()),
                config->ReadValue("Drive1", modelKey).toLocal8Bit(), 0x7FFF));

        QSignalSpy versions(PostMsg::Instance(), &PostMsg::SigLabelTextB);
        MainPageUsbChangedCallback();
        QCOMPARE(workerDeviceList.size(), 2);
        QCOMPARE(receiverUpdateAvailable, receiverUpdate);
        QCOMPARE(mouseUpdateAvailable, mouseUpdate);
        QCOMPARE(versions.count(), 1);
        QCOMPARE(versions.first().at(1).toString(),
            receiverUpdate || mouseUpdate ? QStringLiteral("true") : QString());
    }

    void repairDialogAsksForACheck_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("upgradeRuns");
        QTest::addColumn<int>("checks");
        QTest::newRow("dialog shown") << true << false << 1;
        QTest::newRow("dialog shown while the page upgrades") << true << true << 0;
        QTest::newRow("dialog hidden") << false << false << 0;
    }
    void repairDialogAsksForACheck()
    {
        QFETCH(bool, visible);
        QFETCH(bool, upgradeRuns);
        QFETCH(int, checks);
        FormSetting settingsPage;
        QVERIFY(repairDialog);
        repairDialog->setVisible(visible);
        settingsUpgradeRunning = upgradeRuns;
        QSignalSpy check(PostMsg::Instance(), &PostMsg::SigCheckUpdate);
        MainPageUsbChangedCallback();
        QCOMPARE(check.count(), checks);
        repairDialog->hide();
    }

    // A repair dialog run for a single upgrade is not the settings page's.
    void onlyTheSettingsPagesRepairDialogCounts()
    {
        FormSetting settingsPage;
        UpDateRepair single(nullptr);
        single.show();
        QSignalSpy check(PostMsg::Instance(), &PostMsg::SigCheckUpdate);
        MainPageUsbChangedCallback();
        QCOMPARE(check.count(), 0);
        repairDialog->show();
        delete repairDialog; // the settings page keeps it for the whole run; gone, it asks nothing
        repairDialog = nullptr;
        MainPageUsbChangedCallback();
        QCOMPARE(check.count(), 0);
    }
};

QTEST_MAIN(TestMainPageUsbChanged)
#include "tst_mainpageusbchanged.moc"
