#include "core/devicelink/MainPageUsbChangedCallback.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "FirmwareFiles.h"
#include "ModalButler.h"
#include "Settle.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>

using Kind = SimulationControl::DeviceKind;

// Watches the start of the worker's pass from the new thread itself: its first step
// reads mainPageActive, and the starting thread is held (through the worker's start
// seam) until that read is done, so a flag set just after the start is seen as
// unset, every time.
namespace StartWatch
{
std::atomic<int> flagSeen { -1 };
QSemaphore looked;
void holdStarter()
{
    Worker::afterStartForTests = nullptr;
    // Long: a busy machine can hold the new thread for seconds.
    looked.tryAcquire(1, 20000);
}
} // namespace StartWatch

// A tile click: the firmware gate, and the order in which a device is opened.
class TestOpenDevice : public QObject
{
    Q_OBJECT

    DialogChange *page = nullptr;
    ModalButler *butler = nullptr;
    QTemporaryDir *bin = nullptr;
    QStringList log;
    QList<QMetaObject::Connection> hooks;

    // The one settle: the devices plugged in listed, no notice up, no pass running. No
    // window here reads the mouse: nothing of its reads is waited for.
    static void settle()
    {
        SettleRule rule;
        rule.leavesChangeUnread = true;
        ::settle(rule, QTest::currentDataTag() ? QTest::currentDataTag() : QTest::currentTestFunction());
    }
    QByteArray plugReceiver(const QString &mouse, int receiverClass, int drive, bool online)
    {
        SimulationControl::addMouse(mouse, drive, online);
        return SimulationControl::addDevice(Kind::Receiver, mouse, receiverClass, drive);
    }
    void writeImage(const QString &name, uint8_t type, const QByteArray &model, quint32 version)
    {
        if (version)
            writeFirmwareFile(bin->path(), name, makeFirmwareImage(type, 23, 4, model, version));
    }
    bool opened() const
    {
        return log.contains(QStringLiteral("SigChangeMainDialog 1")) || mainPageActive == 1;
    }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        butler = new ModalButler;
        workerThread = new Worker;
    }

    void cleanupTestCase()
    {
        workerThread->Stop();
        // Long: on a busy machine the other thread can be held for seconds.
        QVERIFY2(workerThread->wait(20000), "the worker pass did not end");
        delete workerThread;
        workerThread = nullptr;
        delete butler;
        butler = nullptr;
    }

    void init()
    {
        SimulationControl::reset();
        openFirmwareRegistry()->clear();
        bin = new QTemporaryDir;
        FirmwareImageSearch::SetBinFolder(bin->path());
        ResetGlobals();
        butler->clear();
        log.clear();
        // As after a return to the device list: the next pass attaches again.
        emit PostMsg::Instance()->SigMainPageChange();
        lastOnline = false;

        PostMsg *hub = PostMsg::Instance();
        hooks << connect(hub, &PostMsg::SigIsUsb,
            [this](bool usb, bool vs) { log << QString("SigIsUsb %1 %2").arg(usb).arg(vs); })
              << connect(hub, &PostMsg::SigSetver, [this](int i) { log << QString("SigSetver %1").arg(i); })
              << connect(hub, &PostMsg::SigMouseIndex,
                     [this](int i) { log << QString("SigMouseIndex %1").arg(i); })
              << connect(hub, &PostMsg::SigSelectMouseInfo,
                     [this](DeviceAllInfo info) { log << "SigSelectMouseInfo " + info.path; })
              << connect(hub, &PostMsg::SigLabelTextB,
                     [this](
                         QString version, QString flag) { log << "SigLabelTextB " + version + " " + flag; })
              << connect(hub, &PostMsg::SigChangeMainDialog,
                     [this](int i) {
                         // The worker must not have been started yet, and the device is chosen.
                         log << QString("SigChangeMainDialog %1").arg(i);
                         log << QString("current %1, mainPageActive %2")
                                    .arg(currentDevice.path)
                                    .arg(mainPageActive);
                     })
              << connect(
                     workerThread, &QThread::started, workerThread,
                     [this] { log << QString("worker started, mainPageActive %1").arg(mainPageActive); },
                     Qt::DirectConnection);

        page = new DialogChange;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }

    void cleanup()
    {
        WAIT_VERIFY(workerThread->isFinished());
        for (const auto &hook : hooks)
            disconnect(hook);
        hooks.clear();
        delete page;
        page = nullptr;
        delete bin;
        bin = nullptr;
        FirmwareImageSearch::SetBinFolder(QString());
        settle();
        QCOMPARE(butler->seen, QStringList());
    }

    void openingOrder_data()
    {
        QTest::addColumn<QString>("binFolder"); // none, newer or same receiver image
        QTest::addColumn<QString>("flag");
        QTest::newRow("no bin folder") << "none"
                                       << "";
        QTest::newRow("newer receiver image") << "newer"
                                              << "true";
        QTest::newRow("same receiver image") << "same"
                                             << "";
    }

    void openingOrder()
    {
        QFETCH(QString, binFolder);
        QFETCH(QString, flag);
        if (binFolder == "none")
            FirmwareImageSearch::SetBinFolder(bin->path() + "/missing");
        else
            writeImage("r.bin", 211, ConfigIni::Instance()->ReadValue("Drive1", "D4M").toLatin1(),
                binFolder == "newer" ? 0x0103 : 0x0102);

        const QByteArray receiver = plugReceiver("m1", 4, 1, true);
        settle();
        QCOMPARE(tileButtons.size(), 1);
        SimulationControl::resetCallCounts();
        // What the configuration window's hot-plug callback does once the window shows.
        devicePath = receiver;

        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_VERIFY(workerThread->isFinished());

        const QString path = QString::fromLatin1(receiver);
        // MID 4 is drawn as mouse shape 0. (What follows the start is the device's answer
        // to the worker.)
        QCOMPARE(log.mid(0, 8),
            (QStringList { "SigIsUsb 0 1", "SigSetver 6", "SigMouseIndex 0", "SigSelectMouseInfo " + path,
                "SigLabelTextB v1.02 " + flag, "SigChangeMainDialog 1",
                "current " + path + ", mainPageActive 0", "worker started, mainPageActive 1" }));
        QCOMPARE(receiverUpdateAvailable, flag == "true");
        QCOMPARE(mainPageActive, 1);
        QVERIFY(!workerRunRequest);
        // The pass saw mainPageActive = 1 and attached.
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 1);
        QCOMPARE(deviceCacheName, QStringLiteral("Device_CID17_MID04.bin"));
    }

    // The receiver refused its attribute request when the list was made: its version is
    // not known, so none is shown and no update is offered for it; the configuration
    // window's own hot-plug run, which reads it again, then gives the opened device its
    // version.
    void unreadReceiverVersion()
    {
        writeImage("r.bin", 211, ConfigIni::Instance()->ReadValue("Drive1", "D4M").toLatin1(), 0x0102);
        const QByteArray receiver = plugReceiver("m1", 4, 1, true);
        settle();
        QVERIFY(SimulationControl::setAttributeReadFailures(receiver, 1));
        DeviceListUsbChangedCallback();
        settle();
        QCOMPARE(tileButtons.size(), 1);
        devicePath = receiver;

        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_VERIFY(workerThread->isFinished());
        QVERIFY(log.contains("SigLabelTextB  "));
        QVERIFY(!receiverUpdateAvailable);

        MainPageUsbChangedCallback();
        QCOMPARE(currentDevice.usbVersion, QStringLiteral("v1.02"));
    }

    // The worker's thread, from its very first step, finds the page marked active: the
    // pass attaches only then.
    void pageIsActiveBeforeTheWorkerRuns()
    {
        const QByteArray receiver = plugReceiver("m1", 4, 1, true);
        settle();
        QCOMPARE(tileButtons.size(), 1);
        devicePath = receiver;
        StartWatch::flagSeen = -1;
        const QMetaObject::Connection watch = connect(
            workerThread, &QThread::started, workerThread,
            [] {
                StartWatch::flagSeen = int(mainPageActive);
                StartWatch::looked.release();
            },
            Qt::DirectConnection);
        Worker::afterStartForTests = &StartWatch::holdStarter;

        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_VERIFY(workerThread->isFinished());
        disconnect(watch);
        Worker::afterStartForTests = nullptr;
        QVERIFY2(StartWatch::flagSeen != -1, "the worker's start was not watched");
        QCOMPARE(int(StartWatch::flagSeen), 1);
    }

    // The clicked tile's name picks the entry; the entry's model picks the mouse shape.
    void tileNamePicksEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("modelId");
        QTest::newRow("btn0, MID 4") << "btn0" << 0 << 0 << 4;
        QTest::newRow("btn1, MID 7") << "btn1" << 1 << 1 << 7;
        QTest::newRow("btn2, MID 5") << "btn2" << 2 << 0 << 5;
        QTest::newRow("btn alone") << "btn" << 0 << 0 << 4;
    }

    void tileNamePicksEntry()
    {
        QFETCH(QString, name);
        QFETCH(int, entry);
        QFETCH(int, shape);
        QFETCH(int, modelId);

        const QList<QByteArray> paths = { plugReceiver("m1", 1, 1, true), plugReceiver("m2", 2, 2, true),
            plugReceiver("m3", 4, 3, true) };
        settle();
        QCOMPARE(tileButtons.size(), 3);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(selectionDeviceList[k].path, QString::fromLatin1(paths[k]));
        currentModelId = 0;

        QToolButton lone(page);
        lone.setObjectName("btn");
        connect(&lone, SIGNAL(clicked()), page, SLOT(slotButtonClicked()));
        lone.show();
        QTest::mouseClick(page->findChild<QAbstractButton *>(name), Qt::LeftButton);
        WAIT_VERIFY(workerThread->isFinished());

        QCOMPARE(log.mid(0, 4),
            (QStringList { "SigIsUsb 0 1", "SigSetver 6", QString("SigMouseIndex %1").arg(shape),
                "SigSelectMouseInfo " + QString::fromLatin1(paths[entry]) }));
        QCOMPARE(currentModelId, modelId);
    }

    void firmwareGate_data()
    {
        QTest::addColumn<int>("click");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<int>("mouseImage"); // version of the mouse image in bin, 0 for none
        QTest::addColumn<int>("receiverImage");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("pairsClicked");
        QTest::addColumn<int>("offline"); // the entry whose mouse is offline

        // Entry 0 sits behind a 1 kHz receiver, entry 1 behind a 4 kHz one, both mice of
        // one model; the row says which of them is offline.
        // The record and the mouse image run v1.05.
        QTest::newRow("clicked entry online: no gate")
            << 1 << "" << 0 << 0 << false << QStringList() << true << false << 0;
        QTest::newRow("no record: pairing")
            << 0 << "" << 0 << 0 << false << QStringList { "Match" } << false << true << 0;
        QTest::newRow("new mouse image only: firmware notice")
            << 0 << "v1.05" << 0x0106 << 0x0102 << false << QStringList { "UpDateWarning" } << false << false
            << 0;
        QTest::newRow("new receiver image only: opens")
            << 0 << "v1.05" << 0x0105 << 0x0103 << false << QStringList() << true << false << 0;
        QTest::newRow("both new, re-pair confirmed")
            << 0 << "v1.05" << 0x0106 << 0x0103 << true << QStringList { "RePair", "Match" } << false << true
            << 0;
        QTest::newRow("both new, re-pair refused")
            << 0 << "v1.05" << 0x0106 << 0x0103 << false << QStringList { "RePair" } << false << false << 0;
        QTest::newRow("nothing new, re-pair confirmed")
            << 0 << "v1.05" << 0x0105 << 0x0102 << true << QStringList { "RePair", "Match" } << false << true
            << 0;
        QTest::newRow("no images, re-pair refused")
            << 0 << "v1.05" << 0 << 0 << false << QStringList { "RePair" } << false << false << 0;
        QTest::newRow("second entry offline, no record: pairing for it")
            << 1 << "" << 0 << 0 << false << QStringList { "Match" } << false << true << 1;
        QTest::newRow("second entry offline, new receiver image only: opens")
            << 1 << "v1.05" << 0x0105 << 0x0103 << false << QStringList() << true << false << 1;
        QTest::newRow("second entry offline, new mouse image only: firmware notice")
            << 1 << "v1.05" << 0x0106 << 0x0102 << false << QStringList { "UpDateWarning" } << false << false
            << 1;
        QTest::newRow("first entry online, clicked: no gate")
            << 0 << "" << 0 << 0 << false << QStringList() << true << false << 1;
    }

    void firmwareGate()
    {
        QFETCH(int, click);
        QFETCH(QString, recorded);
        QFETCH(int, mouseImage);
        QFETCH(int, receiverImage);
        QFETCH(bool, confirm);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, open);
        QFETCH(bool, pairsClicked);
        QFETCH(int, offline);

        if (!recorded.isEmpty())
            FirmwareRegistry::WriteMouseVersion(0, recorded);
        // Model names as the device table gives them.
        ConfigIni *config = ConfigIni::Instance();
        writeImage("m.bin", 210, config->ReadValue("Drive1", "MM").toLatin1(), quint32(mouseImage));
        // The receiver image for the offline entry's receiver.
        writeImage("r.bin", 211, config->ReadValue("Drive1", offline == 0 ? "DM" : "D4M").toLatin1(),
            quint32(receiverImage));
        wiredModeText = "update the mouse on its cable first";
        QString warningText;
        butler->setAnswer("UpDateWarning", [&](QWidget *w) {
            for (QLabel *label : w->findChildren<QLabel *>())
                warningText += label->text();
            static_cast<QDialog *>(w)->reject();
        });
        butler->setAnswer("RePair",
            [confirm](QWidget *w) { w->findChild<QAbstractButton *>(confirm ? "OK" : "Cancel")->click(); });

        const QByteArray first = plugReceiver("m1", 1, 1, offline != 0);
        const QByteArray second = plugReceiver("m2", 4, 1, offline != 1);
        settle();
        QCOMPARE(tileButtons.size(), 2);
        QCOMPARE(selectionDeviceList[0].path, QString::fromLatin1(first));

        QTest::mouseClick(tileButtons[click], Qt::LeftButton);
        WAIT_VERIFY(workerThread->isFinished());

        QCOMPARE(butler->seen, dialogs);
        if (dialogs.contains("UpDateWarning"))
            QVERIFY(warningText.contains(wiredModeText));
        // Every dialog is centred over the page; the firmware notice 20 px to the left.
        const QPoint origin = page->mapToGlobal(QPoint(0, 0));
        for (int d = 0; d < dialogs.size(); ++d) {
            const QRect r = butler->geometries.at(d);
            const int shift = dialogs[d] == "UpDateWarning" ? -20 : 0;
            QCOMPARE(r.topLeft(),
                QPoint(origin.x() + (1020 - r.width()) / 2 + shift, origin.y() + (700 - r.height()) / 2));
        }
        butler->clear();
        QCOMPARE(opened(), open);
        if (open)
            QCOMPARE(currentDevice.path, QString::fromLatin1(click == 0 ? first : second));
        QCOMPARE(pairingDeviceSet, pairsClicked);
        if (pairsClicked)
            QCOMPARE(pairingDevice.path, QString::fromLatin1(offline == 0 ? first : second));
        // The gate runs after the first two signals only.
        QCOMPARE(log.mid(0, 2), (QStringList { "SigIsUsb 0 1", "SigSetver 6" }));
    }

    // The re-pair question is about the receiver whose tile was clicked: pulled out while
    // the question stands, it takes the question with it, and nothing is paired. Answered
    // before the list has seen it go, the answer pairs nothing either.
    void rePairQuestionGoesWithItsReceiver_data()
    {
        QTest::addColumn<bool>("waitForTheList");
        QTest::newRow("the list sees it go") << true;
        QTest::newRow("answered at once") << false;
    }
    void rePairQuestionGoesWithItsReceiver()
    {
        QFETCH(bool, waitForTheList);
        FirmwareRegistry::WriteMouseVersion(0, "v1.05");
        const QByteArray first = plugReceiver("m1", 1, 1, false);
        const QByteArray second = plugReceiver("m2", 4, 1, true);
        settle();
        QCOMPARE(tileButtons.size(), 2);
        QCOMPARE(selectionDeviceList[0].path, QString::fromLatin1(first));
        SimulationControl::resetCallCounts();
        bool closed = false;
        butler->setAnswer("RePair", [&](QWidget *w) {
            QVERIFY(SimulationControl::unplug(first));
            // The list looks for devices every 600 ms.
            // Checked through `closed` below.
            closed = waitForTheList && QTest::qWaitFor([w] { return !w->isVisible(); }, 3000);
            if (!closed)
                w->findChild<QAbstractButton *>("OK")->click();
        });
        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        if (waitForTheList)
            QVERIFY2(closed, "the question stayed open for a receiver no longer plugged in");
        QCOMPARE(butler->seen, QStringList { "RePair" });
        WAIT_VERIFY(workerThread->isFinished());
        QVERIFY(!pairingDeviceSet);
        QVERIFY(!opened());
        QCOMPARE(SimulationControl::callCount("UsbServer_EnterDonglePairOnlyCid"), 0);
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 0);
        // The list shows the receiver left.
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 1, 5000);
        QCOMPARE(selectionDeviceList[0].path, QString::fromLatin1(second));
        QCOMPARE(mainPageActive.load(), 0);
        butler->clear();
    }

    void unknownModelNeverOpens_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("wireless, no record: pairing") << false << false << QStringList { "Match" };
        QTest::newRow("wireless, record: re-pair question") << false << true << QStringList { "RePair" };
        QTest::newRow("cabled: nothing") << true << false << QStringList();
    }

    void unknownModelNeverOpens()
    {
        QFETCH(bool, wired);
        QFETCH(bool, recorded);
        QFETCH(QStringList, dialogs);
        // The record of a model the table lacks has no MID in its name.
        if (recorded)
            openFirmwareRegistry()->setValue("MouseVer23", "v1.05");
        SimulationControl::addMouse("stranger", 9, true);
        SimulationControl::addDevice(wired ? Kind::Wired : Kind::Receiver, "stranger", 4, 9);
        settle();
        QCOMPARE(tileButtons.size(), 1);
        QCOMPARE(selectionDeviceList[0].driveIndex, deviceTotal);

        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        QCOMPARE(butler->seen, dialogs);
        butler->clear();
        QVERIFY(!opened());
        QCOMPARE(log, (QStringList { "SigIsUsb 0 1", "SigSetver 6" }));
    }
};

QTEST_MAIN(TestOpenDevice)
#include "tst_opendevice.moc"
