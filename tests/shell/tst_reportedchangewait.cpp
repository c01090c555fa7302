// A settings change the mouse reports (made elsewhere) is read again for that mouse: the
// re-read's wait notice stands until that read has filled the pages, or tells the user the
// mouse did not answer; and going back to the list before the re-read leaves nothing behind
// for the next opening: another receiver's mouse opens with an opening's wait (and its
// model's first opening leaves its cache), the same mouse opens on what it holds now.
// A failed mix is replayed with REPORTEDCHANGE_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/MacroIni.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"

#include "GuiThreadSpy.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "ShortTimers.h"
#include "SimDevicesMix.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace
{
// The re-read of a reported change is put off while an earlier one is less than this old.
const int RereadThrottleMs = 3000;
} // namespace

class TestReportedChangeWait : public SimDevicesMix
{
    Q_OBJECT

    void reopen(QRandomGenerator &random) override
    {
        if (mainPageActive != 0)
            backToTheList(top, devices.size());
        if (QTest::currentTestFailed())
            return;
        openAtRandom(random, 10000);
    }

    // Settings made elsewhere on the opened mouse, which reports them; the report has
    // reached the window when this returns.
    void reportChange(QRandomGenerator &random)
    {
        WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
        mouseOwnChange(5, random, RateCount, stored(devices[opened].path));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), log.constData(), 5000);
        QCoreApplication::processEvents();
    }

    // Nothing on its way and no notice up, whatever the image holds: the change reported
    // last may be left unread.
    void quiet()
    {
        SettleRule rule;
        rule.leavesChangeUnread = true;
        rule.limitMs = 20000;
        ::settle(rule, log);
    }

    // An opening of a device other than the one whose change went unread: every wait
    // it asks, also while the poll runs on past the re-read's throttle, is an
    // opening's; a model's first opening leaves its cache.
    void checkOpeningOfAnother(const GuiThreadSpy &waits, bool firstOfModel)
    {
        for (int i = 0; i < waits.count(); ++i)
            QVERIFY2(waits.at(i).value(0).toInt() == 0,
                log + ": the opening of another device waited as for the change a mouse let go reported");
        if (!firstOfModel)
            return;
        FlashDataMap cached;
        QVERIFY2(ReadDeviceInfoFile(OpenedDevice::cacheNameRead(), &cached),
            log + ": the model's first opening left no cache behind");
        QVERIFY2(sameImage(cached, stored(devices[opened].path)), log + ": the model's cache is not the mouse's");
    }

private slots:
    // Every test starts with the window in English.
    void init()
    {
        SimDevicesMix::init();
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
    }

    void aChangeLeftUnreadStaysWithItsMouse_data()
    {
        QTest::addColumn<bool>("putOff");
        QTest::addColumn<int>("onTheListMs");
        QTest::addColumn<int>("reopened");
        // putOff: the change came while an earlier one's re-read was under way, so its own
        // re-read waits for the throttle; else its re-read is asked and the poll has not
        // made it yet.
        QTest::newRow("asked, the other mouse at once") << false << 0 << 1;
        QTest::newRow("asked, the other mouse past the throttle") << false << RereadThrottleMs + 500 << 1;
        QTest::newRow("put off, the other mouse at once") << true << 0 << 1;
        QTest::newRow("put off, the other mouse past the throttle") << true << RereadThrottleMs + 500 << 1;
        QTest::newRow("asked, the same mouse") << false << 0 << 0;
        QTest::newRow("put off, the same mouse past the throttle") << true << RereadThrottleMs + 500 << 0;
    }

    void aChangeLeftUnreadStaysWithItsMouse()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, putOff);
        QFETCH(int, onTheListMs);
        QFETCH(int, reopened);
        QRandomGenerator random(7);
        log = QTest::currentDataTag();
        openTheFirstOfTwoModels();
        if (QTest::currentTestFailed())
            return;
        settle();
        if (QTest::currentTestFailed())
            return;

        if (putOff) {
            GuiThreadSpy rereads(PostMsg::Instance(), &PostMsg::SigUpDataParam);
            reportChange(random);
            WAIT_VERIFY2_WITH_TIMEOUT(rereads.count() == 1 && rereads.first().value(0).toInt() == 1,
                "the first change was never read again", 10000);
        }
        // The poll does not come round before the user leaves.
        onlineTimer->stop();
        reportChange(random);
        if (QTest::currentTestFailed())
            return;
        quiet();
        if (QTest::currentTestFailed())
            return;
        backToTheList(top, 2);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(ShortTimers::ms(onTheListMs));

        GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        open(reopened, 10000);
        if (QTest::currentTestFailed())
            return;
        untilAnswered();
        // Past the throttle a re-read put off would have been asked by now.
        QTest::qWait(ShortTimers::ms(RereadThrottleMs + 500));
        settle();
        if (QTest::currentTestFailed())
            return;
        // The same mouse is read again: the window shows the change.
        checkImageAndStage(stored(devices[opened].path));
        if (reopened != 0)
            checkOpeningOfAnother(waits, true);
    }

    // A settled window starts nothing by itself: the re-read of a change reported within
    // the throttle, put off until it has passed, is read before the settle returns, not in
    // the middle of what a test does next.
    void aSettledWindowOwesNoRead()
    {
        QRandomGenerator random(5);
        log = "put off, then settled";
        openTheFirstOfTwoModels();
        if (QTest::currentTestFailed())
            return;
        settle();
        if (QTest::currentTestFailed())
            return;
        GuiThreadSpy rereads(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        reportChange(random);
        WAIT_VERIFY2_WITH_TIMEOUT(rereads.count() == 1, "the first change was never read again", 10000);
        reportChange(random);
        if (QTest::currentTestFailed())
            return;
        // Another read brings the change before the throttle has passed: the image is the
        // mouse's, and the re-read put off is still to come.
        SettingsImage::requestFullRead();
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers() && rereadDeferred,
            "the second change's re-read was not put off", 5000);
        settle();
        if (QTest::currentTestFailed())
            return;
        checkImageAndStage(stored(devices[opened].path));
        GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        // Past the throttle and two passes of the poll.
        QTest::qWait(RereadThrottleMs + 3000);
        QVERIFY2(waits.count() == 0, "the window read the mouse again after it had settled");
    }

    void aReportedChangeWaitsForItsOwnRead_data()
    {
        QTest::addColumn<int>("answerDelayMs");
        QTest::addColumn<int>("lostReads");
        // Later than the notice's own 2.5 s and the 2 s it lets the mouse settle.
        QTest::newRow("the read comes late") << 5500 << 0;
        QTest::newRow("the read never comes") << 0 << 1000;
    }

    // The pages were filled by an earlier change's re-read: the next change's wait must
    // not take those fills for its own read.
    void aReportedChangeWaitsForItsOwnRead()
    {
        const ShortTimers shortTimers;
        QFETCH(int, answerDelayMs);
        QFETCH(int, lostReads);
        QRandomGenerator random(11);
        log = QTest::currentDataTag();
        openTheFirstOfTwoModels();
        if (QTest::currentTestFailed())
            return;
        reportChange(random);
        settle();
        if (QTest::currentTestFailed())
            return;
        const FlashDataMap before = stored(devices[0].path);
        // The notice runs on its own timer.
        butler->setAnswer("UpDataParam", [](QWidget *) {});
        SimulationControl::setAnswerDelay(ShortTimers::ms(answerDelayMs));
        SimulationControl::failReads(lostReads);
        const auto takeBack = qScopeGuard([] {
            SimulationControl::setAnswerDelay(0);
            SimulationControl::failReads(0);
            onlineTimer->start();
        });

        GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        GuiThreadSpy offline(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        // What the pages and the image hold as the notice closes.
        bool noticeSeen = false;
        bool closed = false;
        FlashDataMap imageAtClose = before;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            const bool standing = modal && modal->inherits("UpDataParam");
            // The poll has started the change's re-read. Once this wait has ended, the poll
            // would read the mouse again, with a wait and an offline notice of its own that
            // run inside the test's wait for the first notice and are counted before it looks.
            if (standing && !noticeSeen)
                onlineTimer->stop();
            noticeSeen = noticeSeen || standing;
            if (noticeSeen && !standing && !closed) {
                closed = true;
                imageAtClose = SettingsImage::snapshot();
            }
        });
        watch.start(2);
        mouseOwnChange(5, random, RateCount, before);
        const FlashDataMap changed = stored(devices[0].path);
        QVERIFY2(!sameImage(changed, before), "the change changed nothing");
        WAIT_VERIFY2_WITH_TIMEOUT(closed, "the change's wait notice never stood and closed", 20000);
        watch.stop();
        QVERIFY2(waits.count() >= 1 && waits.first().value(0).toInt() == 1, "no wait for the change was asked");
        QCoreApplication::processEvents();
        if (lostReads == 0) {
            QVERIFY2(sameImage(imageAtClose, changed), "the notice closed before the change was read");
            QCOMPARE(offline.count(), 0);
        } else {
            QVERIFY2(sameImage(imageAtClose, before), "an image the mouse never sent was taken");
            WAIT_VERIFY2_WITH_TIMEOUT(offline.count() == 1 && offline.first().value(0).toInt() == 0,
                "the wait ended without the read and told the user nothing", 5000);
        }
    }

    // Changes reported, left unread or read, mixed at random with leaving and openings:
    // each opening of another device waits as an opening, and the window shows what the
    // opened mouse holds.
    void reportedChangesMixedWithOpenings()
    {
        MixRun mix("REPORTEDCHANGE_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        startWithTwoModels();
        if (QTest::currentTestFailed())
            return;
        const int answerDelayMs = random.bounded(2) * 150;
        SimulationControl::setAnswerDelay(answerDelayMs);
        const auto takeBack = qScopeGuard([] { SimulationControl::setAnswerDelay(0); });
        log += ", delay " + QByteArray::number(answerDelayMs);
        open(0, 10000);
        if (QTest::currentTestFailed())
            return;
        untilAnswered();
        QList<int> modelsOpened { devices[0].drive };

        for (mix.startRounds(25000); mix.nextRound();) {
            log = QStringLiteral("seed %1, delay %2, round %3, %4:")
                      .arg(mix.seed())
                      .arg(answerDelayMs)
                      .arg(mix.round())
                      .arg(QLatin1String(devices[opened].path))
                      .toUtf8();
            const int step = random.bounded(3);
            if (step == 0) {
                // A change read while the window stays.
                reportChange(random);
                if (QTest::currentTestFailed())
                    return;
                settle();
                if (QTest::currentTestFailed())
                    return;
                checkImageAndStage(stored(devices[opened].path));
                continue;
            }
            // One or two changes (the second put off), then the list before the poll
            // or a while after it, and an opening.
            if (random.bounded(2) == 0) {
                log += " poll held";
                onlineTimer->stop();
            }
            const int changes = step == 1 ? random.bounded(1, 3) : 0;
            for (int c = 0; c < changes && !QTest::currentTestFailed(); ++c) {
                reportChange(random);
                QTest::qWait(random.bounded(300));
            }
            if (QTest::currentTestFailed())
                return;
            quiet();
            if (QTest::currentTestFailed())
                return;
            const int left = opened;
            backToTheList(top, devices.size());
            if (QTest::currentTestFailed())
                return;
            const int onTheList = random.bounded(2) * (RereadThrottleMs + 300);
            log += " list " + QByteArray::number(onTheList);
            QTest::qWait(onTheList);
            GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
            openAtRandom(random, 10000);
            if (QTest::currentTestFailed())
                return;
            log += " opened " + devices[opened].path;
            untilAnswered();
            if (random.bounded(2) == 0)
                QTest::qWait(RereadThrottleMs + 300);
            settle();
            if (QTest::currentTestFailed())
                return;
            checkImageAndStage(stored(devices[opened].path));
            if (QTest::currentTestFailed())
                return;
            const bool firstOfModel = !modelsOpened.contains(devices[opened].drive);
            modelsOpened << devices[opened].drive;
            if (opened != left)
                checkOpeningOfAnother(waits, firstOfModel);
            qInfo("%s", log.constData());
        }
    }
};

QTEST_MAIN(TestReportedChangeWait)
#include "tst_reportedchangewait.moc"
