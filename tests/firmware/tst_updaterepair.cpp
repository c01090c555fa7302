// The repair dialog: its looks and buttons, the repair check against listed devices and
// boot-mode devices, and whole repair runs on the simulated devices.
#include "firmware/UpDateRepair.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "firmware/FirmwareImageSearch.h"
#include "firmware/FirmwareRegistry.h"
#include "firmware/FormSetting.h"
#include "firmware/UpgradeProtocol.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageLoader.h"
#include "settings/LanguageTables.h"
#include "shell/DialogChange.h"

#include "FirmwareFiles.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using Kind = SimulationControl::DeviceKind;

namespace
{
QString homeText(const char *key)
{
    return languageText(LanguageTables::home, QLatin1String(key));
}
QString updateText(const char *key)
{
    return languageText(LanguageTables::update, QLatin1String(key));
}
QString drive1(const char *key)
{
    return ConfigIni::Instance()->ReadValue(QStringLiteral("Drive1"), QLatin1String(key));
}

// A listed device: "W<mid>" a wired mouse, "R<mid>/<class>" a receiver of that class.
DeviceAllInfo listed(const QString &token)
{
    DeviceAllInfo info;
    info.wired = token.startsWith('W');
    const QStringList parts = token.mid(1).split('/');
    info.cidMid = uint16_t(23 | parts.at(0).toInt() << 8);
    if (info.wired) {
        info.pid = ConfigIni::Instance()->ReadList("Option", "USB_PID").value(0);
    } else {
        const int cls = parts.value(1).toInt();
        const QString key = cls == 1 ? "Wireless_PID" : QStringLiteral("Wireless%1_PID").arg(cls);
        info.pid = ConfigIni::Instance()->ReadList("Option", key).value(0);
        info.receiverAddress = { 1, 2, 3 };
    }
    info.path = "listed:" + token;
    return info;
}
} // namespace

class TestUpDateRepair : public QObject
{
    Q_OBJECT

    UpDateRepair *dialog = nullptr;
    QTemporaryDir *bin = nullptr;
    QStringList hub;

    template <class T> T *child(UpDateRepair *d, const char *name)
    {
        T *w = d->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QToolButton *button(const char *name, UpDateRepair *d = nullptr)
    {
        return child<QToolButton>(d ? d : dialog, name);
    }
    QString message(UpDateRepair *d = nullptr) { return child<QLabel>(d ? d : dialog, "ToolText_2")->text(); }
    QProgressBar *bar(UpDateRepair *d = nullptr)
    {
        return child<QProgressBar>(d ? d : dialog, "progressBar_2");
    }

    // The dialog's look as one line: buttons, message (by its language key) and bar.
    QString look()
    {
        const QMap<QString, QString> keys {
            { homeText("ReadyUpdate"), "ReadyUpdate" },
            { homeText("WarnUpdate"), "WarnUpdate" },
            { updateText("DialogUpgradeFail"), "Fail" },
            { updateText("DialogUpgradeSuccess"), "Success" },
            { updateText("DialogUpgradeRunning"), "Upgrading" },
            { updateText("DialogUpgradeStart"), "Start" },
            { languageText(LanguageTables::common, "OK"), "OK" },
            { languageText(LanguageTables::common, "Cancel"), "Cancel" },
            { QString(), "-" },
        };
        auto state = [&](QToolButton *b) {
            return QString(b->isVisibleTo(dialog) ? "shown" : "hidden") + (b->isEnabled() ? "" : " disabled");
        };
        QStringList parts;
        parts << "start " + keys.value(button("NewHong_2")->text(), "?") + " " + state(button("NewHong_2"));
        parts << "cancel " + state(button("NewHong"));
        parts << "close " + state(button("CloseButton"));
        // The message's colour: red for an error, green for a success.
        QLabel *text = child<QLabel>(dialog, "ToolText_2");
        text->ensurePolished();
        const QColor colour = text->palette().color(QPalette::WindowText);
        const QString tone = colour == QColor(255, 0, 0) ? " red" : colour == QColor(80, 240, 0) ? " green" : "";
        parts << "msg " + keys.value(message(), message()) + (message().isEmpty() ? "" : tone);
        parts
            << QString("bar %1 %2").arg(bar()->isVisibleTo(dialog) ? "shown" : "hidden").arg(bar()->value());
        return parts.join(", ");
    }

    // "M" the mouse image, "R<class>" the receiver image of a class, of Drive<drive>.
    void writeImages(const QStringList &which, int drive = 1)
    {
        ConfigIni *config = ConfigIni::Instance();
        const QString group = QStringLiteral("Drive%1").arg(drive);
        const uint8_t mid = uint8_t(config->ReadValue(group, "MID").toInt());
        for (const QString &w : which) {
            const bool mouse = w == "M";
            const QString key = mouse ? QString("MM") : "D" + w.mid(1) + "M";
            writeFirmwareFile(bin->path(), w + ".bin",
                makeFirmwareImage(mouse ? 210 : 211, 23, mid, config->ReadValue(group, key).toLatin1(),
                    mouse ? 0x0120 : 0x0110));
        }
    }

    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The device list page with a wired Drive1 mouse and a receiver of the class in boot
    // mode, the record written, and the shared repair dialog opened by the repair button.
    DialogChange *openRepairFromDeviceList(
        const QString &record, int receiverClass, QByteArray *bootPath, int drive = 1)
    {
        openFirmwareRecord(record);
        SimulationControl::addMouse("wired", drive, true);
        SimulationControl::addDevice(Kind::Wired, "wired", 0, drive);
        *bootPath = SimulationControl::addDevice(Kind::Boot, QString(), receiverClass, drive, 211);
        auto *page = new DialogChange;
        page->show();
        settle();
        repairDialog = dialog;
        page->findChild<QAbstractButton *>("Repair")->click();
        return page;
    }
    static void openFirmwareRecord(const QString &record)
    {
        FirmwareRegistry::RemoveUpdateFailInfo();
        const QStringList p = record.split(',');
        if (p.size() == 4)
            FirmwareRegistry::WriteUpdateFailInfo(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
    }

    // Runs a row's steps: the dialog's looks, hub signals and the run flags it reads.
    void play(const QStringList &steps)
    {
        PostMsg *h = PostMsg::Instance();
        for (const QString &step : steps) {
            const QStringList p = step.split(' ');
            if (step == "reset")
                dialog->ResetUi();
            else if (step == "ready")
                dialog->ShowReadyState();
            else if (step == "idle")
                dialog->ShowIdleState();
            else if (step == "message")
                dialog->SetMessage("No device");
            else if (step == "running")
                dialog->ShowRunningState();
            else if (step == "seen")
                repairProgressSeen = true;
            else if (step == "repairing")
                repairRunning = true;
            else if (step == "settings run")
                settingsUpgradeRunning = true;
            else if (p[0] == "phase")
                emit h->SigProgress(p[1].toInt(), p[2].toInt());
            else if (p[0] == "auto")
                emit h->SigAutoRepair(p[1].toInt());
            else if (p[0] == "progress")
                emit h->SigAutoRepairProgress(p[1].toInt());
        }
    }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        PostMsg *h = PostMsg::Instance();
        connect(
            h, &PostMsg::SigAutoRepair, this, [this](int i) { hub << QString("SigAutoRepair(%1)").arg(i); });
        connect(h, &PostMsg::SigUpDateButton, this,
            [this](bool b) { hub << QString("SigUpDateButton(%1)").arg(b ? "true" : "false"); });
        connect(h, &PostMsg::SigProgress, this,
            [this](int i, int v) { hub << QString("SigProgress(%1,%2)").arg(i).arg(v); });
        connect(h, &PostMsg::SigSetNewVer, this, [this] { hub << "SigSetNewVer()"; });
        connect(h, &PostMsg::SigUpdateStart, this, [this] { hub << "SigUpdateStart()"; });
        connect(h, &PostMsg::SigChangeMainDialog, this,
            [this](int i) { hub << QString("SigChangeMainDialog(%1)").arg(i); });
        // Each progress step with what the record and the pause of hot-plug were then.
        connect(h, &PostMsg::SigAutoRepairProgress, this, [this](int v) {
            hub << QString("P%1 record=%2 idle=%3")
                       .arg(v)
                       .arg(FirmwareRegistry::ReadUpdateFailInfo().isEmpty() ? "false" : "true")
                       .arg(upgradeIdle ? "true" : "false");
        });
    }

    void init()
    {
        SimulationControl::reset();
        SimulationControl::setTimings(0, 5);
        ResetGlobals();
        FirmwareRegistry::RemoveUpdateFailInfo();
        QFile::remove(UpgradeProtocol::UpgradeLogPath());
        repairImageList.clear();
        bin = new QTemporaryDir;
        FirmwareImageSearch::SetBinFolder(bin->path());
        PostMsg::ClearFailedConnections();
        dialog = new UpDateRepair(nullptr);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        hub.clear();
    }

    void cleanup()
    {
        repairDialog = nullptr;
        delete dialog;
        dialog = nullptr;
        FirmwareImageSearch::SetBinFolder(QString());
        delete bin;
        bin = nullptr;
        settle();
    }

    void looks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reset") << QStringList { "reset" }
                               << "start Start shown, cancel shown, close shown, msg -, bar hidden 0";
        QTest::newRow("ready") << QStringList { "reset",
            "ready" } << "start Start shown, cancel shown, close shown, msg ReadyUpdate, bar hidden 0";
        QTest::newRow("idle keeps the message") << QStringList { "ready",
            "idle" } << "start OK shown, cancel shown, close shown, msg ReadyUpdate, bar hidden 0";
        QTest::newRow("a refusal is an error")
            << QStringList { "reset", "message", "idle" }
            << "start OK shown, cancel shown, close shown, msg No device red, bar hidden 0";
        // The message says what is going on; the instruction above stays as it is.
        QTest::newRow("running") << QStringList {
            "reset", "running"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 0";
        QTest::newRow("progress 37") << QStringList {
            "reset", "running", "phase 37 0"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 37";
        // A finished run offers OK alone.
        QTest::newRow("failure") << QStringList { "reset", "running", "phase 20 0", "phase 0 1" }
                                 << "start OK shown, cancel hidden disabled, close shown, msg Fail red, bar shown 20";
        QTest::newRow("success shows 100") << QStringList { "reset", "running",
            "phase 0 2" } << "start OK shown, cancel hidden disabled, close shown, msg Success green, bar shown 100";
        QTest::newRow("phase 3 hides cancel") << QStringList { "reset",
            "phase 0 3" } << "start Start shown, cancel hidden, close shown, msg -, bar hidden 0";
        QTest::newRow("phase 4 hides cancel, bar to 0") << QStringList {
            "reset", "running", "phase 60 0", "phase 9 4"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 0";
        QTest::newRow("mouse run refused at its start") << QStringList { "reset", "running",
            "phase 0 5" } << "start OK shown, cancel hidden disabled, close shown, msg Fail red, bar shown 50";
        QTest::newRow("repair failure") << QStringList { "reset", "running",
            "phase 0 6" } << "start OK shown, cancel hidden disabled, close shown, msg Fail red, bar shown 0";
        QTest::newRow("phase 7 changes nothing") << QStringList {
            "reset", "running", "phase 0 7"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 0";
        QTest::newRow("repair result: success") << QStringList { "reset",
            "auto 0" } << "start OK shown, cancel hidden, close shown, msg Success green, bar hidden 0";
        QTest::newRow("repair result: failure") << QStringList { "reset",
            "auto 2" } << "start OK shown, cancel hidden, close shown, msg Fail red, bar hidden 0";
        QTest::newRow("repair progress") << QStringList {
            "reset", "running", "progress 42"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 42";
    }
    void looks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        play(steps);
        QCOMPARE(look(), expected);
    }

    // A language change reaches the standing instruction at once, the rest at the next look.
    void languageChangeWaitsForTheNextLook()
    {
        dialog->ResetUi();
        dialog->ShowReadyState();
        emit PostMsg::Instance()->SigAllLanguage(2);
        QCOMPARE(
            child<QLabel>(dialog, "ToolText")->text(), languageText(LanguageTables::home, "WarnUpdate", 2));
        QCOMPARE(message(), languageText(LanguageTables::home, "ReadyUpdate", 0));
        dialog->ShowReadyState();
        QCOMPARE(message(), languageText(LanguageTables::home, "ReadyUpdate", 2));
        QVERIFY(message() != languageText(LanguageTables::home, "ReadyUpdate", 0));
        emit PostMsg::Instance()->SigAllLanguage(0);
    }

    void buttons_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("mainPage");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<bool>("closes");
        QTest::newRow("OK at 100 %") << QStringList { "reset", "running", "phase 0 2" } << 0 << "NewHong_2"
                                     << QStringList { "SigSetNewVer()" } << true;
        QTest::newRow("close at 100 %") << QStringList { "reset", "running", "phase 0 2" } << 1
                                        << "CloseButton" << QStringList { "SigSetNewVer()" } << true;
        QTest::newRow("OK below 100 %, configuration window shown")
            << QStringList { "reset", "running", "phase 0 5" } << 1 << "NewHong_2"
            << QStringList { "SigChangeMainDialog(0)" } << true;
        QTest::newRow("close below 100 %, device list shown")
            << QStringList { "reset", "running", "phase 0 6" } << 0 << "CloseButton" << QStringList() << true;
        QTest::newRow("no run since the reset only closes")
            << QStringList { "reset" } << 1 << "NewHong" << QStringList() << true;
        QTest::newRow("Return in the ready look on the settings page starts its run")
            << QStringList { "reset", "ready" } << 1 << "Return" << QStringList { "SigUpdateStart()" }
            << false;
        QTest::newRow("Escape in the ready look cancels")
            << QStringList { "reset", "ready" } << 1 << "Escape" << QStringList() << true;
        QTest::newRow("Return on OK closes")
            << QStringList { "ready", "idle" } << 1 << "Return" << QStringList() << true;
        QTest::newRow("OK ends a failed repair while progress is seen")
            << QStringList { "reset", "running", "seen", "phase 0 6" } << 1 << "NewHong_2" << QStringList()
            << true;
        QTest::newRow("nothing closes while progress is seen")
            << QStringList { "reset", "running", "seen", "phase 0 2" } << 1 << "CloseButton" << QStringList()
            << false;
        QTest::newRow("Escape does nothing while a repair runs")
            << QStringList { "reset", "running", "repairing" } << 0 << "Escape" << QStringList() << false;
        QTest::newRow("Escape does nothing while the settings page flashes")
            << QStringList { "reset", "running", "settings run" } << 1 << "Escape" << QStringList() << false;
    }
    void buttons()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, mainPage);
        QFETCH(QString, action);
        QFETCH(QStringList, emitted);
        QFETCH(bool, closes);
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        play(steps);
        mainPageActive = mainPage;
        hub.clear();
        if (action == "Return")
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (action == "Escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(button(qPrintable(action)), Qt::LeftButton);
        // A shortcut clicks its button a moment later.
        QTest::qWait(250);
        QCOMPARE(hub, emitted);
        QCOMPARE(dialog->isVisible(), !closes);
    }

    // Each row: the record, the listed devices, the images in bin and the devices in boot
    // mode waiting for the failed image; the answer and the message.
    void check_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<int>("bootDevices");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("messageKey");

        const QStringList both { "M", "R4" };
        QTest::newRow("three parts: nothing changes")
            << "211,4,23" << QStringList { "W4" } << both << 1 << false << QString();
        QTest::newRow("receiver failed, nothing listed")
            << "211,4,23,4" << QStringList() << both << 1 << false << "NoUSB";
        QTest::newRow("mouse failed, nothing listed")
            << "210,4,23,4" << QStringList() << both << 1 << false << "NoRecieve";
        QTest::newRow("unknown type, nothing listed")
            << "212,4,23,4" << QStringList() << both << 1 << false << "NotDevice";
        QTest::newRow("two wired mice")
            << "211,4,23,4" << QStringList { "W4", "W4" } << both << 1 << false << "MultiMouse";
        QTest::newRow("two receivers")
            << "211,4,23,4" << QStringList { "R4/4", "R4/4" } << both << 1 << false << "MultiDongle";
        QTest::newRow("mouse failed, wired mouse of another model")
            << "210,4,23,4" << QStringList { "R4/4", "W5" } << both << 1 << false << "MultiMouse";
        QTest::newRow("receiver failed, receiver of another model")
            << "211,4,23,4" << QStringList { "W4", "R5/4" } << both << 1 << false << "MultiDongle";
        QTest::newRow("receiver failed, receiver listed first")
            << "211,4,23,4" << QStringList { "R4/4" } << both << 1 << false << "NoUSB";
        QTest::newRow("mouse failed, wired mouse listed first")
            << "210,4,23,4" << QStringList { "W4" } << both << 1 << false << "NoRecieve";
        QTest::newRow("no model has the MID")
            << "211,4,23,99" << QStringList { "W99" } << both << 1 << false << "ErrorFile";
        QTest::newRow("no image of the failed receiver")
            << "211,4,23,4" << QStringList { "W4" } << QStringList { "M" } << 1 << false << "ErrorFile";
        QTest::newRow("image of another receiver class only")
            << "211,4,23,4" << QStringList { "W4" } << QStringList { "M", "R2" } << 1 << false << "ErrorFile";
        QTest::newRow("nothing in boot mode")
            << "211,4,23,4" << QStringList { "W4" } << both << 0 << false << "NotDevice";
        QTest::newRow("two in boot mode")
            << "211,4,23,4" << QStringList { "W4" } << both << 2 << false << "SameDevice";
        QTest::newRow("one in boot mode and a listed receiver of the class")
            << "211,4,23,4" << QStringList { "W4", "R4/4" } << both << 1 << false << "SameDevice";
        QTest::newRow("a listed receiver of the class is the target")
            << "211,4,23,4" << QStringList { "W4", "R4/4" } << both << 0 << true << "ReadyUpdate";
        QTest::newRow("receiver record ready")
            << "211,4,23,4" << QStringList { "W4" } << both << 1 << true << "ReadyUpdate";
        QTest::newRow("mouse record ready")
            << "210,4,23,4" << QStringList { "R4/4" } << QStringList { "M" } << 1 << true << "ReadyUpdate";
    }
    void check()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, devices);
        QFETCH(QStringList, images);
        QFETCH(int, bootDevices);
        QFETCH(bool, ready);
        QFETCH(QString, messageKey);

        openFirmwareRecord(QString());
        openFirmwareRegistry()->setValue("UpdateFailInfo", record);
        for (const QString &d : devices)
            selectionDeviceList << listed(d);
        selectionDeviceMirror = selectionDeviceList;
        writeImages(images);
        const int bootType = record.startsWith("210") ? 210 : 211;
        for (int i = 0; i < bootDevices; ++i)
            SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, bootType);
        SimulationControl::resetCallCounts();

        dialog->ResetUi();
        emit PostMsg::Instance()->SigRepairCheckUpdate();
        QCOMPARE(message(), messageKey.isEmpty() ? QString() : homeText(qPrintable(messageKey)));
        QVERIFY(!message().isEmpty() || messageKey.isEmpty());
        const QString startKey = ready || messageKey.isEmpty() ? "Start" : "OK";
        QVERIFY2(look().startsWith("start " + startKey + " shown"), qPrintable(look()));
        if (ready || messageKey == "ErrorFile")
            QCOMPARE(dialog->imageReady, ready);
        QCOMPARE(openFirmwareRegistry()->value("UpdateFailInfo"), record);
        // The boot-mode query is only made with an image to ask about.
        if (messageKey == "ErrorFile" || SimulationControl::callCount("UsbUpgradeC_FindBootDevices") > 0)
            QCOMPARE(SimulationControl::callCount("UsbUpgradeC_FindBootDevices"),
                messageKey == "ErrorFile" ? 0 : 1);
        if (QTest::currentDataTag() == QLatin1String("receiver record ready")) {
            QCOMPARE(repairPlan, 2);
            QCOMPARE(repairLastStage, 0);
            QCOMPARE(dialog->driveGroup, QString("Drive1"));
            QCOMPARE(dialog->receiverModel, drive1("D4M"));
        }
        if (QTest::currentDataTag() == QLatin1String("mouse record ready")) {
            QCOMPARE(repairPlan, 1);
            QCOMPARE(repairLastStage, 1);
        }
    }

    // A later check starts from nothing: a record of a model no group has gets no image
    // of the model an earlier check found.
    void laterCheckForgetsTheEarlierModel()
    {
        openFirmwareRecord("211,4,23,4");
        selectionDeviceList << listed("W4");
        writeImages({ "M", "R4" });
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        QVERIFY(dialog->CheckFailedUpgrade());
        openFirmwareRegistry()->setValue("UpdateFailInfo", "211,2,23,99");
        selectionDeviceList = { listed("W99") };
        QVERIFY(!dialog->CheckFailedUpgrade());
        QCOMPARE(message(), homeText("ErrorFile"));
        QCOMPARE(dialog->driveGroup, QString());
        QCOMPARE(dialog->receiverModel, QString());
        QVERIFY(!dialog->imageReady);
        // Its start button cannot flash anything either.
        dialog->ResetUi();
        SimulationControl::resetCallCounts();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QVERIFY(!repairRunning);
    }

    void twoImageRepair()
    {
        writeImages({ "M", "R4" });
        QByteArray bootPath;
        std::unique_ptr<DialogChange> page(openRepairFromDeviceList("211,4,23,4", 4, &bootPath));
        QVERIFY(dialog->isVisible());
        QCOMPARE(message(), homeText("ReadyUpdate"));
        QCOMPARE(repairPlan, 2);

        hub.clear();
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QVERIFY(repairRunning);
        QVERIFY(!upgradeIdle);
        QTRY_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(0)"), qPrintable(hub.join(" | ")), 10000);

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
        QTRY_VERIFY(SimulationControl::libraryIdle());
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
        QTRY_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(1)"), qPrintable(hub.join(" | ")), 10000);
        QCOMPARE(hub.mid(hub.indexOf("SigAutoRepair(1)")),
            (QStringList { "SigAutoRepair(1)", "SigUpDateButton(false)", "SigProgress(0,6)" }));
        QCOMPARE(hub.first(), QString("P0 record=true idle=false"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString("211,2,23,7"));
        QVERIFY(!QFile::exists(UpgradeProtocol::UpgradeLogPath()));
        QVERIFY(upgradeIdle);

        // The broken receiver comes back in boot mode; the hot-plug's re-check leaves the result.
        QTRY_VERIFY2_WITH_TIMEOUT(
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
        QTRY_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(1)"), qPrintable(hub.join(" | ")), 10000);
        QTRY_VERIFY(SimulationControl::libraryIdle());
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
        writeImages({ "M", "R4" });
        openFirmwareRecord("210,4,23,4");
        SimulationControl::addMouse("m", 1, false);
        SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 210);
        selectionDeviceList = { listed("R4/4") };
        selectionDeviceMirror = selectionDeviceList;
        QStringList records;
        connect(PostMsg::Instance(), &PostMsg::SigAutoRepairProgress, dialog, [&records](int v) {
            records << QString("%1 %2").arg(v).arg(FirmwareRegistry::ReadUpdateFailInfo());
        });
        QVERIFY(dialog->CheckFailedUpgrade());
        QCOMPARE(repairPlan, 2);
        dialog->StartRepairRun();
        QTRY_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(0)"), qPrintable(hub.join(" | ")), 10000);
        QCOMPARE(records.size(), 22);
        QCOMPARE(records.first(), QString("0 211,4,23,4"));
        QCOMPARE(records.at(10), QString("50 211,4,23,4"));
        QCOMPARE(records.at(11), QString("50 210,4,23,4"));
        QCOMPARE(records.last(), QString("100 210,4,23,4"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // The top window's automatic start flashes the receiver under a receiver record; its
    // success leaves the record it found: none, or a failed mouse's, which is not its own.
    void automaticStartLeavesTheRecordItFound_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("no record") << "";
        QTest::newRow("a failed mouse's record") << "210,4,23,4";
    }
    void automaticStartLeavesTheRecordItFound()
    {
        QFETCH(QString, record);
        openFirmwareRecord(record);
        SimulationControl::addMouse("m", 1, false);
        SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        repairImageList = { makeFirmwareImage(211, 23, 4, drive1("D4M").toLatin1(), 0x0110) };
        DeviceAllInfo receiver = listed("R4/4");
        receiver.mode = 1; // class 4
        QStringList records;
        connect(PostMsg::Instance(), &PostMsg::SigAutoRepairProgress, dialog,
            [&records](int) { records << FirmwareRegistry::ReadUpdateFailInfo(); });
        dialog->StartUpgrade(receiver);
        QTRY_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(0)"), qPrintable(hub.join(" | ")), 10000);
        QCOMPARE(records.size(), 11);
        records.removeDuplicates();
        QCOMPARE(records, QStringList { "211,4,23,4" });
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), record);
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
            QTRY_VERIFY(hub.contains("P0 record=true idle=false"));
            // No way out while the device is flashed, until the time-out.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
            QVERIFY(!button("CloseButton")->isEnabled());
            Clock::advance(UpgradeStallTimeoutMs - 1000);
            QTest::qWait(400);
            QVERIFY(repairRunning);
            Clock::advance(1000);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(hub.contains("SigAutoRepair(1)"), qPrintable(hub.join(" | ")), 5000);
        // A late done message of the ended run changes nothing.
        QTRY_VERIFY(SimulationControl::libraryIdle());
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

QTEST_MAIN(TestUpDateRepair)
#include "tst_updaterepair.moc"
