// The three sensor switches (ripple control, angle snapping, motion sync) against the
// simulated mouse: the byte each one writes, and how a refused click flips it back.
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/MotionSync.h"
#include "widgets/sensor/RippeControl.h"
#include "widgets/sensor/StraightLine.h"

#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"
#include "SensorPanelFixture.h"
#include "TextFit.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstddef>

namespace
{
// The switch's byte before each test: neither on nor off.
const uint8_t StoredByte = 0x5A;

SwitchPanel *makePanel(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("RippeControl"))
        return new RippeControl(parent);
    if (name == QLatin1String("StraightLine"))
        return new StraightLine(parent);
    return new MotionSync(parent);
}
} // namespace

class TestSwitchPanels : public QObject, SensorPanelFixture
{
    Q_OBJECT

    SwitchPanel *panel = nullptr;
    QToolButton *button = nullptr;
    int offset = -1;

    static void addPanelColumns()
    {
        QTest::addColumn<QString>("panelName");
        QTest::addColumn<int>("byteOffset");
    }
    static const QList<QPair<QString, int>> &panels()
    {
        static const QList<QPair<QString, int>> all {
            { "RippeControl", int(offsetof(FlashDataMap, rippleControl)) },
            { "StraightLine", int(offsetof(FlashDataMap, angleSnapping)) },
            { "MotionSync", int(offsetof(FlashDataMap, motionSync)) },
        };
        return all;
    }

    // Builds the row's panel over a mouse whose switch byte is StoredByte.
    void open()
    {
        QFETCH(QString, panelName);
        QFETCH(int, byteOffset);
        offset = byteOffset;
        QVERIFY(openWindow([&](FlashDataMap &image) { image.bytes()[byteOffset] = StoredByte; }, 300, 100));
        panel = makePanel(panelName, window);
        QVERIFY(showWindow());
        button = panel->findChild<QToolButton *>(panelName + QStringLiteral("_2"));
        QVERIFY(button);
        hub->clear();
    }

private slots:
    void initTestCase() { QVERIFY(startMouse()); }

    void cleanupTestCase() { delete hub; }

    void init()
    {
        ResetGlobals();
        window = nullptr;
    }

    void cleanup() { delete window; }

    void clickWrites_data()
    {
        addPanelColumns();
        QTest::addColumn<bool>("startOn");
        for (const auto &p : panels()) {
            QTest::newRow(qPrintable(p.first + " on")) << p.first << p.second << false;
            QTest::newRow(qPrintable(p.first + " off")) << p.first << p.second << true;
        }
    }

    // Online a click writes 1 for on and 0 for off into the switch's own byte, and the
    // switch keeps its new state. The switches tell no other page anything.
    void clickWrites()
    {
        QFETCH(bool, startOn);
        open();
        panel->SetChecked(startOn);
        FlashDataMap expected = mouse.stored();
        expected.bytes()[offset] = startOn ? 0 : 1;

        QTest::mouseClick(button, Qt::LeftButton);

        // That byte and no other.
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(byteAt(flashDataMap, offset), startOn ? 0 : 1);
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(button->isChecked(), !startOn);
        QCOMPARE(hub->log, QStringList());
    }

    void refusedClick_data()
    {
        addPanelColumns();
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("filling");
        QTest::addColumn<QStringList>("notices");
        for (const auto &p : panels()) {
            QTest::newRow(qPrintable(p.first + " offline"))
                << p.first << p.second << true << false << QStringList { "SigMouseOffLineo(0)" };
            QTest::newRow(qPrintable(p.first + " offline while the page fills"))
                << p.first << p.second << true << true << QStringList();
            QTest::newRow(qPrintable(p.first + " send refused"))
                << p.first << p.second << false << false << QStringList { "SigMouseOffLineo(0)" };
        }
    }

    // A refused click flips the switch back without a second toggle, leaves the byte
    // as it was in the mouse and the image, and raises the offline notice unless a page
    // fills.
    void refusedClick()
    {
        QFETCH(bool, offline);
        QFETCH(bool, filling);
        QFETCH(QStringList, notices);
        open();
        if (offline)
            mouse.setOnline(false);
        else
            SimulationControl::failNextSend();
        sensorPageLoading = filling;
        QSignalSpy toggled(button, &QToolButton::toggled);

        QTest::mouseClick(button, Qt::LeftButton);

        QVERIFY(!button->isChecked());
        QCOMPARE(toggled.count(), 1); // the click's own
        QCOMPARE(byteAt(mouse.stored(), offset), int(StoredByte));
        QCOMPARE(byteAt(flashDataMap, offset), int(StoredByte));
        QCOMPARE(hub->log, notices);
    }

    void shownStateAndInput_data()
    {
        addPanelColumns();
        for (const auto &p : panels())
            QTest::newRow(qPrintable(p.first)) << p.first << p.second;
    }

    // Showing the device's state writes nothing; without input enabled a click keeps
    // its new state and writes nothing either.
    void shownStateAndInput()
    {
        open();
        panel->SetChecked(true);
        QVERIFY(button->isChecked());
        uiInputEnabled = false;
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->isChecked());
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(byteAt(mouse.stored(), offset), int(StoredByte));
    }

    void tipsPosition_data()
    {
        addPanelColumns();
        QTest::addColumn<QString>("title");
        for (const auto &panel : panels()) {
            for (const char *title : { "Ripple control", "波纹控制", "Motion Sync with a long title" })
                QTest::newRow(qPrintable(panel.first + ", " + QString::fromUtf8(title)))
                    << panel.first << panel.second << QString::fromUtf8(title);
        }
    }

    // The tips icon follows the end of the title, whatever its length, on the title's line.
    void tipsPosition()
    {
        QFETCH(QString, title);
        open();
        panel->SetText(title);
        QCOMPARE(iconAfterTitleFault(panel->findChild<QLabel *>(QStringLiteral("label_2")),
                     panel->findChild<QLabel *>(QStringLiteral("label"))),
            QString());
    }

    void look_data() { shownStateAndInput_data(); }

    // Title, tips and switch pictures: texts set, pictures that exist, the title in the
    // label colour of Config.ini.
    void look()
    {
        QFETCH(QString, panelName);
        open();
        panel->SetText(QStringLiteral("Title"));
        panel->SetTips(QStringLiteral("Explained"));
        QLabel *title = panel->findChild<QLabel *>(QStringLiteral("label"));
        QLabel *tips = panel->findChild<QLabel *>(QStringLiteral("label_2"));
        QCOMPARE(title->text(), QStringLiteral("Title"));
        QCOMPARE(tips->toolTip(), QStringLiteral("Explained"));
        QCOMPARE(title->styleSheet(), QStringLiteral("QLabel{color: rgb(220,224,232;);}"));
        QStringList pictures;
        const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        for (const QString &sheet : { button->styleSheet(), tips->styleSheet() }) {
            auto it = url.globalMatch(sheet);
            while (it.hasNext()) {
                const QString file = it.next().captured(1);
                QVERIFY2(QFile::exists(file), qPrintable(file));
                pictures << file.section(QLatin1Char('/'), -2);
            }
        }
        QCOMPARE(pictures, QStringList({ "Sensor/Close.png", "Sensor/Open.png", "Sensor/Tips.png" }));
        QVERIFY(button->styleSheet().startsWith(QLatin1Char('#') + panelName + QStringLiteral("_2{")));
        QVERIFY(button->styleSheet().contains(QLatin1Char('#') + panelName + QStringLiteral("_2:checked {")));
    }
};

QTEST_MAIN(TestSwitchPanels)
#include "tst_switchpanels.moc"
