// The configuration window minimised or hidden to the tray and coming back, with re-reads,
// attaching passes, language switches and the mouse asleep in between: the mouse hears
// the window is there only while it is shown, and every page shows what the mouse holds.

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/MacroIni.h"
#include "hidusb/BackendRegistry.h"
#include "hidusb/FlashWriter.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/LibraryThread.h"
#include "hidusb/SimulatedBackend.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/platform/SystemTray.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OpenHomeTest.h"
#include "PagesShown.h"
#include "Settle.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

namespace
{
// The default devices, whose library can hold a word from the worker thread that the
// window is there, for up to `holdMs` or until released, before the mouse hears it; it
// keeps the last word the mouse heard.
class HeldDriverStatus : public SimulatedBackend
{
public:
    std::atomic<int> holdMs { 0 };
    std::atomic<bool> holding { false };
    std::atomic<bool> released { false };

    static HeldDriverStatus *install()
    {
        FlashWriter::flushAll();
        LibraryThread::instance()->clear();
        auto backend = std::make_shared<HeldDriverStatus>();
        BackendRegistry::install(backend);
        backend->loadScenario(SimulatedBackend::defaultScenario());
        return backend.get();
    }

    // 1 the window is there, 0 it has gone, -1 never told.
    int heard()
    {
        std::lock_guard<std::mutex> lock(m_heardLock);
        return m_heard;
    }

    bool setDriverPresent(bool present) override
    {
        if (present && holdMs > 0 && QThread::currentThread() != qApp->thread()) {
            holding = true;
            QElapsedTimer held;
            held.start();
            while (!released && held.elapsed() < holdMs)
                QThread::msleep(1);
            holding = false;
        }
        // The word and its record in one step: the last one recorded is the last heard.
        std::lock_guard<std::mutex> lock(m_heardLock);
        m_heard = present ? 1 : 0;
        return SimulatedBackend::setDriverPresent(present);
    }

private:
    std::mutex m_heardLock;
    int m_heard = -1;
};
} // namespace

class TestOpenHomeTray : public OpenHomeTest
{
    Q_OBJECT

    // The mouse changes its report rate on its own, and the window reads it again: after
    // the mouse's report of the change, or once it is back after the offline notice and
    // the poll that saw it away. Returns once the home page shows `shown`.
    void rereadWithReportRate(uint8_t rate, bool awayFirst, const QString &shown)
    {
        FlashDataMap changed;
        QVERIFY(SimulationControl::storedImage(Receiver, &changed));
        changed.reportRate = rate;
        QVERIFY(SimulationControl::setStoredImage(Receiver, changed));
        if (awayFirst) {
            QVERIFY(SimulationControl::setOnline("mouse1", false));
            deviceOffline = true;
            rereadWhenOnline = true;
            WAIT_VERIFY_WITH_TIMEOUT(!lastOnline, 5000);
            QVERIFY(SimulationControl::setOnline("mouse1", true));
        } else {
            rereadWhenOnline = true;
            deviceStatusChanged = true;
        }
        // The online poll runs every 1300 ms.
        WAIT_COMPARE_WITH_TIMEOUT(text("ReportValue"), shown, 10000);
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
    }

private slots:
    // Hidden to the tray from the configuration window, the mouse was told the window has
    // gone. A re-read while hidden (the mouse reported a change of its settings, or it
    // answered again after the offline notice) still reads it, but the mouse hears that
    // the window is back only when it comes back from the tray.
    void rereadWhileInTheTray_data()
    {
        QTest::addColumn<bool>("awayFirst");
        QTest::newRow("change reported") << false;
        QTest::newRow("back after the offline notice") << true;
    }

    void rereadWhileInTheTray()
    {
        QFETCH(bool, awayFirst);
        SystemTray::pin(true);
        struct Unpin {
            ~Unpin() { SystemTray::unpin(); }
        } unpin;
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QTest::mouseClick(shownButton(top, "MinButton"), Qt::LeftButton);
        QVERIFY(!top->isVisible());
        SimulationControl::resetCallCounts();

        QVERIFY(held.reportRate != 0x10);
        rereadWithReportRate(0x10, awayFirst, QStringLiteral("2000Hz"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!top->isVisible());
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), 0);

        emit top->tray()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(top->isVisible());
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), 1);
    }

    // Minimising, re-reads while hidden (a change reported, or the mouse back after the
    // offline notice) and restores by the tray's click or double-click, in a seeded mix:
    // the mouse hears that the window is back only from a restore by click, or from a
    // re-read once the window is shown again.
    void trayMixedWithRereads()
    {
        SystemTray::pin(true);
        struct Unpin {
            ~Unpin() { SystemTray::unpin(); }
        } unpin;
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator random(2024);
        QElapsedTimer time;
        time.start();
        int rounds = 0;
        uint8_t rate = held.reportRate;
        QVERIFY(rate != 0x10);
        const QString heldRate = text("ReportValue");
        // A re-read of the mouse, whose report rate is changed on its own: returns once
        // the home page shows the new rate.
        auto reread = [&](bool awayFirst) {
            rate = rate == 0x10 ? held.reportRate : 0x10; // 2000 Hz or the mouse's own
            rereadWithReportRate(rate, awayFirst, rate == 0x10 ? QStringLiteral("2000Hz") : heldRate);
        };
        for (int round = 0; round < 6 && time.elapsed() < 60000; ++round) {
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(!QApplication::activeModalWidget());
            WAIT_VERIFY(SimulationControl::libraryIdle());
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("round %1").arg(round);
            QTest::mouseClick(shownButton(top, "MinButton"), Qt::LeftButton);
            QVERIFY(!top->isVisible());
            SimulationControl::resetCallCounts();
            for (int rereads = random.bounded(3); rereads > 0; --rereads) {
                reread(random.bounded(2));
                if (QTest::currentTestFailed())
                    return;
            }
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == 0, qPrintable(where));
            const bool click = random.bounded(2);
            emit top->tray()->activated(click ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick);
            QVERIFY(top->isVisible());
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == (click ? 1 : 0),
                qPrintable(where));
            // Shown again, a re-read tells the mouse as at any attach.
            SimulationControl::resetCallCounts();
            reread(random.bounded(2));
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == 1, qPrintable(where));
            rounds = round + 1;
        }
        qInfo("%d rounds", rounds);
    }

    // Minimising and coming back (to the tray, or minimised where there is none) mixed at
    // random with passes that attach the opened mouse again (a change of its settings
    // reported), started just before or after the window goes, some of them held in their
    // word that the window is there: whatever the order, the last word the mouse heard
    // says what the window is, gone while it is minimised and there once it is back.
    void minimiseMixedWithAttachingPasses()
    {
        // A failed round is replayed with MINIMISE_SEED set to the seed it printed.
        QByteArray log;
        MixRun mix("MINIMISE_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        HeldDriverStatus *library = HeldDriverStatus::install();
        const auto unpin = qScopeGuard([] { SystemTray::unpin(); });
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        onlineTimer->stop();
        // The online poll stays stopped: the passes are the mix's own, and what they leave
        // unread is not read by a pass of the poll.
        SettleRule rule;
        rule.leavesChangeUnread = true;
        auto settle = [&](const QByteArray &log) {
            ::settle(rule, log);
            QCoreApplication::processEvents();
        };
        auto startAttachingPass = [] {
            deviceStatusChanged = true;
            workerRunRequest = true;
            workerThread->StartPass();
        };
        settle("opened");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(library->heard(), 1);
        for (mix.startRounds(40000, 12); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2:").arg(mix.seed()).arg(mix.round()).toUtf8();
            const bool tray = random.bounded(2) == 0;
            SystemTray::pin(tray);
            log += tray ? " tray" : " minimised";
            // A pass under way as the window goes: held in its word, or let run.
            const int before = random.bounded(3);
            library->released = false;
            library->holdMs = before == 2 ? 300 : 0;
            if (before > 0) {
                log += before == 2 ? " pass held" : " pass";
                startAttachingPass();
                QElapsedTimer waited;
                waited.start();
                // A wait for a condition, long: a busy machine can hold the other thread for seconds.
                while (before == 2 && !library->holding && waited.elapsed() < 20000)
                    QThread::msleep(1);
                QVERIFY2(before < 2 || library->holding, log + ": the pass never told the mouse");
                if (before == 1)
                    QThread::usleep(random.bounded(3000));
            }
            QTest::mouseClick(shownButton(top, "MinButton"), Qt::LeftButton);
            library->released = true;
            WAIT_VERIFY2(tray ? !top->isVisible() : top->isMinimized(), log.constData());
            // A pass while the window is away.
            if (random.bounded(2) == 0) {
                log += " pass while away";
                startAttachingPass();
            }
            settle(log);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(library->heard() == 0, log + ": the mouse was told the window is there");

            // Back, with a pass racing it or not.
            library->holdMs = 0;
            const bool racing = random.bounded(2) == 0;
            if (racing) {
                log += " back racing a pass";
                startAttachingPass();
                QThread::usleep(random.bounded(3000));
            } else {
                log += " back";
            }
            if (top->isMinimized())
                top->showNormal();
            else
                emit top->tray()->activated(QSystemTrayIcon::Trigger);
            WAIT_VERIFY2(top->isVisible() && !top->isMinimized(), log.constData());
            settle(log);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(library->heard() == 1, log + ": the mouse was told the window has gone");
        }
        if (QTest::currentTestFailed())
            return;
        const int rounds = mix.rounds();
        qInfo("%d rounds, seed %u", rounds, mix.seed());
        QVERIFY2(rounds >= 3, "fewer than three rounds in the time");
    }

    // Language switches, hiding to the tray (or minimising where there is none) and
    // coming back, mixed at random with the mouse going to sleep and waking, some of them
    // while the window is away or the mouse sleeps: none of them writes to the mouse, and
    // in each language every page shows what it showed before in it, what the mouse holds.
    void languageAndTrayMixedWithTheMouseAway()
    {
        // A failed round is replayed with OPENHOME_SEED set to the seed it printed.
        QByteArray log;
        MixRun mix("OPENHOME_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        FlashDataMap own;
        QVERIFY(SimulationControl::storedImage(Receiver, &own));
        own.reportRate = 0x10;
        own.debounceMs = 12;
        own.dpiStageCurrent = 2;
        own.sleepTime = 3;
        QVERIFY(SimulationControl::setStoredImage(Receiver, own));
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        onlineTimer->start();
        const auto unpin = qScopeGuard([] { SystemTray::unpin(); });
        auto *languages = top->findChild<FormSetting *>()->findChild<QComboBox *>("comboBox");
        auto click = [this](const char *name) {
            QTest::mouseClick(top->findChild<QAbstractButton *>(QLatin1String(name)), Qt::LeftButton);
        };
        auto hide = [&](bool tray) {
            SystemTray::pin(tray);
            click("MinButton");
            WAIT_VERIFY(tray ? !top->isVisible() : top->isMinimized());
        };
        auto comeBack = [&](int way) {
            if (top->isMinimized())
                top->showNormal();
            else if (way == 0)
                top->menu()->actions().first()->trigger();
            else
                emit top->tray()->activated(
                    way == 1 ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick);
            WAIT_VERIFY(top->isVisible() && !top->isMinimized());
        };
        auto chooseLanguage = [&](int language) {
            click("FormSetting");
            // A user's click comes after what the window still has to handle.
            QTest::qWait(0);
            QVERIFY(chooseComboItem(languages, language));
            QCOMPARE(languageIndex, language);
        };
        auto shownNow = [&] {
            QMap<QString, QString> shown = pagesShown(top);
            shown.insert(QStringLiteral("PreVier"), homeValues().join(QLatin1Char('|')));
            return shown;
        };
        QMap<int, QMap<QString, QString>> shownIn;
        shownIn[0] = shownNow();
        WAIT_VERIFY(SimulationControl::libraryIdle());
        SimulationControl::takeImagesTaken();
        // Ten rounds whatever they take; the time is checked after.
        for (mix.startRounds(std::numeric_limits<qint64>::max(), 10); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2:").arg(mix.seed()).arg(mix.round()).toUtf8();
            const bool away = random.bounded(3) == 0;
            if (away) {
                // Found away by the next write, which it refuses.
                QVERIFY(SimulationControl::setOnline("mouse1", false));
                emit PostMsg::Instance()->SigMouseOffLineo(0);
                WAIT_VERIFY2_WITH_TIMEOUT(deviceOffline, log.constData(), 10000);
                WAIT_VERIFY2(!QApplication::activeModalWidget(), log.constData());
            }
            if (away)
                log += " away";
            for (int step = 0; step < 3; ++step) {
                if (random.bounded(2) == 0) {
                    const int language = random.bounded(3);
                    log += " language " + QByteArray::number(language);
                    chooseLanguage(language);
                } else {
                    const bool tray = random.bounded(2) == 0;
                    const int way = random.bounded(3);
                    log += (tray ? " tray " : " minimised ") + QByteArray::number(way);
                    hide(tray);
                    comeBack(way);
                }
                if (QTest::currentTestFailed())
                    return;
            }
            if (away) {
                const bool hidden = random.bounded(2) == 0;
                const bool tray = random.bounded(2) == 0;
                log += hidden ? (tray ? " back while in the tray" : " back while minimised") : " back";
                if (hidden)
                    hide(tray);
                QVERIFY(SimulationControl::setOnline("mouse1", true));
                WAIT_VERIFY2_WITH_TIMEOUT(!deviceOffline, log.constData(), 10000);
                if (hidden)
                    comeBack(random.bounded(3));
            }
            // The mouse back, the window still reads it and asks again what it lost while
            // the mouse slept; the library is idle between those questions, and the image
            // sent back once they are answered belongs to this round, not the next.
            WAIT_VERIFY2_WITH_TIMEOUT(workerThread->isFinished() && SimulationControl::libraryIdle()
                    && !SettingsImage::awaitsAnswers() && !QApplication::activeModalWidget()
                    && std::memcmp(SettingsImage::snapshot().bytes(), held.bytes(), FlashDataMapSize) == 0,
                log.constData(), 10000);
            if (!shownIn.contains(languageIndex)) {
                shownIn[languageIndex] = shownNow();
            } else {
                const QMap<QString, QString> &before = shownIn[languageIndex];
                WAIT_VERIFY2_WITH_TIMEOUT(shownNow() == before,
                    qPrintable(log + '\n' + shownDifferences(before, shownNow())), 5000);
            }
            FlashDataMap holds;
            QVERIFY(SimulationControl::storedImage(Receiver, &holds));
            QVERIFY2(std::memcmp(holds.bytes(), held.bytes(), FlashDataMapSize) == 0, log.constData());
            // Only the read after the mouse woke sends its image back, as after every
            // full read: the very image it holds.
            const QList<FlashDataMap> sent = SimulationControl::takeImagesTaken();
            QVERIFY2(away || sent.isEmpty(), log + ": an image was sent to the mouse");
            for (const FlashDataMap &image : sent)
                QVERIFY2(std::memcmp(image.bytes(), held.bytes(), FlashDataMapSize) == 0,
                    log + ": the mouse was sent another image");
        }
        if (QTest::currentTestFailed())
            return;
        // How long the rounds take is not held against a limit: on a busy machine it grows
        // with the load, not with the program. Each wait has its own limit; a hang meets
        // the suite's.
    }
};

QTEST_MAIN(TestOpenHomeTray)
#include "tst_openhometray.moc"
