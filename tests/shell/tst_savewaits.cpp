// A macro bound to a key of every profile is edited and saved, and while the keys wait
// to take it the mouse and the window go on: the mouse's profile button, another mouse
// paired to the receiver, the receiver pulled out, the mouse asleep, its cable plugged, a
// second receiver of the model plugged.
// The steps and the repeat count land on the key of the mouse and profile the macro was
// saved on, or nowhere; then the page keeps Save on with the edits, and the next save on
// that mouse and profile lands them. Nothing lands on another profile or mouse, checked
// on every profile of both mice byte for byte, and the pages show what a fresh read of
// the mouse shows. A failed mix is replayed with SAVEWAITS_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/devicelink/KeyMacroBindings.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/macro/Macro.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "../macro/MacroPageFixture.h"
#include "ComboChoice.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "ShortTimers.h"
#include "WaitUntil.h"
#include "WhileDialogWaits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstring>

using namespace MacroPageFixture;
using namespace WhileDialogWaits;

namespace
{
// The key every profile binds the macro to: the page's third row.
const int Key = 2;
// The first mouse's own cable, which the window follows it to.
const QByteArray JumpFile("1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n0x01 5 0\r\n20ms\r\n0x01 5 1\r\n");

// What the save changes: its steps (one deleted), its repeat count, or both.
enum class Edit { Steps, Count, Both };
const char *const EditNames[] = { "steps", "count", "both" };

// A second receiver of the model, with the other mouse behind it.
const QByteArray SecondReceiver("sim:receiver8:4");

// What may happen during the wait: the shared events, the second receiver plugged, and
// the mouse asleep as the window goes back to the list and opens it again.
enum class Change {
    None,
    ProfileButton,
    OtherPaired,
    Pulled,
    Asleep,
    Cable,
    SecondReceiver,
    AsleepBackAndAgain
};
const Event SharedEvents[]
    = { Event::None, Event::ProfileButton, Event::OtherPaired, Event::Pulled, Event::Asleep, Event::Cable };
const int Changes = 8;
const char *changeName(Change change)
{
    if (change == Change::SecondReceiver)
        return "second receiver plugged";
    if (change == Change::AsleepBackAndAgain)
        return "asleep, back and again";
    return EventNames[int(SharedEvents[int(change)])];
}
} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Edit)

class TestSaveWaits : public WindowTest
{
    Q_OBJECT

public:
    // The mouse's own reports must come in real time.
    TestSaveWaits()
        : WindowTest(false)
    {
    }

private:
    QByteArray log;
    Left left;
    bool secondPlugged = false;
    int shown = 0;
    int otherProfile() const { return shown == 1 ? 2 : 1; }

    Macro *macroPage() { return top->findChild<Macro *>(); }
    QAbstractButton *saveButton() { return child(macroPage(), "Save"); }
    void settle() { WhileDialogWaits::settle(log); }

    // Jump's file as it was, and on the key of every profile of both mice with its old
    // steps; each profile told apart; the first mouse on profile `shown` and read.
    void bindEverywhere()
    {
        writeMacro("Jump", JumpFile);
        const std::optional<MacroFile::Contents> jump = MacroFile::load("Jump", MacroFolder::path());
        QVERIFY(jump);
        const MacroRecord record = MacroFile::recordFromSteps("Jump", jump->steps);
        QList<int> order;
        for (int profile = 0; profile < Profiles; ++profile)
            if (profile != shown)
                order << profile;
        for (int profile : order << shown) {
            FlashDataMap image = storedProfile(profile);
            image.debounceMs = uint8_t(4 + profile);
            image.keyFunction[Key] = { 6, uint8_t(Key), 1 };
            image.macro[Key] = record;
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
            QVERIFY(ProtocolDataUpdate(&image));
        }
        FlashDataMap other = storedProfile(0, OtherMouseId);
        other.keyFunction[Key] = { 6, uint8_t(Key), 1 };
        other.macro[Key] = record;
        QVERIFY(SimulationControl::setStoredImage(OtherMouseId, other));
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers(), log.constData(), 10000);
        SettingsImage::requestFullRead();
        settle();
    }

    // Jump shown on the macro page from its file, and edited.
    void edit(Edit what, int count)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        clickMacro(*macroPage(), "Jump");
        if (QTest::currentTestFailed())
            return;
        if (what != Edit::Count) {
            // The first delay.
            clickStep(*macroPage(), 1);
            QTest::mouseClick(child(macroPage(), "DeleteKey"), Qt::LeftButton);
        }
        if (what != Edit::Steps) {
            QVERIFY(chooseComboItem(child<QComboBox>(macroPage(), "ChooseEvent"), 5));
            macroPage()->NumberEdit->setValue(count);
        }
        QVERIFY2(saveButton()->isEnabled(), qPrintable(log + ": nothing to save"));
    }

    // What may happen during the wait, until the window has handled it.
    void happen(Change change)
    {
        if (change == Change::SecondReceiver) {
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(SimulationControl::plug(SecondReceiver));
            secondPlugged = true;
            // The window's hot-plug run has seen it.
            QTest::qWait(800);
            return;
        }
        if (change == Change::AsleepBackAndAgain) {
            // Leaving, the window sends the save to a mouse that cannot take it.
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(SimulationControl::setOnline(MouseId, false));
            left.asleep = true;
            backToTheList(top, 1);
            if (QTest::currentTestFailed())
                return;
            QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
            WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
                    && SimulationControl::eventsDelivered() && !QApplication::activeModalWidget(),
                qPrintable(log + ": the mouse asleep was not opened again"), 20000);
            return;
        }
        const Event event = SharedEvents[int(change)];
        switch (event) {
        case Event::OtherPaired:
            left.otherPaired = true;
            break;
        case Event::Pulled:
            left.pulled = true;
            break;
        case Event::Asleep:
            QVERIFY(SimulationControl::setOnline(MouseId, false));
            left.asleep = true;
            return;
        case Event::Cable:
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(SimulationControl::plug(Cable));
            left.cabled = true;
            WAIT_VERIFY2_WITH_TIMEOUT(currentDevice.path == QString::fromLatin1(Cable)
                    && SettingsImage::boundDevice().path == QString::fromLatin1(Cable),
                qPrintable(log + ": the window never followed the mouse to its cable"), 10000);
            return;
        default:
            break;
        }
        WhileDialogWaits::happen(event, otherProfile(), log);
    }

    // The window back on the first mouse, awake, on the receiver and on profile `shown`.
    void restore()
    {
        if (secondPlugged) {
            secondPlugged = false;
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(SimulationControl::unplug(SecondReceiver));
        }
        undo(left, butler, log);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY2_WITH_TIMEOUT(
            !rereadWhenOnline && !deviceOffline, qPrintable(log + ": never read again"), 15000);
        settle();
        if (QTest::currentTestFailed())
            return;
        FlashDataMap now;
        QVERIFY(SimulationControl::storedImage(Receiver, &now));
        if (now.debounceMs != 4 + shown) {
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(shown)));
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers()
                    && sameImage(SettingsImage::snapshot(), storedProfile(shown)),
                qPrintable(log + ": the profile saved on was never read again"), 10000);
        }
        settle();
    }

    // Every profile of both mice is as before, but for Jump's key on the profile saved on,
    // which holds the saved file when `landed` and what it had otherwise.
    void checkProfiles(const QList<FlashDataMap> &before, bool landed)
    {
        const QList<FlashDataMap> after = everyProfile();
        for (int i = 0; i < after.size(); ++i) {
            if (i == shown)
                continue;
            QVERIFY2(sameImage(after[i], before[i]),
                qPrintable(log
                    + QStringLiteral(": profile %1 of %2 changed: %3")
                          .arg(i % Profiles)
                          .arg(i / Profiles)
                          .arg(firstDifference(after[i], before[i]))));
        }
        FlashDataMap want = before[shown];
        if (landed) {
            const std::optional<MacroFile::Contents> file = MacroFile::load("Jump", MacroFolder::path());
            QVERIFY2(file, log.constData());
            want.keyFunction[Key].p2 = uint8_t(KeyMacroBindings::repeatCount("Jump"));
            want.macro[Key] = MacroFile::recordFromSteps("Jump", file->steps);
        }
        QVERIFY2(sameImage(after[shown], want),
            qPrintable(log + (landed ? ": the save did not land: " : ": the save landed: ")
                + firstDifference(after[shown], want)));
    }

    // One save of Jump on profile `shown`, `change` after `delayMs` of the keys' wait.
    void round(Edit what, Change change, int delayMs, int count)
    {
        bindEverywhere();
        if (QTest::currentTestFailed())
            return;
        edit(what, count);
        if (QTest::currentTestFailed())
            return;
        const QList<FlashDataMap> before = everyProfile();
        bool happened = false;
        bool saveDone = false;
        bool afterTheSave = false;
        QTimer::singleShot(delayMs, top, [&] {
            // The save runs within the click, its wait included. A busy machine may hold
            // the GUI thread past the end of the wait: the save was then made before this.
            afterTheSave = saveDone;
            happen(change);
            happened = true;
        });
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        saveDone = true;
        WAIT_VERIFY2(happened, qPrintable(log + ": the event never came"));
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !QApplication::activeModalWidget(),
            log.constData(), 15000);
        QCoreApplication::processEvents();
        // A wait the opened mouse and profile stayed through lands the save; any other keeps
        // it to do.
        const bool landed = change == Change::None || change == Change::SecondReceiver || afterTheSave;
        checkProfiles(before, landed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(saveButton()->isEnabled() == !landed,
            qPrintable(log + (landed ? ": Save stayed on" : ": Save went off with the save not done")));
        if (landed)
            return;
        // Back on the mouse and profile it was saved on, the next save lands it.
        restore();
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        QVERIFY2(saveButton()->isEnabled(), qPrintable(log + ": Save went off on the way back"));
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !QApplication::activeModalWidget(),
            log.constData(), 15000);
        checkProfiles(before, true);
        QVERIFY2(!saveButton()->isEnabled(), qPrintable(log + ": Save stayed on"));
    }

    void start()
    {
        left = {};
        secondPlugged = false;
        emptyMacroFolder();
        writeMacro("Jump", JumpFile);
        startOnTheReceiver(&top, butler, log);
    }

    void checkShown()
    {
        checkShowsTheMouse(
            settleRule(), [this] { return pagesShown(top); }, log);
    }

private slots:
    void savedForTheMouseAndProfileShown_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<Edit>("edit");
        // Each change once, the edits taking turns; the mix meets the other pairs.
        for (int change = 0; change < Changes; ++change) {
            const Edit what = Edit(change % 3);
            QTest::newRow(
                qPrintable(QStringLiteral("%1, %2").arg(changeName(Change(change)), EditNames[int(what)])))
                << Change(change) << what;
        }
    }
    void savedForTheMouseAndProfileShown()
    {
        const ShortTimers shortTimers;
        QFETCH(Change, change);
        QFETCH(Edit, edit);
        log = QTest::currentDataTag();
        shown = 2;
        start();
        if (QTest::currentTestFailed())
            return;
        // A fifth into the keys' wait (1500 ms, scaled as the window's timers are).
        round(edit, change, ShortTimers::ms(300), 3);
        if (QTest::currentTestFailed())
            return;
        restore();
        if (QTest::currentTestFailed())
            return;
        checkShown();
    }

    // Saves on random profiles with random changes at random moments of the wait.
    void savesAmongTheMousesChanges()
    {
        MixRun mix("SAVEWAITS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        start();
        for (mix.startRounds(25000); mix.nextRound();) {
            const Change change = Change(random.bounded(Changes));
            const Edit what = Edit(random.bounded(3));
            const int delayMs = random.bounded(1200);
            const int count = random.bounded(2, 9);
            shown = random.bounded(Profiles);
            log = QStringLiteral("seed %1, round %2: %3 saved on profile %4, %5 after %6 ms")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(EditNames[int(what)])
                      .arg(shown + 1)
                      .arg(changeName(change))
                      .arg(delayMs)
                      .toUtf8();
            round(what, change, delayMs, count);
            if (QTest::currentTestFailed())
                break;
            qInfo("%s", log.constData());
            restore();
            if (QTest::currentTestFailed())
                break;
        }
        if (QTest::currentTestFailed())
            return;
        checkShown();
        // The mix's budget only ends the rounds; how long they took is not held against a
        // limit: on a busy machine it grows with the load, not with the program. Each wait
        // has its own limit; a hang meets the suite's.
        QVERIFY2(mix.rounds() > 0, log.constData());
    }
};

QTEST_MAIN(TestSaveWaits)
#include "tst_savewaits.moc"
