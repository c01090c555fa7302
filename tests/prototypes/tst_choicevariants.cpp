// The check-box forms of the lift-off distance and report-rate choices: the code each
// box writes into the simulated mouse, their guards, and the boxes' layout.
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/prototypes/SensorLODB.h"
#include "widgets/prototypes/SensorRateB.h"

#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"

#include <QCheckBox>
#include <QTest>

// Clicks the boxes of both panels and judges the result by three things: the flash image the
// simulated mouse holds, the number of sends, and the announcements the hub recorder logged. The
// mouse and the recorder last for the whole run, while the window and its panels live for one row.
class TestChoiceVariants : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    HubRecorder *hub = nullptr;
    QWidget *window = nullptr;

    // Returns the panel in a shown window, or null when the mouse or the window is not ready, so
    // callers verify it first. Both fields start at 0x5A, which is none of the codes the boxes
    // write, so a first write shows whichever box is clicked.
    template <typename Panel> Panel *open()
    {
        if (!mouse.prepare([](FlashDataMap &image) {
                image.liftOffDistance = 0x5A;
                image.reportRate = 0x5A;
            }))
            return nullptr;
        window = new QWidget;
        window->resize(900, 60);
        auto *panel = new Panel(window);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        // Drops what building and showing the panel announced; only the clicks are to count.
        hub->clear();
        return panel;
    }

    QCheckBox *box(QWidget *panel, const QString &name) { return panel->findChild<QCheckBox *>(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(mouse.start());
        hub = new HubRecorder;
        hub->recordPanelAnnouncements();
    }
    void cleanupTestCase() { delete hub; }
    void init()
    {
        // guards() leaves uiInputEnabled false, which would block the clicks of the tests after
        // it.
        ResetGlobals();
        // cleanup() has deleted the last window; should open() fail before making a new one, the
        // old pointer would be deleted again.
        window = nullptr;
    }
    void cleanup() { delete window; }

    void liftOffCodes_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<int>("code");
        QTest::newRow("1 mm") << "MM1" << 1;
        QTest::newRow("2 mm") << "MM2" << 2;
        QTest::newRow("0.7 mm") << "MM0" << 3;
    }

    // Each box writes its code, a second click on the checked box writes it again; the
    // panel tells nobody.
    void liftOffCodes()
    {
        QFETCH(QString, boxName);
        QFETCH(int, code);
        auto *panel = open<SensorLODB>();
        QVERIFY(panel);
        panel->ShowLOD07();
        QCheckBox *choice = box(panel, boxName);
        // The expected image is a copy of the whole store with one field changed, so a write that
        // spills into another field fails too.
        FlashDataMap expected = mouse.stored();
        expected.liftOffDistance = uint8_t(code);

        QTest::mouseClick(choice, Qt::LeftButton);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QTest::mouseClick(choice, Qt::LeftButton);
        QVERIFY(choice->isChecked());
        // The second write leaves the bytes as they were; the count alone shows that it took
        // place.
        QCOMPARE(PanelMouse::sends(), 2);
        QCOMPARE(hub->log, QStringList());
    }

    // The lift-off boxes keep still while the sensor page fills or input is off; the
    // rate boxes only look at the input flag.
    void guards()
    {
        auto *lod = open<SensorLODB>();
        QVERIFY(lod);
        auto *rate = new SensorRateB(window);
        rate->move(0, 25);
        rate->show();
        sensorPageLoading = true;
        QTest::mouseClick(box(lod, "MM2"), Qt::LeftButton);
        QCOMPARE(PanelMouse::sends(), 0);
        QTest::mouseClick(box(rate, "Button500HZ"), Qt::LeftButton);
        QCOMPARE(int(mouse.stored().reportRate), 0x02);
        QCOMPARE(PanelMouse::sends(), 1);

        sensorPageLoading = false;
        uiInputEnabled = false;
        QTest::mouseClick(box(lod, "MM1"), Qt::LeftButton);
        QTest::mouseClick(box(rate, "Button125HZ"), Qt::LeftButton);
        // The click itself still checks the box; only the write is held back.
        QVERIFY(box(rate, "Button125HZ")->isChecked());
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(int(mouse.stored().liftOffDistance), 0x5A);
    }

    // Two boxes at their form places first; the 0.7 mm box comes and goes with the row
    // closing its gap, and a hidden box is not checked by SetLOD(2) but stays checked
    // when hidden after; SetEnabled(false) spares it.
    void liftOffLayout()
    {
        auto *panel = open<SensorLODB>();
        QVERIFY(panel);
        QCheckBox *mm0 = box(panel, "MM0");
        QCheckBox *mm1 = box(panel, "MM1");
        QCheckBox *mm2 = box(panel, "MM2");
        QVERIFY(!mm0->isVisible());
        // 165 and 250 leave the hidden box's place at 80 empty. HideLOD07() closes it by moving
        // both boxes 85 to the left, and ShowLOD07() opens it again.
        QCOMPARE(mm1->x(), 165);
        QCOMPARE(mm2->x(), 250);

        // SetLOD() takes a position, not the written code: 1 checks the 2 mm box, whose code is 2,
        // while 2 means the 0.7 mm box, whose code is 3, and is ignored as long as that box is
        // hidden.
        panel->SetLOD(1);
        panel->SetLOD(2);
        QVERIFY(mm2->isChecked());
        panel->HideLOD07();
        QCOMPARE(mm1->x(), 80);
        QCOMPARE(mm2->x(), 165);

        panel->ShowLOD07();
        QVERIFY(mm0->isVisible());
        QCOMPARE(QList<int>({ mm0->x(), mm1->x(), mm2->x() }), QList<int>({ 80, 165, 250 }));
        panel->SetLOD(2);
        QVERIFY(mm0->isChecked());
        // 3 names no box, so the choice stays.
        panel->SetLOD(3);
        QVERIFY(mm0->isChecked());
        panel->HideLOD07();
        QVERIFY(mm0->isChecked());

        panel->SetEnabled(false);
        QVERIFY(!mm1->isEnabled() && !mm2->isEnabled());
        QVERIFY(mm0->isEnabled());
        // None of the setters writes to the mouse.
        QCOMPARE(PanelMouse::sends(), 0);
    }

    // The codes do not rise with the rate: they halve from 0x08 at 125 to 0x01 at 1000, then
    // double from 0x10 at 2000 to 0x40 at 8000. The high rates are those from 2000 up.
    void rateCodes_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("highRate");
        QTest::newRow("125") << "Button125HZ" << 0x08 << 0;
        QTest::newRow("250") << "Button250HZ" << 0x04 << 0;
        QTest::newRow("500") << "Button500HZ" << 0x02 << 0;
        QTest::newRow("1000") << "Button1000HZ" << 0x01 << 0;
        QTest::newRow("2000") << "Button2000HZ" << 0x10 << 1;
        QTest::newRow("4000") << "Button4000HZ" << 0x20 << 1;
        QTest::newRow("8000") << "Button8000HZ" << 0x40 << 1;
    }

    // A taken rate announces whether it is a high one; a refused one stays checked and
    // announces nothing.
    void rateCodes()
    {
        QFETCH(QString, boxName);
        QFETCH(int, code);
        QFETCH(int, highRate);
        auto *panel = open<SensorRateB>();
        QVERIFY(panel);
        FlashDataMap expected = mouse.stored();
        expected.reportRate = uint8_t(code);
        QTest::mouseClick(box(panel, boxName), Qt::LeftButton);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(
            hub->only({ "SigHideModel" }), QStringList { QStringLiteral("SigHideModel(%1)").arg(highRate) });

        // Checks another box without writing, so that the next click is a real change: position 6
        // is the 8000 box, 0 the 125 one.
        panel->SetRate(boxName == QLatin1String("Button125HZ") ? 6 : 0);
        hub->clear();
        SimulationControl::failNextSend();
        QTest::mouseClick(box(panel, boxName), Qt::LeftButton);
        QVERIFY(box(panel, boxName)->isChecked());
        QCOMPARE(int(mouse.stored().reportRate), code);
        QCOMPARE(hub->only({ "SigHideModel" }), QStringList());
    }

    void rateCapability_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("0") << 0 << QList<bool> { false, false, false };
        QTest::newRow("1") << 1 << QList<bool> { true, true, false };
        // The levels are no ladder: 2 shows fewer boxes than 1, and 4 gives the same as 3.
        QTest::newRow("2") << 2 << QList<bool> { true, false, false };
        QTest::newRow("3") << 3 << QList<bool> { true, true, true };
        QTest::newRow("other") << 4 << QList<bool> { true, true, true };
    }

    // The high rates follow the receiver's level without changing the checked box.
    void rateCapability()
    {
        QFETCH(int, level);
        QFETCH(QList<bool>, shown);
        auto *panel = open<SensorRateB>();
        QVERIFY(panel);
        panel->SetRate(6);
        panel->SetRate(3);
        // Position 3 was the 1000 box; 7 lies past the last one and changes nothing.
        panel->SetRate(7);
        panel->SetRateCapability(level);
        QCOMPARE(QList<bool>({ box(panel, "Button2000HZ")->isVisible(),
                     box(panel, "Button4000HZ")->isVisible(), box(panel, "Button8000HZ")->isVisible() }),
            shown);
        QVERIFY(box(panel, "Button1000HZ")->isChecked());
        QVERIFY(!box(panel, "Button8000HZ")->isChecked());
        QCOMPARE(PanelMouse::sends(), 0);
    }
};

QTEST_MAIN(TestChoiceVariants)
#include "tst_choicevariants.moc"
