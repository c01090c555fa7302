// The macro page in the whole window, against the simulated receiver: a recording
// that the window's return to the device list overtakes.
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "core/hub/Globals.h"
#include "core/platform/Clock.h"
#include "core/platform/KeyboardHook.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>

using namespace MacroPageFixture;

namespace
{
const QByteArray Receiver("sim:receiver4:0");
} // namespace

class TestMacroPageWindow : public QObject
{
    Q_OBJECT

    DialogMain *top = nullptr;
    ModalButler *butler = nullptr;
    QTemporaryDir *bin = nullptr;

    QAbstractButton *button(const char *name)
    {
        return top->findChild<QAbstractButton *>(QLatin1String(name));
    }
    void key(Qt::Key k)
    {
        QTest::keyPress(top->windowHandle(), k);
        QTest::keyRelease(top->windowHandle(), k);
    }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        KeyboardHook::setForegroundTest([] { return true; });
        butler = new ModalButler;
    }

    void cleanupTestCase()
    {
        KeyboardHook::setForegroundTest({});
        delete butler;
    }

    void init()
    {
        startWindowTest(butler, &bin);
        emptyMacroFolder();
        writeMacro("Jump", "1\r\n0x05 1 0\r\n");
    }

    void cleanup() { endWindowTest(&top, &bin); }

    // The receiver pulled out while a recording runs, or stands at its step limit: the
    // window goes back to the list as the back arrow takes it there. The recording ends,
    // its steps stay to be saved, and the device opened next has its pages and keyboard.
    void deviceGoneDuringARecording_data()
    {
        QTest::addColumn<int>("keys"); // typed, each pressed and released
        QTest::newRow("running") << 1;
        QTest::newRow("at its limit") << 35;
    }
    void deviceGoneDuringARecording()
    {
        QFETCH(int, keys);
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        clickTheOneTile(top, butler);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(button("MacroButton"), Qt::LeftButton);
        Macro *macros = top->findChild<Macro *>();
        QVERIFY(macros);
        clickMacro(*macros, "Jump");
        QTest::mouseClick(child(macros, "StartRecord"), Qt::LeftButton);
        if (keys == 35)
            butler->setAnswer("KeyNumberLimit", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        for (int i = 0; i < keys; ++i)
            key(i % 2 ? Qt::Key_B : Qt::Key_C);
        const QStringList recorded = itemTexts(macros->listWidgetKey);
        QCOMPARE(recorded.size(), 4 * keys - 1);
        QVERIFY(!button("SensorButton")->isEnabled());

        QVERIFY(SimulationControl::unplug(Receiver));
        QTRY_COMPARE(mainPageActive, 0);
        QTRY_COMPARE(tileButtons.size(), 0);
        QVERIFY(!macroRecording);
        QVERIFY(!macros->recordHook().isInstalled());
        QVERIFY(child(macros, "StopRecord")->isHidden());
        QVERIFY(macros->listWidgetHong->isEnabled());
        QVERIFY(child(macros, "Save")->isEnabled());

        QVERIFY(SimulationControl::plug(Receiver));
        QTRY_COMPARE(tileButtons.size(), 1);
        butler->clear();
        clickTheOneTile(top, butler);
        if (QTest::currentTestFailed())
            return;
        for (const char *page : { "ButtonMain", "SensorButton", "MacroButton" })
            QVERIFY2(button(page)->isEnabled(), page);
        QTest::mouseClick(button("MacroButton"), Qt::LeftButton);
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), QString("Jump"));
        key(Qt::Key_D);
        QCOMPARE(itemTexts(macros->listWidgetKey), recorded);
        QVERIFY(child(macros, "StartRecord")->isVisible());
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QVERIFY(readMacro("Jump").startsWith("1\r\n0x06 1 0\r\n"));
    }
};

QTEST_MAIN(TestMacroPageWindow)
#include "tst_macropagewindow.moc"
