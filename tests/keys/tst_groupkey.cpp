// The combination-key dialog: what it captures from the keyboard hook, what OK makes
// of the ticked modifiers and the captured keys, and that no way out leaves its hook.
#include "core/hub/Globals.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/KeyboardHook.h"
#include "core/settings/LanguageLoader.h"
#include "widgets/keys/GroupKey.h"

#include "ModalButler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using Codes = QVector<int>;
Q_DECLARE_METATYPE(Codes)

namespace
{
const int LShift = 0xA0, F1 = 0x70, F5 = 0x74, F10 = 0x79, Num1 = 0x61, NumPlus = 0x6B;
// A pause longer than the capture window.
const int Pause = -1;
} // namespace

// What OK does with what was entered.
enum Outcome { Confirmed, Ignored, TooMany, Refused };

class TestGroupKey : public QObject
{
    Q_OBJECT

    QLineEdit *edit(GroupKey &d) { return d.findChild<QLineEdit *>(QStringLiteral("lineEdit")); }
    QCheckBox *box(GroupKey &d, const char *name) { return d.findChild<QCheckBox *>(QLatin1String(name)); }
    QAbstractButton *button(GroupKey &d, const char *name)
    {
        return d.findChild<QAbstractButton *>(QLatin1String(name));
    }

private slots:
    void initTestCase() { LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language")); }
    void init()
    {
        ResetGlobals();
        Clock::setManual(true);
        KeyboardHook::setForegroundTest([] { return true; });
    }
    void cleanup()
    {
        Clock::setManual(false);
        KeyboardHook::setForegroundTest({});
    }

    // Presses as the hook reports them (repeats of a held key included).
    void capture_data()
    {
        QTest::addColumn<Codes>("presses");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three keys") << Codes { 'A', 'B', 'C' } << "A+B+C";
        QTest::newRow("a fourth key shows alone") << Codes { 'A', 'B', 'C', 'D' } << "D";
        QTest::newRow("held key once") << Codes { 'A', 'A', 'A' } << "A";
        QTest::newRow("name already shown") << Codes { 'A', 'B', 'A' } << "A+B";
        QTest::newRow("F1 after F10") << Codes { F10, F1 } << "F10+F1";
        QTest::newRow("1 after Num1") << Codes { Num1, '1' } << "Num1+1";
        QTest::newRow("Num+ is one key") << Codes { NumPlus, 'A', 'B' } << "Num++A+B";
        QTest::newRow("fourth after Num+") << Codes { NumPlus, 'A', 'B', 'C' } << "C";
        QTest::newRow("Shift shows nothing") << Codes { LShift, 'A' } << "A";
        QTest::newRow("Shift on three names empties") << Codes { 'A', 'B', 'C', LShift } << "";
        QTest::newRow("window counts from the first key") << Codes { 'A', 'B', Pause, 'C' } << "C";
        QTest::newRow("third key held until repeat") << Codes { 'A', 'B', 'C', 'C' } << "C";
        QTest::newRow("Esc and F12 are captured") << Codes { 0x1B, 0x7B } << "Esc+F12";
    }
    void capture()
    {
        QFETCH(Codes, presses);
        QFETCH(QString, shown);
        GroupKey dialog;
        for (int code : presses) {
            if (code == Pause) {
                Clock::advance(2001);
                continue;
            }
            dialog.UpdateCapslockTip(code, true, false);
            dialog.UpdateCapslockTip(code, false, false); // releases change nothing
        }
        QCOMPARE(edit(dialog)->text(), shown);
    }

    // What OK does: confirms a combination of known names; with nothing entered, does
    // nothing; with more than three names, shows the notice; with a name no key has
    // (a pasted "ctrl"), clears the entry. The last three leave the dialog open.
    void ok_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<Codes>("presses");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("result");
        QTest::newRow("modifiers first")
            << QStringList { "Win", "Shift" } << Codes { F5 } << "" << int(Confirmed) << "Shift+Win+F5";
        QTest::newRow("only Ctrl") << QStringList { "Ctrl" } << Codes {} << "" << int(Confirmed) << "Ctrl";
        QTest::newRow("nothing") << QStringList {} << Codes {} << "" << int(Ignored) << "";
        QTest::newRow("Num+ counts once") << QStringList { "Shift", "Ctrl" } << Codes { NumPlus } << ""
                                          << int(Confirmed) << "Shift+Ctrl+Num+";
        QTest::newRow("four keys") << QStringList { "Ctrl", "Alt" } << Codes { 'A', 'B' } << ""
                                   << int(TooMany) << "";
        QTest::newRow("pasted key name in upper case")
            << QStringList { "Ctrl" } << Codes {} << "x" << int(Confirmed) << "Ctrl+X";
        QTest::newRow("pasted name of no key")
            << QStringList {} << Codes {} << "ctrl+x" << int(Refused) << "";
        QTest::newRow("pasted empty name") << QStringList { "Alt" } << Codes {} << "+x" << int(Refused) << "";
        QTest::newRow("pasted text counts")
            << QStringList { "Alt", "Win" } << Codes {} << "a+b" << int(TooMany) << "";
    }
    void ok()
    {
        QFETCH(QStringList, ticked);
        QFETCH(Codes, presses);
        QFETCH(QString, pasted);
        QFETCH(int, outcome);
        QFETCH(QString, result);
        ModalButler butler;
        GroupKey dialog;
        dialog.show();
        for (const QString &name : ticked)
            box(dialog, qPrintable(name))->setChecked(true);
        for (int code : presses)
            dialog.UpdateCapslockTip(code, true, false);
        if (!pasted.isEmpty()) {
            edit(dialog)->setFocus();
            edit(dialog)->insert(pasted); // as a paste from the context menu: textEdited follows
            emit edit(dialog)->textEdited(edit(dialog)->text());
        }
        QTest::mouseClick(button(dialog, "NewHong"), Qt::LeftButton);
        QCOMPARE(dialog.confirmed, outcome == Confirmed);
        if (outcome == Confirmed) {
            QCOMPARE(dialog.keyText, result);
            QVERIFY(!dialog.isVisible());
            QVERIFY(!dialog.hookInstalled());
            QCOMPARE(butler.seen, QStringList());
            return;
        }
        // The dialog waits for another try, its ticks kept.
        QCOMPARE(butler.seen, outcome == TooMany ? QStringList({ "GroupMaxThree" }) : QStringList());
        QCOMPARE(edit(dialog)->text(), QString());
        QCOMPARE(dialog.keyText, QString());
        for (const QString &name : ticked)
            QVERIFY(box(dialog, qPrintable(name))->isChecked());
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.hookInstalled());
    }

    // Keys reach the field through the hook from the real window; Escape closes nothing.
    void capturesThroughTheWindow()
    {
        GroupKey dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto send = [&dialog](QEvent::Type type, int key, quint32 scan) {
            QKeyEvent event(type, key, Qt::NoModifier, scan, 0, 0);
            QApplication::sendEvent(dialog.windowHandle(), &event);
        };
        send(QEvent::KeyPress, Qt::Key_A, 38);
        send(QEvent::KeyPress, Qt::Key_B, 56);
        send(QEvent::KeyRelease, Qt::Key_B, 56);
        send(QEvent::KeyRelease, Qt::Key_A, 38);
        send(QEvent::KeyPress, Qt::Key_Escape, 9);
        send(QEvent::KeyRelease, Qt::Key_Escape, 9);
        QCOMPARE(edit(dialog)->text(), QStringLiteral("A+B+Esc"));
        QVERIFY(dialog.isVisible());
    }

    // OK, Cancel, the close button, a rejection and destruction all leave no hook.
    void everyEndRemovesTheHook_data()
    {
        QTest::addColumn<QString>("end");
        for (const char *end : { "NewHong", "NewHong_2", "CloseButton", "reject", "close", "destroy" })
            QTest::newRow(end) << QString(end);
    }
    void everyEndRemovesTheHook()
    {
        QFETCH(QString, end);
        QPointer<GroupKey> dialog = new GroupKey;
        QVERIFY(dialog->hookInstalled());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        if (end == "reject")
            dialog->reject();
        else if (end == "close")
            dialog->close();
        else if (end != "destroy") {
            // OK ends the dialog only with a key entered.
            if (end == "NewHong")
                box(*dialog, "Ctrl")->setChecked(true);
            QTest::mouseClick(button(*dialog, qPrintable(end)), Qt::LeftButton);
        }
        if (end != "destroy") {
            QVERIFY(!dialog->isVisible());
            QVERIFY(!dialog->hookInstalled());
        }
        // A key after the end reaches no dialog (a hook left behind would call a deleted one).
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        delete dialog;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0);
        QApplication::sendEvent(other.windowHandle(), &press);
    }
};

QTEST_MAIN(TestGroupKey)
#include "tst_groupkey.moc"
