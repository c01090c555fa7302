// Recording on the macro page: keys typed into our window while a recording runs
// become key steps with delay steps between them.
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

using namespace MacroPageFixture;

class TestMacroRecording : public QObject
{
    Q_OBJECT

    Macro *page = nullptr;

    QAbstractButton *button(const char *name) { return child(page, name); }
    // Through the window, as the platform delivers keys and the hook sees them.
    void key(Qt::Key k, bool down)
    {
        if (down)
            QTest::keyPress(page->windowHandle(), k);
        else
            QTest::keyRelease(page->windowHandle(), k);
    }

private slots:
    void initTestCase()
    {
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        KeyboardHook::setForegroundTest([] { return true; });
        Clock::setManual(true);
    }

    void init()
    {
        ResetGlobals();
        emptyMacroFolder();
        writeMacro("Jump", "1\r\n0x05 1 0\r\n");
        page = new Macro;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        clickMacro(*page, "Jump");
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
    }

    // k key steps give 2k - 1 rows, the first key without a delay before it, the
    // measured time between keys in the others; Stop restores the page.
    void recordsMeasuredDelays()
    {
        QSignalSpy navigation(PostMsg::Instance(), &PostMsg::SigStartRecord);
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);
        QVERIFY(macroRecording);
        QVERIFY(!page->listWidgetHong->isEnabled());
        QVERIFY(button("StopRecord")->isVisible());
        QCOMPARE(page->listWidgetKey->count(), 0); // a recording replaces the steps

        key(Qt::Key_A, true);
        Clock::advance(300);
        key(Qt::Key_A, false);
        Clock::advance(120000);
        key(Qt::Key_Space, true);
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "A", "300ms", "A^", "120000ms", "Space" }));

        QTest::mouseClick(button("StopRecord"), Qt::LeftButton);
        QVERIFY(!macroRecording);
        QVERIFY(!page->recordHook().isInstalled());
        QVERIFY(page->listWidgetHong->isEnabled());
        QVERIFY(button("StartRecord")->isVisible());
        QVERIFY(button("Save")->isEnabled());
        QCOMPARE(navigation.count(), 2);
        QCOMPARE(navigation.at(0).at(0).toInt(), 0);
        QCOMPARE(navigation.at(1).at(0).toInt(), 1);
        // Keys after Stop record nothing.
        key(Qt::Key_B, true);
        QCOMPARE(page->listWidgetKey->count(), 5);
    }

    // The default delay replaces the measured one; a held key's repeats are dropped,
    // but a real second press of a key after its release is taken.
    void defaultDelayAndRepeatedKeys()
    {
        QTest::mouseClick(child<QCheckBox>(page, "DefaultDelay"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>(page, "DefaultDelay")->isChecked());
        child<QSpinBox>(page, "DelayTime")->setValue(50);
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);

        key(Qt::Key_A, true);
        Clock::advance(700);
        key(Qt::Key_A, true); // auto-repeat of the held A
        key(Qt::Key_B, true);
        key(Qt::Key_A, false);
        key(Qt::Key_A, true);
        key(Qt::Key_B, true); // B is still held
        key(Qt::Key_A, false);
        QCOMPARE(itemTexts(page->listWidgetKey),
            QStringList({ "A", "50ms", "B", "50ms", "A^", "50ms", "A", "50ms", "A^" }));
    }

    // The 70th key step ends the recording with the notice; further keys add nothing
    // and the page keeps its recording look until Stop.
    void seventiethStepStops()
    {
        ModalButler butler;
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);
        for (int i = 0; i < 35; ++i) {
            key(Qt::Key_C, true);
            key(Qt::Key_C, false);
        }
        QCOMPARE(butler.seen, QStringList({ "KeyNumberLimit" }));
        QCOMPARE(page->listWidgetKey->count(), 139);
        QVERIFY(!macroRecording);
        QVERIFY(!page->recordHook().isInstalled());
        key(Qt::Key_D, true);
        QCOMPARE(page->listWidgetKey->count(), 139);
        QVERIFY(button("StopRecord")->isVisible());
        QVERIFY(!page->listWidgetHong->isEnabled());

        QTest::mouseClick(button("StopRecord"), Qt::LeftButton);
        QVERIFY(page->listWidgetHong->isEnabled());
        QCOMPARE(butler.seen, QStringList({ "KeyNumberLimit" }));
    }

    // Start and Stop are one place on the page: a double click on either acts once, so a
    // double click on Stop keeps what was recorded rather than starting afresh over it.
    void doubleClickOnTheRecordButtons()
    {
        auto doubleClick = [this](const char *name) {
            QWidget *b = button(name);
            QTest::mouseDClick(page->windowHandle(), Qt::LeftButton, {}, b->mapTo(page, b->rect().center()));
        };
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);
        key(Qt::Key_A, true);
        Clock::advance(25);
        key(Qt::Key_A, false);
        doubleClick("StopRecord");
        QVERIFY(!macroRecording);
        QVERIFY(button("StartRecord")->isVisible());
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "A", "25ms", "A^" }));
        QVERIFY(button("Save")->isEnabled());

        doubleClick("StartRecord");
        QVERIFY(macroRecording);
        QVERIFY(button("StopRecord")->isVisible());
        key(Qt::Key_C, true);
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "C" }));
        QTest::mouseClick(button("StopRecord"), Qt::LeftButton);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(readMacro("Jump"), QByteArray("1\r\n0x06 1 0\r\n"));
    }

    // A key without a name adds no step; the delay taken for it stays and the next
    // key gets none before it.
    void keyWithoutName()
    {
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);
        key(Qt::Key_A, true);
        Clock::advance(40);
        page->recordHook().HookProc(0, KeyboardHook::KeyDown, 0xB3); // play/pause: no name
        Clock::advance(40);
        key(Qt::Key_A, false);
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "A", "40ms", "A^" }));
    }

    // Start needs a selected macro; while recording the page's commands refuse, and
    // leaving the device ends the recording.
    void refusalsAndLeaving()
    {
        ModalButler butler;
        QString text;
        butler.setAnswer("ExeIsRun", [&text](QWidget *w) {
            text = w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        page->listWidgetHong->setCurrentRow(-1);
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);
        QCOMPARE(text, QString("Please select a macro first"));
        QVERIFY(!macroRecording);
        QCOMPARE(page->listWidgetKey->count(), 1);

        clickMacro(*page, "Jump");
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);
        key(Qt::Key_A, true);
        for (const char *command : { "NewHong", "DeleteHong", "Amend", "DeleteKey" }) {
            text.clear();
            QTest::mouseClick(button(command), Qt::LeftButton);
            QVERIFY2(text == "Please stop recording first", command);
        }
        QCOMPARE(page->listWidgetHong->count(), 1);
        QCOMPARE(readMacro("Jump"), QByteArray("1\r\n0x05 1 0\r\n"));

        QSignalSpy navigation(PostMsg::Instance(), &PostMsg::SigStartRecord);
        emit PostMsg::Instance()->SigSetMacroPage();
        QVERIFY(!macroRecording);
        QVERIFY(!page->recordHook().isInstalled());
        QVERIFY(page->listWidgetHong->isEnabled());
        QVERIFY(!button("StopRecord")->isVisible());
        // The recorded step is not saved yet.
        QVERIFY(button("Save")->isEnabled());
        QCOMPARE(navigation.count(), 1);
        // Also when no recording runs.
        emit PostMsg::Instance()->SigSetMacroPage();
        QCOMPARE(navigation.count(), 2);
        QCOMPARE(navigation.at(1).at(0).toInt(), 1);
    }

    // The keys being recorded are the macro's: Tab moves no focus, Space and Enter press
    // no button. Once stopped, the keys act on the page again.
    void recordedKeysDoNotActOnThePage()
    {
        QAbstractButton *newMacro = button("NewHong");
        newMacro->setFocus();
        QCOMPARE(page->focusWidget(), newMacro);
        QSignalSpy clicked(newMacro, &QAbstractButton::clicked);
        ModalButler butler;
        QTest::mouseClick(button("StartRecord"), Qt::LeftButton);
        for (Qt::Key k : { Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter }) {
            key(k, true);
            key(k, false);
        }
        QCOMPARE(page->listWidgetKey->count(), 15);
        QCOMPARE(page->focusWidget(), newMacro);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(butler.seen, QStringList());

        QTest::mouseClick(button("StopRecord"), Qt::LeftButton);
        newMacro->setFocus();
        key(Qt::Key_Tab, true);
        key(Qt::Key_Tab, false);
        QVERIFY(page->focusWidget() != newMacro);
        QCOMPARE(page->listWidgetKey->count(), 15);
    }
};

QTEST_MAIN(TestMacroRecording)
#include "tst_macrorecording.moc"
