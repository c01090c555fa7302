// The report-rate buttons against the simulated mouse: the code byte 0 of its settings
// takes, what the home page and the sensor page are told, and how a refused click
// puts the confirmed rate back.
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/SensorRate.h"

#include "HubRecorder.h"
#include "PanelMouse.h"
#include "SensorPanelFixture.h"

#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace
{
const char *const ButtonNames[] = { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ",
    "Button2000HZ", "Button4000HZ", "Button8000HZ" };
// What the mouse holds before each test: a rate byte no button writes.
const uint8_t StoredRate = 0x00;
} // namespace

class TestSensorRate : public QObject, SensorPanelFixture
{
    Q_OBJECT

    SensorRate *panel = nullptr;
    QList<QToolButton *> buttons;
    // "<button> on|off" for every toggle of a rate button.
    QStringList toggles;

    QToolButton *checkedButton() const
    {
        for (QToolButton *b : buttons) {
            if (b->isChecked())
                return b;
        }
        return nullptr;
    }
    QString checkedName() const
    {
        QToolButton *b = checkedButton();
        return b ? b->objectName() : QStringLiteral("none");
    }
    void click(int index) { QTest::mouseClick(buttons.at(index), Qt::LeftButton); }

private slots:
    void initTestCase() { QVERIFY(startMouse()); }

    void cleanupTestCase() { delete hub; }

    void init()
    {
        ResetGlobals();
        QVERIFY(openWindow([](FlashDataMap &image) { image.reportRate = StoredRate; }, 800, 200));
        panel = new SensorRate(window);
        panel->SetRateCapability(3);
        QVERIFY(showWindow());
        buttons.clear();
        toggles.clear();
        for (const char *name : ButtonNames) {
            QToolButton *b = panel->findChild<QToolButton *>(QLatin1String(name));
            QVERIFY2(b, name);
            buttons << b;
            connect(b, &QToolButton::toggled, this, [this, b](bool on) {
                toggles << b->objectName() + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
            });
        }
        hub->clear();
    }

    void cleanup() { delete window; }

    void clickWritesRate_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("125 Hz") << 0 << 0x08 << QStringList { "SigAddReport(125)", "SigHideModel(0)" };
        QTest::newRow("250 Hz") << 1 << 0x04 << QStringList { "SigAddReport(250)", "SigHideModel(0)" };
        QTest::newRow("500 Hz") << 2 << 0x02 << QStringList { "SigAddReport(500)", "SigHideModel(0)" };
        QTest::newRow("1000 Hz, already checked")
            << 3 << 0x01 << QStringList { "SigAddReport(1000)", "SigHideModel(0)" };
        QTest::newRow("2000 Hz") << 4 << 0x10 << QStringList { "SigAddReport(2000)", "SigHideModel(1)" };
        QTest::newRow("4000 Hz") << 5 << 0x20 << QStringList { "SigAddReport(4000)", "SigHideModel(1)" };
        QTest::newRow("8000 Hz") << 6 << 0x40 << QStringList { "SigAddReport(8000)", "SigHideModel(1)" };
    }

    // Online the mouse stores the rate's code, then the home page hears the rate and the
    // sensor page whether a fast rate is in force. The confirmed rate is the clicked one.
    void clickWritesRate()
    {
        QFETCH(int, index);
        QFETCH(int, code);
        QFETCH(QStringList, announced);
        panel->SetRate(3);
        hub->clear();

        click(index);

        QCOMPARE(int(mouse.stored().reportRate), code);
        QCOMPARE(int(flashDataMap.reportRate), code);
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(hub->log, announced);
        QCOMPARE(checkedName(), QLatin1String(ButtonNames[index]));

        // A refused click now comes back to the clicked rate.
        mouse.setOnline(false);
        click(index == 0 ? 1 : 0);
        QCOMPARE(checkedName(), QLatin1String(ButtonNames[index]));
    }

    void refusedClick_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("filling");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("offline") << true << false << QStringList { "SigMouseOffLineo(0)" };
        QTest::newRow("offline while the page fills") << true << true << QStringList();
        QTest::newRow("send refused") << false << false << QStringList { "SigMouseOffLineo(0)" };
    }

    // A refused click checks the confirmed rate again with the buttons silent, announces
    // it again, leaves the mouse and the image with the old code, and raises the offline
    // notice only when no page fills.
    void refusedClick()
    {
        QFETCH(bool, offline);
        QFETCH(bool, filling);
        QFETCH(QStringList, notices);
        panel->SetRate(3);
        toggles.clear();
        hub->clear();
        if (offline)
            mouse.setOnline(false);
        else
            SimulationControl::failNextSend();
        sensorPageLoading = filling;

        click(2);

        QCOMPARE(checkedName(), QStringLiteral("Button1000HZ"));
        QCOMPARE(toggles, (QStringList { "Button1000HZ off", "Button500HZ on" })); // the click's own
        QCOMPARE(int(mouse.stored().reportRate), int(StoredRate));
        QCOMPARE(int(flashDataMap.reportRate), int(StoredRate));
        QCOMPARE(hub->only({ "SigAddReport", "SigHideModel" }), QStringList { "SigAddReport(1000)" });
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), notices);
    }

    // Before any rate is confirmed a refused click only takes its button out again.
    void refusedBeforeFirstRate()
    {
        mouse.setOnline(false);
        click(2);
        QCOMPARE(checkedName(), QStringLiteral("none"));
        QCOMPARE(toggles, QStringList { "Button500HZ on" });
        QCOMPARE(hub->log, QStringList { "SigMouseOffLineo(0)" });

        // The group stays exclusive afterwards.
        panel->SetRate(0);
        panel->SetRate(1);
        QCOMPARE(checkedName(), QStringLiteral("Button250HZ"));
        QVERIFY(!buttons.at(0)->isChecked());
    }

    // Without input enabled a click writes nothing and keeps its button; the confirmed
    // rate stays, and a refused click later goes back to it.
    void inputDisabled()
    {
        panel->SetRate(3);
        uiInputEnabled = false;
        hub->clear();
        click(5);
        QCOMPARE(checkedName(), QStringLiteral("Button4000HZ"));
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(hub->log, QStringList());

        uiInputEnabled = true;
        mouse.setOnline(false);
        click(0);
        QCOMPARE(checkedName(), QStringLiteral("Button1000HZ"));
    }

    void capability_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<bool>>("fastShown"); // 2000, 4000, 8000 Hz
        QTest::newRow("0") << 0 << QList<bool> { false, false, false };
        QTest::newRow("1") << 1 << QList<bool> { true, true, false };
        QTest::newRow("2") << 2 << QList<bool> { true, false, false };
        QTest::newRow("3") << 3 << QList<bool> { true, true, true };
        QTest::newRow("4 changes nothing") << 4 << QList<bool> { true, false, false };
        QTest::newRow("-1 changes nothing") << -1 << QList<bool> { true, false, false };
    }

    // The capability shows or hides the fast rates only; the slow ones always show and
    // hiding moves no button.
    void capability()
    {
        QFETCH(int, level);
        QFETCH(QList<bool>, fastShown);
        panel->SetRateCapability(2);
        panel->SetRateCapability(level);
        for (int i = 0; i < 7; ++i) {
            const bool shown = i < 4 || fastShown.at(i - 4);
            QVERIFY2(buttons.at(i)->isVisible() == shown, ButtonNames[i]);
            QCOMPARE(buttons.at(i)->geometry(), QRect(100 * i, 51, 74, 26));
        }
    }

    // The device's rate shows even on a hidden button; showing writes nothing and tells
    // the sensor page nothing. An index without a button changes nothing.
    void setRate()
    {
        panel->SetRateCapability(0);
        panel->SetRate(6);
        QVERIFY(buttons.at(6)->isChecked());
        QVERIFY(!buttons.at(6)->isVisible());
        QCOMPARE(hub->log, QStringList { "SigAddReport(8000)" });

        panel->SetRate(7);
        panel->SetRate(-1);
        QCOMPARE(checkedName(), QStringLiteral("Button8000HZ"));
        QCOMPARE(hub->log, QStringList { "SigAddReport(8000)" });
        QCOMPARE(PanelMouse::sends(), 0);

        // 8000 Hz is still the confirmed rate.
        mouse.setOnline(false);
        click(0);
        QCOMPARE(checkedName(), QStringLiteral("Button8000HZ"));
    }

    // Title and buttons drawn with pictures that exist and the colours of Config.ini.
    void skin()
    {
        panel->SetText(QStringLiteral("Report rate"));
        QLabel *title = panel->findChild<QLabel *>(QStringLiteral("label"));
        QCOMPARE(title->text(), QStringLiteral("Report rate"));
        QCOMPARE(title->styleSheet(), QStringLiteral("QLabel{color: rgb(220,224,232;);}"));
        const QString sheet = buttons.at(0)->styleSheet();
        QVERIFY(sheet.contains(QStringLiteral("color: rgb(235,238,245;)")));
        QStringList missing;
        const QStringList pictures = sheetPictures(sheet, &missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        QCOMPARE(pictures, QStringList({ "Sensor/ReportRate.png", "Sensor/ReportRateClick.png" }));
        for (QToolButton *b : buttons)
            QCOMPARE(b->styleSheet(), sheet);
    }
};

QTEST_MAIN(TestSensorRate)
#include "tst_sensorrate.moc"
