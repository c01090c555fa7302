// The versions, the update marks and the upgrade offered are those of the devices the
// window has open: two mice of one model on different firmware paired in turn to the
// receivers, one also on its cable beside its receiver, upgrades, factory resets, sleep
// and openings of other tiles mixed at random. A failed run is replayed with
// VERSIONS_SEED set to the seed it printed.

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareChecks.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "FirmwareFiles.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace
{
struct SimMouse {
    QByteArray id;
    bool online = true;
    int battery = 80;
};

// A receiver or the cable, and the mouse behind it.
struct SimDevice {
    QByteArray path;
    int mouse;
    int receiverClass; // 0: the cable
    bool plugged;
    bool wired() const { return receiverClass == 0; }
};

QString versionText(int word)
{
    return word > 0 ? FirmwareImage::VersionText(quint32(word)) : QString();
}

// The model's images in bin, by kind: the mouse's, and the receiver's of each class.
struct Images {
    int mouse = 0;
    int receiver4 = 0;
    int receiver8 = 0;
    int receiverOf(int receiverClass) const
    {
        return receiverClass == 4 ? receiver4 : receiverClass == 8 ? receiver8 : 0;
    }
};
} // namespace

class TestVersionsShown : public WindowTest
{
    Q_OBJECT

public:
    // The upgrade runs and the mice's answers come in real time.
    TestVersionsShown()
        : WindowTest(false)
    {
    }

private:
    QList<SimMouse> mice;
    QList<SimDevice> devices;
    Images images;
    int opened = -1;
    QByteArray log;

    SimDevice &cable() { return devices[2]; }
    SimMouse &mouseOf(const SimDevice &d) { return mice[d.mouse]; }
    bool answersThrough(const SimDevice &d) { return d.wired() || mouseOf(d).online; }
    int pluggedCount()
    {
        return int(std::count_if(devices.begin(), devices.end(), [](const SimDevice &d) { return d.plugged; }));
    }
    // The way to upgrade: the cable beside the first receiver alone, while that receiver
    // reaches the first mouse, so the cabled mouse carries its address.
    bool besideItsReceiver()
    {
        return pluggedCount() == 2 && devices[0].plugged && devices[0].mouse == 0 && cable().plugged;
    }
    // A receiver of the model is listed only while no cable of it is.
    int listable()
    {
        return int(std::count_if(devices.begin(), devices.end(),
            [this](const SimDevice &d) { return d.plugged && (d.wired() || !cable().plugged); }));
    }
    QString text(const char *label) { return top->findChild<QLabel *>(QLatin1String(label))->text(); }
    bool markShown(const char *name) { return !top->findChild<QWidget *>(QLatin1String(name))->isHidden(); }
    FormSetting *settingsPage() { return top->findChild<FormSetting *>(); }
    QString settingsLabel(const char *name)
    {
        return settingsPage()->findChild<QLabel *>(QLatin1String(name))->text();
    }

    void writeImages()
    {
        ConfigIni *config = ConfigIni::Instance();
        QDir(bin->path()).removeRecursively();
        if (images.mouse)
            writeFirmwareFile(bin->path(), "m.bin",
                makeFirmwareImage(210, 23, 4, config->ReadValue("Drive1", "MM").toLatin1(), quint32(images.mouse)));
        if (images.receiver4)
            writeFirmwareFile(bin->path(), "r4.bin",
                makeFirmwareImage(
                    211, 23, 4, config->ReadValue("Drive1", "D4M").toLatin1(), quint32(images.receiver4)));
        if (images.receiver8)
            writeFirmwareFile(bin->path(), "r8.bin",
                makeFirmwareImage(
                    211, 23, 4, config->ReadValue("Drive1", "D8M").toLatin1(), quint32(images.receiver8)));
        QVERIFY(QDir(bin->path()).exists());
    }

    // The upgrade offered at each version report, and the notice about a mouse to be
    // upgraded on its cable, are declined.
    void declineOffers()
    {
        butler->setAnswer("UpDateRepair", [](QWidget *w) {
            static_cast<QDialog *>(w)->reject();
            w->close();
        });
        butler->setAnswer("UpDateWarning", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    }

    // The one settle, with no upgrade running; a mouse asleep behind the opened receiver
    // owes no answer.
    void settle()
    {
        SettleRule rule;
        rule.answers = [this] { return answersThrough(devices[opened]); };
        rule.also = [] { return upgradeIdle && !settingsUpgradeRunning; };
        rule.limitMs = 20000;
        ::settle(rule, log);
    }

    // What the opened device's receiver runs, and its class: the opened receiver, or the
    // one receiver listed beside the opened cable.
    void receiverShown(QString *version, int *receiverClass)
    {
        version->clear();
        *receiverClass = 0;
        const SimDevice *receiver = nullptr;
        if (!devices[opened].wired())
            receiver = &devices[opened];
        else if (pluggedCount() == 2)
            for (const SimDevice &d : qAsConst(devices))
                if (d.plugged && !d.wired())
                    receiver = &d;
        if (!receiver)
            return;
        int word = 0;
        if (UsbFinderC_GetSlaveVersion(receiver->path.constData(), &word))
            *version = versionText(word);
        *receiverClass = receiver->receiverClass;
    }

    // The versions the window shows are the opened devices' own; the marks and the update
    // button's offer say which of them bin has other firmware for.
    void check()
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        const SimDevice &d = devices[opened];
        QCOMPARE(currentDevice.path + log, QString::fromLatin1(d.path) + log);
        const int mouseWord = SimulationControl::mouseVersion(mouseOf(d).id);
        // Nothing polls a mouse for sleep: one that fell asleep since it last answered may
        // still show its own version, never another's; else the unknown mark.
        const QString mouse = settingsLabel("label_7");
        if (answersThrough(d) || mouse != QLatin1String("--"))
            QCOMPARE(mouse + log, versionText(mouseWord) + log);
        QCOMPARE(text("MouseValue") + log, mouse + log);
        // The battery gauge likewise.
        const QString gauge = frameChild<QLabel>(top, "label_2")->text();
        const QString level
            = QString::number(mouseOf(d).battery) + (showBatteryValue == 1 ? QStringLiteral("%") : QString());
        if (answersThrough(d) || gauge != QLatin1String("--"))
            QCOMPARE(gauge + log, level + log);
        QString receiver;
        int receiverClass = 0;
        receiverShown(&receiver, &receiverClass);
        QCOMPARE(settingsLabel("label_5") + log, receiver + log);
        QCOMPARE(text("DongleValue") + log, receiver + log);
        const bool mouseUpdate = mouse != QLatin1String("--") && images.mouse && images.mouse != mouseWord;
        const int receiverImage = images.receiverOf(receiverClass);
        const bool receiverUpdate
            = !receiver.isEmpty() && receiverImage && versionText(receiverImage) != receiver;
        QVERIFY2(markShown("MouseUp") == mouseUpdate, log + ": the home page's mouse mark");
        QVERIFY2(markShown("DongleUp") == receiverUpdate, log + ": the home page's receiver mark");
        const QString look = settingsPage()->findChild<QAbstractButton *>("Receive_2")->styleSheet();
        QVERIFY2(look.contains(QLatin1String("WaitUpdate.png")) == (mouseUpdate || receiverUpdate),
            log + ": the update button's offer");
    }

    void open(int index)
    {
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        declineOffers();
        QCoreApplication::processEvents();
        QAbstractButton *tile = tileOf(devices[index].path);
        QVERIFY2(tile, log + ": no tile for the device to open");
        QTest::mouseClick(tile, Qt::LeftButton);
        opened = index;
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
                && (butler->seen.contains("UpDataParam") || !answersThrough(devices[index])),
            log + " seen " + butler->seen.join(QLatin1Char(',')).toUtf8(), 20000);
    }

    // Back at the list: a receiver may be plugged or pulled there, and a tile is opened.
    void reopen(QRandomGenerator &random)
    {
        const int other = random.bounded(2);
        if (other != opened && random.bounded(2) == 0) {
            devices[other].plugged = !devices[other].plugged;
            log += devices[other].plugged ? " plug " : " pull ";
            log += devices[other].path;
            QVERIFY(devices[other].plugged ? SimulationControl::plug(devices[other].path)
                                           : SimulationControl::unplug(devices[other].path));
        }
        if (pluggedCount() == 0) {
            devices[0].plugged = true;
            log += " plug " + devices[0].path;
            QVERIFY(SimulationControl::plug(devices[0].path));
        }
        // A receiver of the model is listed only while no cable of it is.
        QStringList expected;
        for (const SimDevice &d : qAsConst(devices))
            if (d.plugged && (d.wired() || !cable().plugged))
                expected << QString::fromLatin1(d.path);
        expected.sort();
        auto listed = [] {
            QStringList paths;
            for (const DeviceAllInfo &d : selectionDeviceList)
                paths << d.path;
            paths.sort();
            return paths;
        };
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && listed() == expected
                && tileButtons.size() == expected.size(),
            qPrintable(log + ": the list is not the plugged devices: " + listed().join(QLatin1Char(','))), 10000);
        // A tile of a mouse away beside one of the model that answers asks whether to
        // pair again rather than open.
        QList<int> openable;
        for (int i = 0; i < devices.size(); ++i) {
            if (!tileOf(devices[i].path))
                continue;
            const bool gate = !answersThrough(devices[i]) && std::any_of(devices.begin(), devices.end(), [&](const SimDevice &s) {
                return &s != &devices[i] && tileOf(s.path) && answersThrough(s);
            });
            if (!gate)
                openable << i;
        }
        QVERIFY2(!openable.isEmpty(), log.constData());
        const int next = openable[random.bounded(openable.size())];
        log += " open " + devices[next].path;
        open(next);
    }

    // The update button on the settings page, its run started and ended.
    void upgrade()
    {
        auto started = std::make_shared<bool>(false);
        auto result = std::make_shared<QString>();
        butler->setAnswer("UpDateRepair", [started, result](QWidget *w) {
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            if (*started || start->isHidden()) {
                static_cast<QDialog *>(w)->reject();
                w->close();
                return;
            }
            *started = true;
            start->click();
            WAIT_VERIFY_WITH_TIMEOUT(start->isVisible() && !settingsUpgradeRunning && upgradeIdle, 20000);
            *result = w->findChild<QLabel *>("ToolText_2")->text();
            start->click();
        });
        SimulationControl::setTimings(0, ShortTimers::ms(20));
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY2(update->isVisible(), log.constData());
        const int offers = butler->seen.count("UpDateRepair");
        QTest::mouseClick(update, Qt::LeftButton);
        // The click may find nothing to offer (the receiver reaches the model's other
        // mouse, or both run the images in bin): then no dialog stands.
        WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.count("UpDateRepair") > offers || !repairDialogShown,
            log + ": the offer was never answered", 10000);
        WAIT_VERIFY2_WITH_TIMEOUT(!*started || !result->isEmpty(), log + ": the run never ended", 30000);
        log += *started ? " (ran)" : " (nothing to run)";
        settle();
        declineOffers();
    }

private slots:
    // The Space key at the list with one receiver: what it offers follows the mouse that
    // answers through it, whatever version the model's record holds (the record is the
    // last one any mouse of the model reported); the record counts for a mouse asleep.
    void spaceKeyOffersForTheMouseThatAnswers_data()
    {
        QTest::addColumn<int>("own");
        QTest::addColumn<bool>("asleep");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<int>("mouseImage");
        QTest::addColumn<int>("receiverImage");
        QTest::addColumn<QString>("offer");
        QTest::newRow("own up to date, the other's record old: the receiver's upgrade")
            << 0x0105 << false << "v1.03" << 0x0105 << 0x0103 << "ContainReset";
        QTest::newRow("own old, the other's record up to date: the cable's notice")
            << 0x0103 << false << "v1.05" << 0x0105 << 0x0102 << "UpDateWarning";
        QTest::newRow("both up to date: pairing")
            << 0x0105 << false << "v1.03" << 0x0105 << 0x0102 << "Match";
        QTest::newRow("asleep: the record counts")
            << 0x0105 << true << "v1.03" << 0x0105 << 0x0102 << "UpDateWarning";
    }

    void spaceKeyOffersForTheMouseThatAnswers()
    {
        const ShortTimers shortTimers;
        QFETCH(int, own);
        QFETCH(bool, asleep);
        QFETCH(QString, recorded);
        QFETCH(int, mouseImage);
        QFETCH(int, receiverImage);
        QFETCH(QString, offer);
        log = QTest::currentDataTag();
        mice = { { "mouse1", !asleep }, { "mouse4" } };
        devices = { { "sim:receiver4:0", 0, 4, true }, { "sim:receiver8:4", 1, 8, false },
            { "sim:wired:1", 0, 0, false } };
        QVERIFY(SimulationControl::setMouseVersion("mouse1", uint16_t(own)));
        QVERIFY(SimulationControl::setOnline("mouse1", !asleep));
        images = Images { mouseImage, receiverImage, 0 };
        writeImages();
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        FirmwareRegistry::WriteMouseVersion(0, recorded);
        butler->clear();
        for (const char *dialog : { "ContainReset", "UpDateWarning", "Match" })
            butler->setAnswer(dialog, [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        QTest::keyClick(top, Qt::Key_Space);
        WAIT_VERIFY2_WITH_TIMEOUT(!butler->seen.isEmpty(), "nothing was offered", 5000);
        QCOMPARE(butler->seen.first(), offer);
        // Opened then, the window shows the mouse's own version.
        WAIT_VERIFY2_WITH_TIMEOUT(!QApplication::activeModalWidget() && SimulationControl::libraryIdle(),
            "the offer stayed open", 5000);
        open(0);
        if (QTest::currentTestFailed())
            return;
        check();
    }

    // The mouse on its cable beside its receiver, with firmware in bin for either, both
    // or neither: the home page marks each device's own update, also after a hot-plug run
    // (another receiver put in and pulled out) that no version report follows.
    void marksAfterAHotPlugRun_data()
    {
        QTest::addColumn<int>("mouseImage");
        QTest::addColumn<int>("receiverImage");
        QTest::newRow("mouse only") << 0x0106 << 0;
        QTest::newRow("receiver only") << 0 << 0x0103;
        QTest::newRow("both") << 0x0106 << 0x0103;
        QTest::newRow("neither") << 0x0105 << 0x0102;
    }

    void marksAfterAHotPlugRun()
    {
        const ShortTimers shortTimers;
        QFETCH(int, mouseImage);
        QFETCH(int, receiverImage);
        log = QTest::currentDataTag();
        mice = { { "mouse1" }, { "mouse4" } };
        devices = { { "sim:receiver4:0", 0, 4, true }, { "sim:receiver8:4", 1, 8, false },
            { "sim:wired:1", 0, 0, false } };
        images = Images { mouseImage, receiverImage, 0 };
        writeImages();
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        open(0);
        if (QTest::currentTestFailed())
            return;
        settle();
        QVERIFY(SimulationControl::plug(cable().path));
        cable().plugged = true;
        WAIT_VERIFY2_WITH_TIMEOUT(currentDevice.path == QString::fromLatin1(cable().path),
            "the window never took the cabled mouse", 10000);
        opened = 2;
        check();
        for (bool plugged : { true, false }) {
            devices[1].plugged = plugged;
            QVERIFY(plugged ? SimulationControl::plug(devices[1].path) : SimulationControl::unplug(devices[1].path));
            QTest::qWait(800);
            check();
        }
    }

    // The window on a receiver that reaches the model's other mouse follows the first
    // mouse to its cable: until the cabled mouse answers, the window shows no version and
    // no battery level rather than those of the mouse behind the receiver; then its own.
    void cableOfAnotherMouseShowsNothingOfTheMouseBefore()
    {
        // The window's timers at full length: the look comes between the pass that takes
        // the cable and the cabled mouse's answer, and a busy machine may hold the test's
        // thread for longer than a fifth of that answer's delay.
        log = "cable of another mouse";
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        mice = { { "mouse1" }, { "mouse4" } };
        devices = { { "sim:receiver4:0", 1, 4, true }, { "sim:receiver8:4", 1, 8, false },
            { "sim:wired:1", 0, 0, false } };
        QVERIFY(SimulationControl::setMouseVersion("mouse1", 0x0105));
        QVERIFY(SimulationControl::setMouseVersion("mouse4", 0x0103));
        QVERIFY(SimulationControl::setBatteryLevel(cable().path, 30));
        mice[0].battery = 30;
        // The other mouse paired to the first one's receiver: the first keeps that
        // receiver's address, paired with no other since.
        QVERIFY(SimulationControl::setPairedMouse(devices[0].path, "mouse4"));
        QVERIFY(SimulationControl::setBatteryLevel(devices[0].path, 70));
        mice[1].battery = 70;
        images = Images { 0x0105, 0, 0 };
        writeImages();
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        open(0);
        if (QTest::currentTestFailed())
            return;
        check();
        QCOMPARE(settingsLabel("label_7"), QStringLiteral("v1.03"));

        // The cabled mouse answers late: what shows meanwhile is looked at.
        SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
        QVERIFY(SimulationControl::plug(cable().path));
        cable().plugged = true;
        WAIT_VERIFY2_WITH_TIMEOUT(currentDevice.path == QString::fromLatin1(cable().path),
            "the window never took the cabled mouse", 10000);
        opened = 2;
        // The worker's pass that takes the cable forgets what the window showed of the
        // mouse before and asks the read; what it handed the GUI thread is in once it ended.
        WAIT_VERIFY2_WITH_TIMEOUT(workerThread->isFinished(), "the pass that takes the cable never ended", 10000);
        QCoreApplication::sendPostedEvents();
        QVERIFY2(SettingsImage::awaitsAnswers(), "the cabled mouse answered before the look");
        QCOMPARE(settingsLabel("label_7"), QStringLiteral("--"));
        QCOMPARE(text("MouseValue"), QStringLiteral("--"));
        QCOMPARE(frameChild<QLabel>(top, "label_2")->text(), QStringLiteral("--"));
        QVERIFY(frameChild<QLabel>(top, "label_4")->styleSheet().contains("/DialogChange/DisOnline.png"));
        QVERIFY2(!markShown("MouseUp"), "the other mouse's update mark stayed");
        check();
    }

    // The mouse falls asleep while its version's answer is on its way: the answer brings
    // no version. Woken, it shows its version all the same.
    void versionAnsweredAsTheMouseFellAsleep()
    {
        const ShortTimers shortTimers;
        log = "version answered as the mouse fell asleep";
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        mice = { { "mouse1" }, { "mouse4" } };
        devices = { { "sim:receiver4:0", 0, 4, true }, { "sim:receiver8:4", 1, 8, false },
            { "sim:wired:1", 0, 0, false } };
        QVERIFY(SimulationControl::setMouseVersion("mouse1", 0x0105));
        QVERIFY(SimulationControl::setBatteryLevel(devices[0].path, mice[0].battery));
        images = Images { 0x0105, 0x0103, 0 };
        writeImages();
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        SimulationControl::setAnswerDelay(ShortTimers::ms(1000));
        open(0);
        if (QTest::currentTestFailed())
            return;
        // The pages are filled; the questions the read asks after it are on their way.
        QVERIFY2(SettingsImage::awaitsAnswers(), "the mouse answered before it fell asleep");
        mice[0].online = false;
        QVERIFY(SimulationControl::setOnline(mice[0].id, false));
        check();
        if (QTest::currentTestFailed())
            return;
        SimulationControl::setAnswerDelay(0);
        mice[0].online = true;
        QVERIFY(SimulationControl::setOnline(mice[0].id, true));
        check();
        QCOMPARE(settingsLabel("label_7"), QStringLiteral("v1.05"));
    }

    void versionsMarksAndOffersFollowTheDevices()
    {
        MixRun mix("VERSIONS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        // Two mice of one model on different firmware, each behind a receiver of its
        // own class; the first also has its cable.
        mice = { { "mouse1" }, { "mouse4" } };
        devices = { { "sim:receiver4:0", 0, 4, true }, { "sim:receiver8:4", 1, 8, false },
            { "sim:wired:1", 0, 0, false } };
        QVERIFY(SimulationControl::setMouseVersion("mouse1", 0x0105));
        QVERIFY(SimulationControl::setMouseVersion("mouse4", 0x0103));
        for (int i = 0; i < 2; ++i) {
            mice[i].battery = 20 + random.bounded(70);
            QVERIFY(SimulationControl::setBatteryLevel(devices[i].path, mice[i].battery));
        }
        images.mouse = 0x0105 + random.bounded(2);
        images.receiver4 = 0x0103;
        images.receiver8 = random.bounded(2) ? 0x0103 : 0;
        writeImages();
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        if (random.bounded(2) == 0) {
            devices[1].plugged = true;
            QVERIFY(SimulationControl::plug(devices[1].path));
        }
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), listable(), 10000);
        // A slow mouse's answers arrive after later changes have begun.
        const int answerDelayMs = random.bounded(3) * 80;
        SimulationControl::setAnswerDelay(answerDelayMs);
        open(0);
        if (QTest::currentTestFailed())
            return;
        check();

        for (mix.startRounds(40000); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2, delay %3, %4:")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(answerDelayMs)
                      .arg(QLatin1String(devices[opened].path))
                      .toUtf8();
            const int changes = random.bounded(1, 3);
            for (int change = 0; change < changes && !QTest::currentTestFailed(); ++change) {
                SimDevice &d = devices[opened];
                QList<int> steps { 5, 6, 7 };
                if (!d.wired())
                    steps << 1 << 1;
                // Not while the first mouse is on its cable: paired again there, its cable
                // would name the opened receiver from then on, and the window would follow it
                // at whichever hot-plug run came next, which the mix does not foresee.
                const bool pairingSwap
                    = !d.wired() && !cable().plugged && mice[devices[opened == 0 ? 1 : 0].mouse].online;
                if (pairingSwap)
                    steps << 0 << 0;
                if (!cable().plugged)
                    steps << 2 << 2 << 2;
                else
                    steps << 3;
                if (d.wired() && besideItsReceiver())
                    steps << 4 << 4;
                if (opened != 1)
                    steps << 8;
                const int step = steps[random.bounded(steps.size())];
                if (step == 0 && pairingSwap) {
                    // The model's other mouse paired to the opened receiver elsewhere, and
                    // the opened one to the other receiver: the receiver reports it.
                    SimDevice &other = devices[opened == 0 ? 1 : 0];
                    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                    std::swap(d.mouse, other.mouse);
                    log += " paired " + mice[d.mouse].id;
                    QVERIFY(SimulationControl::setPairedMouse(d.path, QString::fromLatin1(mice[d.mouse].id)));
                    QVERIFY(SimulationControl::setPairedMouse(other.path, QString::fromLatin1(mice[other.mouse].id)));
                    SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, '\x03'));
                } else if (step == 1 && !d.wired()) {
                    SimMouse &m = mouseOf(d);
                    m.online = !m.online;
                    log += m.online ? " wakes" : " sleeps";
                    QVERIFY(SimulationControl::setOnline(m.id, m.online));
                } else if (step == 2 && !cable().plugged) {
                    // The first mouse's cable put in: it carries the address of the
                    // receiver it paired with last, the one that reaches it now, so a
                    // window on that receiver follows it to its cable; one on the other
                    // receiver stays.
                    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                    cable().plugged = true;
                    log += " cable in";
                    QVERIFY(SimulationControl::plug(cable().path));
                    if (d.mouse == 0) {
                        WAIT_VERIFY2_WITH_TIMEOUT(
                            currentDevice.path == QString::fromLatin1(cable().path), log.constData(), 10000);
                        opened = 2;
                        // The way to upgrade: the mouse on its cable beside its receiver alone.
                        if (besideItsReceiver() && random.bounded(2) == 0) {
                            settle();
                            log += " upgrade";
                            upgrade();
                        }
                    } else {
                        QTest::qWait(800);
                    }
                } else if (step == 3 && cable().plugged) {
                    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                    cable().plugged = false;
                    log += " cable out";
                    QVERIFY(SimulationControl::unplug(cable().path));
                    if (d.wired()) {
                        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0, log + ": still on the cable pulled", 10000);
                        reopen(random);
                    } else {
                        QTest::qWait(800);
                    }
                } else if (step == 4 && d.wired() && besideItsReceiver()) {
                    settle();
                    log += " upgrade";
                    upgrade();
                } else if (step == 5 && answersThrough(d)) {
                    settle();
                    log += " reset";
                    butler->setAnswer(
                        "ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
                    QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
                    QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
                } else if (step == 6) {
                    // Other firmware in bin, seen at the next opening.
                    images.mouse = 0x0105 + random.bounded(3);
                    images.receiver4 = 0x0102 + random.bounded(3);
                    images.receiver8 = random.bounded(2) ? 0x0103 : 0;
                    log += " images " + QByteArray::number(images.mouse, 16) + " "
                        + QByteArray::number(images.receiver4, 16) + " " + QByteArray::number(images.receiver8, 16);
                    writeImages();
                    settle();
                    backToTheList(top, listable());
                    reopen(random);
                } else if (step == 8 && opened != 1) {
                    // The other receiver put in or pulled out beside the window: a
                    // hot-plug run that no version report follows.
                    SimDevice &other = devices[1];
                    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                    other.plugged = !other.plugged;
                    log += other.plugged ? " other in" : " other out";
                    QVERIFY(other.plugged ? SimulationControl::plug(other.path) : SimulationControl::unplug(other.path));
                    QTest::qWait(800);
                } else if (step == 7) {
                    settle();
                    backToTheList(top, listable());
                    reopen(random);
                }
            }
            qInfo("%s", log.constData());
            if (QTest::currentTestFailed())
                return;
            check();
        }
    }
};

QTEST_MAIN(TestVersionsShown)
#include "tst_versionsshown.moc"
