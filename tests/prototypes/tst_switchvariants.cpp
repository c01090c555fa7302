// The second forms of the three sensor switches against the simulated mouse: the byte
// each click writes, and that a refused click keeps the user's state.
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/prototypes/MotionSyncB.h"
#include "widgets/prototypes/RippeControlB.h"
#include "widgets/prototypes/StraightLineB.h"

#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <cstddef>

namespace
{
// Neither of the two values a click can write (0 and 1), so a byte still at 0x5A shows that
// nothing was written.
const uint8_t StoredByte = 0x5A;

// A name that matches neither test gives MotionSyncB, so a new panel needs its own branch here as
// well as a row in addPanels(). The parent widget owns the result.
SwitchVariant *makePanel(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("RippeControl"))
        return new RippeControlB(parent);
    if (name == QLatin1String("StraightLine"))
        return new StraightLineB(parent);
    return new MotionSyncB(parent);
}
} // namespace

// Each test runs once per data row: the row names the panel and its byte, open() builds that panel
// over a freshly prepared mouse, and the test then clicks the button and compares the stored
// image, the send count and the recorded notices.
class TestSwitchVariants : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    HubRecorder *hub = nullptr;
    QWidget *window = nullptr;
    SwitchVariant *panel = nullptr;
    QToolButton *button = nullptr;
    // Position of the panel's byte in FlashDataMap, valid only once open() has read it from the
    // row.
    int offset = -1;

    // Reads panelName and byteOffset from the current row, so the data function of every test that
    // calls it must supply both columns.
    void open()
    {
        QFETCH(QString, panelName);
        QFETCH(int, byteOffset);
        offset = byteOffset;
        QVERIFY(mouse.prepare([&](FlashDataMap &image) { image.bytes()[byteOffset] = StoredByte; }));
        window = new QWidget;
        panel = makePanel(panelName, window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The row's name serves twice: it picks the class in makePanel() and, with "_2" added,
        // finds the button, as in "MotionSync_2".
        button = panel->findChild<QToolButton *>(panelName + QStringLiteral("_2"));
        QVERIFY(button);
        // Cleared last, so the log holds only what the test itself causes, not what building and
        // showing the panel raised.
        hub->clear();
    }

    static void addPanels()
    {
        QTest::addColumn<QString>("panelName");
        QTest::addColumn<int>("byteOffset");
        // offsetof yields a size_t; the cast matches the int column, whose type Qt Test checks.
        QTest::newRow("RippeControlB") << "RippeControl" << int(offsetof(FlashDataMap, rippleControl));
        QTest::newRow("StraightLineB") << "StraightLine" << int(offsetof(FlashDataMap, angleSnapping));
        QTest::newRow("MotionSyncB") << "MotionSync" << int(offsetof(FlashDataMap, motionSync));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mouse.start());
        hub = new HubRecorder;
    }
    void cleanupTestCase() { delete hub; }
    void init()
    {
        // Tests leave uiInputEnabled or sensorPageLoading changed, so the globals are reset before
        // each one.
        ResetGlobals();
        // If open() stops before it makes a window, cleanup() then deletes null instead of the
        // previous test's window a second time.
        window = nullptr;
    }
    // The panel and its button go with the window as its children.
    void cleanup() { delete window; }

    void clicksWriteOnAndOff_data() { addPanels(); }

    // On writes 1 and off writes 0 into the switch's own byte and no other; showing a
    // state by program writes nothing.
    void clicksWriteOnAndOff()
    {
        open();
        // Starting from checked makes the first click the one that turns the switch off: the byte
        // goes from 0x5A to 0, then to 1.
        panel->SetChecked(true);
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(byteAt(mouse.stored(), offset), int(StoredByte));

        // The whole image is compared with this copy, in which just the one byte is changed, so a
        // stray write elsewhere fails too.
        FlashDataMap expected = mouse.stored();
        expected.bytes()[offset] = 0;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));

        expected.bytes()[offset] = 1;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(PanelMouse::sends(), 2);
        QCOMPARE(hub->log, QStringList());
    }

    void refusedClickKeepsTheNewState_data()
    {
        QTest::addColumn<QString>("panelName");
        QTest::addColumn<int>("byteOffset");
        QTest::addColumn<bool>("filling");
        QTest::addColumn<QStringList>("notices");
        const int ripple = int(offsetof(FlashDataMap, rippleControl));
        const int motion = int(offsetof(FlashDataMap, motionSync));
        QTest::newRow("offline") << "RippeControl" << ripple << false
                                 << QStringList { "SigMouseOffLineo(0)" };
        // With sensorPageLoading set, the same refusal is expected to raise no notice.
        QTest::newRow("offline while a page fills") << "MotionSync" << motion << true << QStringList();
    }

    // Unlike the sensor page's switch, a refused write leaves the switch where the
    // user put it; the device keeps its byte and the writer raises the notice.
    void refusedClickKeepsTheNewState()
    {
        QFETCH(bool, filling);
        QFETCH(QStringList, notices);
        open();
        // Only after open(), so that the click alone meets the offline mouse.
        mouse.setOnline(false);
        sensorPageLoading = filling;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QCOMPARE(byteAt(mouse.stored(), offset), int(StoredByte));
        QCOMPARE(hub->log, notices);
    }

    void inputDisabledWritesNothing_data() { addPanels(); }

    void inputDisabledWritesNothing()
    {
        open();
        // The flag holds back the write, not the button: the click still checks it.
        uiInputEnabled = false;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(byteAt(mouse.stored(), offset), int(StoredByte));
    }

    void look_data() { addPanels(); }

    // The tooltip sits on the title itself; the pictures named by the skin exist.
    void look()
    {
        open();
        panel->SetText(QStringLiteral("Title"));
        panel->SetTips(QStringLiteral("Explained"));
        QLabel *title = panel->findChild<QLabel *>(QStringLiteral("label"));
        QCOMPARE(title->text(), QStringLiteral("Title"));
        QCOMPARE(title->toolTip(), QStringLiteral("Explained"));
        QCOMPARE(title->styleSheet(), QStringLiteral("QLabel{color: rgb(220,224,232;);}"));
        QStringList pictures;
        // Captures what stands between "url(" and ")" in the button's style sheet.
        auto it = QRegularExpression(QStringLiteral("url\\(([^)]+)\\)")).globalMatch(button->styleSheet());
        while (it.hasNext()) {
            const QString file = it.next().captured(1);
            QVERIFY2(QFile::exists(file), qPrintable(file));
            // Keeps the last two parts of the path, so "a/b/Sensor/Open.png" becomes
            // "Sensor/Open.png" and the folder before them does not matter.
            pictures << file.section(QLatin1Char('/'), -2);
        }
        // The order is that of the style sheet. A sheet without pictures, which would pass the
        // loop unchecked, fails here.
        QCOMPARE(pictures, QStringList({ "Sensor/Close.png", "Sensor/Open.png" }));
    }
};

QTEST_MAIN(TestSwitchVariants)
#include "tst_switchvariants.moc"
