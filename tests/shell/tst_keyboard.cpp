// The keyboard in the top window and its dialogs, driven through the focused widget.
// A key ends no wait in the middle: the wait notice of an opening, a settings import and
// a factory reset has no button; Escape, Return or a close the window system asks for
// (Alt+F4) leave it standing until its job ends, so the import still lands on the mouse
// byte for byte, and the pages show what the mouse holds as it goes. A key held down acts
// once: the repeats of the Space or Return that opened the pairing or repair dialog start
// no pairing or flash in it, nor open it again once it closed. A failed mix is replayed
// with KEYBOARD_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/devicelink/SettingsFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/SimulationControl.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/shell/DialogMain.h"

#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "ShortTimers.h"
#include "WaitUntil.h"
#include "WhileDialogWaits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace WhileDialogWaits;

namespace
{
enum class Wait { Opening, Import, Reset };
enum class Way { Escape, Return, WindowClose, TopWindowClose };
const char *const WaitNames[] = { "opening", "settings import", "factory reset" };
const char *const WayNames[] = { "Escape", "Return", "window close", "top window close" };

// A key held down on the configuration window or the device list, the dialog its press
// opens and that dialog's button bound to the key.
struct HeldKeyRow {
    const char *name;
    bool opened;
    Qt::Key key;
    const char *dialog;
    const char *confirm;
};
const HeldKeyRow HeldKeyRows[] = {
    { "Space on the configuration window: pairing", true, Qt::Key_Space, "Match", "MatchButton" },
    { "Space on the device list: pairing", false, Qt::Key_Space, "Match", "MatchButton" },
    { "Return on the device list after a failed upgrade: repair", false, Qt::Key_Return, "UpDateRepair",
        "NewHong_2" },
};

// Sleep times an import may bring, told apart from what the mouse holds.
const int SleepCodes[] = { 1, 3, 6, 12, 30 };
} // namespace

Q_DECLARE_METATYPE(Wait)
Q_DECLARE_METATYPE(Way)

class TestKeyboard : public WindowTest
{
    Q_OBJECT

public:
    // The mouse's answers and the notice's own time must come in real time.
    TestKeyboard()
        : WindowTest(false)
    {
    }

private:
    QByteArray log;
    QTemporaryDir files;
    // What the key of the round under way did; a key still due from an earlier round,
    // on the window's one notice, does nothing.
    int roundId = 0;
    bool pressed = false;
    bool closedByKey = false;

    void settle() { WhileDialogWaits::settle(log); }

    void page(const char *button)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>(button), Qt::LeftButton);
    }

    // The user's key while the wait notice `notice` stands, sent where the keyboard is;
    // the window system's close (Alt+F4, the task bar) of the notice or of the window
    // under it.
    void press(Way way, QWidget *notice)
    {
        switch (way) {
        case Way::WindowClose:
            notice->windowHandle()->close();
            return;
        case Way::TopWindowClose:
            top->windowHandle()->close();
            return;
        case Way::Escape:
        case Way::Return: {
            QWidget *focused = QApplication::focusWidget();
            QWidget *target = focused && focused->window() == notice ? focused : notice;
            QTest::keyClick(target, way == Way::Escape ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        }
    }

    // Starts the wait; returns once its notice has gone. An import brings `sleepCode`.
    void startWait(Wait wait, int sleepCode)
    {
        switch (wait) {
        case Wait::Opening:
            backToTheList(top, 1);
            butler->seen.clear();
            clickTheOneTile(butler);
            return;
        case Wait::Import: {
            FlashDataMap image = storedNow();
            fitToRanges(image);
            image.sleepTime = uint8_t(sleepCode);
            const QString path = files.filePath(QStringLiteral("settings.bin"));
            QVERIFY(SettingsFile::write(path, image, ConfigTable::sensor(currentDevice.driveIndex)));
            answerNextFileDialog(path);
            page("ButtonMain");
            page("ImportData");
            return;
        }
        case Wait::Reset:
            butler->setAnswer(
                "ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
            page("FormSetting");
            QTest::mouseClick(
                top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"),
                Qt::LeftButton);
            return;
        }
    }

    // One wait with the key `afterMs` into it: the notice stands until its job ends, the
    // window stays on the mouse, the import lands, and the pages show what the mouse holds.
    void round(Wait wait, Way way, int afterMs)
    {
        int sleepCode = SleepCodes[0];
        for (int code : SleepCodes)
            if (code != storedNow().sleepTime)
                sleepCode = code;
        pressed = false;
        closedByKey = false;
        const int id = ++roundId;
        butler->seen.clear();
        butler->setAnswer("UpDataParam", [this, way, afterMs, id](QWidget *notice) {
            QTimer::singleShot(afterMs, notice, [this, way, notice, id] {
                // The job may have ended first.
                if (id != roundId || !notice->isVisible())
                    return;
                pressed = true;
                press(way, notice);
                QCoreApplication::processEvents();
                closedByKey = !notice->isVisible();
            });
        });
        startWait(wait, sleepCode);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(butler->seen.contains("UpDataParam"), qPrintable(log + ": no wait notice"));
        WAIT_VERIFY2_WITH_TIMEOUT(
            !QApplication::activeModalWidget(), qPrintable(log + ": the notice stayed"), 20000);
        QVERIFY2(!closedByKey, qPrintable(log + ": the key closed the wait notice"));
        QVERIFY2(pressed || afterMs > 0, qPrintable(log + ": the notice went before the key"));
        QVERIFY2(top->isVisible() && mainPageActive == 1, qPrintable(log + ": the window left the mouse"));

        // For a reset, its factory values read after the clear.
        checkShowsTheMouse(
            settleRule(), [this] { return pagesShown(top); }, log);
        if (wait == Wait::Import)
            QVERIFY2(int(storedNow().sleepTime) == sleepCode, qPrintable(log + ": the import never landed"));
    }

    // A key press where the keyboard is in the active window; `repeat` for one the
    // platform repeats while the key is held.
    static void keyEvent(bool press, Qt::Key key, bool repeat)
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            window = QApplication::activeWindow();
        QWidget *focused = QApplication::focusWidget();
        QWidget *target = focused && window && focused->window() == window ? focused : window;
        if (!target)
            return;
        QTest::simulateEvent(target, press, key, Qt::NoModifier,
            key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), repeat);
    }

    // A press of `key` held down, from the configuration window (`opened`) or the
    // device list, until its repeats have reached the dialog it opened and the window
    // again: the dialog opened once, its button bound to the key never pressed, no
    // pairing asked of the receiver. Ends back on the configuration window.
    void heldKeyRound(bool opened, Qt::Key key, const QString &dialog, const QString &confirm)
    {
        if (!opened) {
            backToTheList(top, 1);
            if (dialog == "UpDateRepair") {
                // A failed upgrade on record, as the list's next look at it finds.
                FirmwareRegistry::WriteUpdateFailInfo(210, 4, 23, 4);
                emit PostMsg::Instance()->SigUpDateButton(false);
                QVERIFY2(top->findChild<QAbstractButton *>("Repair")->isVisible(), log.constData());
            }
        }
        WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
        butler->seen.clear();
        QApplication::setActiveWindow(top);
        // The window's own key: a list that has the keyboard's focus (the profile list,
        // given it when the window came back) takes Space first and opens, as any list does.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();

        // The key's repeats reach the dialog its press opened, which then closes.
        int pressesOnTheDialog = 0;
        int confirmed = 0;
        butler->setAnswer(dialog, [&](QWidget *w) {
            QApplication::setActiveWindow(w);
            auto *button = w->findChild<QAbstractButton *>(confirm);
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            for (; pressesOnTheDialog < 5; ++pressesOnTheDialog) {
                keyEvent(true, key, true);
                QTest::qWait(20);
            }
            // A shortcut clicks after its animation.
            QTest::qWait(250);
            confirmed = clicks.count();
            // Closed as Escape closes it, also while a pairing the repeats started runs.
            static_cast<QDialog *>(w)->reject();
        });
        const int pairingsBefore = SimulationControl::callCount("UsbServer_EnterDonglePairOnlyCid");
        keyEvent(true, key, false);
        WAIT_VERIFY2(pressesOnTheDialog == 5 && !QApplication::activeModalWidget(),
            qPrintable(log + ": " + butler->seen.join(' ').toUtf8()));
        // Back on the top window, the key still held.
        QApplication::setActiveWindow(top);
        for (int i = 0; i < 5; ++i) {
            keyEvent(true, key, true);
            QTest::qWait(20);
        }
        keyEvent(false, key, false);
        QTest::qWait(50);

        QVERIFY2(
            butler->seen == QStringList { dialog }, qPrintable(log + ": " + butler->seen.join(' ').toUtf8()));
        QVERIFY2(confirmed == 0, qPrintable(log + ": the repeats pressed " + confirm));
        QVERIFY2(SimulationControl::callCount("UsbServer_EnterDonglePairOnlyCid") == pairingsBefore,
            qPrintable(log + ": a pairing was asked"));
        QVERIFY2(mainPageActive == (opened ? 1 : 0), log.constData());
        if (!opened) {
            FirmwareRegistry::RemoveUpdateFailInfo();
            emit PostMsg::Instance()->SigUpDateButton(true);
            butler->answerWaitNoticeOncePagesFilled();
            clickTheOneTile(butler);
            if (QTest::currentTestFailed())
                return;
        }
        settle();
    }

private slots:
    void waitNoticeOutlastsTheKeys_data()
    {
        QTest::addColumn<Wait>("wait");
        QTest::addColumn<Way>("way");
        for (Wait wait : { Wait::Opening, Wait::Import, Wait::Reset })
            for (Way way : { Way::Escape, Way::Return, Way::WindowClose })
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(WaitNames[int(wait)], WayNames[int(way)])))
                    << wait << way;
        QTest::newRow("factory reset, top window close") << Wait::Reset << Way::TopWindowClose;
    }
    void waitNoticeOutlastsTheKeys()
    {
        const ShortTimers shortTimers;
        QFETCH(Wait, wait);
        QFETCH(Way, way);
        log = QTest::currentDataTag();
        startOnTheReceiver(&top, butler, log);
        if (QTest::currentTestFailed())
            return;
        round(wait, way, 0);
    }

    void heldKeyActsOnce_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("confirm");
        for (const HeldKeyRow &row : HeldKeyRows)
            QTest::newRow(row.name) << row.opened << int(row.key) << QString(QLatin1String(row.dialog))
                                    << QString(QLatin1String(row.confirm));
    }
    void heldKeyActsOnce()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, opened);
        QFETCH(int, key);
        QFETCH(QString, dialog);
        QFETCH(QString, confirm);
        log = QTest::currentDataTag();
        startOnTheReceiver(&top, butler, log);
        if (QTest::currentTestFailed())
            return;
        heldKeyRound(opened, Qt::Key(key), dialog, confirm);
    }

    // Waits with keys at random moments of them, and keys held down: no key ends a wait,
    // whatever it was for, and no held key answers the dialog it opened.
    void keysAmongWaits()
    {
        MixRun mix("KEYBOARD_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        startOnTheReceiver(&top, butler, log);
        if (QTest::currentTestFailed())
            return;
        for (mix.startRounds(25000); mix.nextRound();) {
            if (random.bounded(3) == 0) {
                const int held = random.bounded(3);
                log = QStringLiteral("seed %1, round %2: held %3")
                          .arg(mix.seed())
                          .arg(mix.round())
                          .arg(QLatin1String(HeldKeyRows[held].name))
                          .toUtf8();
                heldKeyRound(HeldKeyRows[held].opened, HeldKeyRows[held].key,
                    QLatin1String(HeldKeyRows[held].dialog), QLatin1String(HeldKeyRows[held].confirm));
                if (!QTest::currentTestFailed())
                    qInfo("%s", log.constData());
                continue;
            }
            const Wait wait = Wait(random.bounded(3));
            const Way way = Way(random.bounded(4));
            const int afterMs = random.bounded(4) == 0 ? 0 : random.bounded(3000);
            log = QStringLiteral("seed %1, round %2: %3, %4 after %5 ms")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(WaitNames[int(wait)], WayNames[int(way)])
                      .arg(afterMs)
                      .toUtf8();
            round(wait, way, afterMs);
            if (!QTest::currentTestFailed())
                qInfo("%s", log.constData());
        }
        // The mix's budget only ends the rounds; how long they took is not held against a
        // limit: on a busy machine it grows with the load, not with the program. Each wait
        // has its own limit; a hang meets the suite's.
        QVERIFY2(mix.rounds() > 0, log.constData());
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
