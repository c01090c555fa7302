// Whole repair runs on the simulated devices: the images in their order, the records
// each stands under, refused starts and the top window's automatic start.
#include "RepairDialogFixture.h"

#include "FileBytes.h"
#include "FlashEndings.h"
#include "FullDisk.h"
#include "PaintedEnding.h"
#include "ReadOnlyFolder.h"
#include "TextFit.h"
#include "WaitUntil.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"

#include <memory>

namespace
{
// The plugged devices of Drive1 in boot mode, as the library finds them for either image.
int devicesInBootMode()
{
    return bootDevicesTaking(makeFirmwareImage(210, 23, 4, drive1("MM").toLatin1(), 0x0120))
        + bootDevicesTaking(makeFirmwareImage(211, 23, 4, drive1("D4M").toLatin1(), 0x0110));
}
} // namespace

class TestRepairRuns : public QObject, RepairDialogFixture
{
    Q_OBJECT

    // A failed mouse on record, asleep behind its listed receiver, a receiver of its class
    // in boot mode, and both images in the bin folder.
    void failedMouseBehindItsReceiver()
    {
        writeImages({ "M", "R4" });
        openFirmwareRecord("210,4,23,4");
        SimulationControl::addMouse("m", 1, false);
        SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 210);
        selectionDeviceList = { listed("R4/4") };
        selectionDeviceMirror = selectionDeviceList;
    }

    // The device list with a failed mouse on record, asleep behind its receiver (class 4,
    // in normal mode), the mouse in boot mode, and the shared repair dialog opened by the
    // repair button: its repair flashes the receiver first, under a record of its own.
    DialogChange *openMouseRepairFromDeviceList(QByteArray *bootPath)
    {
        openFirmwareRecord("210,4,23,4");
        SimulationControl::addMouse("m", 1, false);
        SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        *bootPath = SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 210);
        return clickRepairOnTheDeviceList();
    }

private slots:
    void initTestCase() { startTestCase(this); }
    void init() { setUpDialog(); }
    void cleanup() { tearDownDialog(); }

    void twoImageRepair()
    {
        writeImages({ "M", "R4" });
        QByteArray bootPath;
        std::unique_ptr<DialogChange> page(openRepairFromDeviceList("211,4,23,4", 4, &bootPath));
        QVERIFY(dialog->isVisible());
        QCOMPARE(message(), homeText("ReadyUpdate"));
        QCOMPARE(repairPlan, 2);

        // A window on the mouse: it is read again after the run.
        DeviceAllInfo mouse;
        for (const QByteArray &p : SimulationControl::devicePaths())
            if (p.startsWith("sim:wired"))
                mouse.path = QString::fromLatin1(p);
        QVERIFY(!mouse.path.isEmpty());
        OpenedDevice::select(mouse);
        QVERIFY(SettingsImage::bind(mouse.path.toUtf8(), mouse, nullptr));
        QVERIFY(!SettingsImage::awaitsAnswers());

        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QVERIFY(repairRunning);
        QVERIFY(!upgradeIdle);
        WAIT_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(0)"), qPrintable(hub.join(" | ")), 10000);
        QVERIFY(SettingsImage::awaitsAnswers());

        // The receiver from 0 to 50, the mouse from 50 to 100, hot-plug paused all along.
        // A record stands while either image is flashed, so that a power cut in the middle
        // still offers the repair; it is gone after the last success.
        QStringList expected;
        for (int p = 0; p <= 100; p += 10)
            expected << QString("P%1 record=true idle=false").arg(p / 2);
        for (int p = 0; p <= 100; p += 10)
            expected << QString("P%1 record=true idle=false").arg(p / 2 + 50);
        expected << "SigAutoRepair(0)"
                 << "SigUpDateButton(true)"
                 << "SigProgress(0,2)";
        QCOMPARE(hub, expected);
        QVERIFY(upgradeIdle);
        QVERIFY(!repairRunning);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());

        // Both devices run the new firmware: the receiver left boot mode.
        QByteArray receiverPath;
        for (const QByteArray &p : SimulationControl::devicePaths())
            if (p.startsWith("sim:receiver4"))
                receiverPath = p;
        int receiverVersion = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(receiverPath.constData(), &receiverVersion));
        QCOMPARE(receiverVersion, 0x0110);
        QByteArray wiredPath;
        for (const QByteArray &p : SimulationControl::devicePaths())
            if (p.startsWith("sim:wired"))
                wiredPath = p;
        QCOMPARE(int(UsbFinderC_GetVersion(wiredPath.constData())), 0x0120);

        // The hot-plug that follows leaves the result; OK after 100 % asks for the new versions.
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
        QCOMPARE(message(), updateText("DialogUpgradeSuccess"));
        QCOMPARE(bar()->value(), 100);
        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QCOMPARE(hub, QStringList { "SigSetNewVer()" });
        QVERIFY(!dialog->isVisible());
    }

    void receiverFailureOfAClassTwoRepair()
    {
        // The model of group Drive2, MID 7.
        writeImages({ "M", "R2" }, 2);
        SimulationControl::setUpgradeFailsAt(30);
        QByteArray bootPath;
        std::unique_ptr<DialogChange> page(openRepairFromDeviceList("211,2,23,7", 2, &bootPath, 2));
        // The record carries the CID as "023": the failure writes it anew in plain decimal.
        openFirmwareRegistry()->setValue("UpdateFailInfo", "211,2,023,7");
        dialog->ResetUi();
        emit PostMsg::Instance()->SigRepairCheckUpdate();
        QCOMPARE(message(), homeText("ReadyUpdate"));

        QSignalSpy check(PostMsg::Instance(), &PostMsg::SigRepairCheckUpdate);
        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(1)"), qPrintable(hub.join(" | ")), 10000);
        QCOMPARE(hub.mid(hub.indexOf("SigAutoRepair(1)")),
            (QStringList { "SigAutoRepair(1)", "SigUpDateButton(false)", "SigProgress(0,6)" }));
        QCOMPARE(hub.first(), QString("P0 record=true idle=false"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,2,23,7"));
        QVERIFY(!QFile::exists(UpgradeProtocol::UpgradeLogPath()));
        QVERIFY(upgradeIdle);

        // The broken receiver comes back in boot mode; the hot-plug's re-check leaves the result.
        WAIT_VERIFY2_WITH_TIMEOUT(
            check.count() > 0, "the hot-plug after the failure never asked for a check", 5000);
        settle();
        QCOMPARE(message(), updateText("DialogUpgradeFail"));
        QVERIFY(button("NewHong_2")->isVisible());
        QVERIFY(button("CloseButton")->isEnabled());
        // Opening the dialog again checks afresh.
        page->findChild<QAbstractButton *>("Repair")->click();
        QCOMPARE(message(), homeText("ReadyUpdate"));
    }

    // The mouse image is chained but the library refuses it: the run ends once, as failed,
    // after the receiver's half; the refusal's own done message is ignored.
    void refusedMouseStartEndsTheRunOnce()
    {
        writeImages({ "M", "R4" });
        openFirmwareRecord("211,4,23,4");
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        // Listed, but gone from the bus by the time its image starts.
        selectionDeviceList = { listed("W4") };
        selectionDeviceMirror = selectionDeviceList;
        dialog->ResetUi();
        QVERIFY(dialog->CheckFailedUpgrade());
        SimulationControl::resetCallCounts();
        dialog->StartRepairRun();
        WAIT_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(1)"), qPrintable(hub.join(" | ")), 10000);
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 2);
        QCOMPARE(hub.filter(QRegularExpression("^P\\d")).last(), QString("P50 record=true idle=false"));
        // The receiver is repaired: its record went with its success.
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(hub.mid(hub.indexOf("SigAutoRepair(1)")),
            (QStringList { "SigAutoRepair(1)", "SigUpDateButton(true)", "SigProgress(0,6)" }));
        QVERIFY(upgradeIdle);
        QVERIFY(!repairRunning);
        QCOMPARE(message(), updateText("DialogUpgradeFail"));
    }

    // A flash cut short by a power loss sends no message, so the record of the image in
    // flight stands before the library starts. The repair of a failed mouse flashes the
    // receiver first under a receiver record, then the mouse under its own.
    void eachImageFlashesUnderItsRecord()
    {
        failedMouseBehindItsReceiver();
        QStringList records;
        connect(PostMsg::Instance(), &PostMsg::SigAutoRepairProgress, dialog, [&records](int v) {
            records << QString("%1 %2").arg(v).arg(FirmwareRegistry::ReadUpdateFailInfo());
        });
        QVERIFY(dialog->CheckFailedUpgrade());
        QCOMPARE(repairPlan, 2);
        dialog->StartRepairRun();
        WAIT_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(0)"), qPrintable(hub.join(" | ")), 10000);
        QCOMPARE(records.size(), 22);
        QCOMPARE(records.first(), QString("0 211,4,23,4"));
        QCOMPARE(records.at(10), QString("50 211,4,23,4"));
        QCOMPARE(records.at(11), QString("50 210,4,23,4"));
        QCOMPARE(records.last(), QString("100 210,4,23,4"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // The top window's automatic start flashes the receiver under a receiver record; its
    // success clears only the record it writes itself ("211,4,23,4" here) and leaves any
    // other it found.
    void automaticStartLeavesTheRecordItFound_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("no record") << "" << true;
        QTest::newRow("a failed mouse's record") << "210,4,23,4" << false;
        // A class-2 receiver of the same model broke earlier and still waits in boot mode.
        QTest::newRow("another receiver's record") << "211,2,23,4" << false;
        QTest::newRow("another model's receiver record") << "211,4,23,7" << false;
        QTest::newRow("its own record") << "211,4,23,4" << true;
        QTest::newRow("its own record, the CID as \"023\"") << "211,4,023,4" << true;
    }
    void automaticStartLeavesTheRecordItFound()
    {
        QFETCH(QString, record);
        QFETCH(bool, cleared);
        openFirmwareRecord(record);
        SimulationControl::addMouse("m", 1, false);
        SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        if (record.startsWith("211,2"))
            SimulationControl::addDevice(Kind::Boot, QString(), 2, 1, 211);
        repairImageList = { makeFirmwareImage(211, 23, 4, drive1("D4M").toLatin1(), 0x0110) };
        DeviceAllInfo receiver = listed("R4/4");
        receiver.mode = 1; // class 4
        QStringList records;
        connect(PostMsg::Instance(), &PostMsg::SigAutoRepairProgress, dialog,
            [&records](int) { records << FirmwareRegistry::ReadUpdateFailInfo(); });
        dialog->StartUpgrade(receiver);
        WAIT_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(0)"), qPrintable(hub.join(" | ")), 10000);
        QCOMPARE(records.size(), 11);
        records.removeDuplicates();
        QCOMPARE(records, QStringList { "211,4,23,4" });
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), cleared ? QString() : record);
    }

    // The top window's automatic start upgrades the one listed receiver; a receiver of the
    // same model waiting in boot mode must not take its image while the run reports success.
    void automaticStartFlashesTheListedReceiver()
    {
        openFirmwareRecord("211,4,23,4");
        SimulationControl::addMouse("m", 1, false);
        const QByteArray listedPath = SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        const QByteArray bootPath = SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        repairImageList = { makeFirmwareImage(211, 23, 4, drive1("D4M").toLatin1(), 0x0110) };
        DeviceAllInfo receiver = listed("R4/4@" + QString::fromLatin1(listedPath));
        receiver.mode = 1; // class 4
        SimulationControl::resetCallCounts();
        dialog->StartUpgrade(receiver);
        WAIT_VERIFY2_WITH_TIMEOUT(!repairRunning, qPrintable(hub.join(" | ")), 10000);
        const bool bootReceiverFlashed = !SimulationControl::devicePaths().contains(bootPath);
        const bool reportedSuccess = hub.contains("SigAutoRepair(0)");
        QVERIFY2(!(bootReceiverFlashed && reportedSuccess),
            "the boot-mode receiver took the listed receiver's image and the run reported success");
        // Nothing is flashed: the dialog says a second device is there, as the repair check
        // does, and everything stays as it was.
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QVERIFY(!bootReceiverFlashed);
        QVERIFY(hub.filter("SigAutoRepair").isEmpty());
        QCOMPARE(message(), homeText("SameDevice"));
        QVERIFY(upgradeIdle);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
        // The top window shows the dialog after the start; its OK closes it.
        dialog->show();
        QVERIFY(button("NewHong_2")->isVisible() && button("NewHong_2")->isEnabled());
        QCOMPARE(button("NewHong_2")->text(), languageText(LanguageTables::common, QStringLiteral("OK")));
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // A run that flashes nothing new never reports success, keeps the record and the
    // repair button, and lets hot-plug run again.
    void runsThatEndWithoutSuccess_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no image left at the start") << "no image";
        QTest::newRow("the library refuses the start") << "refused";
        QTest::newRow("the library goes silent") << "silent";
    }
    void runsThatEndWithoutSuccess()
    {
        QFETCH(QString, fault);
        writeImages({ "M", "R4" });
        QByteArray bootPath;
        std::unique_ptr<DialogChange> page(openRepairFromDeviceList("211,4,23,4", 4, &bootPath));
        QCOMPARE(message(), homeText("ReadyUpdate"));
        if (fault == "no image")
            FirmwareImageSearch::SetBinFolder(bin->path() + "/empty");
        else if (fault == "refused")
            QVERIFY(SimulationControl::unplug(bootPath));
        else
            SimulationControl::setTimings(0, 3600 * 1000);

        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        if (fault == "silent") {
            WAIT_VERIFY(hub.contains("P0 record=true idle=false"));
            // No way out while the device is flashed, until the time-out.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
            QVERIFY(!button("CloseButton")->isEnabled());
            Clock::advance(UpgradeStallTimeoutMs - 1000);
            QTest::qWait(400);
            QVERIFY(repairRunning);
            Clock::advance(1000);
        }
        WAIT_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(1)"), qPrintable(hub.join(" | ")), 5000);
        // A late done message of the ended run changes nothing.
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
        QCOMPARE(hub.count("SigAutoRepair(1)"), 1);
        QVERIFY(!hub.contains("SigAutoRepair(0)"));
        QVERIFY(!hub.contains("SigProgress(0,2)"));
        QVERIFY(hub.contains("SigUpDateButton(false)"));
        QVERIFY(upgradeIdle);
        QVERIFY(!repairRunning);
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,4,23,4"));
        QCOMPARE(message(), updateText("DialogUpgradeFail"));
        QVERIFY(button("NewHong_2")->isVisible() && button("NewHong_2")->isEnabled());
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // The config folder will not take the record a repair's flash starts under (a failed
    // mouse's repair starts with its receiver, under a receiver record): nothing is
    // flashed, the failure names the folder, and the record stands as it was.
    void aRecordRefusedAtTheStartNamesTheFolder_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("read-only key folder") << false;
        QTest::newRow("Software a link") << true;
    }
    void aRecordRefusedAtTheStartNamesTheFolder()
    {
        QFETCH(bool, link);
        failedMouseBehindItsReceiver();
        QVERIFY(dialog->CheckFailedUpgrade());
        dialog->ShowReadyState();
        dialog->show();
        const QString key = openFirmwareRegistry()->fileName();
        const QByteArray keyBefore = FileBytes::read(key);
        std::unique_ptr<LinkedSoftwareFolder> linked;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (link) {
            linked = std::make_unique<LinkedSoftwareFolder>();
            QVERIFY(linked->holds());
        } else {
            readOnly = std::make_unique<ReadOnlyFolder>(FirmwareRegistry::Folder());
            QVERIFY(readOnly->holds());
        }
        SimulationControl::resetCallCounts();
        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        settle();
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QCOMPARE(hub.mid(hub.indexOf("SigAutoRepair(1)")),
            (QStringList { "SigAutoRepair(1)", "SigUpDateButton(false)",
                QString("SigProgress(0,%1)").arg(PhaseRecordRefused) }));
        const QString fault = folderTextFault(child<QLabel>(dialog, "ToolText_2"),
            updateText("DialogUpgradeRecordRefused"), QDir::toNativeSeparators(FirmwareRegistry::Folder()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(FileBytes::read(key), keyBefore);
        QVERIFY(!repairRunning);
    }

    // A repair that flashed the receiver but whose record the config folder will not give
    // up (made read-only during the flash): the success says so, naming the folder, and the
    // device list's repair button goes, as the repair check finds nothing waiting. The
    // file keeps the record for the next start.
    void aRecordKeptAfterTheRepairIsTold()
    {
        writeImages({ "R4" });
        QByteArray bootPath;
        std::unique_ptr<DialogChange> page(openRepairFromDeviceList("211,4,23,4", 4, &bootPath));
        QCOMPARE(message(), homeText("ReadyUpdate"));
        QAbstractButton *repair = page->findChild<QAbstractButton *>("Repair");
        QVERIFY(repair->isVisible());
        std::unique_ptr<ReadOnlyFolder> readOnly;
        QObject context;
        connect(PostMsg::Instance(), &PostMsg::SigAutoRepairProgress, &context, [&readOnly](int) {
            if (!readOnly)
                readOnly = std::make_unique<ReadOnlyFolder>(FirmwareRegistry::Folder());
        });
        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(0)"), qPrintable(hub.join(" | ")), 10000);
        QVERIFY(readOnly && readOnly->holds());
        QCOMPARE(hub.mid(hub.indexOf("SigAutoRepair(0)")),
            (QStringList { "SigAutoRepair(0)", "SigUpDateButton(true)",
                QString("SigProgress(0,%1)").arg(PhaseRecordKept) }));
        // The hot-plug of the repaired receiver lists the devices again.
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();
        const QString fault = folderTextFault(child<QLabel>(dialog, "ToolText_2"),
            updateText("DialogRepairRecordKept"), QDir::toNativeSeparators(FirmwareRegistry::Folder()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(!repair->isVisible());
        QCOMPARE(dialog->check.check(), RepairCheck::Answer::NoRecord);
        QVERIFY(FileBytes::read(openFirmwareRegistry()->fileName()).contains("211,4,23,4"));
    }

    // Every way a repair started from the device list ends: the endings the settings
    // page's update shares (FlashEndings), on the repair scenario, and those of the
    // repair alone, some on a failed mouse's ("other record": the receiver flashed first,
    // under a record that does not stand). Once the user has answered the dialog, the
    // list's repair button shows exactly when the repair check finds the record, which
    // the disk holds as the ending leaves it, beside the devices the ending leaves in boot
    // mode. A folder that takes no write refuses a start whose record does not stand:
    // nothing is flashed, and the record, the button and the progress stay as they were.
    void endingsLeaveTheButtonAsTheRecordSays_data()
    {
        FlashEndings::addColumns();
        FlashEndings::addSharedRows();
        // No write is needed to start under the record standing.
        FlashEndings::addRow(
            "standing record, config folder full at the start", "full", "Success 100", 2, false, 0, false);
        FlashEndings::addRow("refused start: other record, key folder read-only", "other record, read-only",
            "RecordRefused 0", 0, true, 1, true);
        FlashEndings::addRow("refused start: other record, Software a link", "other record, link",
            "RecordRefused 0", 0, true, 1, true);
        FlashEndings::addRow("refused start: other record, config folder full", "other record, full",
            "RecordRefused 0", 0, true, 1, true);
        FlashEndings::addRow(
            "the library refuses the start (device pulled out)", "pulled", "Fail 0", 1, true, 0, true);
        FlashEndings::addRow("no image left at the start", "no image", "Fail 0", 0, true, 1, true);
        FlashEndings::addRow("cancelled", "cancel", QString(), 0, true, 1, true);
    }
    void endingsLeaveTheButtonAsTheRecordSays()
    {
        QFETCH(QString, ending);
        QFETCH(QString, result);
        QFETCH(int, flashes);
        QFETCH(bool, recordStays);
        QFETCH(int, bootDevices);
        QFETCH(bool, buttonShown);
        QFETCH(bool, atOnce);
        writeImages({ "M", "R4" });
        QByteArray bootPath;
        const bool otherRecord = ending.startsWith("other record, ");
        if (otherRecord)
            ending = ending.mid(QString("other record, ").size());
        std::unique_ptr<DialogChange> page(otherRecord
                ? openMouseRepairFromDeviceList(&bootPath)
                : openRepairFromDeviceList("211,4,23,4", 4, &bootPath));
        QAbstractButton *repair = page->findChild<QAbstractButton *>("Repair");
        QVERIFY(repair->isVisible());
        QCOMPARE(message(), homeText("ReadyUpdate"));
        const QString key = openFirmwareRegistry()->fileName();
        const QByteArray keyBefore = FileBytes::read(key);

        std::unique_ptr<LinkedSoftwareFolder> linked;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<FullDisk> full;
        QObject context;
        if (ending == "read-only") {
            readOnly = std::make_unique<ReadOnlyFolder>(FirmwareRegistry::Folder());
            QVERIFY(readOnly->holds());
        } else if (ending == "link") {
            linked = std::make_unique<LinkedSoftwareFolder>();
            QVERIFY(linked->holds());
        } else if (ending == "failure") {
            SimulationControl::setUpgradeFailsAt(20);
        } else if (ending == "pulled") {
            QVERIFY(SimulationControl::unplug(bootPath));
        } else if (ending == "no image") {
            FirmwareImageSearch::SetBinFolder(bin->path() + "/empty");
        } else if (ending == "silent") {
            SimulationControl::setTimings(0, 3600 * 1000);
        } else if (ending == "kept") {
            // The folder takes no write from the receiver's first progress on.
            connect(PostMsg::Instance(), &PostMsg::SigAutoRepairProgress, &context, [&readOnly](int) {
                if (!readOnly)
                    readOnly = std::make_unique<ReadOnlyFolder>(FirmwareRegistry::Folder());
            });
        }
        SimulationControl::resetCallCounts();
        hub.clear();
        const PaintedLooks painted(dialog);
        if (ending == "cancel" || ending == "close") {
            QTest::mouseClick(button(ending == "cancel" ? "NewHong" : "CloseButton"), Qt::LeftButton);
        } else {
            if (ending == "full")
                full = std::make_unique<FullDisk>();
            QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
            full.reset();
            if (ending == "silent") {
                WAIT_VERIFY2(hub.contains("P0 record=true idle=false"), "the flash never began");
                Clock::advance(UpgradeStallTimeoutMs + 1);
            }
            // Answered at once: the moment the ending shows, before the flashed devices'
            // hot-plug; otherwise once that has settled.
            WAIT_VERIFY2_WITH_TIMEOUT(atOnce ? dialog->ShowsResult() : !hub.filter("SigAutoRepair").isEmpty(),
                qPrintable(hub.join(" | ")), 10000);
            if (!atOnce) {
                WAIT_VERIFY(SimulationControl::libraryIdle());
                settle();
            }
            QVERIFY(!repairRunning);
            QVERIFY(upgradeIdle);
            // The message by its name in look(), green for a device repaired, amber for a
            // repair that left the mouse.
            const QString message = result.section(' ', 0, 0);
            const QString shown = QString("msg %1 %2, bar shown %3")
                                      .arg(message, FlashEndings::toneOf(message), result.section(' ', 1, 1));
            QVERIFY2(look().endsWith(", " + shown), qPrintable(look()));
            if (bar()->value() == 100)
                QCOMPARE(FlashEndings::barTone(bar()), message == "MouseLeft" ? "amber" : "green");
            // The ending was set whole before it was painted: its first look is its last.
            const QString twice
                = painted.endingPaintedTwiceFault(languageText(LanguageTables::common, "OK"));
            QVERIFY2(twice.isEmpty(), qPrintable(twice));
            QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
            QVERIFY2(!dialog->isVisible(), "the ending's first OK did not close it");
        }
        QVERIFY(!dialog->isVisible());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        settle();

        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), flashes);
        if (recordStays)
            QCOMPARE(FileBytes::read(key), keyBefore);
        else
            QVERIFY(!openFirmwareRegistry()->contains("UpdateFailInfo"));
        QCOMPARE(devicesInBootMode(), bootDevices);
        QCOMPARE(repair->isVisible(), buttonShown);
        QCOMPARE(dialog->check.check() != RepairCheck::Answer::NoRecord, buttonShown);
    }

    // A start refused for its record is that start's alone: the next run, with the folder
    // taking writes again, that ends without an image is told as a failure, not as a
    // record refused.
    void aRefusedRecordIsNotTheNextRunsRefusal()
    {
        writeImages({ "M", "R4" });
        QByteArray bootPath;
        std::unique_ptr<DialogChange> page(openMouseRepairFromDeviceList(&bootPath));
        QAbstractButton *repair = page->findChild<QAbstractButton *>("Repair");
        {
            ReadOnlyFolder readOnly(FirmwareRegistry::Folder());
            QVERIFY(readOnly.holds());
            QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
            QVERIFY2(look().endsWith(", msg RecordRefused red, bar shown 0"), qPrintable(look()));
            QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        }
        QVERIFY(repair->isVisible());
        QTest::mouseClick(repair, Qt::LeftButton);
        QCOMPARE(message(), homeText("ReadyUpdate"));
        FirmwareImageSearch::SetBinFolder(bin->path() + "/empty");
        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QCOMPARE(hub.filter("SigProgress"), QStringList { "SigProgress(0,6)" });
        QVERIFY2(look().endsWith(", msg Fail red, bar shown 0"), qPrintable(look()));
    }

    // The top window's automatic start with no receiver image kept: the failure look and
    // no flash.
    void automaticStartWithoutAnImage_data()
    {
        QTest::addColumn<bool>("mouseImageKept");
        QTest::newRow("nothing kept") << false;
        QTest::newRow("a mouse image kept") << true;
    }
    void automaticStartWithoutAnImage()
    {
        QFETCH(bool, mouseImageKept);
        SimulationControl::addMouse("m", 1, true);
        SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        if (mouseImageKept)
            repairImageList = { makeFirmwareImage(210, 23, 4, drive1("MM").toLatin1(), 0x0120) };
        DeviceAllInfo receiver = listed("R4/4");
        receiver.mode = 4;
        SimulationControl::resetCallCounts();
        dialog->StartUpgrade(receiver);
        settle();
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QCOMPARE(message(), updateText("DialogUpgradeFail"));
        QVERIFY(hub.contains("SigAutoRepair(1)"));
        QVERIFY(upgradeIdle);
        QVERIFY(!repairRunning);
    }
};

QTEST_MAIN(TestRepairRuns)
#include "tst_repairruns.moc"
