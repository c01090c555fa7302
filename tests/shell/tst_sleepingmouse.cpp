// An opened mouse that falls asleep keeps its own settings on the pages: two mice of one
// model on two receivers, the first opened before so the model's device cache holds its
// image, the second opened, changed elsewhere and asleep before its re-read.

#include "ImageFixtures.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/dialogs/UpDataParam.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/macro/Macro.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ComboChoice.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <cstring>
#include <memory>

namespace
{
const QByteArray FirstMouse = "mouse1";
const QByteArray FirstReceiver = "sim:receiver4:0";
const QByteArray SecondMouse = "mouse4";
const QByteArray SecondReceiver = "sim:receiver8:4";

FlashDataMap stored(const QByteArray &pathOrMouse)
{
    FlashDataMap image;
    SimulationControl::storedImage(pathOrMouse, &image);
    return image;
}

} // namespace

class TestSleepingMouse : public WindowTest
{
    Q_OBJECT

public:
    // The device's own reports and the online poll must come in real time.
    TestSleepingMouse()
        : WindowTest(false)
    {
    }

private:
    QString shownDebounce() { return top->findChild<QLabel *>(QStringLiteral("DebunceValue"))->text(); }
    template <typename T> T *frameChild(const char *name) { return ::frameChild<T>(top, name); }
    QComboBox *debounceList()
    {
        return top->findChild<Buttoninterface *>()->findChild<QComboBox *>("Debunce");
    }

    void open(const QByteArray &path)
    {
        QCoreApplication::processEvents();
        QAbstractButton *tile = tileOf(path);
        QVERIFY2(tile, "no tile for the device to open");
        QTest::mouseClick(tile, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
                && SimulationControl::libraryIdle() && !SettingsImage::awaitsAnswers()
                && sameImage(SettingsImage::snapshot(), stored(path)) && !QApplication::activeModalWidget(),
            "the opened mouse was not read", 20000);
    }

    // Opened awake and read, changed elsewhere `changes` times (the re-read of a change
    // within 3 s of another is put off), asleep before a put-off re-read, and found asleep
    // by it: the pages and the image keep what was read of it, not the model's cache.
    void sleepAfterChanges(const FlashDataMap &own, int changes)
    {
        open(SecondReceiver);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownDebounce(), QStringLiteral("15ms"));

        QByteArray flags(7, '\0');
        flags[2] = 1;
        for (int i = 0; i < changes; ++i) {
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            // The first change's re-read passes before the next change comes.
            WAIT_VERIFY2_WITH_TIMEOUT(
                !rereadWhenOnline && workerThread->isFinished() && SimulationControl::libraryIdle(),
                "the change was never read", 5000);
        }
        QVERIFY(SimulationControl::setOnline(SecondMouse, false));
        // The re-read a later change put off comes once the mouse sleeps.
        WAIT_VERIFY2_WITH_TIMEOUT(!rereadDeferred && !rereadWhenOnline && workerThread->isFinished(),
            "the put-off re-read never came", 10000);
        QTest::qWait(ShortTimers::ms(1500));
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::libraryIdle() && workerThread->isFinished(), "still busy", 5000);
        // The read owed for the change is asked once it answers; no pass comes for the change
        // then, and the poll's re-read would stay asked for good.
        QVERIFY2(!deviceStatusChanged, "the re-read that found the mouse asleep is still asked");
        QVERIFY2(sameImage(SettingsImage::snapshot(), own), "the image is no longer the sleeping mouse's");
        QCOMPARE(shownDebounce(), QStringLiteral("15ms"));
        QCOMPARE(debounceList()->currentIndex(), 15);
    }

    // Opened while it sleeps: the model's values fill the pages. The first receiver goes,
    // or its mouse, awake, would have the list offer to pair the sleeping one again.
    void openAsleep()
    {
        QVERIFY(SimulationControl::unplug(FirstReceiver));
        QVERIFY(SimulationControl::setOnline(SecondMouse, false));
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 1, 10000);
        QCoreApplication::processEvents();
        QTest::mouseClick(tileOf(SecondReceiver), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(
            mainPageActive == 1 && workerThread->isFinished() && !QApplication::activeModalWidget(),
            "the window did not open", 20000);
        WAIT_COMPARE_WITH_TIMEOUT(shownDebounce(), QStringLiteral("4ms"), 5000);
    }

private slots:
    void ownReadKeptWhileAsleep_data()
    {
        QTest::addColumn<bool>("openedAsleep");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("answerDelayMs");
        QTest::newRow("one change") << false << 1 << 0;
        QTest::newRow("two changes") << false << 2 << 0;
        QTest::newRow("two changes, slow answers") << false << 2 << 100;
        QTest::newRow("three changes, slow answers") << false << 3 << 100;
        // Never read: the pages show the model's cache, and nothing of it goes to the mouse.
        QTest::newRow("opened asleep") << true << 0 << 100;
    }

    // The mouse's own image, read since it was opened, stays on the pages and in the
    // image while it sleeps; a change made as it wakes goes to it over its own settings.
    void ownReadKeptWhileAsleep()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, openedAsleep);
        QFETCH(int, changes);
        QFETCH(int, answerDelayMs);
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        FlashDataMap first = stored(FirstMouse);
        first.debounceMs = 4;
        first.dpiStageCount = 3;
        first.dpiStageCurrent = 0;
        FlashDataMap second = first;
        second.debounceMs = 15;
        second.dpiStageCount = 5;
        second.dpiStageCurrent = 2;
        QVERIFY(SimulationControl::setStoredImage(FirstMouse, first));
        QVERIFY(SimulationControl::setStoredImage(SecondMouse, second));

        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug(SecondReceiver));
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 2, 10000);
        // The model's cache takes the first mouse's image.
        open(FirstReceiver);
        if (QTest::currentTestFailed())
            return;
        backToTheList(top, 2);
        SimulationControl::setAnswerDelay(ShortTimers::ms(answerDelayMs));
        if (openedAsleep)
            openAsleep();
        else
            sleepAfterChanges(second, changes);
        if (QTest::currentTestFailed())
            return;
        // It wakes, and a change is made before its read comes back.
        SimulationControl::takeImagesTaken();
        QVERIFY(SimulationControl::setOnline(SecondMouse, true));
        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        debounceList()->setFocus();
        QTest::keyClick(debounceList(), Qt::Key_Up);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && workerThread->isFinished()
                && !SettingsImage::awaitsAnswers()
                && sameImage(SettingsImage::snapshot(), stored(SecondMouse))
                && !QApplication::activeModalWidget(),
            "the woken mouse was not read", 15000);
        const FlashDataMap after = stored(SecondMouse);
        QVERIFY2(after.debounceMs == 14 || after.debounceMs == 15, "the mouse holds another debounce time");
        FlashDataMap expected = second;
        expected.debounceMs = after.debounceMs;
        QVERIFY2(sameImage(after, expected), "the mouse holds settings it never had");
        for (const FlashDataMap &taken : SimulationControl::takeImagesTaken()) {
            FlashDataMap own = second;
            own.debounceMs = taken.debounceMs;
            QVERIFY2(sameImage(taken, own), "an image of another mouse was sent");
        }
        QCOMPARE(shownDebounce(), QStringLiteral("%1ms").arg(after.debounceMs));
    }

    void otherMousePaired_data()
    {
        QTest::addColumn<bool>("awake");
        // Elsewhere, ours from the Space key or the settings page, or elsewhere during a
        // firmware run, checked once the run has ended.
        QTest::addColumn<QString>("pairing");
        for (const char *pairing : { "elsewhere", "Space key", "settings page", "during a flash" }) {
            QTest::newRow(qPrintable(QStringLiteral("%1, asleep").arg(QLatin1String(pairing))))
                << false << QString::fromLatin1(pairing);
            QTest::newRow(qPrintable(QStringLiteral("%1, awake").arg(QLatin1String(pairing))))
                << true << QString::fromLatin1(pairing);
        }
    }

    // Another mouse of the model paired to the opened receiver, elsewhere or through our
    // own pairing dialog: the profile list, the gauge and the versions are the new
    // mouse's, or none while it does not answer, never those of the mouse it replaced.
    void otherMousePaired()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, awake);
        QFETCH(QString, pairing);
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        QVERIFY(SimulationControl::setBatteryLevel(FirstReceiver, 70, true));
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        open(FirstReceiver);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(UsbServer_SetCurrentConfig(2));
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        WAIT_COMPARE_WITH_TIMEOUT(profiles->currentIndex(), 2, 5000);
        WAIT_VERIFY2_WITH_TIMEOUT(
            !frameChild<QLabel>("label_2")->text().isEmpty(), "no battery level shown", 5000);
        const QString firstVersion = top->findChild<QLabel *>(QStringLiteral("MouseValue"))->text();
        QVERIFY(!firstVersion.isEmpty());

        QVERIFY(SimulationControl::setBatteryLevel(SecondReceiver, 40, false));
        if (pairing == QLatin1String("elsewhere")) {
            QVERIFY(SimulationControl::setOnline(SecondMouse, awake));
            QVERIFY(SimulationControl::setPairedMouse(FirstReceiver, QString::fromLatin1(SecondMouse)));
            SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, '\x03'));
        } else if (pairing == QLatin1String("during a flash")) {
            // The run holds the devices from its start to its end, as an upgrade's start
            // and end set them (no pass runs meanwhile, a re-read due is owed to the
            // end); the report that comes meanwhile is checked by a pass of the worker
            // thread once the run has ended. On a busy machine that thread may stop for
            // a while anywhere: here it is held at the first thing the window forgets of
            // the mouse it replaced, until the library has delivered every answer it has
            // been asked for. Nothing the new mouse answers may be forgotten after.
            // The re-read the profile switch owes is made first: left owed to the run's end,
            // a busy machine may let its pass find the new mouse asleep, and the window offline
            // keeps the pairing check for when that mouse answers.
            WAIT_VERIFY2_WITH_TIMEOUT(!rereadDeferred && !rereadWhenOnline && workerThread->isFinished()
                    && SimulationControl::libraryIdle(),
                "the profile switch was never read", 20000);
            QVERIFY(SimulationControl::setOnline(SecondMouse, awake));
            upgradeIdle = false;
            SettingsImage::holdForFirmwareRun(true);
            // A case that fails inside the run leaves no run behind for the next one.
            const auto endRun = qScopeGuard([] {
                if (!upgradeIdle) {
                    upgradeIdle = true;
                    SettingsImage::holdForFirmwareRun(false);
                }
            });
            QVERIFY(SimulationControl::setPairedMouse(FirstReceiver, QString::fromLatin1(SecondMouse)));
            SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, '\x03'));
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the report never arrived", 5000);
            auto held = std::make_shared<std::atomic<bool>>(false);
            const QMetaObject::Connection holdAtForget = connect(
                PostMsg::Instance(), &PostMsg::SigUpDataConfigUI, this,
                [held, awake](int what, int, bool shown) {
                    if (what != 0 || shown || QThread::currentThread() != workerThread
                        || held->exchange(true))
                        return;
                    QElapsedTimer waited;
                    waited.start();
                    // Asleep, the new mouse answers nothing: the library's quiet is enough.
                    // A wait for a condition, long: a busy machine can hold the other thread
                    // for seconds.
                    while (
                        !(SimulationControl::eventsDelivered() && (!awake || !SettingsImage::awaitsAnswers()))
                        && waited.elapsed() < 20000)
                        QThread::msleep(5);
                },
                Qt::DirectConnection);
            const auto unhook = qScopeGuard([holdAtForget] { disconnect(holdAtForget); });
            upgradeIdle = true;
            SettingsImage::holdForFirmwareRun(false);
            WAIT_VERIFY2_WITH_TIMEOUT(
                *held && workerThread->isFinished() && !SettingsImage::pairingCheckOwed(),
                "the pairing was never checked after the run, or forgot nothing of the old mouse", 10000);
        } else {
            // The receiver takes the other mouse while it pairs; one that falls asleep
            // right after does so before the dialog is closed.
            SimulationControl::setTimings(ShortTimers::ms(300), ShortTimers::ms(5));
            // Over the dialog standing before its start, the online poll takes a re-read
            // the mouse's own change owes (the profile switch's may come due there too):
            // the pass it starts reads the mouse, raising no wait notice over the dialog.
            // Over the dialog standing after the result, the online poll takes a re-read
            // the first mouse's profile switch put off (inside the re-read throttle): the
            // pass it starts must leave the new mouse alone, raising no wait notice over
            // the dialog, until the dialog closes and its caller reads the mouse.
            struct OverTheDialog {
                int seenAtOpen = 0;
                bool rereadDueBeforeStart = false;
                QString seenBeforeStart;
                bool rereadDue = false;
                int readsAtResult = 0;
                int seenAtResult = 0;
                QString seenAtClose; // what opened and what was read over the dialog
            };
            auto over = std::make_shared<OverTheDialog>();
            ModalButler *seeing = butler;
            butler->setAnswer("Match", [awake, over, seeing](QWidget *dialog) {
                over->seenAtOpen = seeing->seen.size();
                auto *timer = new QTimer(dialog);
                QObject::connect(
                    timer, &QTimer::timeout, dialog, [dialog, awake, over, seeing, ticks = 0]() mutable {
                        auto *button = dialog->findChild<QAbstractButton *>("MatchButton");
                        const bool passDone = !rereadDeferred && !rereadWhenOnline
                            && workerThread->isFinished() && SimulationControl::libraryIdle();
                        if (pairState == 0 && button->isEnabled() && !over->rereadDueBeforeStart) {
                            over->rereadDueBeforeStart = true;
                            deviceStatusChanged = true;
                            rereadWhenOnline = true;
                        } else if (pairState == 0 && button->isEnabled() && passDone
                            && !SettingsImage::awaitsAnswers() && SimulationControl::eventsDelivered()) {
                            over->seenBeforeStart = seeing->seen.mid(over->seenAtOpen).join(',');
                            // A click before the dialog's first check of the device does nothing.
                            QTest::mouseClick(button, Qt::LeftButton);
                            if (pairState == 1)
                                SimulationControl::setPairedMouse(
                                    FirstReceiver, QString::fromLatin1(SecondMouse));
                        } else if (pairState == 2 && !over->rereadDue) {
                            over->rereadDue = true;
                            over->readsAtResult = SimulationControl::callCount("UsbServer_ReadAllFlashData");
                            over->seenAtResult = seeing->seen.size();
                            rereadDeferred = true;
                        } else if ((pairState == 2 && passDone) || ++ticks > 250) {
                            over->seenAtClose = seeing->seen.mid(over->seenAtResult).join(',');
                            if (over->readsAtResult
                                != SimulationControl::callCount("UsbServer_ReadAllFlashData"))
                                over->seenAtClose += QStringLiteral(",a read of the mouse");
                            if (!awake)
                                SimulationControl::setOnline(SecondMouse, false);
                            QTest::mouseClick(
                                dialog->findChild<QAbstractButton *>("CloseButton"), Qt::LeftButton);
                        }
                    });
                timer->start(20);
            });
            if (pairing == QLatin1String("Space key")) {
                QTest::keyClick(top, Qt::Key_Space);
            } else {
                QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
                QTest::mouseClick(
                    top->findChild<FormSetting *>()->findChild<QAbstractButton *>("pushButton_2"),
                    Qt::LeftButton);
            }
            QCOMPARE(over->seenBeforeStart, QString());
            QVERIFY2(butler->seen.count(QStringLiteral("Match")) == 1, qPrintable(butler->seen.join(',')));
            QCOMPARE(pairState, 2);
            QCOMPARE(int(mainPageActive), 1);
            QVERIFY2(over->rereadDue, "the dialog never saw the result");
            QCOMPARE(over->seenAtClose, QString());
        }
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::libraryIdle() && (!awake || !SettingsImage::awaitsAnswers()),
            "the new mouse was never read", 10000);
        QTest::qWait(ShortTimers::ms(500));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "still busy", 5000);
        QCOMPARE(profiles->isEnabled(), awake);
        QCOMPARE(profiles->currentIndex(), 0);
        QCOMPARE(
            top->findChild<QLabel *>(QStringLiteral("ConfigValue"))->text(), QStringLiteral("Profile 1"));
        const QString newLevel
            = QStringLiteral("40") + (showBatteryValue == 1 ? QStringLiteral("%") : QString());
        QCOMPARE(frameChild<QLabel>("label_2")->text(), awake ? newLevel : QStringLiteral("--"));
        QCOMPARE(frameChild<QLabel>("label")->isVisibleTo(top->findChild<Dialog *>()), false);
        // Asleep, the new mouse has told nothing: the link shows it off line.
        const QString link = frameChild<QLabel>("label_4")->styleSheet();
        QVERIFY2(link.contains(awake ? "/Dialog/OnLineWifi.png" : "/DialogChange/DisOnline.png"),
            qPrintable(link));
        const QString version = top->findChild<QLabel *>(QStringLiteral("MouseValue"))->text();
        if (awake)
            QVERIFY(version.startsWith('v'));
        else
            QCOMPARE(version, QStringLiteral("--"));
    }

    void profileChosenThenAsleep_data()
    {
        QTest::addColumn<bool>("onTheMouse"); // switched by the mouse's own button
        QTest::addColumn<bool>("readLost");
        QTest::newRow("asleep before the read is asked") << false << false;
        QTest::newRow("the read lost, then asleep") << false << true;
        QTest::newRow("switched on the mouse, asleep before the read") << true << false;
    }

    // A profile chosen in the window (or on the mouse), and the mouse asleep before that
    // profile is read: the list names the new profile, so the pages do not show the old profile's values
    // under it (the model's cache names no profile and holds the old one here) but what
    // an opening shows with nothing known of the mouse; awake, the new profile is read.
    void profileChosenThenAsleep()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, onTheMouse);
        QFETCH(bool, readLost);
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        FlashDataMap first = stored(FirstMouse);
        first.debounceMs = 4;
        QVERIFY(SimulationControl::setStoredImage(FirstMouse, first));
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        open(FirstReceiver);
        if (QTest::currentTestFailed())
            return;
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        // The second profile holds its own debounce time, set on the mouse.
        QVERIFY(UsbServer_SetCurrentConfig(1));
        FlashDataMap second = first;
        second.debounceMs = 15;
        QVERIFY(SimulationControl::setStoredImage(FirstMouse, second));
        WAIT_VERIFY2_WITH_TIMEOUT(profiles->currentIndex() == 1 && shownDebounce() == QStringLiteral("15ms")
                && !SettingsImage::awaitsAnswers() && !rereadWhenOnline
                && SimulationControl::eventsDelivered(),
            "the second profile was not read", 15000);
        QVERIFY(UsbServer_SetCurrentConfig(0));
        WAIT_VERIFY2_WITH_TIMEOUT(profiles->currentIndex() == 0 && shownDebounce() == QStringLiteral("4ms")
                && !SettingsImage::awaitsAnswers() && !rereadWhenOnline
                && SimulationControl::eventsDelivered(),
            "the first profile was not read", 15000);
        // The model's cache takes the first profile.
        backToTheList(top, 1);
        open(FirstReceiver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(profiles->isVisible() && profiles->isEnabled()
                && !QApplication::activeModalWidget() && SimulationControl::eventsDelivered(),
            "the profile list is not there", 5000);

        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        // The wait notice's job runs once each time the notice shows: run again inside
        // its own wait, it closed the notice under itself and filled the pages as for a
        // mouse away.
        UpDataParam *notice = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            notice = notice ? notice : qobject_cast<UpDataParam *>(w);
        QVERIFY(notice);
        QSignalSpy jobRuns(notice->findChild<QTimer *>(), &QTimer::timeout);
        SimulationControl::resetCallCounts();
        // Every read of the new profile goes unanswered until the re-read's wait shows.
        // Set before the choice: the choice waits until it took, and on a busy machine
        // the library could answer the read it asks meanwhile.
        if (readLost)
            SimulationControl::failReads(100);
        if (onTheMouse)
            QVERIFY(UsbServer_SetCurrentConfig(1));
        else
            QVERIFY(chooseComboItem(profiles, 1));
        if (readLost) {
            WAIT_VERIFY2_WITH_TIMEOUT(
                butler->seen.contains("UpDataParam"), "the new profile was never read", 10000);
        }
        QVERIFY(SimulationControl::setOnline(FirstMouse, false));
        SimulationControl::failReads(0);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && workerThread->isFinished()
                && SimulationControl::libraryIdle() && !QApplication::activeModalWidget()
                && (!readLost || butler->seen.contains("MouseOffLine")),
            qPrintable("the switch was never followed: " + butler->seen.join(",")), 15000);
        // The re-read pass, or the wait notice's end, has come by now.
        QTest::qWait(ShortTimers::ms(3000));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && workerThread->isFinished()
                && !QApplication::activeModalWidget(),
            "still busy", 5000);
        QCOMPARE(jobRuns.count(), int(butler->seen.count(QStringLiteral("UpDataParam"))));
        QCOMPARE(profiles->currentIndex(), 1);
        QCOMPARE(
            top->findChild<QLabel *>(QStringLiteral("ConfigValue"))->text(), QStringLiteral("Profile 2"));
        QCOMPARE(shownDebounce(), QStringLiteral("8ms"));
        // Nor does an export write the profile left as the settings of the one named.
        const QString exported = QDir::homePath() + QStringLiteral("/profile.bin");
        QFile::remove(exported);
        butler->seen.clear();
        answerNextFileDialog(exported);
        QTest::mouseClick(top->findChild<QAbstractButton *>("OutputData"), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("MouseOffLine"), "the export was not refused", 5000);
        QVERIFY2(!QFile::exists(exported), "the profile left was exported");

        // Awake, the second profile is read and shown.
        QVERIFY(SimulationControl::setOnline(FirstMouse, true));
        WAIT_VERIFY2_WITH_TIMEOUT(shownDebounce() == QStringLiteral("15ms") && !SettingsImage::awaitsAnswers()
                && !QApplication::activeModalWidget(),
            "the woken mouse's profile was not read", 15000);
        QCOMPARE(profiles->currentIndex(), 1);
        QVERIFY2(sameImage(SettingsImage::snapshot(), stored(FirstMouse)),
            "the image is not the second profile's");
    }

    // Opened asleep, the mouse's keys show its model's cache: a key there plays Jump. A
    // delete or rename of Jump cannot reach the mouse, whichever device the image held
    // last, so the macro stays whole and the user is told; once the mouse is read, its
    // own keys show and the macro is the user's to delete.
    void macroOnACachedKey_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("otherModelBetween"); // the image held last is another model's
        QTest::newRow("delete") << false << false;
        QTest::newRow("rename") << true << false;
        QTest::newRow("delete, other model read between") << false << true;
        QTest::newRow("rename, other model read between") << true << true;
    }
    void macroOnACachedKey()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, rename);
        QFETCH(bool, otherModelBetween);
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        const QString folder = MacroFolder::path();
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray jump("1\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
        auto jumpFile = [folder] {
            QFile file(MacroFolder::filePath("Jump", folder));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        {
            QFile file(MacroFolder::filePath("Jump", folder));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jump);
        }
        FlashDataMap first = stored(FirstMouse);
        first.keyFunction[2] = { 6, 2, 1 };
        first.macro[2] = MacroFile::recordFromSteps("Jump", MacroFile::load("Jump", folder)->steps);
        QVERIFY(SimulationControl::setStoredImage(FirstMouse, first));

        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug(SecondReceiver));
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 2, 10000);
        // The model's cache takes the first mouse's image, Jump on key 2.
        open(FirstReceiver);
        if (QTest::currentTestFailed())
            return;
        backToTheList(top, 2);
        if (otherModelBetween) {
            const QByteArray other("sim:receiver1:2");
            QVERIFY(SimulationControl::plug(other));
            WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 3, 10000);
            open(other);
            if (QTest::currentTestFailed())
                return;
            backToTheList(top, 3);
            QVERIFY(SimulationControl::unplug(other));
        }
        openAsleep();
        if (QTest::currentTestFailed())
            return;
        auto *row2 = top->findChild<Buttoninterface *>()->findChild<QToolButton *>("BackKey");
        const QString onJump = row2->text();
        QVERIFY2(onJump.endsWith(": Jump"), qPrintable(onJump));

        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        auto *macros = top->findChild<Macro *>();
        QListWidget *list = macros->listWidgetHong;
        QCOMPARE(list->count(), 1);
        list->setCurrentRow(0);
        butler->seen.clear();
        butler->setAnswer("DeleteConfirm",
            [](QWidget *w) { w->findChild<QAbstractButton *>("NewHong")->click(); });
        butler->setAnswer("QuestionDialog", [](QWidget *w) {
            w->findChild<QLineEdit *>("lineEdit")->insert("Run");
            w->findChild<QAbstractButton *>("NewHong")->click();
        });
        if (rename)
            macros->RenameMacro();
        else
            QTest::mouseClick(macros->findChild<QAbstractButton *>("DeleteHong"), Qt::LeftButton);
        WAIT_VERIFY2(butler->seen.contains("MouseOffLine"), qPrintable(butler->seen.join(",")));
        QCOMPARE(jumpFile(), jump);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({ "Jump.ini" }));
        QCOMPARE(list->item(0)->text(), QStringLiteral("Jump"));
        QCOMPARE(row2->text(), onJump);

        // Awake and read: its own key 2 holds no macro, and the delete goes through.
        QVERIFY(SimulationControl::setOnline(SecondMouse, true));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && workerThread->isFinished()
                && !SettingsImage::awaitsAnswers()
                && sameImage(SettingsImage::snapshot(), stored(SecondMouse))
                && !QApplication::activeModalWidget(),
            "the woken mouse was not read", 15000);
        WAIT_VERIFY(row2->text() != onJump);
        butler->seen.clear();
        list->setCurrentRow(0);
        QTest::mouseClick(macros->findChild<QAbstractButton *>("DeleteHong"), Qt::LeftButton);
        QCOMPARE(butler->seen, QStringList({ "DeleteConfirm" }));
        QCOMPARE(jumpFile(), QByteArray("<missing>"));
        QCOMPARE(list->count(), 0);
    }
};

QTEST_MAIN(TestSleepingMouse)
#include "tst_sleepingmouse.moc"
