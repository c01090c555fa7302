/*
 * Checks what the name question, the delay entry and the key entry take, refuse and hand back to
 * their caller. Tests build a dialog on the stack, find its widgets by object name, send clicks
 * and keys, and read public result fields such as enteredName, delayTime, keyName and accepted.
 * initTestCase() has to load the language files first, because the expected texts are the English
 * ones. Where a dialog runs in exec(), which blocks, its answer is registered with ModalButler
 * beforehand and a ModalDeadline watches for a hang.
 */
#include "widgets/macro/AddDelayTime.h"
#include "widgets/macro/QuestionDialog.h"
#include "widgets/macro/addKey.h"

#include "ModalButler.h"
#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace
{
// Ends the run when a widget is missing: QVERIFY cannot be used in a function that returns a
// value, and callers dereference the result.
template <typename T> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// A key as the platform delivers it: to the dialog's window, then on to the focused widget.
void platformKey(
    QWidget *dialog, QEvent::Type type, int key, quint32 scanCode = 0, const QString &text = QString())
{
    // The window handle exists only once the native window does, so the dialog has to be shown
    // first. sendEvent() delivers at once, so the result can be checked on the next line.
    QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text);
    QApplication::sendEvent(dialog->windowHandle(), &event);
}

void platformClick(QWidget *dialog, int key, quint32 scanCode = 0, const QString &text = QString())
{
    platformKey(dialog, QEvent::KeyPress, key, scanCode, text);
    platformKey(dialog, QEvent::KeyRelease, key, scanCode, text);
}

// Activation is asynchronous, and keys sent before it may be lost. A failed QVERIFY leaves only
// this helper; the calling test is marked as failed but runs on.
void showActive(QWidget *dialog)
{
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
}
} // namespace

// The three small dialogs of the macro editor, driven through their widgets.
class TestMacroDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Pinned before any dialog is built: the 300 by 140 pixels expected in questionTexts()
        // belong to this screen.
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        languageIndex = 0;
    }

    void questionTexts()
    {
        QuestionDialog dialog;
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QString("Please create a macro first"));
        dialog.SetQuestionText(1);
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QString("Please enter a macro name"));
        dialog.SetQuestionText(0);
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QString("Please select a macro first"));
        QCOMPARE(child<QToolButton>(&dialog, "NewHong")->text(), QString("OK"));
        QCOMPARE(child<QToolButton>(&dialog, "NewHong_2")->text(), QString("Cancel"));
        QCOMPARE(dialog.size(), QSize(300, 140));
    }

    // The limit is 30 bytes of UTF-8, not 30 characters. U+5B8F takes 3 bytes, so 10 of the 11
    // fit. The emoji takes 4: after 27 letters it would end at byte 31 and is dropped whole, after
    // 26 it ends at byte 30 and stays. Spaces are removed, also the one inside the name.
    void pastedNamesAreCutOnWholeCharacters_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("31 ASCII") << QString(31, 'a') << QString(30, 'a');
        QTest::newRow("11 CJK, 33 bytes") << QString(11, QChar(0x5B8F)) << QString(10, QChar(0x5B8F));
        QTest::newRow("emoji across byte 30") << QString(27, 'a') + emoji << QString(27, 'a');
        QTest::newRow("emoji up to byte 30") << QString(26, 'a') + emoji << QString(26, 'a') + emoji;
        QTest::newRow("trailing space joins") << "my macro "
                                              << "mymacro";
    }
    void pastedNamesAreCutOnWholeCharacters()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QuestionDialog dialog;
        showActive(&dialog);
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), shown);
        // Both numbers count UTF-16 units, so 26 letters and the emoji give 28.
        QCOMPARE(edit->cursorPosition(), shown.size());
    }

    // For these ASCII characters the character code equals the Qt key code, so one int column can
    // hold both the characters and Qt::Key_Minus.
    void refusedCharacters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char c : QByteArray("-=[];',./`\\*+"))
            QTest::newRow(QByteArray(1, c).constData()) << int(c) << 0;
        QTest::newRow("keypad minus") << int(Qt::Key_Minus) << int(Qt::KeypadModifier);
    }
    void refusedCharacters()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QuestionDialog dialog;
        showActive(&dialog);
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        // Typed first to show that the field takes input, so an unchanged text means the key was
        // refused.
        QTest::keyClicks(edit, "ab");
        QTest::keyClick(edit, char(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), QString("ab"));
    }

    void inputMethodCommits()
    {
        QuestionDialog dialog;
        showActive(&dialog);
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        // An input method delivers text without key events, so this path is separate from
        // refusedCharacters(). The commits go to one field in turn; had either of the first two
        // been taken, the final text would be longer.
        for (const QString &commit : { QString("，"), QString("。"), QString("，，") }) {
            QInputMethodEvent event;
            event.setCommitString(commit);
            QApplication::sendEvent(edit, &event);
        }
        // Only a refused character on its own is refused.
        QCOMPARE(edit->text(), QString("，，"));
    }

    void shiftLocksTheField()
    {
        QuestionDialog dialog;
        showActive(&dialog);
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        WAIT_VERIFY(edit->hasFocus());
        QTest::keyPress(edit, Qt::Key_Shift);
        QVERIFY(!edit->isEnabled());
        QTest::keyClicks(edit, "AB");
        QCOMPARE(edit->text(), QString());
        // The release goes to the dialog, because the disabled field gets no key events. The
        // dialog has to unlock the field and give the focus back so that typing can go on.
        QTest::keyRelease(&dialog, Qt::Key_Shift);
        QVERIFY(edit->isEnabled());
        WAIT_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, "ab");
        QCOMPARE(edit->text(), QString("ab"));
    }

    // A plain QDialog closes on Escape, and Return presses its default button; here both keys must
    // leave the question open and hand no name back.
    void escapeAndReturnKeepTheQuestionOpen()
    {
        QuestionDialog dialog;
        showActive(&dialog);
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        QTest::keyClicks(edit, "Jump");
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.enteredName.isEmpty());
    }

    void questionAnswers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("OK") << "NewHong"
                            << "Jump";
        QTest::newRow("Cancel") << "NewHong_2"
                                << "";
        QTest::newRow("close") << "CloseButton"
                               << "";
    }
    void questionAnswers()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QuestionDialog dialog;
        ModalButler butler;
        // Registered before exec(), which blocks until the dialog closes; the answer runs inside
        // it.
        butler.setAnswer("QuestionDialog", [button](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>("lineEdit"), "Jump");
            QTest::mouseClick(w->findChild<QToolButton *>(button), Qt::LeftButton);
        });
        ModalDeadline deadline(&dialog);
        // exec() returns Rejected for OK too, so enteredName, not the return value, tells whether
        // a name was given. The return value cannot show a dialog that hung either, hence the
        // deadline check.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY2(!deadline.expired(), "the question stayed open");
        QCOMPARE(butler.seen, QStringList({ "QuestionDialog" }));
        QCOMPARE(dialog.enteredName, name);
    }

    // The value is held within 10 to 65535. In "70000" the last 0 would exceed the maximum and is
    // refused, leaving 7000; "5" may be the start of a larger number, so it can be typed, and
    // becomes 10 on OK. When not accepted, the delay stays 0 although 250 was typed.
    void delayEntry_data()
    {
        QTest::addColumn<QString>("typed"); // empty: untouched
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("delay");
        QTest::newRow("OK untouched") << ""
                                      << "NewHong" << true << 10;
        QTest::newRow("OK 250") << "250"
                                << "NewHong" << true << 250;
        QTest::newRow("above the maximum") << "70000"
                                           << "NewHong" << true << 7000;
        QTest::newRow("65535") << "65535"
                               << "NewHong" << true << 65535;
        QTest::newRow("below the minimum") << "5"
                                           << "NewHong" << true << 10;
        QTest::newRow("Cancel") << "250"
                                << "NewHong_2" << false << 0;
        QTest::newRow("close") << "250"
                               << "CloseButton" << false << 0;
        QTest::newRow("Escape") << "250"
                                << "" << false << 0;
    }
    void delayEntry()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        QFETCH(int, delay);
        AddDelayTime dialog;
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QString("Please enter the delay (ms)"));
        showActive(&dialog);
        auto *spin = child<QSpinBox>(&dialog, "spinBox");
        QCOMPARE(spin->minimum(), 10);
        QCOMPARE(spin->maximum(), 65535);
        if (!typed.isEmpty()) {
            // Typing must replace the 10 shown at first, not add digits to it.
            spin->selectAll();
            QTest::keyClicks(spin, typed);
        }
        // The row without a button stands for Escape, which closes this dialog, unlike the name
        // question.
        if (button.isEmpty())
            QTest::keyClick(spin, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QToolButton>(&dialog, qPrintable(button)), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.accepted, accepted);
        QCOMPARE(dialog.delayTime, delay);
    }

    // The key code alone cannot tell left from right: Qt::Key_Shift with scan code 50 is LShift,
    // with 62, as in keyEntryAnswers(), RShift. Esc and Enter are captured like other keys instead
    // of closing the dialog, and the media key has no name, so the text becomes empty.
    void keyEntryCapturesKeysAndStaysOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<QString>("name");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 9u << "Esc";
        QTest::newRow("F12") << int(Qt::Key_F12) << 96u << "F12";
        QTest::newRow("Enter") << int(Qt::Key_Return) << 36u << "Enter";
        QTest::newRow("left Shift") << int(Qt::Key_Shift) << 50u << "LShift";
        QTest::newRow("right Alt") << int(Qt::Key_Alt) << 108u << "RAlt";
        QTest::newRow("left arrow") << int(Qt::Key_Left) << 113u << QString(QChar(0x2190));
        QTest::newRow("media key") << int(Qt::Key_VolumeUp) << 123u << "";
    }
    void keyEntryCapturesKeysAndStaysOpen()
    {
        QFETCH(int, key);
        QFETCH(quint32, scanCode);
        QFETCH(QString, name);
        addKey dialog;
        showActive(&dialog);
        auto *edit = child<QLineEdit>(&dialog, "lineEdit");
        // An A comes first, so that the empty name of the media key is seen to replace something.
        platformClick(&dialog, Qt::Key_A, 38, "a");
        QCOMPARE(edit->text(), QString("A"));
        platformClick(&dialog, key, scanCode);
        QCOMPARE(edit->text(), name);
        QCOMPARE(dialog.keyName, name);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.hook().isInstalled());
        QVERIFY(!dialog.accepted);
    }

    void keyEntryAnswers_data()
    {
        QTest::addColumn<QString>("button"); // empty: closed by the window system
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("OK") << "NewHong" << int(QDialog::Accepted) << true;
        QTest::newRow("Cancel") << "NewHong_2" << int(QDialog::Rejected) << false;
        QTest::newRow("close button") << "CloseButton" << int(QDialog::Rejected) << false;
        QTest::newRow("window system") << "" << int(QDialog::Rejected) << false;
    }
    void keyEntryAnswers()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(bool, accepted);
        addKey dialog;
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QString("Please press a key"));
        ModalButler butler;
        bool installedWhileOpen = false;
        butler.setAnswer("addKey", [&](QWidget *w) {
            // Read before the click, because the hook must be gone once exec() has returned.
            installedWhileOpen = dialog.hook().isInstalled();
            // Keys reach only the window in front: the butler may answer before the
            // window system has activated the dialog.
            QVERIFY(QTest::qWaitForWindowActive(w));
            platformClick(w, Qt::Key_Shift, 62);
            if (button.isEmpty())
                w->close();
            else
                QTest::mouseClick(w->findChild<QToolButton *>(button), Qt::LeftButton);
        });
        ModalDeadline deadline(&dialog);
        QCOMPARE(dialog.exec(), result);
        QVERIFY2(!deadline.expired(), "the key entry stayed open");
        QVERIFY(installedWhileOpen);
        QCOMPARE(dialog.accepted, accepted);
        // The captured name stays even after Cancel or close, so a caller has to look at accepted
        // before using it.
        QCOMPARE(dialog.keyName, QString("RShift"));
        // The hook has to go when the dialog ends, not when the object is destroyed: dialog is
        // still alive here.
        QVERIFY2(!dialog.hook().isInstalled(), "the hook outlived the dialog's end");

        // A later dialog captures with a hook of its own; the ended one hears nothing.
        addKey next;
        showActive(&next);
        platformClick(&next, Qt::Key_B, 56, "b");
        QCOMPARE(next.keyName, QString("B"));
        QCOMPARE(dialog.keyName, QString("RShift"));
    }

    // OK needs no key: the dialog is accepted with an empty name, which a caller has to expect.
    void okBeforeAnyKeyGivesAnEmptyName()
    {
        addKey dialog;
        showActive(&dialog);
        QTest::mouseClick(child<QToolButton>(&dialog, "NewHong"), Qt::LeftButton);
        QVERIFY(dialog.accepted);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.keyName.isEmpty());
    }
};

QTEST_MAIN(TestMacroDialogs)
#include "tst_macrodialogs.moc"
