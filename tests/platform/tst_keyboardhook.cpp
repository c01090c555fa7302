/*
 * Feeds keys to KeyboardHook at three depths: raw messages straight into HookProc(), single Qt key
 * events through virtualKeyOf() and messageOf(), and events sent to a real window with hooks
 * installed. Each hook's callback, set by record(), appends what it is told to a vector that is
 * compared with the expected reports in order. The foreground test is shared by all hooks, while
 * the key memory belongs to one hook. The two variants differ in how they treat the Sys messages
 * and in whether the focused widget still gets the key.
 */
#include "WaitUntil.h"
#include "core/platform/KeyboardHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace
{
struct Report {
    int key;
    bool down;
    bool repeat;
    bool operator==(const Report &o) const { return key == o.key && down == o.down && repeat == o.repeat; }
};
using Reports = QVector<Report>;
// (message, virtual key)
using Messages = QVector<QPair<unsigned, quint32>>;

// Found by QCOMPARE to print a differing report; Qt Test frees the returned string with delete[],
// which is why it comes from qstrdup().
char *toString(const Report &r)
{
    return qstrdup(qPrintable(QStringLiteral("(%1, %2, %3)").arg(r.key).arg(r.down).arg(r.repeat)));
}

constexpr unsigned Down = KeyboardHook::KeyDown;
constexpr unsigned Up = KeyboardHook::KeyUp;
constexpr unsigned SysDown = KeyboardHook::SysKeyDown;
constexpr unsigned SysUp = KeyboardHook::SysKeyUp;
constexpr quint32 A = 65, B = 66, LAlt = 164, F10 = 121;

// The callback keeps a reference to the vector, so the vector must outlive the last event the hook
// can report.
void record(KeyboardHook &hook, Reports &reports)
{
    hook.callback = [&reports](int key, bool down, bool repeat) { reports.append({ key, down, repeat }); };
}
} // namespace

// Needed for addColumn and QFETCH. The macro has to stand outside the unnamed namespace, and the
// alias keeps the comma of QPair out of its argument.
Q_DECLARE_METATYPE(Reports)
Q_DECLARE_METATYPE(Messages)
Q_DECLARE_METATYPE(KeyboardHook::Variant)

// The keyboard hook: its key memory on message sequences, the translation of the
// platform's key events, and instances that never share anything.
class TestKeyboardHook : public QObject
{
    Q_OBJECT
private slots:
    // Runs after a failed row too, where the test returned early with its own foreground test
    // still set.
    void cleanup() { KeyboardHook::setForegroundTest({}); }

    void stateMachine_data()
    {
        QTest::addColumn<KeyboardHook::Variant>("variant");
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<Reports>("reports");
        for (const auto variant : { KeyboardHook::Variant::KeyEntry, KeyboardHook::Variant::Recorder }) {
            const char *v = variant == KeyboardHook::Variant::KeyEntry ? "entry: " : "recorder: ";
            QTest::newRow(qPrintable(QString(v) + "press and release"))
                << variant << Messages { { Down, A }, { Up, A } }
                << Reports { { A, true, false }, { A, false, false } };
            QTest::newRow(qPrintable(QString(v) + "held"))
                << variant << Messages { { Down, A }, { Down, A }, { Down, A }, { Up, A } }
                << Reports { { A, true, false }, { A, true, true }, { A, true, true }, { A, false, false } };
            // The hook remembers a single key. A's release comes in between, so B's next down
            // counts as new though B was never let go, and only the down after that is a repeat.
            QTest::newRow(qPrintable(QString(v) + "A down, B down, A up, B repeats"))
                << variant << Messages { { Down, A }, { Down, B }, { Up, A }, { Down, B }, { Down, B } }
                << Reports { { A, true, false }, { B, true, false }, { A, false, false }, { B, true, false },
                       { B, true, true } };
        }
        // SysKeyUp does not end the memory of Alt: the release is reported with repeat set, and
        // the second press, though a new one, is a repeat as well.
        QTest::newRow("recorder: Alt alone twice")
            << KeyboardHook::Variant::Recorder
            << Messages { { SysDown, LAlt }, { SysUp, LAlt }, { SysDown, LAlt } }
            << Reports { { LAlt, true, false }, { LAlt, false, true }, { LAlt, true, true } };
        // Sys messages leave this variant's down flag as the last plain message set it. After A's
        // release it is false, so Alt's press reports down as false; after B's press it is true,
        // so F10 reports true. Repeat still follows the key: Alt's second message has it set.
        QTest::newRow("entry: Alt alone keeps the flag before it")
            << KeyboardHook::Variant::KeyEntry
            << Messages { { Down, A }, { Up, A }, { SysDown, LAlt }, { SysUp, LAlt }, { Down, B },
                   { SysDown, F10 } }
            << Reports { { A, true, false }, { A, false, false }, { LAlt, false, false },
                   { LAlt, false, true }, { B, true, false }, { F10, true, false } };
    }
    void stateMachine()
    {
        QFETCH(KeyboardHook::Variant, variant);
        QFETCH(Messages, messages);
        QFETCH(Reports, reports);
        // The messages go in directly, without Install() or a window, so being in front is simply
        // declared.
        KeyboardHook::setForegroundTest([] { return true; });
        KeyboardHook hook(variant);
        Reports seen;
        record(hook, seen);
        for (const auto &m : messages)
            hook.HookProc(KeyboardHook::ActionCode, m.first, m.second);
        QCOMPARE(seen, reports);
    }

    void nothingWhileAnotherApplicationIsInFront()
    {
        KeyboardHook hook;
        Reports seen;
        record(hook, seen);
        KeyboardHook::setForegroundTest([] { return true; });
        hook.HookProc(KeyboardHook::ActionCode, Down, A);
        KeyboardHook::setForegroundTest([] { return false; });
        hook.HookProc(KeyboardHook::ActionCode, Up, A);
        hook.HookProc(KeyboardHook::ActionCode, Down, B);
        QCOMPARE(seen, Reports({ { A, true, false } }));
        // The dropped messages do not touch the memory either: A still counts as down although its
        // release came.
        QCOMPARE(hook.lastKey, A);
        QVERIFY(hook.keyDown);
    }

    // Key events as the platform delivers them: to our window first, then on to the
    // focused widget, which still gets every key.
    void platformEventsReportedOnceAndPassedOn_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("vk");
        QTest::addColumn<unsigned>("message");
        QTest::newRow("A") << int(Qt::Key_A) << 0 << 38u << 65 << Down;
        // The Qt key is the shifted sign, yet the result is the code of the digit key, 49.
        QTest::newRow("shifted 1") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 10u << 49 << Down;
        // Both Shift keys have the same Qt key; only the scan code separates 160 from 161.
        QTest::newRow("left Shift") << int(Qt::Key_Shift) << 0 << 50u << 160 << Down;
        QTest::newRow("right Shift") << int(Qt::Key_Shift) << 0 << 62u << 161 << Down;
        QTest::newRow("right Ctrl") << int(Qt::Key_Control) << 0 << 105u << 163 << Down;
        QTest::newRow("left Alt") << int(Qt::Key_Alt) << 0 << 64u << 164 << SysDown;
        QTest::newRow("right Alt") << int(Qt::Key_Alt) << 0 << 108u << 165 << SysDown;
        QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier) << 38u << 65 << SysDown;
        // Alt makes a key a Sys message, but not together with Ctrl; F10 is one even without Alt.
        QTest::newRow("Ctrl+Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier | Qt::ControlModifier) << 38u
                                    << 65 << Down;
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << 76u << 121 << SysDown;
        QTest::newRow("keypad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << 87u << 97 << Down;
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 86u << 107 << Down;
        QTest::newRow("keypad 5 without Num Lock")
            << int(Qt::Key_Clear) << int(Qt::KeypadModifier) << 84u << 12 << Down;
        QTest::newRow("left arrow") << int(Qt::Key_Left) << 0 << 113u << 37 << Down;
        QTest::newRow("volume up") << int(Qt::Key_VolumeUp) << 0 << 123u << 175 << Down;
        QTest::newRow("unknown") << int(Qt::Key_Launch0) << 0 << 0u << 255 << Down;
    }
    void platformEventsReportedOnceAndPassedOn()
    {
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(int, vk);
        QFETCH(unsigned, message);

        // The native virtual key and native modifiers are 0, so the result can come only from the
        // Qt key, the modifiers and the scan code.
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0);
        QCOMPARE(int(KeyboardHook::virtualKeyOf(&press)), vk);
        QCOMPARE(KeyboardHook::messageOf(&press, quint32(vk)), message);
    }

    void throughTheWindow()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        layout->addWidget(edit);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        WAIT_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);

        KeyboardHook recorder(KeyboardHook::Variant::Recorder);
        KeyboardHook entry(KeyboardHook::Variant::KeyEntry);
        Reports byRecorder, byEntry;
        record(recorder, byRecorder);
        record(entry, byEntry);
        recorder.Install();
        recorder.Install(); // a second install keeps the one installation
        entry.Install();

        auto send
            = [&window](QEvent::Type type, int key, const QString &text, bool autoRepeat, quint32 scan) {
                  QKeyEvent event(type, key, Qt::NoModifier, scan, 0, 0, text, autoRepeat);
                  // Sent to the QWindow, as the platform does, and not to the line edit: from
                  // there Qt passes it on to the focused widget.
                  QApplication::sendEvent(window.windowHandle(), &event);
              };
        send(QEvent::KeyPress, Qt::Key_A, "a", false, 38);
        // Auto-repeat arrives as release/press pairs: the releases are dropped.
        send(QEvent::KeyRelease, Qt::Key_A, "a", true, 38);
        send(QEvent::KeyPress, Qt::Key_A, "a", true, 38);
        send(QEvent::KeyRelease, Qt::Key_A, "a", false, 38);
        const Reports expected { { A, true, false }, { A, true, true }, { A, false, false } };
        QCOMPARE(byRecorder, expected);
        QCOMPARE(byEntry, expected);
        // The recorder's keys are the macro's: the focused field got none of them.
        QCOMPARE(edit->text(), QString());

        // Removing one instance leaves the other, with its own memory.
        entry.Uninstall();
        entry.Uninstall();
        send(QEvent::KeyPress, Qt::Key_Shift, QString(), false, 62);
        QCOMPARE(byEntry.size(), 3);
        QCOMPARE(byRecorder.last(), Report({ 161, true, false }));
        QCOMPARE(recorder.lastKey, 161u);
        // The Shift went only to the recorder, and nothing of A is left in this memory.
        QCOMPARE(entry.lastKey, 0u);

        // Another application in front: nothing is reported.
        KeyboardHook::setForegroundTest([] { return false; });
        send(QEvent::KeyRelease, Qt::Key_Shift, QString(), false, 62);
        // Three reports for A and one for the Shift press; the Shift release did not become a
        // fifth.
        QCOMPARE(byRecorder.size(), 4);

        // Gone with its owner: events after the hook's end reach no callback.
        KeyboardHook::setForegroundTest({});
        {
            KeyboardHook shortLived;
            shortLived.callback = [](int, bool, bool) { QFAIL("a removed hook was called"); };
            shortLived.Install();
        }
        // B still reaches the recorder, which shows that the event did pass through the hooks
        // while the removed one kept silent.
        send(QEvent::KeyPress, Qt::Key_B, "b", false, 56);
        QCOMPARE(byRecorder.last(), Report({ int(B), true, false }));

        // The key entry variant consumes nothing: the field gets the key it reported.
        recorder.Uninstall();
        entry.Install();
        send(QEvent::KeyPress, Qt::Key_A, "a", false, 38);
        QCOMPARE(byEntry.last(), Report({ int(A), true, false }));
        // The single letter also shows that no earlier key reached the field, the b included.
        QCOMPARE(edit->text(), QString("a"));
    }
};

QTEST_MAIN(TestKeyboardHook)
#include "tst_keyboardhook.moc"
