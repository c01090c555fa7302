// Reads the mouse can never answer must not stay listed: the mouse answers in order and
// its answers name no read, so each read left listed has the answer of every later read
// taken for the one before, found stale and asked again, one read more for each change.
// A mouse asleep or out of range, a receiver pulled out, or one the window leaves for the
// mouse's cable, answers nothing it was asked before: its mouse's next change costs one
// read. A read the window gave up on (the window back on the list, a read the mouse never
// answered) may still be answered late: it stays listed, but no longer than such an answer
// may come. Each time the window ends with what the mouse holds.

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/platform/SystemTray.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"

#include "ImageFixtures.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const QByteArray Mouse = "mouse1";

// What leaves a full read on its way unanswered. The first two the mouse can never answer;
// the window cannot tell the others from an answer still to come.
enum Source { Asleep, AsleepChangeTried, PulledOut, BackToTheList, FailedRead, TrayAndBack, SourceCount };
const char *const SourceNames[SourceCount] = { "mouse asleep", "mouse asleep, a change tried", "receiver pulled out",
    "back to the list", "read the mouse failed", "tray and back" };
// The online checks run so far, and a pass that comes to attach held until two more have
// run (Worker::beforeAttachForTests), as a busy machine may hold the worker thread; never
// for longer than 20 s.
std::atomic<int> onlineChecks { 0 };
void holdPastTwoOnlineChecks()
{
    const int from = onlineChecks;
    QElapsedTimer held;
    held.start();
    while (onlineChecks < from + 2 && held.elapsed() < 20000)
        QThread::msleep(1);
}

// An answer to a read given up may come until twice the answer limit.
bool mayStillBeAnswered(Source source)
{
    return source == BackToTheList || source == FailedRead;
}
} // namespace

class TestPhantomReads : public WindowTest
{
    Q_OBJECT

    // Every answer in, and every read owed asked again (the online check does, once the
    // answer limit has passed) and answered: the one settle, on the manual clock, which
    // lets a slow answer on its way come before it gives it up.
    static void settle(const QByteArray &log)
    {
        SettleRule rule;
        rule.movesClock = true;
        rule.slowAnswersCome = true;
        ::settle(rule, log);
    }

    // The online check (every 1.3 s) has run twice since now.
    void onlineChecked(const QByteArray &log)
    {
        QVERIFY2(onlineTimer && onlineTimer->isActive(), log + ": no online check runs");
        QSignalSpy checks(onlineTimer, &QTimer::timeout);
        WAIT_VERIFY2_WITH_TIMEOUT(checks.count() >= 2, log + ": the online check did not run", 10000);
    }

    // Longer than an answer given up may still come, with the online check running.
    void quietPastTwiceTheLimit(const QByteArray &log)
    {
        Clock::advance(2 * SettingsImage::ReadAnswerLimitMs + 1000);
        onlineChecked(log);
    }

    // A slow full read on its way, then the source leaves it unanswered; the window is back
    // on the mouse and has read it.
    void leaveAReadUnanswered(Source source, bool quiet, const QByteArray &log)
    {
        if (source == FailedRead) {
            SimulationControl::failReads(1);
            SettingsImage::requestFullRead();
            settle(log);
            if (quiet)
                quietPastTwiceTheLimit(log);
            return;
        }
        SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
        SettingsImage::requestFullRead();
        switch (source) {
        case Asleep:
        case AsleepChangeTried:
            QVERIFY(SimulationControl::setOnline(Mouse, false));
            if (source == AsleepChangeTried) {
                // The window finds the mouse away and says so: its online check then waits
                // for the mouse alone.
                butler->seen.clear();
                QTest::mouseClick(shownButton(top, "SensorButton"), Qt::LeftButton);
                for (const char *rate : { "Button125HZ", "Button1000HZ" })
                    QTest::mouseClick(shownButton(top, rate), Qt::LeftButton);
                WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains(QStringLiteral("MouseOffLine")),
                    log + ": the window did not find the mouse away", 10000);
            }
            // Asleep past the answer's time, and the window's online check sees it so.
            QTest::qWait(ShortTimers::ms(1600));
            onlineChecked(log);
            SimulationControl::setAnswerDelay(0);
            QVERIFY(SimulationControl::setOnline(Mouse, true));
            break;
        case PulledOut:
            QVERIFY(SimulationControl::unplug(Receiver));
            WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0 && !QApplication::activeModalWidget(),
                log + ": the window stayed on the receiver pulled out", 15000);
            SimulationControl::setAnswerDelay(0);
            QVERIFY(SimulationControl::plug(Receiver));
            WAIT_VERIFY2_WITH_TIMEOUT(
                tileButtons.size() == 1, log + ": the receiver plugged in is not listed", 10000);
            butler->seen.clear();
            clickTheOneTile(butler);
            break;
        case BackToTheList:
            backToTheList(top, 1);
            // The answer comes while the window is on the list, where it is lost.
            QTest::qWait(ShortTimers::ms(1600));
            SimulationControl::setAnswerDelay(0);
            if (quiet)
                quietPastTwiceTheLimit(log);
            butler->seen.clear();
            clickTheOneTile(butler);
            break;
        case TrayAndBack: {
            SystemTray::pin(true);
            QTest::mouseClick(shownButton(top, "MinButton"), Qt::LeftButton);
            WAIT_VERIFY2(!top->isVisible(), log + ": the window did not go to the tray");
            QTest::qWait(ShortTimers::ms(1600));
            SimulationControl::setAnswerDelay(0);
            emit top->tray()->activated(QSystemTrayIcon::Trigger);
            WAIT_VERIFY2(top->isVisible() && !top->isMinimized(), log + ": the window did not come back");
            break;
        }
        default:
            break;
        }
        settle(log);
    }

    // Past the re-read throttle (as long as the answer limit): a change inside it is read
    // again once it has passed, also when the profile's own read brought it, and the settle
    // waits for that read too. What the clock's move may start (a read owed, asked again by
    // the poll) is over before the calls are counted from nought.
    void pastTheThrottle(const QByteArray &log)
    {
        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        onlineChecked(log);
        settle(log);
        if (QTest::currentTestFailed())
            return;
        SimulationControl::resetCallCounts();
    }

    // The mouse's profile button: it reports the profile and that its settings changed.
    // One read brings the new profile's image, and the window holds it; also when the
    // worker thread gets to the change's pass only after the online check has run twice.
    void oneChangeCostsOneRead(int profile, const QByteArray &log, bool passHeld = false)
    {
        pastTheThrottle(log);
        if (QTest::currentTestFailed())
            return;
        QMetaObject::Connection counting;
        if (passHeld) {
            counting = connect(onlineTimer, &QTimer::timeout, this, [] { ++onlineChecks; });
            Worker::beforeAttachForTests = holdPastTwoOnlineChecks;
        }
        const auto letGo = qScopeGuard([counting] {
            Worker::beforeAttachForTests = nullptr;
            disconnect(counting);
        });
        QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
        settle(log);
        if (QTest::currentTestFailed())
            return;
        const int reads = SimulationControl::callCount("UsbServer_ReadAllFlashData");
        QVERIFY2(reads == 1, log + ": the change cost " + QByteArray::number(reads) + " full reads");
        FlashDataMap held;
        QVERIFY(SimulationControl::storedProfileImage(Receiver, profile, &held));
        holds(held, log);
    }

    // The window's image is `held`, byte for byte.
    static void holds(const FlashDataMap &held, const QByteArray &log)
    {
        QVERIFY2(sameImage(SettingsImage::snapshot(), held),
            log + ": the window holds other settings than the mouse: "
                + firstDifference(SettingsImage::snapshot(), held).toUtf8());
    }

    // The mouse reports parts it changed itself (its stage or rate button, its lights), and
    // goes to sleep before it answers the questions about them, or the full read asked
    // beside them; maybe the user tries a change while it sleeps. Once it wakes the window
    // shows what it holds; the user's change of the report rate lands whole on it; and the
    // mouse's next change of those parts, reported, is shown after one question each: a
    // question it never answered does not take the answer to the one asked after it.
    void partsAskedThenAsleep(const QList<int> &flags, bool fullRead, bool changeTried, const QByteArray &log)
    {
        SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
        if (fullRead)
            SettingsImage::requestFullRead();
        mouseChangesParts(flags);
        QTest::qWait(ShortTimers::ms(100));
        QVERIFY(SimulationControl::setOnline(Mouse, false));
        if (changeTried) {
            butler->seen.clear();
            QTest::mouseClick(shownButton(top, "SensorButton"), Qt::LeftButton);
            FlashDataMap held;
            QVERIFY(SimulationControl::storedImage(Mouse, &held));
            QTest::mouseClick(
                shownButton(top, held.reportRate == 0x02 ? "Button250HZ" : "Button500HZ"), Qt::LeftButton);
            WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains(QStringLiteral("MouseOffLine")),
                log + ": the window did not find the mouse away", 10000);
        }
        // Asleep past the answers' time, and the window's online check sees it so.
        QTest::qWait(ShortTimers::ms(1600));
        onlineChecked(log);
        SimulationControl::setAnswerDelay(0);
        QVERIFY(SimulationControl::setOnline(Mouse, true));
        settle(log);
        if (QTest::currentTestFailed())
            return;
        showsTheMouse(log);

        FlashDataMap before;
        QVERIFY(SimulationControl::storedImage(Mouse, &before));
        butler->seen.clear();
        QTest::mouseClick(shownButton(top, "SensorButton"), Qt::LeftButton);
        const bool to1000 = before.reportRate == 0x08;
        QTest::mouseClick(shownButton(top, to1000 ? "Button1000HZ" : "Button125HZ"), Qt::LeftButton);
        settle(log);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!butler->seen.contains(QStringLiteral("MouseOffLine")), log + ": the change was refused");
        FlashDataMap after;
        QVERIFY(SimulationControl::storedImage(Mouse, &after));
        QVERIFY2(after.reportRate == (to1000 ? 0x01 : 0x08), log + ": the rate chosen did not land");
        after.reportRate = before.reportRate;
        QVERIFY2(sameImage(after, before),
            log + ": the change put back other settings: " + firstDifference(after, before).toUtf8());
        showsTheMouse(log);

        SimulationControl::resetCallCounts();
        mouseChangesParts(flags);
        settle(log);
        if (QTest::currentTestFailed())
            return;
        showsTheMouse(log);
        for (int flag : flags) {
            const int asked = SimulationControl::callCount(partQuestion(flag));
            QVERIFY2(asked == 1,
                log + ": " + partQuestion(flag) + " was asked " + QByteArray::number(asked) + " times");
        }
    }

    static const char *partQuestion(int flag)
    {
        return flag == 0 ? "UsbServer_ReadCurrentDPI"
            : flag == 1  ? "UsbServer_ReadReportRate"
            : flag == 3  ? "UsbServer_ReadDPILed"
                         : "UsbServer_ReadLedBar";
    }

    // The mouse changes those parts itself and reports it (flags of event 10).
    static void mouseChangesParts(const QList<int> &flags)
    {
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(Mouse, &held));
        QByteArray changed(7, '\0');
        for (int flag : flags) {
            changed[flag] = 1;
            if (flag == 0)
                held.dpiStageCurrent = uint8_t((held.dpiStageCurrent + 1) % qMax(1, int(held.dpiStageCount)));
            else if (flag == 1)
                held.reportRate = held.reportRate == 0x02 ? 0x04 : 0x02;
            else if (flag == 3)
                held.dpiLedOn = held.dpiLedOn ? 0 : 1;
            else
                held.lightOn = held.lightOn ? 0 : 1;
        }
        QVERIFY(SimulationControl::setStoredImage(Mouse, held));
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), changed);
    }

    static void showsTheMouse(const QByteArray &log)
    {
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(Mouse, &held));
        holds(held, log);
    }

public:
    TestPhantomReads()
        : WindowTest(true)
    {
    }

    void openSettled(const QByteArray &log)
    {
        openTheOneTile();
        if (!QTest::currentTestFailed())
            settle(log);
    }

    // The rounds of a mix on one opening, its seed from `variable` when it is set (a failed
    // mix names it): the mouse opened and settled, then three rounds at least, whatever
    // their length, then more while the mix has time left, up to `maxRounds`. Each round's
    // log starts with the seed and the round, and is printed if the round fails; the first
    // failure ends the mix.
    void mixRounds(const char *variable, int maxRounds, qint64 timeMs,
        const std::function<void(QRandomGenerator &random, QByteArray &log)> &round)
    {
        QByteArray log;
        MixRun mix(variable, log);
        if (QTest::currentTestFailed())
            return;
        openSettled("opened");
        for (mix.startRounds(timeMs, maxRounds, 3); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2:").arg(mix.seed()).arg(mix.round()).toUtf8();
            round(mix.random(), log);
        }
        if (!QTest::currentTestFailed())
            qInfo("%d rounds, seed %u", mix.rounds(), mix.seed());
    }

private slots:
    void cleanup()
    {
        SystemTray::unpin();
        SimulationControl::setAnswerDelay(0);
        SimulationControl::failReads(0);
        WindowTest::cleanup();
    }

    void unansweredReadThenOneChange_data()
    {
        QTest::addColumn<int>("source");
        for (int source = 0; source < SourceCount; ++source)
            QTest::newRow(SourceNames[source]) << source;
    }

    // Three times, so a read left listed each time would cost three reads more.
    void unansweredReadThenOneChange()
    {
        const ShortTimers shortTimers;
        QFETCH(int, source);
        openSettled("opened");
        if (QTest::currentTestFailed())
            return;
        for (int round = 0; round < 3; ++round) {
            leaveAReadUnanswered(Source(source), mayStillBeAnswered(Source(source)), SourceNames[source]);
            if (QTest::currentTestFailed())
                return;
        }
        oneChangeCostsOneRead(1, SourceNames[source]);
    }

    // The change's pass held before it asks its read while the online check runs twice: the
    // read the new profile owes is the pass's own.
    void oneChangeWhileItsPassIsHeld()
    {
        const ShortTimers shortTimers;
        const QByteArray log = "pass held";
        openSettled(log);
        if (QTest::currentTestFailed())
            return;
        oneChangeCostsOneRead(1, log, true);
    }

    // A full read on its way through the receiver as the mouse is plugged in by its cable
    // beside it: the window follows the mouse to its cable, and the receiver it let go never
    // answers the read. Each change of the mouse on its cable costs one read from then on.
    void cableTakeoverThenOneChange()
    {
        const ShortTimers shortTimers;
        const QByteArray log = "cable takeover";
        openSettled(log);
        if (QTest::currentTestFailed())
            return;
        SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
        SettingsImage::requestFullRead();
        QVERIFY(SimulationControl::plug("sim:wired:1"));
        WAIT_VERIFY2_WITH_TIMEOUT(currentDevice.wired && mainPageActive == 1,
            log + ": the window never took the cabled mouse", 10000);
        SimulationControl::setAnswerDelay(0);
        settle(log);
        for (int profile : { 1, 2 }) {
            oneChangeCostsOneRead(profile, log);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A settings change the mouse reports beside a full read. The mouse answers in the
    // order it reports: a read asked before the report came and not answered yet is
    // answered after it and brings the change, so the change costs no read more. A read
    // answered before the report came brought the settings before the change: the change
    // is read again.
    void aChangeReportedBesideAFullRead_data()
    {
        QTest::addColumn<bool>("answeredFirst");
        QTest::newRow("the poll asks between the profile and the change report") << false;
        QTest::newRow("a read answered before the change report") << true;
    }
    void aChangeReportedBesideAFullRead()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, answeredFirst);
        const QByteArray log = QTest::currentDataTag();
        openSettled(log);
        if (QTest::currentTestFailed())
            return;
        pastTheThrottle(log);
        if (QTest::currentTestFailed())
            return;
        FlashDataMap held;
        if (!answeredFirst) {
            // The mouse's profile button: it reports the profile, then that its settings
            // changed. The library's thread is held after the first report until the online
            // poll has asked the read the new profile owes, as a busy machine may do.
            std::atomic<int> askedBetween { -1 };
            const QMetaObject::Connection between = connect(
                PostMsg::Instance(), &PostMsg::SigUpDataConfigUI, this,
                [&askedBetween](int kind, int, bool) {
                    if (kind != 4 || askedBetween >= 0)
                        return;
                    QElapsedTimer waited;
                    waited.start();
                    // A wait for a condition, long: a busy machine can hold the other thread
                    // for seconds.
                    while (SimulationControl::callCount("UsbServer_ReadAllFlashData") == 0 && waited.elapsed() < 20000)
                        QThread::msleep(5);
                    askedBetween = SimulationControl::callCount("UsbServer_ReadAllFlashData");
                },
                Qt::DirectConnection);
            const auto disconnectBetween = qScopeGuard([between] { disconnect(between); });
            QVERIFY(UsbServer_SetCurrentConfig(1));
            settle(log);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(askedBetween == 1, log + ": the poll asked no read between the two reports");
            QVERIFY(SimulationControl::storedProfileImage(Receiver, 1, &held));
        } else {
            SettingsImage::requestFullRead();
            settle(log);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(SimulationControl::storedImage(Mouse, &held));
            held.lightOn = held.lightOn ? 0 : 1;
            held.debounceMs = uint8_t(held.debounceMs == 8 ? 9 : 8);
            QVERIFY(SimulationControl::setStoredImage(Mouse, held));
            QByteArray changed(7, '\0');
            changed[2] = 1;
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), changed);
            settle(log);
            if (QTest::currentTestFailed())
                return;
        }
        const int reads = SimulationControl::callCount("UsbServer_ReadAllFlashData");
        QVERIFY2(reads == (answeredFirst ? 2 : 1),
            log + ": the read and the change cost " + QByteArray::number(reads) + " full reads");
        holds(held, log);
    }

    // partsAskedThenAsleep for each part of the image a mouse reports, alone or with a full
    // read asked beside it.
    void partAskedThenAsleep_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("fullRead");
        QTest::newRow("stage") << 0 << false;
        QTest::newRow("rate") << 1 << false;
        QTest::newRow("indicator") << 3 << false;
        QTest::newRow("light bar") << 5 << false;
        QTest::newRow("stage, full read beside") << 0 << true;
        QTest::newRow("rate, full read beside") << 1 << true;
    }
    void partAskedThenAsleep()
    {
        const ShortTimers shortTimers;
        QFETCH(int, flag);
        QFETCH(bool, fullRead);
        openSettled(QTest::currentDataTag());
        if (QTest::currentTestFailed())
            return;
        partsAskedThenAsleep({ flag }, fullRead, false, QTest::currentDataTag());
    }

    // partsAskedThenAsleep again and again on one opening: one to three parts at random,
    // with or without a full read beside, the user's change tried while the mouse sleeps or
    // not. A failed mix is replayed with PARTSASLEEP_SEED set to the seed it printed.
    void partsAskedThenAsleepMixed()
    {
        mixRounds("PARTSASLEEP_SEED", 6, 25000, [this](QRandomGenerator &random, QByteArray &log) {
            QList<int> flags;
            for (int flag : { 0, 1, 3, 5 })
                if (random.bounded(2) == 0)
                    flags << flag;
            if (flags.isEmpty())
                flags << QList<int> { 0, 1, 3, 5 }.at(int(random.bounded(4)));
            const bool fullRead = random.bounded(3) == 0;
            const bool changeTried = random.bounded(3) == 0;
            for (int flag : flags)
                log += QByteArray(" ") + partQuestion(flag);
            log += QByteArray(fullRead ? " full read" : "") + (changeTried ? " change tried" : "");
            partsAskedThenAsleep(flags, fullRead, changeTried, log);
        });
    }

    // The sources mixed at random, one to three before each change of the mouse, which must
    // cost one read and leave the window with the mouse's settings. A read that may still be
    // answered is given the time its answer may take, before the change.
    void sourcesMixed()
    {
        int profile = 0;
        // Three rounds at least (mixRounds): a round whose sources each wait out the
        // answer limits takes over 10 s.
        mixRounds("PHANTOMREADS_SEED", 8, 30000, [this, &profile](QRandomGenerator &random, QByteArray &log) {
            bool giveTime = false;
            const int sources = 1 + int(random.bounded(3));
            for (int i = 0; i < sources; ++i) {
                const Source source = Source(random.bounded(int(SourceCount)));
                log += QByteArray(" ") + SourceNames[source];
                // Given its time at once or only after the last source.
                const bool quietNow = mayStillBeAnswered(source) && random.bounded(2) == 0;
                if (quietNow)
                    log += " (quiet)";
                giveTime = (giveTime || mayStillBeAnswered(source)) && !quietNow;
                leaveAReadUnanswered(source, quietNow, log);
                if (QTest::currentTestFailed())
                    return;
            }
            if (giveTime) {
                log += " quiet";
                quietPastTwiceTheLimit(log);
            }
            profile = (profile + 1 + int(random.bounded(3))) % 4;
            log += " profile " + QByteArray::number(profile);
            oneChangeCostsOneRead(profile, log);
        });
    }
};

QTEST_MAIN(TestPhantomReads)
#include "tst_phantomreads.moc"
