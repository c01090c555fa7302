// The sensor page's fill shows report rate and lift-off distance on its panels, which
// tell the home page: each value once, as the device holds it, and nothing written back.
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/Sensor.h"

#include "HubRecorder.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

// Drives a shown Sensor page with small flash images or bare rate codes, then compares the
// messages HubRecorder caught, the state of the page's widgets and the simulation's call counts.
// One recorder serves the whole run, while init() and cleanup() give each test function and data
// row its own page. The device's side comes from the global currentDevice, so a test sets that
// before it calls a page slot. The checks follow the slot call without waiting, so the page must
// have announced and shown everything by the time the slot returns.
class TestSensorPageAnnouncements : public QObject
{
    Q_OBJECT

    HubRecorder *hub = nullptr;
    Sensor *page = nullptr;

    // Searches only inside frameRate and stops at the first checked button; "none" stands for no
    // button checked, which the row with an unknown rate code expects.
    QString checkedRate() const
    {
        for (QToolButton *b :
            page->findChild<QWidget *>(QStringLiteral("frameRate"))->findChildren<QToolButton *>()) {
            if (b->isChecked())
                return b->objectName();
        }
        return QStringLiteral("none");
    }
    QComboBox *lodList() const { return page->findChild<QComboBox *>(QStringLiteral("LOD")); }

private slots:
    void initTestCase()
    {
        // texts() compares against these loaded strings, so they must be in place before the first
        // page is built.
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        hub = new HubRecorder;
        hub->recordPanelAnnouncements();
    }

    void cleanupTestCase() { delete hub; }

    void init()
    {
        // Tests write to currentDevice, which outlives the page, so the globals are reset before
        // the next page is built.
        ResetGlobals();
        uiInputEnabled = true;
        page = new Sensor;
        page->show();
        // isVisible() is true only when the ancestors are shown too, so the visibility checks in
        // fill() need the page on screen.
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // Counts and messages are cleared last, so whatever building and showing the page caused
        // is not charged to the test.
        SimulationControl::resetCallCounts();
        hub->clear();
    }

    void cleanup() { delete page; }

    void fill_data()
    {
        QTest::addColumn<int>("driveIndex"); // Drive1: sensor 3395, Drive2: 3311, Drive3: 3950
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<int>("lodCode");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("lodItems");
        QTest::addColumn<int>("lodItem");
        QTest::addColumn<bool>("lodEnabled");
        QTest::addColumn<QList<bool>>("fastShown"); // 2000, 4000, 8000 Hz

        const QStringList two { "1mm", "2mm" };
        const QStringList three { "0.7mm", "1mm", "2mm" };
        // Code 0x10 stands for 2000 Hz, and distance code 2 selects "2mm", item 1 of the two-entry
        // list.
        QTest::newRow("receiver, 2000 Hz, 2 mm")
            << 0 << 1 << false << 0x10 << 2 << QStringList { "SigAddReport(2000)", "SigAddLOD(2mm)" }
            << "Button2000HZ" << two << 1 << true << QList<bool> { true, true, false };
        // The held 4000 goes out first and the shown 1000 second; the list comparison makes that
        // order part of the rule.
        QTest::newRow("wired at 4000 Hz shows 1000 Hz")
            << 0 << 0 << true << 0x20 << 1
            << QStringList { "SigAddReport(4000)", "SigAddReport(1000)", "SigAddLOD(1mm)" } << "Button1000HZ"
            << two << 0 << true << QList<bool> { false, false, false };
        // Distance codes do not follow list order: code 3 is 0.7 mm, which is item 0 of the
        // three-entry list.
        QTest::newRow("sensor 3950 at 0.7 mm")
            << 2 << 3 << false << 0x40 << 3 << QStringList { "SigAddReport(8000)", "SigAddLOD(0.7mm)" }
            << "Button8000HZ" << three << 0 << true << QList<bool> { true, true, true };
        // The distance is still announced, but with no matching entry the list stays enabled at
        // index -1.
        QTest::newRow("sensor 3395 reports 0.7 mm it does not offer")
            << 0 << 4 << false << 0x08 << 3 << QStringList { "SigAddReport(125)", "SigAddLOD(0.7mm)" }
            << "Button125HZ" << two << -1 << true << QList<bool> { true, false, false };
        // Rate code 0x03 and distance code 0 announce nothing, check no button and disable the
        // distance list, which rests on item 0.
        QTest::newRow("codes without a rate or a distance")
            << 1 << 2 << false << 0x03 << 0 << QStringList() << "none" << two << 0 << false
            << QList<bool> { false, false, false };
    }

    void fill()
    {
        QFETCH(int, driveIndex);
        QFETCH(int, mode);
        QFETCH(bool, wired);
        QFETCH(int, rateCode);
        QFETCH(int, lodCode);
        QFETCH(QStringList, announced);
        QFETCH(QString, checked);
        QFETCH(QStringList, lodItems);
        QFETCH(int, lodItem);
        QFETCH(bool, lodEnabled);
        QFETCH(QList<bool>, fastShown);
        currentDevice.driveIndex = driveIndex;
        currentDevice.mode = uint8_t(mode);
        currentDevice.wired = wired;
        FlashDataMap image {};
        image.reportRate = uint8_t(rateCode);
        image.liftOffDistance = uint8_t(lodCode);

        page->SlotUpDataSenSorUIB(image);

        // Each expected string includes its argument, so this one comparison checks values, order
        // and the absence of repeats.
        QCOMPARE(hub->only({ "SigAddReport", "SigAddLOD" }), announced);
        QCOMPARE(checkedRate(), checked);
        QStringList items;
        for (int i = 0; i < lodList()->count(); ++i)
            items << lodList()->itemText(i);
        QCOMPARE(items, lodItems);
        QCOMPARE(lodList()->currentIndex(), lodItem);
        QCOMPARE(lodList()->isEnabled(), lodEnabled);
        const char *fast[] = { "Button2000HZ", "Button4000HZ", "Button8000HZ" };
        for (int i = 0; i < 3; ++i)
            QVERIFY2(page->findChild<QToolButton *>(QLatin1String(fast[i]))->isVisible() == fastShown.at(i),
                fast[i]);
        // Showing the device's values writes nothing back and raises no notice.
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(hub->only({ "SigMouseOffLineo", "SigHideModel" }), QStringList());
        // The loading flag must be down again once the fill returns.
        QVERIFY(!sensorPageLoading);
    }

    // A rate the device reports on its own shows on the panel as a fill shows it and
    // reaches the home page, the last announcement being what the panel shows; a code
    // without a rate changes nothing.
    void reportedRate_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("rateCode");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("receiver, 4000 Hz") << false << 0x20 << "Button4000HZ" << QStringList { "SigAddReport(4000)" };
        QTest::newRow("wired at 2000 Hz shows 1000 Hz")
            << true << 0x10 << "Button1000HZ" << QStringList { "SigAddReport(2000)", "SigAddReport(1000)" };
        QTest::newRow("wired at 4000 Hz shows 1000 Hz")
            << true << 0x20 << "Button1000HZ" << QStringList { "SigAddReport(4000)", "SigAddReport(1000)" };
        // Unlike 2000 and 4000 Hz, 8000 Hz is shown as it is when wired, so there is a single
        // announcement.
        QTest::newRow("wired at 8000 Hz") << true << 0x40 << "Button8000HZ" << QStringList { "SigAddReport(8000)" };
    }

    void reportedRate()
    {
        QFETCH(bool, wired);
        QFETCH(int, rateCode);
        QFETCH(QString, checked);
        QFETCH(QStringList, announced);
        currentDevice.wired = wired;
        page->SlotUpDataReportRate(rateCode);
        // 0x05 has no rate, so the button and announcements left by the first call must stand:
        // after wired 0x20, still Button1000HZ and two messages.
        page->SlotUpDataReportRate(0x05);
        QCOMPARE(checkedRate(), checked);
        QCOMPARE(hub->only({ "SigAddReport", "SigHideModel" }), announced);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // The panels' titles and tips come from the sensor texts of the language.
    void texts()
    {
        page->SlotAllLanguage(1);
        // Both frames hold a child named "label", so the search starts at the frame.
        auto labelIn = [this](const char *frame) {
            return page->findChild<QWidget *>(QLatin1String(frame))
                ->findChild<QLabel *>(QStringLiteral("label"));
        };
        QCOMPARE(labelIn("frameRate")->text(), QStringLiteral("回报率"));
        QCOMPARE(labelIn("frameLOD")->text(), QStringLiteral("静默高度"));
        page->SlotAllLanguage(2);
        QCOMPARE(labelIn("frameRate")->text(), QStringLiteral("回報率"));
        // Only the presence of a tip is checked, not its wording.
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("frameLOD"))
                     ->findChild<QLabel *>(QStringLiteral("label_2"))
                     ->toolTip()
                     .isEmpty());
    }
};

QTEST_MAIN(TestSensorPageAnnouncements)
#include "tst_sensorpageannouncements.moc"
