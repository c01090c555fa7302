// The dialogs the key and macro pages open wait for the user while the mouse and the
// window go on: the mouse's profile button, a read of the mouse, the mouse cleared to its
// factory settings, another mouse paired to the receiver, the receiver pulled out.
// A dialog answers for the mouse, the profile and the item it was opened on, or it
// closes unanswered; nothing it would set lands on another profile or mouse, checked on
// every profile the mouse stores and on the macro folder, byte for byte. A failed mix is
// replayed with PAGEDIALOGS_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/macro/Macro.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "../macro/MacroPageFixture.h"
#include "ComboChoice.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "WaitUntil.h"
#include "WhileDialogWaits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>

using namespace MacroPageFixture;
using namespace WhileDialogWaits;

namespace
{
// The key both profiles bind the macro to: the page's third row.
const int Key = 2;

enum class Kind { Delete, Rename, Combination, RapidFire };

const char *const KindNames[] = { "delete", "rename", "combination", "rapid fire" };
const char *const DialogClasses[] = { "DeleteConfirm", "QuestionDialog", "GroupKey", "FireKey" };

// The macro folder, file by file.
QMap<QString, QByteArray> macroFiles()
{
    QMap<QString, QByteArray> files;
    for (const QString &name : folderEntries())
        files.insert(name, readFile(MacroFolder::path() + QLatin1Char('/') + name));
    return files;
}

QByteArray macroIni()
{
    return readFile(AppDataDir() + QStringLiteral("/Macro.ini"));
}
} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Event)

class TestPageDialogs : public WindowTest
{
    Q_OBJECT

public:
    // The mouse's own reports must come in real time.
    TestPageDialogs()
        : WindowTest(false)
    {
    }

private:
    QByteArray log;
    bool otherPaired = false;
    MacroSteps steps;

    Macro *macroPage() { return top->findChild<Macro *>(); }
    Buttoninterface *keyPage() { return top->findChild<Buttoninterface *>(); }

    void settle() { WhileDialogWaits::settle(log); }

    // Profiles 0 and 1 bind a new macro `name` to the key, the mouse is on profile 0 and
    // read: the read gives the macro its file, and the macro page lists it. The window
    // never sees profile 1 with the macro: it keeps the last image of a profile it left,
    // and would rightly refuse to rename or delete a macro another profile's key holds,
    // so had it read profile 1 after the write (a race with the switch back), the rename
    // and delete dialogs would not open. Profile 1 is read settled before its flash takes
    // the macro unreported.
    void bindOnTwoProfiles(const QString &name)
    {
        const MacroRecord record = MacroFile::recordFromSteps(name, steps);
        for (int profile : { 1, 0 }) {
            WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
            FlashDataMap image = storedProfile(profile);
            // Told apart by more than the profile list.
            image.debounceMs = uint8_t(4 + profile);
            image.keyFunction[Key] = { 6, uint8_t(Key), 1 };
            image.macro[Key] = record;
            if (profile == 0) {
                QVERIFY(ProtocolDataUpdate(&image));
                continue;
            }
            settle();
            if (QTest::currentTestFailed())
                return;
            QVERIFY(SimulationControl::setStoredImage(MouseId, image));
        }
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers(), log.constData(), 10000);
        SettingsImage::requestFullRead();
        settle();
        WAIT_VERIFY2(!macroPage()->listWidgetHong->findItems(name, Qt::MatchExactly).isEmpty(),
            qPrintable(log + ": the macro read was not listed"));
        QVERIFY2(QFileInfo::exists(MacroFolder::filePath(name)), log.constData());
    }

    void openDialog(Kind kind, const QString &macro)
    {
        if (kind == Kind::Delete || kind == Kind::Rename) {
            QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
            clickMacro(*macroPage(), macro);
            if (kind == Kind::Delete)
                QTest::mouseClick(child(macroPage(), "DeleteHong"), Qt::LeftButton);
            else
                macroPage()->RenameMacro();
            return;
        }
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        QTest::mouseClick(keyPage()->findChild<QAbstractButton *>("BackKey"), Qt::LeftButton);
        keyPage()->findChild<QAbstractButton *>(kind == Kind::Combination ? "DPI_8" : "DPI_6")->click();
    }

    // What a user may go on doing while the dialog waits, and its outcome in the window.
    void happen(Event event)
    {
        if (event == Event::OtherPaired)
            otherPaired = true;
        WhileDialogWaits::happen(event, 1, log, top->findChild<QComboBox *>("ProjectChoose"));
    }

    // One dialog opened on profile 0 of the mouse and, after the event, answered with OK
    // when it is still open; closedUnanswered tells which. Every profile of both mice, the
    // macro folder and Macro.ini keep every byte they had after the event, but for what
    // an answer sets on the profile the dialog was opened on.
    void round(Kind kind, Event event, const QString &macro, const QString &newName, bool *closedUnanswered)
    {
        QList<FlashDataMap> before;
        QMap<QString, QByteArray> files;
        QByteArray ini;
        bool seen = false;
        bool &closed = *closedUnanswered;
        closed = false;
        butler->setAnswer(DialogClasses[int(kind)], [&](QWidget *shown) {
            seen = true;
            happen(event);
            QCoreApplication::processEvents();
            before = everyProfile();
            files = macroFiles();
            ini = macroIni();
            closed = !shown->isVisible();
            if (closed)
                return;
            if (auto *name = shown->findChild<QLineEdit *>("lineEdit"); name && kind == Kind::Rename)
                name->setText(newName);
            if (auto *ctrl = shown->findChild<QAbstractButton *>("Ctrl"))
                ctrl->setChecked(true);
            shown->findChild<QAbstractButton *>("NewHong")->click();
        });
        openDialog(kind, macro);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY2(!QApplication::activeModalWidget(), log.constData());
        butler->setAnswer(DialogClasses[int(kind)], [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        QVERIFY2(seen, qPrintable(log + ": the dialog never opened"));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), log.constData(), 10000);
        QCoreApplication::processEvents();

        // Profile 0 of the first mouse is the one asked about.
        const QList<FlashDataMap> after = everyProfile();
        for (int i = 0; i < after.size(); ++i) {
            if (i == 0 && !closed)
                continue;
            QVERIFY2(sameImage(after[i], before[i]),
                qPrintable(
                    log + QStringLiteral(": profile %1 of %2 changed").arg(i % Profiles).arg(i / Profiles)));
        }
        if (closed) {
            QVERIFY2(macroFiles() == files, qPrintable(log + ": the macro files changed"));
            QVERIFY2(macroIni() == ini, qPrintable(log + ": Macro.ini changed"));
            return;
        }
        // Answered: what it set is on the key of that profile, and nowhere else.
        const FlashDataMap &was = before[0];
        const FlashDataMap &now = after[0];
        FlashDataMap rest = now;
        rest.keyFunction[Key] = was.keyFunction[Key];
        std::memcpy(&rest.keyEvents[Key], &was.keyEvents[Key], sizeof rest.keyEvents[Key]);
        rest.macro[Key] = was.macro[Key];
        QVERIFY2(sameImage(rest, was), qPrintable(log + ": another key changed"));
        const QString held = MacroFolder::nameFromField(now.macro[Key].name, MacroRecord::MaxNameBytes);
        const QString heldBefore = MacroFolder::nameFromField(was.macro[Key].name, MacroRecord::MaxNameBytes);
        const bool bound = was.keyFunction[Key].kind == 6 && heldBefore == macro;
        switch (kind) {
        case Kind::Delete:
            QVERIFY2(held != macro && (!bound || now.keyFunction[Key].kind != 6),
                qPrintable(log + ": the key kept " + held));
            QVERIFY2(!QFileInfo::exists(MacroFolder::filePath(macro)), log.constData());
            break;
        case Kind::Rename:
            QCOMPARE(held + log, (bound ? newName : heldBefore) + log);
            QVERIFY2(QFileInfo::exists(MacroFolder::filePath(newName)), log.constData());
            QVERIFY2(!QFileInfo::exists(MacroFolder::filePath(macro)), log.constData());
            break;
        case Kind::Combination:
            QCOMPARE(int(now.keyFunction[Key].kind), 5);
            break;
        case Kind::RapidFire:
            QCOMPARE(int(now.keyFunction[Key].kind), 4);
            break;
        }
    }

    // The window back on the first mouse, on the receiver, after a round that pulled the
    // receiver out or paired the other mouse.
    void restore()
    {
        if (otherPaired) {
            otherPaired = false;
            firstMouseBack(log);
            if (QTest::currentTestFailed())
                return;
            if (mainPageActive == 1)
                settle();
        }
        if (mainPageActive == 1)
            return;
        QVERIFY(SimulationControl::plug(Receiver));
        openTheReceiver(butler);
        if (QTest::currentTestFailed())
            return;
        // The mouse kept the profile it was on.
        settle();
    }

    void start()
    {
        QTemporaryDir stepsFolder;
        writeFile(
            MacroFolder::filePath("steps", stepsFolder.path()), "1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        steps = MacroFile::load("steps", stepsFolder.path())->steps;
        emptyMacroFolder();
        startOnTheReceiver(&top, butler, log);
    }

private slots:
    // The mouse's profile button, another mouse paired to the receiver and the receiver
    // pulled out close each dialog unanswered: its answer was meant for profile 0 of the
    // first mouse.
    void closedWhenTheMouseOrProfileGoes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Event>("event");
        for (Kind kind : { Kind::Delete, Kind::Rename, Kind::Combination, Kind::RapidFire })
            for (Event event : { Event::ProfileButton, Event::OtherPaired, Event::Pulled })
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(KindNames[int(kind)], EventNames[int(event)])))
                    << kind << event;
    }
    void closedWhenTheMouseOrProfileGoes()
    {
        QFETCH(Kind, kind);
        QFETCH(Event, event);
        log = QTest::currentDataTag();
        start();
        if (QTest::currentTestFailed())
            return;
        bindOnTwoProfiles("Jump");
        if (QTest::currentTestFailed())
            return;
        bool closed = false;
        round(kind, event, "Jump", "Leap", &closed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(closed, "the dialog stayed open for what it was no longer shown");
        if (event == Event::Pulled)
            QVERIFY(!QApplication::activeModalWidget());
        // The macro is whole, and the profile it was asked about still holds it.
        QVERIFY(QFileInfo::exists(MacroFolder::filePath("Jump")));
        QVERIFY(!macroPage()->listWidgetHong->findItems("Jump", Qt::MatchExactly).isEmpty());
    }

    // The key page's notices about the mouse shown go with it too: the window is back
    // at the list, where they tell of nothing.
    void noticeClosedWhenTheReceiverIsPulled_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::newRow("the one left click") << "LeftButtonOnly";
        QTest::newRow("no macro to bind yet") << "MakeMacro";
        QTest::newRow("a short debounce time") << "LessThree";
    }
    void noticeClosedWhenTheReceiverIsPulled()
    {
        QFETCH(QString, notice);
        log = notice.toUtf8();
        start();
        if (QTest::currentTestFailed())
            return;
        bool closed = false;
        butler->setAnswer(notice, [&](QWidget *shown) {
            happen(Event::Pulled);
            QCoreApplication::processEvents();
            closed = !shown->isVisible();
            if (!closed)
                static_cast<QDialog *>(shown)->reject();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        if (notice == "LeftButtonOnly") {
            QTest::mouseClick(keyPage()->findChild<QAbstractButton *>("FireKey"), Qt::LeftButton);
        } else if (notice == "MakeMacro") {
            QTest::mouseClick(keyPage()->findChild<QAbstractButton *>("BackKey"), Qt::LeftButton);
            keyPage()->findChild<QAbstractButton *>("DPI_10")->click();
        } else {
            QVERIFY(chooseComboItem(keyPage()->findChild<QComboBox *>("Debunce"), 2));
        }
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(butler->seen.filter(notice), QStringList { notice });
        QVERIFY2(closed, "the notice stayed open over the device list");
    }

    // The macro list's menu goes with the receiver pulled out: its entries act on the
    // mouse shown.
    void macroMenuClosedWhenTheReceiverIsPulled()
    {
        log = "menu";
        start();
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("MacroButton"), Qt::LeftButton);
        QListWidget *list = macroPage()->listWidgetHong;
        bool shown = false;
        bool closed = false;
        QTimer::singleShot(0, list, [&] {
            shown = qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr;
            happen(Event::Pulled);
            QCoreApplication::processEvents();
            closed = !QApplication::activePopupWidget();
            if (QWidget *menu = QApplication::activePopupWidget())
                menu->close();
        });
        QMetaObject::invokeMethod(list, "customContextMenuRequested", Q_ARG(QPoint, QPoint(2, 2)));
        QVERIFY(shown);
        QVERIFY2(closed, "the menu stayed open over the device list");
    }

    // Dialogs opened and answered at random among profile switches, reads and the
    // receiver pulled out and put back: every answer lands on the profile its dialog
    // opened on, or nowhere.
    void dialogsAmongTheMousesChanges()
    {
        MixRun mix("PAGEDIALOGS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        start();
        for (mix.startRounds(30000); mix.nextRound();) {
            const QString macro = QStringLiteral("M%1").arg(mix.round());
            const Kind kind = Kind(random.bounded(4));
            const Event event = Event(random.bounded(6));
            log = QStringLiteral("seed %1, round %2: %3 with %4")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(KindNames[int(kind)], EventNames[int(event)])
                      .toUtf8();
            bindOnTwoProfiles(macro);
            if (QTest::currentTestFailed())
                break;
            bool closed = false;
            round(kind, event, macro, macro + QStringLiteral("b"), &closed);
            if (QTest::currentTestFailed())
                break;
            // Asked of a profile or mouse no longer shown, a dialog never answers.
            if (event == Event::ProfileButton || event == Event::OtherPaired || event == Event::Pulled)
                QVERIFY2(closed, qPrintable(log + ": the dialog stayed open"));
            if (event == Event::None)
                QVERIFY2(!closed, qPrintable(log + ": the dialog closed by itself"));
            qInfo("%s", log.constData());
            restore();
        }
        // The mix's budget only ends the rounds; how long they took is not held against a
        // limit: on a busy machine it grows with the load, not with the program. Each wait
        // has its own limit; a hang meets the suite's.
        QVERIFY2(mix.rounds() > 0, log.constData());
    }
};

QTEST_MAIN(TestPageDialogs)
#include "tst_pagedialogs.moc"
