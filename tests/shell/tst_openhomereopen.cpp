// Opening a receiver from the device list and opening it again: a mouse asleep at its
// opening is read once it wakes, a device gone or another model paired opens nothing of
// it, and an opening again takes the mouse as it is now, not an answer or an image from
// before the window left it.

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "MixRun.h"
#include "ModalButler.h"
#include "OpenHomeTest.h"
#include "PagesShown.h"
#include "Settle.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

class TestOpenHomeReopen : public OpenHomeTest
{
    Q_OBJECT

private slots:
    // Another model's mouse, away from its receiver, opened after the first one was
    // read: its pages show what it last held, and its export must not write the first
    // mouse's settings under its own sensor.
    void exportOfAMouseNotReadYet()
    {
        FlashDataMap first;
        openFirstTileAndRead(&first);
        if (QTest::currentTestFailed())
            return;

        const QByteArray other("sim:receiver2:3");
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        QVERIFY(SimulationControl::setOnline(other, false));
        QVERIFY(SimulationControl::unplug(Receiver));
        QVERIFY(SimulationControl::plug(other));
        WAIT_VERIFY(
            tileButtons.size() == 1 && selectionDeviceList.value(0).path == QString::fromLatin1(other));
        butler->clear();
        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 1);
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(currentDevice.path, QString::fromLatin1(other));

        butler->clear();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.bin"));
        answerNextFileDialog(path);
        top->findChild<QAbstractButton *>("OutputData")->click();
        WAIT_COMPARE(butler->seen, QStringList({ "MouseOffLine" }));
        QVERIFY(!QFileInfo::exists(path));
        // The file dialog was not asked either.
        QCOMPARE(chooseSaveFileName(nullptr, {}, {}, {}), path);
    }

    // A mouse asleep when its receiver is opened is read once it wakes, also when the
    // window went back to the list and opened it again while it still slept.
    void sleepingMouseIsReadWhenItWakes_data()
    {
        QTest::addColumn<int>("openings");
        QTest::newRow("opened once") << 1;
        QTest::newRow("opened, back, opened again") << 2;
    }

    void sleepingMouseIsReadWhenItWakes()
    {
        QFETCH(int, openings);
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz, not the factory 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < openings; ++i) {
            if (i > 0) {
                QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
                WAIT_COMPARE(mainPageActive, 0);
                WAIT_COMPARE(tileButtons.size(), 1);
            }
            QTest::mouseClick(tileButtons[0], Qt::LeftButton);
            WAIT_COMPARE(mainPageActive, 1);
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(!QApplication::activeModalWidget());
        }
        QVERIFY(text("ReportValue") != QStringLiteral("2000Hz"));

        QVERIFY(SimulationControl::setOnline("mouse1", true));
        // The online poll runs every 1300 ms.
        WAIT_COMPARE_WITH_TIMEOUT(text("ReportValue"), QStringLiteral("2000Hz"), 10000);
    }

    // The receiver opened while its mouse sleeps; the user pairs with Space, the
    // pairing fails (or is given up) and the dialog is closed. Then the mouse wakes:
    // its image must be read as when no pairing came between.
    void sleepingMouseIsReadAfterAFailedPairing()
    {
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.reportRate = 0x10; // 2000 Hz, not the factory 1000 Hz
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        SimulationControl::setTimings(200, 5);
        SimulationControl::setPairingSucceeds(false);
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(tileButtons[0], Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 1);
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(text("ReportValue") != QStringLiteral("2000Hz"));

        butler->answerPairingUntil(3);
        QTest::keyClick(top, Qt::Key_Space);
        QVERIFY(butler->seen.contains("Match"));
        QCOMPARE(pairState, 3);
        QCOMPARE(int(mainPageActive), 1);

        QVERIFY(SimulationControl::setOnline("mouse1", true));
        // The online poll runs every 1300 ms.
        WAIT_COMPARE_WITH_TIMEOUT(text("ReportValue"), QStringLiteral("2000Hz"), 10000);
        QVERIFY2(SetFlashDebounce(9), "a write after the mouse woke was refused");
    }

    // The opened receiver pairs a mouse of another model with Space. The window, its
    // pages and its cache are the first model's: it goes back to the list, and the
    // first model's cache never takes the new mouse's image.
    void pairedToAnotherModelLeavesTheWindow()
    {
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        const QString cacheName = OpenedDevice::cacheNameRead();
        QVERIFY(!cacheName.isEmpty());
        SimulationControl::addMouse("other", 2);
        FlashDataMap theirs;
        QVERIFY(SimulationControl::storedImage("other", &theirs));
        theirs.debounceMs = uint8_t(held.debounceMs + 5);
        QVERIFY(SimulationControl::setStoredImage("other", theirs));
        QVERIFY(SimulationControl::setPairedMouse(Receiver, "other"));
        SimulationControl::setTimings(100, 5);
        SimulationControl::setPairingSucceeds(true);

        butler->answerPairingUntil(2);
        QTest::keyClick(top, Qt::Key_Space);
        QVERIFY(butler->seen.contains("Match"));
        auto *stack = top->findChild<QStackedWidget *>("stackedWidgetMain");
        WAIT_VERIFY2_WITH_TIMEOUT(
            stack->currentIndex() == 0, "the window stayed open on the other model's mouse", 5000);
        QCOMPARE(int(mainPageActive), 0);
        // Leaving it by hand would have saved the cache: nothing must be left to save.
        FlashDataMap cached;
        if (ReadDeviceInfoFile(cacheName, &cached))
            QVERIFY(std::memcmp(cached.bytes(), theirs.bytes(), FlashDataMapSize) != 0);
        QVERIFY(std::memcmp(SettingsImage::snapshot().bytes(), theirs.bytes(), FlashDataMapSize) != 0);
    }

    // A tile clicked as its receiver is pulled out, before the hot-plug call arrives,
    // while the device link still names the receiver opened before: the opening finds
    // the device gone and the list stays, with no wait or notice over it.
    void tileOfAGoneDeviceOpensNothing_data()
    {
        QTest::addColumn<bool>("pointerOver"); // the tile refreshes itself before the click
        QTest::newRow("clicked") << false;
        QTest::newRow("pointer over it, then clicked") << true;
    }

    void tileOfAGoneDeviceOpensNothing()
    {
        QFETCH(bool, pointerOver);
        const QByteArray other("sim:receiver1:2");
        QVERIFY(SimulationControl::plug(other));
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        clickTileUntilTheWaitIsOver(other);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 2);
        butler->seen.clear();

        QAbstractButton *gone = tileOf(Receiver);
        QVERIFY(gone);
        QVERIFY(SimulationControl::unplug(Receiver));
        if (pointerOver) {
            // The list is not built again yet: the device answers nothing now.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(gone, &enter);
            QVERIFY(!gone->styleSheet().contains("Unknow.png"));
        }
        QTest::mouseClick(gone, Qt::LeftButton);
        // Long enough for two rounds of the wait notice and its time-out.
        QTest::qWait(4000);
        WAIT_VERIFY(workerThread->isFinished());
        auto *stack = top->findChild<QStackedWidget *>("stackedWidgetMain");
        QCOMPARE(stack->currentIndex(), 0);
        QCOMPARE(int(mainPageActive), 0);
        QCOMPARE(butler->seen, QStringList());
    }

    // The mouse may change while the window is on the list (its own buttons, another
    // computer): once it is opened again, the image held from before is not written back
    // with a change, even when the first read after the opening is lost.
    void reopenedMouseIsNotWrittenFromTheImageBefore()
    {
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 1);

        held.reportRate = 0x10; // 2000 Hz, set away from the window
        held.performance = 0;
        QVERIFY(SimulationControl::setStoredImage(Receiver, held));
        // The poll would ask again for the lost read; the user's change comes first.
        onlineTimer->stop();
        SimulationControl::failNextRead();
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        clickTheOneTile(butler);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(currentDevice.path, QString::fromLatin1(Receiver));

        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        auto *performance = top->findChild<QAbstractButton *>("Performance");
        QTest::mouseClick(performance, Qt::LeftButton);
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(Receiver, &stored));
        QCOMPARE(int(stored.reportRate), 0x10);
        QCOMPARE(int(stored.performance), 0);
        QVERIFY(!performance->isChecked());

        // Once the mouse is read, its image is what the pages show and write.
        onlineTimer->start();
        WAIT_VERIFY_WITH_TIMEOUT(
            std::memcmp(SettingsImage::snapshot().bytes(), stored.bytes(), FlashDataMapSize) == 0, 10000);
        WAIT_COMPARE(text("ReportValue"), QStringLiteral("2000Hz"));
    }

    // A read asked just before the window left the mouse answers only once the mouse is
    // opened again, and the mouse changed its settings in between: the opening must not
    // take that answer for its own read. Pages and cache show what the mouse holds now.
    void anAnswerFromBeforeTheLeavingIsNotTheReopeningsRead()
    {
        FlashDataMap before;
        openFirstTileAndRead(&before);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished() && SimulationControl::libraryIdle()
            && !SettingsImage::awaitsAnswers() && !QApplication::activeModalWidget());
        QCOMPARE(text("ReportValue"), QStringLiteral("1000Hz"));
        onlineTimer->stop();
        // Due long after the leaving and the opening below, even on a busy machine.
        SimulationControl::setAnswerDelay(2500);
        SettingsImage::requestFullRead();
        SimulationControl::setAnswerDelay(0);
        FlashDataMap now = before;
        now.reportRate = 0x10; // 2000 Hz, set on the mouse while the window shows the list
        QVERIFY(SimulationControl::setStoredImage(Receiver, now));

        QTest::mouseClick(shownButton(top, "UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 1);
        QVERIFY2(!SimulationControl::eventsDelivered(), "the answer came before the opening");
        butler->clear();
        butler->answerWaitNoticeOnceTheReadIsIn();
        clickTheOneTile(butler);
        if (QTest::currentTestFailed())
            return;
        onlineTimer->start();
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::eventsDelivered() && workerThread->isFinished()
                && !SettingsImage::awaitsAnswers() && !QApplication::activeModalWidget(),
            10000);
        QCoreApplication::processEvents();
        FlashDataMap shown = SettingsImage::snapshot();
        QVERIFY2(std::memcmp(shown.bytes(), now.bytes(), FlashDataMapSize) == 0,
            "the window holds what the mouse held before it was left");
        QCOMPARE(text("ReportValue"), QStringLiteral("2000Hz"));
        backToTheList(top, 1);
        FlashDataMap cached;
        QVERIFY(ReadDeviceInfoFile(DeviceInfoFile::CacheName(currentDevice), &cached));
        QCOMPARE(int(cached.reportRate), 0x10);
    }

    // Leavings and openings again of the same mouse in a seeded mix, with questions asked
    // just before each leaving that the mouse answers late (its whole image, its report
    // rate, its stage), some answered only after the opening, the mouse changing its
    // settings while the list shows, and the opening's own read lost or not: once all is
    // answered, the window holds and shows what the mouse holds.
    void reopeningsMixedWithLateAnswers()
    {
        // A failed round is replayed with REOPEN_SEED set to the seed it printed.
        QByteArray log;
        MixRun mix("REOPEN_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        const QString rateOfHeld = text("ReportValue");
        // The mix runs on the manual clock, which nothing else moves once the opening's
        // wait is over: the settle moves it past an awaited answer once the slow ones on
        // their way have come, so a read lost on purpose is given up and asked again.
        SettleRule quiet;
        quiet.movesClock = true;
        quiet.slowAnswersCome = true;
        // Once opened, the window holds what the mouse holds, read whole.
        SettleRule opened = quiet;
        opened.held = [] {
            FlashDataMap image;
            SimulationControl::storedImage(Receiver, &image);
            return image;
        };
        opened.also = [] { return SettingsImage::holdsReadOfOpenedDevice(); };
        for (mix.startRounds(45000, 8); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2:").arg(mix.seed()).arg(mix.round()).toUtf8();
            settle(quiet, log);
            if (QTest::currentTestFailed())
                return;
            QCoreApplication::processEvents();
            onlineTimer->stop();
            for (int asked = random.bounded(3); asked > 0; --asked) {
                const int delay = random.bounded(2) ? 1500 + random.bounded(1000) : random.bounded(300);
                SimulationControl::setAnswerDelay(delay);
                switch (random.bounded(3)) {
                case 0:
                    log += " read " + QByteArray::number(delay);
                    SettingsImage::requestFullRead();
                    break;
                case 1:
                    log += " rate " + QByteArray::number(delay);
                    SettingsImage::askDeviceState(SettingsImage::DeviceState::ReportRate);
                    break;
                default:
                    log += " stage " + QByteArray::number(delay);
                    SettingsImage::askDeviceState(SettingsImage::DeviceState::CurrentStage);
                    break;
                }
            }
            SimulationControl::setAnswerDelay(0);
            FlashDataMap now = held;
            if (random.bounded(2)) {
                now.reportRate = random.bounded(2) ? 0x10 : held.reportRate;
                now.dpiStageCurrent = uint8_t(random.bounded(2) ? 1 : held.dpiStageCurrent);
                log += " changed";
            }
            QTest::mouseClick(shownButton(top, "UpArrow"), Qt::LeftButton);
            WAIT_COMPARE(mainPageActive, 0);
            WAIT_COMPARE(tileButtons.size(), 1);
            QVERIFY(SimulationControl::setStoredImage(Receiver, now));
            const bool lost = random.bounded(3) == 0;
            if (lost)
                log += " lost";
            SimulationControl::failNextRead(lost);
            butler->clear();
            butler->answerWaitNoticeOnceTheReadIsIn();
            butler->setAnswer("MouseOffLine",
                [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
            QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
            WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("UpDataParam"), log.constData(), 20000);
            onlineTimer->start();
            settle(opened, log);
            if (QTest::currentTestFailed())
                return;
            QCoreApplication::processEvents();
            SimulationControl::failNextRead(false);
            const FlashDataMap shown = SettingsImage::snapshot();
            QVERIFY2(std::memcmp(shown.bytes(), now.bytes(), FlashDataMapSize) == 0,
                log + ": the window holds another image than the mouse");
            QVERIFY2(text("ReportValue") == (now.reportRate == 0x10 ? QStringLiteral("2000Hz") : rateOfHeld),
                log + ": the home page shows " + text("ReportValue").toUtf8());
        }
        if (QTest::currentTestFailed())
            return;
        const int rounds = mix.rounds();
        qInfo("%d rounds, seed %u", rounds, mix.seed());
        QVERIFY2(rounds >= 3, "fewer than three rounds in the time");
    }

    // A device that answers its identity request blank for a while (still starting up)
    // when its tile is clicked is still the one the library is bound to and read from,
    // not the device opened before it.
    void deviceStartingUpIsTheOneRead()
    {
        const QByteArray other("sim:receiver2:3");
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug(other));
        WAIT_COMPARE(tileButtons.size(), 2);
        clickTileUntilTheWaitIsOver(Receiver);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(SettingsImage::holdsOpenedDevice());
        QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 2);

        QVERIFY(SimulationControl::setIdentityBlankAnswers(other, 10));
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        QTest::mouseClick(tileOf(other), Qt::LeftButton);
        WAIT_COMPARE(mainPageActive, 1);
        QCOMPARE(currentDevice.path, QString::fromLatin1(other));
        QCOMPARE(devicePath, other);
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(other, &held));
        WAIT_VERIFY_WITH_TIMEOUT(SettingsImage::holdsOpenedDevice()
                && std::memcmp(SettingsImage::snapshot().bytes(), held.bytes(), FlashDataMapSize) == 0,
            10000);
    }
};

QTEST_MAIN(TestOpenHomeReopen)
#include "tst_openhomereopen.moc"
