// The settings page's upgrade runs on the simulated devices, driven one timer tick at a
// time: flashing, chaining, failures, the watchdog and the records.
#include "SettingsPageFixture.h"

#include "FileBytes.h"
#include "FlashEndings.h"
#include "FullDisk.h"
#include "PaintedEnding.h"
#include "ReadOnlyFolder.h"
#include "TextFit.h"
#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/platform/AppPaths.h"
#include "widgets/shell/DialogChange.h"

#include <QRegularExpression>
#include <memory>

class TestUpgradeRunner : public QObject, SettingsPageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestCase(this); }
    void init() { setUpPage(); }
    void cleanup() { tearDownPage(); }

    // The whole update: receiver, then mouse, on the simulated devices.
    void receiverThenMouse()
    {
        openWiredMouseWithReceiver();
        OpenedDevice::select(currentDevice);
        QVERIFY(SettingsImage::bind(currentDevice.path.toUtf8(), currentDevice, nullptr));
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(text("label_5"), QString("v1.02"));
        QCOMPARE(text("label_7"), QString("v1.05"));
        QVERIFY(repairDialog->isVisible());
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        QCOMPARE(upgradePlan, 2);
        // Centred over the page, shifted up and left.
        const QPoint corner = page->mapToGlobal(QPoint(0, 0));
        QCOMPARE(repairDialog->pos(),
            QPoint(corner.x() + (page->width() - repairDialog->width()) / 2 - 75,
                corner.y() + (page->height() - repairDialog->height()) / 2 - 65));

        hub.clear();
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        QVERIFY(settingsUpgradeRunning);
        QVERIFY(!upgradeIdle);
        QVERIFY(page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());

        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        // Escape cannot take the dialog away while the run goes on.
        QVERIFY(QMetaObject::invokeMethod(repairDialog, "reject"));
        QVERIFY(repairDialog->isVisible());
        tick(page->dongleCheckTimer); // step 4: the receiver's end chains the mouse
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(page->mouseCheckTimer->isActive());
        QVERIFY(settingsUpgradeRunning);
        QVERIFY(!upgradeIdle);

        tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        tick(page->mouseCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);

        QStringList progress;
        for (int p = 0; p <= 100; p += 10)
            progress << QString("SigProgress(%1,0)").arg(p / 2);
        for (int p = 0; p <= 100; p += 10)
            progress << QString("SigProgress(%1,0)").arg(p / 2 + 50);
        progress << "SigProgress(0,2)";
        QCOMPARE(hub.filter("SigProgress"), progress);
        QCOMPARE(text("label_5"), QString("v1.10"));
        QCOMPARE(text("label_7"), QString("v1.20"));
        QCOMPARE(child<QProgressBar>("progressBar_2", repairDialog)->value(), 100);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QString("v1.20"));
        QVERIFY(!mouseUpdateAvailable);
        QVERIFY(!receiverUpdateAvailable);
        // The opened mouse is read again: what it reports after the run is shown.
        QVERIFY(SettingsImage::awaitsAnswers());
        // The devices run the new firmware.
        int word = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(workerDeviceList.at(1).path.toUtf8().constData(), &word));
        QCOMPARE(word, 0x0110);
        // The dialog can be closed now.
        QVERIFY(QMetaObject::invokeMethod(repairDialog, "reject"));
        QVERIFY(!repairDialog->isVisible());
    }

    // The library may finish before the next tick: the end is not lost.
    void flashEndingBeforeTheNextTick()
    {
        openWiredMouseWithReceiver();
        writeImages({ "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        SimulationControl::setTimings(0, 0);
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        settle();
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        QCOMPARE(text("label_5"), QString("v1.10"));
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(page->upgradeStep, 4);
        tick(page->dongleCheckTimer);
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(!page->dongleCheckTimer->isActive());
    }

    void receiverFailureStartsNoMouseRun_data()
    {
        QTest::addColumn<int>("mouseRepair");
        QTest::newRow("update") << 0;
        QTest::newRow("repair of a failed mouse") << 1;
    }
    void receiverFailureStartsNoMouseRun()
    {
        QFETCH(int, mouseRepair);
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        page->mouseRepair = mouseRepair;
        page->repairReceiverModel = drive1("D4M");
        SimulationControl::setUpgradeFailsAt(30);
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        tick(page->dongleCheckTimer);
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!page->dongleCheckTimer->isActive());
        QCOMPARE(mouseUpgradeState, int(UpgradeNotStarted));
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(hub.filter("SigProgress").last(), QString("SigProgress(0,1)"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
        QCOMPARE(dialogMessage(), languageText(LanguageTables::update, "DialogUpgradeFail"));
    }

    // The library refuses the start (the receiver went away): failed, and nothing
    // recorded, even when the library answers the refused start late.
    void refusedStartEndsAsFailed()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        SimulationControl::unplug(workerDeviceList.at(1).path.toUtf8());
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        QCOMPARE(page->upgradeStep, 4);
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,1)" });
        // The library's late answer to the refused start.
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        settle();
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        tick(page->dongleCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        settle();
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,1)" });
    }

    // A flash whose failure record cannot be written (a folder stands where the key's file
    // goes, or the config folder is full) would leave nothing to offer the repair after a
    // power cut: the library is never handed the image, the run ends as failed, naming the
    // folder, both devices keep their firmware and a key file that stood keeps every byte.
    void flashWithoutItsRecordDoesNotStart_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("a folder in the way") << false;
        QTest::newRow("full config folder") << true;
    }
    void flashWithoutItsRecordDoesNotStart()
    {
        QFETCH(bool, fullDisk);
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        const QString keyFile = openFirmwareRegistry()->fileName();
        QFile::remove(keyFile);
        // The mouse's version and a failed run of another receiver on record.
        const QByteArray keyBefore = "[General]\nMouseVer234=v1.05\nUpdateFailInfo=\"211,8,23,4\"\n";
        if (fullDisk) {
            QFile file(keyFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(keyBefore), qint64(keyBefore.size()));
        } else {
            QVERIFY(QDir().mkpath(keyFile));
        }
        struct Unblock {
            QString path;
            ~Unblock()
            {
                QDir(path).removeRecursively();
                QFile::remove(path);
            }
        } unblock { keyFile };
        const int mouseBefore = SimulationControl::mouseVersion("m");
        SimulationControl::resetCallCounts();
        hub.clear();
        {
            std::unique_ptr<FullDisk> full(fullDisk ? new FullDisk : nullptr);
            QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
            for (int i = 0;
                 i < 8 && (page->dongleCheckTimer->isActive() || page->mouseCheckTimer->isActive()); ++i)
                tick(page->dongleCheckTimer->isActive() ? page->dongleCheckTimer : page->mouseCheckTimer);
        }
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        QCOMPARE(mouseUpgradeState, int(UpgradeNotStarted));
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(
            hub.filter("SigProgress"), QStringList { QString("SigProgress(0,%1)").arg(PhaseRecordRefused) });
        const QString fault = folderTextFault(child<QLabel>("ToolText_2", repairDialog),
            languageText(LanguageTables::update, "DialogUpgradeRecordRefused"),
            QDir::toNativeSeparators(FirmwareRegistry::Folder()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        int word = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(workerDeviceList.at(1).path.toUtf8().constData(), &word));
        QCOMPARE(word, 0x0102);
        QCOMPARE(SimulationControl::mouseVersion("m"), mouseBefore);
        if (fullDisk) {
            QFile file(keyFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), keyBefore);
        }
    }

    void runPastItsTimeOutEndsAsFailed()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        // A flash that never says another word.
        SimulationControl::setTimings(0, 3600 * 1000);
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(page->upgradeStep, 3);
        WAIT_VERIFY_WITH_TIMEOUT(hub.contains("SigProgress(0,0)"), 5000);
        Clock::advance(UpgradeStallTimeoutMs - 1000);
        QTest::qWait(300);
        QCOMPARE(receiverUpgradeState, int(UpgradeFlashing));
        Clock::advance(1001);
        WAIT_COMPARE_WITH_TIMEOUT(receiverUpgradeState, int(UpgradeFailed), 5000);
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(hub.filter("SigProgress").last(), QString("SigProgress(0,1)"));
        // The device may be broken now: the record lets a repair find it.
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
        SimulationControl::reset();
    }

    // An earlier mouse run left state 2; the receiver the chaining wants is missing.
    void missingReceiverAfterAMouseRunEndsTheChain()
    {
        openWiredMouseWithReceiver(false);
        workerDeviceList = { currentDevice };
        writeImages({ "R4" });
        mouseUpgradeState = UpgradeDone;
        receiverUpdateAvailable = true;
        SimulationControl::resetCallCounts();
        emit PostMsg::Instance()->SigContinue(0);
        QVERIFY(page->dongleCheckTimer->isActive());
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(receiverUpgradeState, int(UpgradeNotStarted));
        QCOMPARE(page->receiverWarningCode, 0); // chained: the notice instead of the mark
        QVERIFY(page->warningDialog->isVisible());
        page->warningDialog->hide();
        tick(page->dongleCheckTimer);
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        // A user-started run begins afresh: the old mouse state chains nothing.
        emit PostMsg::Instance()->SigUpdateStart();
        QCOMPARE(mouseUpgradeState, int(UpgradeNotStarted));
    }

    // A receiver in boot mode whose model has no image in bin: failed, the record kept.
    void bootReceiverWithoutImageFails()
    {
        FirmwareRegistry::WriteUpdateFailInfo(211, 4, Cid, Mid);
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        currentDevice = listed("W4");
        currentDevice.driveIndex = 0;
        workerDeviceList = { currentDevice };
        // The image was there for step 0 and is gone by step 1.
        writeImages({ "R4" });
        ::receiverClass = 4;
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer);
        QCOMPARE(page->bootCountD4M, 1);
        QVERIFY(QFile::remove(bin->path() + "/R4.bin"));
        SimulationControl::resetCallCounts();
        tick(page->dongleCheckTimer);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,1)" });
        tick(page->dongleCheckTimer);
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
    }

    // The device is pulled out when its flash is at 20 %: the run ends as failed with its
    // record, and once the device is back (in boot mode) the check offers the repair.
    void unplugMidFlashEndsAsFailure_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<QString>("record");
        QTest::newRow("receiver") << false << "211,4,23,4";
        QTest::newRow("mouse") << true << "210,4,23,4";
    }
    void unplugMidFlashEndsAsFailure()
    {
        QFETCH(bool, mouse);
        QFETCH(QString, record);
        openWiredMouseWithReceiver();
        writeImages({ mouse ? "M" : "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        const QByteArray target = (mouse ? currentDevice : workerDeviceList.at(1)).path.toUtf8();
        SimulationControl::setTimings(0, 150);
        connect(PostMsg::Instance(), &PostMsg::SigProgress, page, [target](int value, int phase) {
            if (phase == 0 && value == 20)
                SimulationControl::unplug(target);
        });
        QFile::remove(UpgradeProtocol::UpgradeLogPath());
        hub.clear();
        emit PostMsg::Instance()->SigUpdateStart();
        QTimer *timer = page->dongleCheckTimer;
        int *state = &receiverUpgradeState;
        if (mouse) {
            tick(timer); // no receiver image: step 4 chains the mouse run
            tick(timer);
            timer = page->mouseCheckTimer;
            state = &mouseUpgradeState;
        }
        tickThroughFlash(timer, state);
        QCOMPARE(*state, int(UpgradeFailed));
        tick(timer);
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(!page->dongleCheckTimer->isActive() && !page->mouseCheckTimer->isActive());
        const QStringList progress = hub.filter("SigProgress");
        QCOMPARE(progress.mid(0, 3),
            (QStringList { "SigProgress(0,0)", "SigProgress(10,0)", "SigProgress(20,0)" }));
        QVERIFY2(!progress.contains("SigProgress(100,0)"), qPrintable(progress.join(" ")));
        QVERIFY(!progress.contains("SigProgress(0,2)"));
        QCOMPARE(progress.last(), QString("SigProgress(0,1)"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), record);
        QVERIFY(QFile::exists(UpgradeProtocol::UpgradeLogPath()));
        QCOMPARE(dialogMessage(), languageText(LanguageTables::update, "DialogUpgradeFail"));

        // Plugged in again, the device waits in boot mode; the other one is listed alone.
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
        QByteArray bootPath;
        for (const QByteArray &p : SimulationControl::devicePaths())
            if (p.startsWith(mouse ? "sim:boot210" : "sim:boot211"))
                bootPath = p;
        QVERIFY2(SimulationControl::plug(bootPath), bootPath.constData());
        workerDeviceList = { mouse ? workerDeviceList.at(1) : currentDevice };
        QVERIFY(page->ChechIsUpDate());
    }

    // A flash stands on its record from before the library starts, so that a power cut or
    // a crash in the middle still leaves the repair; the records go with the successes.
    void recordStandsWhileFlashing()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QStringList records;
        connect(PostMsg::Instance(), &PostMsg::SigProgress, page, [&records](int value, int phase) {
            if (phase == 0)
                records << QString("%1 %2").arg(value).arg(FirmwareRegistry::ReadUpdateFailInfo());
        });
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        tick(page->dongleCheckTimer); // chains the mouse
        tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(records.size(), 22);
        QCOMPARE(records.first(), QString("0 211,4,23,4"));
        QCOMPARE(records.at(10), QString("50 211,4,23,4"));
        QCOMPARE(records.at(11), QString("50 210,4,23,4"));
        QCOMPARE(records.last(), QString("100 210,4,23,4"));
    }

    // Only one device may take a run's image: two found, nothing is flashed. A device of
    // the image's model waiting in boot mode counts too, even beside the one device listed:
    // the library would flash it first.
    void twoDevicesDoNotFlash_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<QStringList>("listedDevices");
        QTest::addColumn<int>("runClass");
        QTest::addColumn<int>("bootDevices");
        QTest::addColumn<int>("bootClass");
        QTest::newRow("mouse run, two mice on the cable")
            << true << QStringList { "W4", "W4" } << 4 << 0 << 0;
        QTest::newRow("mouse run, one on the cable, one in boot mode")
            << true << QStringList { "W4" } << 4 << 1 << 0;
        QTest::newRow("receiver run, two in boot mode") << false << QStringList { "W4" } << 4 << 2 << 4;
        QTest::newRow("receiver run, one in boot mode, one listed")
            << false << QStringList { "W4", "R4/1" } << 4 << 1 << 4;
        // A receiver without a class of its own takes the class-1 image.
        QTest::newRow("receiver run without a class, one listed, one in boot mode")
            << false << QStringList { "R4/1" } << 0 << 1 << 1;
    }
    void twoDevicesDoNotFlash()
    {
        QFETCH(bool, mouse);
        QFETCH(QStringList, listedDevices);
        QFETCH(int, runClass);
        QFETCH(int, bootDevices);
        QFETCH(int, bootClass);
        writeImages({ "M", "R4", "R1" });
        for (int i = 0; i < bootDevices; ++i)
            SimulationControl::addDevice(Kind::Boot, QString(), bootClass, 1, mouse ? 210 : 211);
        for (const QString &d : listedDevices)
            workerDeviceList << listed(d);
        currentDevice = workerDeviceList.first();
        currentDevice.driveIndex = 0;
        ::receiverClass = runClass;
        setLabels("v1.00", "v1.00");
        SimulationControl::resetCallCounts();
        if (mouse) {
            page->on_Mouse_clicked();
        } else {
            // As the repair check leaves a receiver run.
            page->repairReceiverModel = drive1("D4M");
            page->on_Start();
        }
        QTimer *timer = mouse ? page->mouseCheckTimer : page->dongleCheckTimer;
        tick(timer);
        QCOMPARE(page->upgradeStep, 1);
        tick(timer);
        QCOMPARE(page->upgradeStep, 4);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QCOMPARE(mouse ? mouseUpgradeState : receiverUpgradeState, int(UpgradeNotStarted));
        QCOMPARE(mouse ? page->mouseWarningCode : page->receiverWarningCode, 2);
        QVERIFY(child<QWidget>(mouse ? "toolButton_3" : "toolButton_2")->isVisibleTo(page));
        tick(timer);
        QVERIFY(!settingsUpgradeRunning);
    }

    // The chaining takes the receiver's end as done only after a success or when it had
    // no image: a failed receiver (state 3) starts no mouse run.
    void continueAfterTheReceiverRun_data()
    {
        QTest::addColumn<int>("receiverState");
        QTest::addColumn<bool>("chains");
        QTest::newRow("failed") << int(UpgradeFailed) << false;
        QTest::newRow("done") << int(UpgradeDone) << true;
        QTest::newRow("no image") << int(UpgradeNoImage) << true;
    }
    void continueAfterTheReceiverRun()
    {
        QFETCH(int, receiverState);
        QFETCH(bool, chains);
        openWiredMouseWithReceiver();
        writeImages({ "M" });
        receiverUpgradeState = receiverState;
        mouseUpdateAvailable = true;
        emit PostMsg::Instance()->SigContinue(0);
        QCOMPARE(page->mouseCheckTimer->isActive(), chains);
        QCOMPARE(settingsUpgradeRunning, chains);
    }

    // A receiver of class 2, 4 or 8 in normal mode is compared by the version it reports
    // (the simulated one runs v1.02), not by the version label.
    void receiverReportsItsOwnVersion_data()
    {
        QTest::addColumn<quint32>("imageVersion");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("flashes");
        QTest::newRow("label at the image's version, receiver older") << 0x0110u << "v1.10" << true;
        QTest::newRow("label older, receiver at the image's version") << 0x0102u << "v1.00" << false;
    }
    void receiverReportsItsOwnVersion()
    {
        QFETCH(quint32, imageVersion);
        QFETCH(QString, label);
        QFETCH(bool, flashes);
        openWiredMouseWithReceiver();
        writeFirmwareFile(
            bin->path(), "R4.bin", makeFirmwareImage(211, Cid, Mid, drive1("D4M").toLatin1(), imageVersion));
        setLabels(label, "v1.05");
        // The page offered the receiver its image.
        receiverUpdateAvailable = true;
        SimulationControl::resetCallCounts();
        page->on_Receive_clicked();
        QCOMPARE(::receiverClass, 4);
        tick(page->dongleCheckTimer);
        tick(page->dongleCheckTimer);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), flashes ? 1 : 0);
        QCOMPARE(receiverUpgradeState, int(flashes ? UpgradeFlashing : UpgradeNoImage));
        for (int i = 0; i < 5 && page->dongleCheckTimer->isActive(); ++i) {
            if (page->upgradeStep == 3)
                WAIT_VERIFY2_WITH_TIMEOUT(
                    receiverUpgradeState != UpgradeFlashing, "the flash never ended", 10000);
            tick(page->dongleCheckTimer);
        }
        QVERIFY(!settingsUpgradeRunning);
        // Flashed or found at the image's version, the receiver is owed nothing now: the
        // home page and the page's button no longer offer it.
        QCOMPARE(hub.filter("SigAddUpdate(1,").last(), QString("SigAddUpdate(1,false)"));
        QVERIFY2(!updateButton()->styleSheet().contains("WaitUpdate.png"), "the page still offers an update");
    }

    // After a run its version report updates the page and the home page's marks and opens
    // no dialog, whether it comes while the ending shows or after its OK. What is owed, here
    // the mouse that the kept record left, stays offered: the page's button opens it, and
    // so does the device opened anew.
    void theReadAfterARunOpensNoDialog_data()
    {
        QTest::addColumn<bool>("readBeforeOk");
        QTest::newRow("read after the OK") << false;
        QTest::newRow("read while the ending shows") << true;
    }
    void theReadAfterARunOpensNoDialog()
    {
        QFETCH(bool, readBeforeOk);
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QVERIFY2(repairDialog->isVisible(), "the versions shown offered no update");
        std::unique_ptr<ReadOnlyFolder> readOnly;
        QObject context;
        readOnlyAtFirstProgress(readOnly, context);
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        tick(page->dongleCheckTimer); // step 4: the kept record ends the run before the mouse
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY2(repairDialog->ShowsResult(), "the run showed no ending");
        QVERIFY(readOnly && readOnly->holds());

        const auto read = [] { emit PostMsg::Instance()->SigSetver(0); };
        if (readBeforeOk) {
            read();
            QVERIFY2(
                repairDialog->isVisible() && repairDialog->ShowsResult(), "the read replaced the ending");
        }
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        QVERIFY2(!repairDialog->isVisible(), "the ending's OK did not close it");
        if (!readBeforeOk)
            read();
        settle();
        QVERIFY2(!repairDialog->isVisible(), "the read after the run opened the update dialog");
        QCOMPARE(hub.filter("SigAddUpdate(0,").last(), QString("SigAddUpdate(0,true)"));
        QCOMPARE(updateButton()->text(), page->upgradeText);
        QVERIFY(updateButton()->styleSheet().contains("WaitUpdate.png"));

        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY2(repairDialog->isVisible(), "the page's button did not open the offer");
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        repairDialog->hide();
        // Opened anew from its tile, the device's versions offer the update at once.
        emit PostMsg::Instance()->SigSetver(6);
        read();
        QVERIFY2(repairDialog->isVisible(), "the device opened anew offered no update");
    }

    // The watchdog counts silence, not length: a flash that takes far longer than the
    // watchdog's limit but reports progress all along ends as a success.
    void longFlashWithProgressKeepsRunning()
    {
        openWiredMouseWithReceiver();
        writeImages({ "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        // Longer than the watchdog's poll between two messages.
        SimulationControl::setTimings(0, 300);
        connect(PostMsg::Instance(), &PostMsg::SigProgress, page, [](int, int phase) {
            if (phase == 0)
                Clock::advance(UpgradeStallTimeoutMs - 1000);
        });
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // After a failed receiver the repair check offers both images, and the receiver's
    // success chains the mouse without the version display having run in between.
    void receiverRepairChainsTheMouse()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        SimulationControl::setUpgradeFailsAt(30);
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeFailed));
        tick(page->dongleCheckTimer);
        QVERIFY(!settingsUpgradeRunning);

        // The receiver now waits in boot mode; the mouse is listed alone.
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
        workerDeviceList = { currentDevice };
        repairDialog->ResetUi();
        QVERIFY(page->ChechIsUpDate());
        QCOMPARE(upgradePlan, 2);
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        tick(page->dongleCheckTimer);
        QVERIFY2(page->mouseCheckTimer->isActive(), "the mouse image was not chained");
        tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        tick(page->mouseCheckTimer);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // A success clears the record of the device its image went to, and no other: a
    // receiver of another class or a device of another model, left broken in boot mode,
    // keeps its repair, from the image's success on.
    void recordOfAnotherDeviceStays_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("recordAfter");
        QTest::newRow("receiver of another class, both images")
            << "211,8,23,4" << QStringList { "M", "R4" } << "211,8,23,4";
        QTest::newRow("receiver of another model, receiver image")
            << "211,4,23,7" << QStringList { "R4" } << "211,4,23,7";
        QTest::newRow("mouse of another model, mouse image")
            << "210,4,23,7" << QStringList { "M" } << "210,4,23,7";
        QTest::newRow("the receiver's own record") << "211,4,23,4" << QStringList { "R4" } << QString();
        QTest::newRow("the mouse's own record") << "210,0,23,4" << QStringList { "M" } << QString();
    }
    void recordOfAnotherDeviceStays()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, images);
        QFETCH(QString, recordAfter);
        openWiredMouseWithReceiver();
        writeImages(images);
        const QStringList f = record.split(',');
        FirmwareRegistry::WriteUpdateFailInfo(
            f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt());
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        emit PostMsg::Instance()->SigUpdateStart();
        if (images.contains("R4")) {
            tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
            QCOMPARE(receiverUpgradeState, int(UpgradeDone));
            QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), recordAfter);
        } else {
            tick(page->dongleCheckTimer); // no receiver image
        }
        tick(page->dongleCheckTimer); // step 4 chains the mouse
        if (images.contains("M")) {
            tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
            QCOMPARE(mouseUpgradeState, int(UpgradeDone));
            QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), recordAfter);
            tick(page->mouseCheckTimer);
        }
        QVERIFY(!settingsUpgradeRunning);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), recordAfter);
    }

    // The library gives a mouse image to the first device that takes it: a receiver that
    // reaches another mouse of the model counts as a second mouse, and nothing is
    // flashed. The cabled mouse reached through its own receiver is the same mouse.
    void otherMouseBehindTheReceiverIsNotFlashed_data()
    {
        QTest::addColumn<bool>("sameMouse");
        QTest::newRow("another mouse of the model behind the receiver") << false;
        QTest::newRow("the cabled mouse behind its own receiver") << true;
    }
    void otherMouseBehindTheReceiverIsNotFlashed()
    {
        QFETCH(bool, sameMouse);
        SimulationControl::addMouse("a", 1, true);
        SimulationControl::addMouse("b", 1, true);
        // The receiver was plugged first; the cabled mouse's own receiver may be elsewhere.
        const QByteArray receiver = SimulationControl::addDevice(Kind::Receiver, sameMouse ? "a" : "b", 4, 1);
        if (!sameMouse)
            SimulationControl::addDevice(Kind::Receiver, "a", 4, 1, 210, false);
        const QByteArray wired = SimulationControl::addDevice(Kind::Wired, "a", 0, 1);
        currentDevice = listed("W4@" + QString::fromLatin1(wired));
        currentDevice.driveIndex = 0;
        OpenedDevice::select(currentDevice);
        const DeviceIdLists ids = ReadDeviceIdLists();
        workerDeviceList.clear();
        EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
        QCOMPARE(workerDeviceList.size(), 2);
        writeImages({ "M" });
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));

        SimulationControl::resetCallCounts();
        emit PostMsg::Instance()->SigUpdateStart();
        tick(page->dongleCheckTimer); // no receiver image
        tick(page->dongleCheckTimer); // step 4 chains the mouse
        tick(page->mouseCheckTimer);
        tick(page->mouseCheckTimer);
        WAIT_VERIFY2_WITH_TIMEOUT(mouseUpgradeState != UpgradeFlashing, "the flash never ended", 10000);
        QCOMPARE(mouseUpgradeState, int(sameMouse ? UpgradeDone : UpgradeNotStarted));
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), sameMouse ? 1 : 0);
        QCOMPARE(UsbFinderC_GetVersion(wired.constData()), uint16_t(sameMouse ? 0x0120 : 0x0105));
        QCOMPARE(UsbFinderC_GetVersion(receiver.constData()), uint16_t(sameMouse ? 0x0120 : 0x0105));
        if (!sameMouse) {
            QVERIFY(page->warningDialog->isVisible());
            QCOMPARE(text("label_7"), QString("v1.05"));
            page->warningDialog->hide();
        }
    }

    // The receiver has no image, so the mouse run follows a tick after the receiver run's
    // result; a report of a mouse paired to the receiver (the mouse's own, repeated) comes
    // in between. The sequence is one run: the report waits for its end, the mouse's
    // version is not forgotten, and the mouse image flashes and is reported as such, not
    // as nothing newer to flash.
    void pairingReportBetweenTheRunsOfASequence()
    {
        openWiredMouseWithReceiver();
        OpenedDevice::select(currentDevice);
        QVERIFY(SettingsImage::bind(currentDevice.path.toUtf8(), currentDevice, DeviceDataCallback));
        writeImages({ "M" });
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        tick(page->dongleCheckTimer); // step 0: no receiver image
        QCOMPARE(receiverUpgradeState, int(UpgradeNoImage));
        QVERIFY(!upgradeIdle);
        // A read the report asks goes unanswered: the version it would bring back stays
        // forgotten when the next tick comes.
        SimulationControl::failNextRead();
        SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, '\3'));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the report never arrived", 5000);
        settle();
        SimulationControl::failNextRead(false);
        QCOMPARE(text("label_7"), QString("v1.05"));
        tick(page->dongleCheckTimer); // step 4 chains the mouse
        QVERIFY2(page->mouseCheckTimer->isActive(), "the mouse run never started");
        tickThroughFlash(page->mouseCheckTimer, &mouseUpgradeState);
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        tick(page->mouseCheckTimer);
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(upgradeIdle);
        QCOMPARE(dialogMessage(), languageText(LanguageTables::update, "DialogUpgradeSuccess"));
        QCOMPARE(SimulationControl::mouseVersion("m"), 0x0120);
        // The report's check is owed now that the sequence has ended.
        QVERIFY(SettingsImage::pairingCheckOwed());
    }

    // The device a run flashed or broke comes back through hot-plug after the run, and
    // the configuration window asks for the check again: the run's result stays on the
    // dialog until it is opened again, and its OK still does what that result asks.
    void resultStaysThroughTheNextHotPlug_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    void resultStaysThroughTheNextHotPlug()
    {
        QFETCH(bool, fails);
        openWiredMouseWithReceiver();
        writeImages({ "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        // Before a run, each hot-plug checks again.
        const QList<DeviceAllInfo> both = workerDeviceList;
        workerDeviceList = { currentDevice };
        emit PostMsg::Instance()->SigCheckUpdate();
        QCOMPARE(dialogMessage(), homeText("NoRecieve"));
        workerDeviceList = both;
        emit PostMsg::Instance()->SigCheckUpdate();
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        if (fails)
            SimulationControl::setUpgradeFailsAt(30);
        emit PostMsg::Instance()->SigUpdateStart();
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        tick(page->dongleCheckTimer);
        QVERIFY(!settingsUpgradeRunning);
        const QString result
            = languageText(LanguageTables::update, fails ? "DialogUpgradeFail" : "DialogUpgradeSuccess");
        QCOMPARE(dialogMessage(), result);

        // A failed receiver waits in boot mode, the mouse is listed alone.
        if (fails)
            workerDeviceList = { currentDevice };
        emit PostMsg::Instance()->SigCheckUpdate();
        QCOMPARE(dialogMessage(), result);
        // The mouse read again after the run reports its version: the version display
        // neither closes nor reopens the dialog over the result.
        emit PostMsg::Instance()->SigSetver(0);
        QVERIFY(repairDialog->isVisible());
        QCOMPARE(dialogMessage(), result);
        QVERIFY(child<QProgressBar>("progressBar_2", repairDialog)->isVisibleTo(repairDialog));
        QSignalSpy newVersions(PostMsg::Instance(), &PostMsg::SigSetNewVer);
        QSignalSpy backToList(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        QVERIFY(!repairDialog->isVisible());
        QCOMPARE(newVersions.count(), fails ? 0 : 1);
        QCOMPARE(backToList.count(), fails ? 1 : 0);
        if (!fails) {
            // Closed, the dialog stays closed for an update the version display finds (here
            // the receiver the fixture's list still shows at its old version): the page's
            // button offers it, and opens it.
            emit PostMsg::Instance()->SigSetver(4);
            emit PostMsg::Instance()->SigSetver(0);
            QVERIFY2(!repairDialog->isVisible(), "the version display opened the dialog after the run");
            QCOMPARE(updateButton()->text(), page->upgradeText);
            QTest::mouseClick(updateButton(), Qt::LeftButton);
            QVERIFY(repairDialog->isVisible());
            QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        }
    }

    // The receiver is upgraded, then the mouse run chained after it is refused at once
    // (the mouse has left the cable): the sequence has ended, so the devices are held no
    // longer: the poll goes on and the opened mouse is read again.
    void chainedMouseRunRefusedEndsTheHold_data()
    {
        QTest::addColumn<int>("mouseRepair");
        QTest::newRow("update") << 0;
        QTest::newRow("repair of a failed mouse") << 1;
    }
    void chainedMouseRunRefusedEndsTheHold()
    {
        QFETCH(int, mouseRepair);
        openWiredMouseWithReceiver();
        OpenedDevice::select(currentDevice);
        QVERIFY(SettingsImage::bind(currentDevice.path.toUtf8(), currentDevice, nullptr));
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        page->mouseRepair = mouseRepair;
        page->repairReceiverModel = drive1("D4M");
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        tickThroughFlash(page->dongleCheckTimer, &receiverUpgradeState);
        QCOMPARE(receiverUpgradeState, int(UpgradeDone));
        QVERIFY(SettingsImage::oweForFirmwareRun());
        workerDeviceList = { workerDeviceList.at(1) };
        hub.clear();
        tick(page->dongleCheckTimer); // step 4: the mouse run is refused at its start
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,5)" });
        QVERIFY(!page->mouseCheckTimer->isActive());
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY2(upgradeIdle, "the poll still waits for the run");
        QVERIFY2(!SettingsImage::oweForFirmwareRun(), "the devices are still held for the run");
        QVERIFY2(SettingsImage::awaitsAnswers(), "the mouse is not read again after the run");
        QCOMPARE(child<QProgressBar>("progressBar_2", repairDialog)->value(), 50);
        QCOMPARE(dialogMessage(), languageText(LanguageTables::update, "DialogUpgradeFail"));
    }

    // Every way an upgrade dialog ends: the endings the repair dialog shares
    // (FlashEndings), on the settings page's repair of a failed receiver, and an update
    // with no record standing ("no record": the receiver in normal mode, both images).
    // Once the user has answered the dialog, the device list shows its repair button
    // exactly when the record stands, which the disk holds as the ending leaves it, beside
    // the devices left in boot mode; the window goes back to that list only after a
    // failure, which may have left a device in boot mode. A folder that takes no write
    // refuses a start whose record does not stand: nothing is flashed, the record, the
    // button and the progress stay as they were, and OK leaves the window where it was.
    void endingsLeaveTheListAsTheRecordSays_data()
    {
        FlashEndings::addColumns();
        FlashEndings::addSharedRows();
        FlashEndings::addRow("refused start: no record, key folder read-only", "no record, read-only",
            "RecordRefused 0", 0, true, 0, false);
        FlashEndings::addRow("refused start: no record, Software a link", "no record, link",
            "RecordRefused 0", 0, true, 0, false);
        // The record of another device (a receiver of another model) stands; the folder
        // turns read-only during the receiver's flash, so that record cannot be put back
        // after its success: the sequence ends there, told, and the mouse image is not
        // chained only to be refused. The file keeps the receiver's own record of the
        // start, on which the list offers a repair.
        FlashEndings::addRow(
            "other record, repaired, record kept", "other record, kept", "MouseLeft 100", 1, false, 0, true);
    }
    void endingsLeaveTheListAsTheRecordSays()
    {
        QFETCH(QString, ending);
        QFETCH(QString, result);
        QFETCH(int, flashes);
        QFETCH(bool, recordStays);
        QFETCH(int, bootDevices);
        QFETCH(bool, buttonShown);
        QFETCH(bool, atOnce);
        const bool noRecord = ending.startsWith("no record, ");
        const bool otherRecord = ending.startsWith("other record, ");
        if (noRecord || otherRecord) {
            ending = ending.section(", ", 1);
            openWiredMouseWithReceiver();
            if (otherRecord)
                FirmwareRegistry::WriteUpdateFailInfo(211, 4, Cid, 7);
        } else {
            openWiredMouseWithReceiverInBootMode();
        }
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QVERIFY(repairDialog->isVisible());
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        const QString key = openFirmwareRegistry()->fileName();
        const QByteArray keyBefore = FileBytes::read(key);
        const QByteArray receiverImage = makeFirmwareImage(211, Cid, Mid, drive1("D4M").toLatin1(), 0x0110);
        QCOMPARE(bootDevicesTaking(receiverImage), noRecord || otherRecord ? 0 : 1);
        QSignalSpy toList(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);

        std::unique_ptr<LinkedSoftwareFolder> linked;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        QObject context;
        if (ending == "read-only") {
            readOnly = std::make_unique<ReadOnlyFolder>(FirmwareRegistry::Folder());
            QVERIFY(readOnly->holds());
        } else if (ending == "link") {
            linked = std::make_unique<LinkedSoftwareFolder>();
            QVERIFY(linked->holds());
        } else if (ending == "failure") {
            SimulationControl::setUpgradeFailsAt(20);
        } else if (ending == "silent") {
            SimulationControl::setTimings(0, 3600 * 1000);
        } else if (ending == "kept") {
            readOnlyAtFirstProgress(readOnly, context);
        }
        SimulationControl::resetCallCounts();
        const PaintedLooks painted(repairDialog);
        if (ending == "close") {
            QTest::mouseClick(child<QToolButton>("CloseButton", repairDialog), Qt::LeftButton);
        } else {
            QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
            for (int i = 0;
                 i < 20 && (page->dongleCheckTimer->isActive() || page->mouseCheckTimer->isActive()); ++i) {
                // Answered the moment the run shows its ending, whatever of it is still to come.
                if (atOnce && repairDialog->ShowsResult())
                    break;
                QTimer *running
                    = page->dongleCheckTimer->isActive() ? page->dongleCheckTimer : page->mouseCheckTimer;
                int &state = running == page->dongleCheckTimer ? receiverUpgradeState : mouseUpgradeState;
                if (page->upgradeStep == 3 && ending == "silent" && state == UpgradeFlashing) {
                    WAIT_VERIFY2(hub.contains("SigProgress(0,0)"), "the flash never began");
                    Clock::advance(UpgradeStallTimeoutMs + 1);
                }
                if (page->upgradeStep == 3)
                    WAIT_VERIFY2_WITH_TIMEOUT(state != UpgradeFlashing, "the flash never ended", 10000);
                tick(running);
            }
            QVERIFY2(repairDialog->ShowsResult(), "the run showed no ending");
            if (!atOnce) {
                QVERIFY(!page->dongleCheckTimer->isActive() && !page->mouseCheckTimer->isActive());
                QVERIFY(!settingsUpgradeRunning);
                QVERIFY(upgradeIdle);
                WAIT_VERIFY(SimulationControl::libraryIdle());
                settle();
            }
            const QStringList shown = result.split(' ');
            const QMap<QString, QString> keys { { "Success", "DialogUpgradeSuccess" },
                { "Fail", "DialogUpgradeFail" }, { "RecordKept", "DialogUpgradeDoneRecordKept" },
                { "MouseLeft", "DialogUpgradeRecordKept" },
                { "RecordRefused", "DialogUpgradeRecordRefused" } };
            const QString expected = languageText(LanguageTables::update, keys.value(shown.at(0)));
            // The texts that name the config folder are judged with the folder in them.
            auto *message = child<QLabel>("ToolText_2", repairDialog);
            const QString fault = expected.contains("%1")
                ? folderTextFault(message, expected, QDir::toNativeSeparators(FirmwareRegistry::Folder()))
                : dialogMessage() == expected ? QString()
                                              : "the dialog says " + dialogMessage();
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            auto *bar = child<QProgressBar>("progressBar_2", repairDialog);
            QCOMPARE(bar->value(), shown.at(1).toInt());
            QCOMPARE(FlashEndings::messageTone(message), FlashEndings::toneOf(shown.at(0)));
            if (bar->value() == 100)
                QCOMPARE(FlashEndings::barTone(bar), shown.at(0) == "MouseLeft" ? "amber" : "green");
            // The ending was set whole before it was painted: its first look is its last.
            const QString twice
                = painted.endingPaintedTwiceFault(languageText(LanguageTables::common, "OK"));
            QVERIFY2(twice.isEmpty(), qPrintable(twice));
            QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
            QVERIFY2(!repairDialog->isVisible(), "the ending's first OK did not close it");
            // Nothing of the run is left to come.
            QVERIFY(!page->dongleCheckTimer->isActive() && !page->mouseCheckTimer->isActive());
            QVERIFY(!settingsUpgradeRunning);
            QVERIFY(upgradeIdle);
        }
        QVERIFY(!repairDialog->isVisible());
        if (result.startsWith("Fail "))
            QVERIFY2(toList.count() > 0, "after the failure the window stayed on the device");
        else
            QVERIFY2(toList.isEmpty(), "the answer sent the window back to the device list");
        if (!result.startsWith("Fail ")) {
            // The window stays on the page, which offers what is still owed: the mouse's
            // update, which only the whole run flashed, and its click opens it.
            const bool mouseOwed = flashes < 2;
            QCOMPARE(hub.filter("SigAddUpdate(0,").last(),
                QString("SigAddUpdate(0,%1)").arg(mouseOwed ? "true" : "false"));
            QCOMPARE(updateButton()->text(), mouseOwed ? page->upgradeText : page->newTipsText);
            QTest::mouseClick(updateButton(), Qt::LeftButton);
            QCOMPARE(repairDialog->isVisible(), mouseOwed);
            repairDialog->hide();
            // The versions the read after the run reports open nothing by themselves.
            emit PostMsg::Instance()->SigSetver(0);
            QVERIFY2(!repairDialog->isVisible(), "the read after the run opened the update dialog");
        }
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();

        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), flashes);
        if (recordStays)
            QCOMPARE(FileBytes::read(key), keyBefore);
        else if (otherRecord)
            QCOMPARE(openFirmwareRegistry()->value("UpdateFailInfo"), QString("211,4,23,4"));
        else
            QVERIFY(!openFirmwareRegistry()->contains("UpdateFailInfo"));
        QCOMPARE(bootDevicesTaking(receiverImage), bootDevices);
        // The list the window goes back to.
        mainPageActive = 0;
        DialogChange list;
        list.show();
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
        QCOMPARE(list.findChild<QAbstractButton *>("Repair")->isVisible(), buttonShown);
    }

    // The dialog opened again after an ending that grew it (a record kept, the folder named)
    // stands where the size it opens with puts it, as the first time, from the settings
    // page and from the device list alike.
    void reopenedAfterAGrownEndingStandsAsAtFirst_data()
    {
        QTest::addColumn<bool>("fromTheList");
        QTest::newRow("settings page") << false;
        QTest::newRow("device list") << true;
    }
    void reopenedAfterAGrownEndingStandsAsAtFirst()
    {
        QFETCH(bool, fromTheList);
        // A failed receiver on record: the list offers its repair.
        openWiredMouseWithReceiverInBootMode();
        writeImages({ "M", "R4" });
        std::unique_ptr<DialogChange> list;
        if (fromTheList) {
            mainPageActive = 0;
            list = std::make_unique<DialogChange>();
            list->show();
            settle();
        }
        QWidget *over = fromTheList ? static_cast<QWidget *>(list.get()) : page;
        const QPoint shift = fromTheList ? QPoint(0, 0) : QPoint(-75, -65);
        auto open = [&] {
            QTest::mouseClick(
                fromTheList ? list->findChild<QAbstractButton *>("Repair") : updateButton(), Qt::LeftButton);
            QVERIFY2(repairDialog->isVisible(), "the dialog did not open");
        };
        if (fromTheList) {
            open();
        } else {
            // The versions shown, the page offers the update at once.
            emit PostMsg::Instance()->SigSetver(0);
            QVERIFY(repairDialog->isVisible());
        }
        const QSize formSize = repairDialog->size();
        const QPoint corner = over->mapToGlobal(QPoint(0, 0));
        const QPoint first(corner.x() + (over->width() - formSize.width()) / 2 + shift.x(),
            corner.y() + (over->height() - formSize.height()) / 2 + shift.y());
        QCOMPARE(repairDialog->pos(), first);
        for (int round = 0; round < 2; ++round) {
            emit PostMsg::Instance()->SigProgress(0, PhaseRecordKept);
            QVERIFY2(repairDialog->height() > formSize.height(), "the ending named no folder");
            QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
            QVERIFY(!repairDialog->isVisible());
            open();
            QCOMPARE(repairDialog->size(), formSize);
            QCOMPARE(repairDialog->pos(), first);
        }
        repairDialog->hide();
    }

    // A record kept is the ending of the run that kept it alone: a later run on the same
    // page whose flash fails is told as a failure, in red, not as a record kept.
    void aKeptRecordIsNotTheNextRunsEnding()
    {
        openWiredMouseWithReceiverInBootMode();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        QLabel *message = child<QLabel>("ToolText_2", repairDialog);
        {
            // The receiver is repaired under its record standing, which the folder keeps.
            ReadOnlyFolder readOnly(FirmwareRegistry::Folder());
            QVERIFY(readOnly.holds());
            QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
            runToItsEnd();
            const QString fault = folderTextFault(message,
                languageText(LanguageTables::update, "DialogUpgradeRecordKept"),
                QDir::toNativeSeparators(FirmwareRegistry::Folder()));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        QVERIFY(!repairDialog->isHidden());
        // The mouse's update, its flash failing, the folder writable again.
        SimulationControl::setUpgradeFailsAt(20);
        hub.clear();
        page->on_Mouse_clicked();
        QVERIFY(page->mouseCheckTimer->isActive());
        runToItsEnd();
        QCOMPARE(mouseUpgradeState, int(UpgradeFailed));
        QCOMPARE(hub.filter(QRegularExpression("^SigProgress\\(0,[1-9]")), QStringList { "SigProgress(0,1)" });
        QCOMPARE(message->text(), languageText(LanguageTables::update, "DialogUpgradeFail"));
        message->ensurePolished();
        QCOMPARE(message->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    }

    // An update whose record the folder keeps, the folder turned read-only at the flash's
    // first progress: the ending is told once, with no plain success before it, in the
    // update's words for what it flashed and what it left. A receiver flashed ahead of the
    // mouse it was to chain (the mouse's update or its repair) says the mouse was not
    // updated, in the tone of a result that is not whole. Answered, the page shows the
    // version each device runs and offers what is still owed: the folder writable again,
    // that offer's Update flashes the mouse, and the page is up to date.
    void keptRecordEndingsTellWhatWasLeft_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<int>("mouseRepair");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("receiverShown");
        QTest::addColumn<QString>("mouseShown");
        QTest::newRow("mouse image only") << QStringList { "M" } << 0 << PhaseUpdatedRecordKept << "v1.02"
                                          << "v1.20";
        QTest::newRow("receiver image only") << QStringList { "R4" } << 0 << PhaseUpdatedRecordKept << "v1.10"
                                             << "v1.05";
        QTest::newRow("receiver image only, mouse to repair")
            << QStringList { "R4" } << 1 << PhaseUpdateRecordKept << "v1.10"
            << "v1.05";
        QTest::newRow("both images") << QStringList { "M", "R4" } << 0 << PhaseUpdateRecordKept << "v1.10"
                                     << "v1.05";
    }
    void keptRecordEndingsTellWhatWasLeft()
    {
        QFETCH(QStringList, images);
        QFETCH(int, mouseRepair);
        QFETCH(int, phase);
        QFETCH(QString, receiverShown);
        QFETCH(QString, mouseShown);
        openWiredMouseWithReceiver();
        // The model's record, which the device list judges a mouse by while it sleeps.
        QVERIFY(FirmwareRegistry::WriteMouseVersion(0, "v1.05"));
        writeImages(images);
        emit PostMsg::Instance()->SigSetver(0);
        QVERIFY(repairDialog->isVisible());
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        if (mouseRepair == 1) {
            // As the check leaves a failed mouse's repair, with no update of the mouse on offer.
            page->mouseRepair = 1;
            page->repairReceiverModel = drive1("D4M");
        }
        std::unique_ptr<ReadOnlyFolder> readOnly;
        QObject context;
        readOnlyAtFirstProgress(readOnly, context);
        SimulationControl::resetCallCounts();
        hub.clear();
        const PaintedLooks painted(repairDialog);
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        runToItsEnd();
        QVERIFY(readOnly && readOnly->holds());
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 1);
        QCOMPARE(hub.filter(QRegularExpression("^SigProgress\\(0,[1-9]")),
            QStringList { QString("SigProgress(0,%1)").arg(phase) });
        const bool mouseLeft = phase == PhaseUpdateRecordKept;
        QLabel *message = child<QLabel>("ToolText_2", repairDialog);
        const QString fault = folderTextFault(message,
            languageText(LanguageTables::update,
                mouseLeft ? "DialogUpgradeRecordKept" : "DialogUpgradeDoneRecordKept"),
            QDir::toNativeSeparators(FirmwareRegistry::Folder()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        message->ensurePolished();
        QCOMPARE(message->palette().color(QPalette::WindowText),
            mouseLeft ? QColor(255, 180, 0) : QColor(80, 240, 0));
        QCOMPARE(child<QProgressBar>("progressBar_2", repairDialog)->value(), 100);
        const QString twice = painted.endingPaintedTwiceFault(languageText(LanguageTables::common, "OK"));
        QVERIFY2(twice.isEmpty(), qPrintable(twice));
        // The folder took no version either: the mouse, asleep behind its receiver on the
        // device list, is still known by the version it runs, and offered only what it is owed.
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), mouseShown);
        QVERIFY(SimulationControl::setOnline("m", false));
        QCOMPARE(firmwareNeedOf(workerDeviceList.at(1)).mouse, images.contains("M") && mouseShown != "v1.20");
        QVERIFY(SimulationControl::setOnline("m", true));

        // The versions, the home page's marks and the page's button, behind the ending and
        // once it is answered: the mouse left is still offered.
        for (const bool answered : { false, true }) {
            if (answered) {
                QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
                QVERIFY(!repairDialog->isVisible());
            }
            QCOMPARE(text("label_5"), receiverShown);
            QCOMPARE(text("label_7"), mouseShown);
            QCOMPARE(hub.filter("SigAddUpdate(0,").last(),
                QString("SigAddUpdate(0,%1)").arg(mouseLeft ? "true" : "false"));
            QCOMPARE(hub.filter("SigAddUpdate(1,").last(), QString("SigAddUpdate(1,false)"));
            QCOMPARE(updateButton()->styleSheet().contains("WaitUpdate.png"), mouseLeft);
        }
        QCOMPARE(updateButton()->text(), mouseLeft ? page->upgradeText : page->newTipsText);
        if (images != QStringList { "M", "R4" })
            return;

        QObject::disconnect(PostMsg::Instance(), &PostMsg::SigProgress, &context, nullptr);
        readOnly.reset();
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY2(repairDialog->isVisible(), "the page's offer opened nothing");
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
        hub.clear();
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        runToItsEnd();
        QCOMPARE(mouseUpgradeState, int(UpgradeDone));
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 2);
        QCOMPARE(SimulationControl::mouseVersion("m"), 0x0120);
        QCOMPARE(dialogMessage(), languageText(LanguageTables::update, "DialogUpgradeSuccess"));
        QTest::mouseClick(child<QToolButton>("NewHong_2", repairDialog), Qt::LeftButton);
        QCOMPARE(text("label_7"), QString("v1.20"));
        QCOMPARE(hub.filter("SigAddUpdate(0,").last(), QString("SigAddUpdate(0,false)"));
        QCOMPARE(updateButton()->text(), page->newTipsText);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // No device for a run started by the user: the warning mark and its code.
    void noDeviceShowsTheWarningMark()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M" });
        workerDeviceList = { listed("R4/1") };
        mouseUpdateAvailable = true;
        hub.clear();
        page->on_Mouse_clicked();
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,5)" });
        QVERIFY(!page->mouseCheckTimer->isActive());

        currentDevice = listed("R4/1");
        currentDevice.driveIndex = 0;
        page->on_Mouse_clicked();
        tick(page->mouseCheckTimer);
        tick(page->mouseCheckTimer);
        QCOMPARE(mouseUpgradeState, int(UpgradeNotStarted));
        QCOMPARE(page->mouseWarningCode, 1);
        QVERIFY(child<QWidget>("toolButton_3")->isVisibleTo(page));
        tick(page->mouseCheckTimer);
        QVERIFY(!settingsUpgradeRunning);
        QVERIFY(child<QWidget>("toolButton_3")->isVisibleTo(page));
        emit PostMsg::Instance()->SigSetver(4);
        QVERIFY(!child<QWidget>("toolButton_3")->isVisibleTo(page));
    }

private:
    // Ticks the page's run through each of its steps, each flash waited out, to its end.
    void runToItsEnd()
    {
        for (int i = 0; i < 20 && (page->dongleCheckTimer->isActive() || page->mouseCheckTimer->isActive());
             ++i) {
            QTimer *running = page->dongleCheckTimer->isActive() ? page->dongleCheckTimer : page->mouseCheckTimer;
            int &state = running == page->dongleCheckTimer ? receiverUpgradeState : mouseUpgradeState;
            if (page->upgradeStep == 3)
                WAIT_VERIFY2_WITH_TIMEOUT(state != UpgradeFlashing, "the flash never ended", 10000);
            tick(running);
        }
        QVERIFY2(!settingsUpgradeRunning, "the run never ended");
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
    }
};

QTEST_MAIN(TestUpgradeRunner)
#include "tst_upgraderunner.moc"
