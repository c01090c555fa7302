// Editing the steps of a macro on the page: the insert-event list, Amend, Delete,
// the delay and count boxes, and Save with the file it writes and what it reports.
#include "ComboChoice.h"
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "widgets/macro/AddDelayTime.h"
#include "widgets/macro/addKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

using namespace MacroPageFixture;

namespace
{
// "A" a press, "A^" a release, "10ms" a delay.
MacroSteps stepsOf(const QStringList &texts)
{
    // A trailing "^" becomes the step's kind and is cut from its text: "A^" gives { "A", Release
    // }. A delay such as "10ms" has no mark, so it passes through whole and is tagged Press.
    MacroSteps steps;
    for (QString text : texts) {
        const bool release = text.endsWith('^');
        if (release)
            text.chop(1);
        steps.append({ text, release ? MacroStep::Release : MacroStep::Press });
    }
    return steps;
}
} // namespace

// Drives a real macro page through its widgets: each test writes macro files, opens the page on
// them, edits by mouse or combo box, then compares the step list, the Save button, the file and
// the signals sent. Page and butler are made afresh for each data row, so no row depends on the
// one before.
class TestMacroStepEditing : public QObject
{
    Q_OBJECT

    Macro *page = nullptr;
    // Answers dialogs by name and lists in `seen` those that opened, in order. An answer has to be
    // set before the action that opens its dialog.
    ModalButler *butler = nullptr;

    // The tests choose entries by index: 1 press, 2 release, 3 delay, 4 to 8 the mouse buttons.
    // Reordering the combo box breaks them.
    QComboBox *events() { return child<QComboBox>(page, "ChooseEvent"); }
    QAbstractButton *button(const char *name) { return child(page, name); }

    // The page showing macro "Jump" with these steps, row `row` selected (-1: none).
    void openWith(const QStringList &steps, int row, const QByteArray &firstLine = "1")
    {
        // The files come before the page, which lists the macros it finds when it is made. "Other"
        // is there to switch to, so that a test can leave "Jump" and come back.
        writeMacro("Jump", MacroFile::fileBytes(QString::fromLatin1(firstLine), stepsOf(steps)));
        writeMacro("Other", "2\r\n0x06 1 0\r\n");
        page = new Macro;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        clickMacro(*page, "Jump");
        // A failed check in this helper returns from the helper alone; the calling test runs on,
        // so the first failure reported is the one to read.
        QCOMPARE(itemTexts(page->listWidgetKey), steps);
        if (row >= 0)
            clickStep(*page, row);
        // Opening and selecting must leave Save inactive. Without this start, a later check that
        // Save is active would not show that the edit caused it.
        QVERIFY(!button("Save")->isEnabled());
    }

    void answerKey(const QString &name)
    {
        // The name is captured by value because the lambda runs later, when the dialog opens and
        // this method has long returned. It sets keyName directly, with no key pressed, then
        // clicks the dialog's button.
        butler->setAnswer("addKey", [name](QWidget *w) {
            static_cast<addKey *>(w)->keyName = name;
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
    }
    void answerDelay(int ms)
    {
        butler->setAnswer("AddDelayTime", [ms](QWidget *w) {
            w->findChild<QSpinBox *>("spinBox")->setValue(ms);
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
    }

private slots:
    void initTestCase()
    {
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
    }

    // QtTest runs this before each data row as well as each plain test. The globals are reset
    // first, so that the input flag set next stands.
    void init()
    {
        ResetGlobals();
        uiInputEnabled = true;
        emptyMacroFolder();
        butler = new ModalButler;
    }

    // Runs after a failed test too, perhaps before a page was made; deleting null does nothing.
    // Setting the pointers back to null keeps the next cleanup from deleting the same object
    // twice.
    void cleanup()
    {
        delete page;
        page = nullptr;
        delete butler;
        butler = nullptr;
    }

    void insertKey_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("entry"); // 1 press, 2 release
        QTest::addColumn<QStringList>("expected");
        const QStringList five { "A", "10ms", "A^", "10ms", "C" };
        // With nothing selected the key goes to the end and its delay follows it; with the last
        // row selected the delay goes in first, to part the new key from the old one.
        QTest::newRow("none selected: appended")
            << QStringList { "A", "10ms", "A^" } << -1 << 1 << QStringList { "A", "10ms", "A^", "B", "10ms" };
        QTest::newRow("last row: delay first")
            << QStringList { "A", "10ms", "A^" } << 2 << 2 << QStringList { "A", "10ms", "A^", "10ms", "B^" };
        // The delay after "A" stays with it: B lands at row 2, not row 1, and brings its own 10ms
        // to stand before "A^".
        QTest::newRow("row 0") << five << 0 << 1
                               << QStringList { "A", "10ms", "B", "10ms", "A^", "10ms", "C" };
        // Row 0 is also the last row here, yet the delay follows the key: the rule for row 0 wins
        // over the one for the last row.
        QTest::newRow("row 0 of one") << QStringList { "A" } << 0 << 1 << QStringList { "A", "B", "10ms" };
        QTest::newRow("delay row") << five << 3 << 2
                                   << QStringList { "A", "10ms", "A^", "10ms", "B^", "10ms", "C" };
        // Row 2 is "A^" and its delay is row 3, so B goes in at row 4 and its new delay at row 5,
        // ahead of "C".
        QTest::newRow("key row: after its delay")
            << five << 2 << 1 << QStringList { "A", "10ms", "A^", "10ms", "B", "10ms", "C" };
    }
    void insertKey()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, row);
        QFETCH(int, entry);
        QFETCH(QStringList, expected);
        openWith(steps, row);
        answerKey("B");
        QVERIFY(chooseComboItem(events(), entry));
        QCOMPARE(butler->seen, QStringList { "addKey" });
        QCOMPARE(itemTexts(page->listWidgetKey), expected);
        QVERIFY(button("Save")->isEnabled());
        QVERIFY(page->saving.stepsChanged);
        QCOMPARE(events()->currentIndex(), entry);
    }

    void insertClick_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("entry"); // 4..8: left, right, middle, forward, back
        QTest::addColumn<QStringList>("expected");
        const QStringList five { "A", "10ms", "A^", "10ms", "C" };
        const QString l = "Left button";
        // A click is a press, a delay and a release. With no step before or after it, no further
        // delay is added.
        QTest::newRow("empty list") << QStringList {} << -1 << 4 << QStringList { l, "10ms", l + "^" };
        // "A" has no delay after it, so one is added before the click; without a step behind it,
        // the click gets none at its end.
        QTest::newRow("none selected")
            << QStringList { "A" } << -1 << 4 << QStringList { "A", "10ms", l, "10ms", l + "^" };
        // The delay at row 1 already parts "A" from the click, so the new delay goes behind the
        // click, before "A^".
        QTest::newRow("row 0") << QStringList { "A", "10ms", "A^" } << 0 << 5
                               << QStringList { "A", "10ms", "Right button", "10ms", "Right button^", "10ms",
                                      "A^" };
        QTest::newRow("delay row") << five << 1 << 6
                                   << QStringList { "A", "10ms", "Middle button", "10ms", "Middle button^",
                                          "10ms", "A^", "10ms", "C" };
        QTest::newRow("key row") << five << 2 << 8
                                 << QStringList { "A", "10ms", "A^", "10ms", "Back button", "10ms",
                                        "Back button^", "10ms", "C" };
        QTest::newRow("last row") << five << 4 << 7
                                  << QStringList { "A", "10ms", "A^", "10ms", "C", "10ms", "Forward button",
                                         "10ms", "Forward button^" };
    }
    void insertClick()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, row);
        QFETCH(int, entry);
        QFETCH(QStringList, expected);
        openWith(steps, row);
        QVERIFY(chooseComboItem(events(), entry));
        QCOMPARE(itemTexts(page->listWidgetKey), expected);
        QVERIFY(button("Save")->isEnabled());
        // Saved as mouse buttons: they read back as the same steps.
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        // Leaving "Jump" and returning makes the page read the file again; comparing at once would
        // check just the list still on screen.
        clickMacro(*page, "Other");
        clickMacro(*page, "Jump");
        QCOMPARE(itemTexts(page->listWidgetKey), expected);
    }

    void insertDelay_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("current");
        const QStringList three { "A", "10ms", "A^" };
        // The list stays as it was, but insertDelay() expects Save active and the steps marked as
        // changed for this row too.
        QTest::newRow("row 0: nothing") << three << 0 << three << 0;
        // The delay belongs before the selected key: row 1 goes from 10ms to 200ms, and the
        // selection moves from row 2 to that delay.
        QTest::newRow("key after a delay: replaces it")
            << three << 2 << QStringList { "A", "200ms", "A^" } << 1;
        // No delay stands between the keys, so 200ms takes row 1 and pushes "B" to row 2; the
        // current row 1 is then the new delay.
        QTest::newRow("key after a key: inserted before")
            << QStringList { "A", "B" } << 1 << QStringList { "A", "200ms", "B" } << 1;
        QTest::newRow("delay row: replaced") << three << 1 << QStringList { "A", "200ms", "A^" } << 1;
    }
    void insertDelay()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        QFETCH(int, current);
        openWith(steps, row);
        answerDelay(200);
        QVERIFY(chooseComboItem(events(), 3));
        QCOMPARE(itemTexts(page->listWidgetKey), expected);
        QCOMPARE(page->listWidgetKey->currentRow(), current);
        QVERIFY(button("Save")->isEnabled());
        QVERIFY(page->saving.stepsChanged);
    }

    // A delay needs a selected step; a cancelled dialog changes nothing.
    void insertRefused()
    {
        openWith({ "A", "10ms", "A^" }, -1);
        answerDelay(200);
        QVERIFY(chooseComboItem(events(), 3));
        // The name is filled in before the dialog is rejected, so the test fails if the page goes
        // by keyName and not by the dialog's result.
        butler->setAnswer("addKey", [](QWidget *w) {
            static_cast<addKey *>(w)->keyName = "B";
            static_cast<QDialog *>(w)->reject();
        });
        QVERIFY(chooseComboItem(events(), 1));
        QCOMPARE(butler->seen, QStringList({ "AddDelayTime", "addKey" }));
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "A", "10ms", "A^" }));
        QVERIFY(!button("Save")->isEnabled());
        QVERIFY(!page->saving.stepsChanged);
    }

    void deleteStep_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("current");
        const QStringList five { "A", "10ms", "A^", "10ms", "C" };
        // Three steps are cleared together even with no row selected; the last data row shows that
        // five steps need a selection.
        QTest::newRow("three or fewer: all")
            << QStringList { "A", "10ms", "A^" } << -1 << QStringList {} << -1;
        // Steps go in pairs of key and delay. Deleting row 1 takes rows 0 and 1, and the selection
        // lands on "A^", now row 0.
        QTest::newRow("delay: with the key before") << five << 1 << QStringList { "A^", "10ms", "C" } << 0;
        QTest::newRow("key: with its delay") << five << 2 << QStringList { "A", "10ms", "C" } << 2;
        QTest::newRow("first key") << five << 0 << QStringList { "A^", "10ms", "C" } << 0;
        // The last key has no delay after it, so the one before goes with it: rows 3 and 4 are
        // removed and row 2 is selected.
        QTest::newRow("last row: the last two") << five << 4 << QStringList { "A", "10ms", "A^" } << 2;
        QTest::newRow("nothing selected") << five << -1 << five << -1;
    }
    void deleteStep()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, row);
        QFETCH(QStringList, expected);
        QFETCH(int, current);
        openWith(steps, row);
        QTest::mouseClick(button("DeleteKey"), Qt::LeftButton);
        QCOMPARE(itemTexts(page->listWidgetKey), expected);
        QCOMPARE(page->listWidgetKey->currentRow(), current);
        // Save follows a real change: in the row where nothing is selected the list stays the same
        // and Save stays inactive.
        QCOMPARE(button("Save")->isEnabled(), expected != steps);
    }

    // Amend keeps the step's kind: a release stays a release; a delay takes the new time.
    void amend()
    {
        openWith({ "A", "10ms", "A^" }, 2);
        answerKey("B");
        QTest::mouseClick(button("Amend"), Qt::LeftButton);
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "A", "10ms", "B^" }));
        QVERIFY(page->saving.stepsChanged);
        QVERIFY(button("Save")->isEnabled());
        clickStep(*page, 1);
        answerDelay(300);
        QTest::mouseClick(button("Amend"), Qt::LeftButton);
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "A", "300ms", "B^" }));
        QCOMPARE(butler->seen, QStringList({ "addKey", "AddDelayTime" }));
    }

    // `option` is the check box's object name. The values 253 to 255 stand for repeat modes, while
    // a count is written as itself, here 7.
    void saveWritesTheFile_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("until released") << "ReUntilLoose" << QByteArray("254");
        QTest::newRow("until any pressed") << "ReUntilClick" << QByteArray("255");
        QTest::newRow("until pressed again") << "ReUntil" << QByteArray("253");
        QTest::newRow("seven times") << "ReNumber" << QByteArray("7");
    }
    void saveWritesTheFile()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, firstLine);
        // The file starts with "3", which no data row expects, so the first line can't match
        // unless the chosen option was written.
        openWith({ "A", "10ms", "A^" }, 2, "3");
        QVERIFY(chooseComboItem(events(), 4));
        QTest::mouseClick(child<QCheckBox>(page, option.toLatin1()), Qt::LeftButton);
        if (option == "ReNumber")
            page->NumberEdit->setValue(7);
        QVERIFY(button("Save")->isEnabled());
        // Made after the edits, so it counts just what the save reports.
        QSignalSpy updates(PostMsg::Instance(), &PostMsg::SigUpDataMacro);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        // In a step line the last number is 0 for a press and 1 for a release. The click was added
        // after the last row, so a 10ms line comes before it.
        QCOMPARE(readMacro("Jump"),
            firstLine + "\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n10ms\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        QVERIFY(!button("Save")->isEnabled());
        // Steps first, then the repeat mode.
        QCOMPARE(updates.count(), 2);
        QCOMPARE(updates.at(0), QVariantList({ "Jump", 0 }));
        QCOMPARE(updates.at(1), QVariantList({ "Jump", 1 }));
        // Nothing changed since: the file is written, nothing reported.
        QTest::mouseClick(button("Save"), Qt::LeftButton); // disabled: no click
        QCOMPARE(updates.count(), 2);
    }

    // The marks outlive a change of macro: the next save reports them for the
    // macro then selected. Choosing a repeat option makes Save active, selecting a
    // macro inactive.
    void marksFollowTheNextSave()
    {
        openWith({ "A" }, -1);
        QTest::mouseClick(child<QCheckBox>(page, "ReUntil"), Qt::LeftButton);
        QVERIFY(button("Save")->isEnabled());
        clickMacro(*page, "Other");
        QVERIFY(!button("Save")->isEnabled());
        QVERIFY(page->saving.modeChanged);
        // Selecting "Other" made Save inactive; changing the count activates it again, so the
        // click below counts.
        page->NumberEdit->setValue(3);
        QSignalSpy updates(PostMsg::Instance(), &PostMsg::SigUpDataMacro);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0), QVariantList({ "Other", 1 }));
        QCOMPARE(readMacro("Other"), QByteArray("3\r\n0x06 1 0\r\n"));
        // The option chosen for "Jump" was never saved, so its file is still as openWith() wrote
        // it.
        QCOMPARE(readMacro("Jump"), MacroFile::fileBytes("1", stepsOf({ "A" })));
    }

    // More key steps than a mouse key holds: the file keeps them all, the user is
    // told once; at 70 nothing is said.
    void saveOverTheLimitTellsOnce()
    {
        // Builds 71 presses of "A" with a delay between neighbours: 71 + 70 = 141 rows, one key
        // step over the limit.
        QStringList steps;
        for (int i = 0; i < 71; ++i)
            steps << (i ? QStringList { "10ms", "A" } : QStringList { "A" });
        openWith(steps, -1);
        // Changing the count from 1 to 2 activates Save without touching the steps, hence the
        // single report expected below.
        page->NumberEdit->setValue(2);
        QSignalSpy updates(PostMsg::Instance(), &PostMsg::SigUpDataMacro);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(butler->seen, QStringList({ "KeyNumberLimit" }));
        QCOMPARE(readMacro("Jump").count("0x04 1 0"), 71);
        QCOMPARE(updates.count(), 1);

        // Deleting the last row also takes the delay before it, rows 140 and 139, which leaves
        // exactly 70 key steps.
        clickStep(*page, page->listWidgetKey->count() - 1);
        QTest::mouseClick(button("DeleteKey"), Qt::LeftButton);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(readMacro("Jump").count("0x04 1 0"), 70);
        QCOMPARE(butler->seen, QStringList({ "KeyNumberLimit" }));
    }

    void delayBoxCaps()
    {
        openWith({}, -1);
        QSpinBox *delay = child<QSpinBox>(page, "DelayTime");
        QCOMPARE(delay->value(), 10);
        // Selects the 10 so that typing replaces it. A plain spin box maximum would refuse the
        // last digit and stay at 7000; the box is expected to take the number and cap it.
        delay->selectAll();
        QTest::keyClicks(delay, "70000");
        QCOMPARE(delay->value(), 65535);
    }

    // Escape and F12 reaching the page do nothing: the window stays, the steps too.
    void escapeDoesNothing()
    {
        // A step is selected so that a key acting on the selection would show in the list.
        openWith({ "A" }, 0);
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Escape);
        QTest::keyClick(page, Qt::Key_F12);
        QVERIFY(page->isVisible());
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "A" }));
        QVERIFY(butler->seen.isEmpty());
    }
};

// Supplies main() with the application object widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestMacroStepEditing)
#include "tst_macrostepediting.moc"
