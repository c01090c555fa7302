// The eight-slider DPI editor against the simulated mouse: the snapping of slider
// values to the model's DPI ranges, the stage written by a user's change (the first
// one too), the count list with its stage exchange, and the colour choice.
#include "core/codecs/DpiEncoder.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/prototypes/SensorDPIB.h"
#include "widgets/sensor/SensorDPI.h"

#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace
{
const char Letters[] = "ABCDEFGH";

// Stage i holds X code 10 + i, Y code 20 + i, range 0, colour (i, 2i, 3i).
void patternStages(FlashDataMap &image)
{
    for (int i = 0; i < FlashDataMap::StageCount; ++i)
        image.dpiStage[i]
            = DpiStage { uint8_t(10 + i), uint8_t(20 + i), 0, uint8_t(i), uint8_t(2 * i), uint8_t(3 * i) };
    image.dpiStageCount = 8;
    image.dpiStageCurrent = 5;
}
} // namespace

class TestSensorDPIB : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    HubRecorder *hub = nullptr;
    QWidget *window = nullptr;
    SensorDPIB *panel = nullptr;

    void open()
    {
        QVERIFY(mouse.prepare(patternStages));
        window = new QWidget;
        window->resize(740, 460);
        panel = new SensorDPIB(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        hub->clear();
    }

    QSlider *slider(int stage)
    {
        return panel->findChild<QSlider *>(QStringLiteral("horizontalSlider") + Letters[stage]);
    }
    QSpinBox *display(int stage)
    {
        return panel->findChild<QSpinBox *>(QStringLiteral("spinBox") + Letters[stage]);
    }
    QCheckBox *toggle(int stage)
    {
        return panel->findChild<QCheckBox *>(QStringLiteral("M") + Letters[stage]);
    }
    QComboBox *countList() { return panel->findChild<QComboBox *>(QStringLiteral("ChooseEvent")); }

    // What the stage writer leaves in the mouse for `dpi` in `stage`, from the same start.
    DpiStage writtenStage(int stage, int dpi)
    {
        const FlashDataMap before = mouse.stored();
        const FlashDataMap image = flashDataMap;
        if (!SetDpiStageValue(stage, dpi))
            return DpiStage {};
        const DpiStage record = mouse.stored().dpiStage[stage];
        SimulationControl::setStoredImage(mouse.mouseId, before);
        flashDataMap = image;
        return record;
    }

    void fillCount()
    {
        const bool was = panel->BlockCountSignals(true);
        for (int i = 0; i < 8; ++i)
            panel->InsertCountItem(i, QString::number(i + 1));
        panel->SetCountIndex(7);
        panel->BlockCountSignals(was);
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
        ResetGlobals();
        dpiRanges = DpiRanges::fromList({ "150", "1000", "100", "1100", "2000", "200", "0x33" });
        window = nullptr;
    }
    void cleanup() { delete window; }

    void snapping_data()
    {
        QTest::addColumn<QStringList>("ranges");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("pageStep");
        const QStringList two { "150", "1000", "100", "1100", "2000", "200", "0x33" };
        QTest::newRow("inside, counted from 0") << two << 260 << 200 << 100;
        QTest::newRow("range minimum") << two << 150 << 100 << 100;
        QTest::newRow("gap before range 2") << two << 1050 << 1100 << 200;
        QTest::newRow("inside range 2") << two << 1550 << 1400 << 200;
        QTest::newRow("below the first range") << two << 100 << 100 << 50;
        QTest::newRow("above the last range") << two << 2500 << 2500 << 50;
        QTest::newRow("no ranges") << QStringList() << 777 << 777 << 50;
        QTest::newRow("step 0 snaps nothing")
            << QStringList { "100", "1000", "0", "0x11" } << 333 << 333 << 50;
        QTest::newRow("gap into a range without a step")
            << QStringList { "100", "1000", "100", "1200", "2000", "0", "0x33" } << 1100 << 1200 << 50;
    }

    // The display shows the snapped value, the slider keeps the user's, the page step
    // follows the deciding range, and the snapped value is what the stage receives.
    void snapping()
    {
        QFETCH(QStringList, ranges);
        QFETCH(int, value);
        QFETCH(int, shown);
        QFETCH(int, pageStep);
        // Filled field by field: the Config.ini reader refuses a step of 0, but a
        // host may hand the editor any table.
        dpiRanges = DpiRanges();
        for (int k = 0; k + 2 < ranges.size(); k += 3) {
            dpiRanges.minima.append(ranges.at(k).toInt());
            dpiRanges.maxima.append(ranges.at(k + 1).toInt());
            dpiRanges.steps.append(ranges.at(k + 2).toInt());
        }
        dpiRanges.type = 0x33;
        open();
        slider(3)->setPageStep(50);
        const DpiStage expected = writtenStage(3, shown);
        SimulationControl::resetCallCounts();
        slider(3)->setValue(value);
        QCOMPARE(display(3)->value(), shown);
        QCOMPARE(slider(3)->value(), value);
        QCOMPARE(slider(3)->pageStep(), pageStep);
        QCOMPARE(bytesOf(mouse.stored().dpiStage[3]), bytesOf(expected));
        QCOMPARE(PanelMouse::sends(), 1);
    }

    // The user's first change after construction and after a stage selection is
    // written; a host's fill of the rows writes nothing.
    void firstChangeIsWritten()
    {
        open();
        const DpiStage stage2 = writtenStage(2, 400);
        const DpiStage stage6 = writtenStage(6, 1400);
        SimulationControl::resetCallCounts();
        panel->SetStageValue(2, QStringLiteral("800"));
        panel->SetDPIValue(900, 4);
        QCOMPARE(display(2)->value(), 800);
        QCOMPARE(PanelMouse::sends(), 0);

        // The user leaves the slider at 410: the display and the stage get 400.
        slider(2)->setValue(410);
        QCOMPARE(display(2)->value(), 400);
        QCOMPARE(bytesOf(mouse.stored().dpiStage[2]), bytesOf(stage2));
        QCOMPARE(PanelMouse::sends(), 1);

        panel->SelectStage(6);
        QVERIFY(toggle(6)->isChecked());
        QCOMPARE(int(mouse.stored().dpiStageCurrent), 6);
        slider(6)->setValue(1450);
        QCOMPARE(bytesOf(mouse.stored().dpiStage[6]), bytesOf(stage6));
        QCOMPARE(PanelMouse::sends(), 3);
    }

    // A settings job holds writes back; an offline device shows the raw value, raises
    // one notice and writes nothing; without input enabled there is no online test.
    void heldBackWrites()
    {
        open();
        settingsBusy = true;
        slider(0)->setValue(260);
        QCOMPARE(display(0)->value(), 200);
        QCOMPARE(PanelMouse::sends(), 0);
        settingsBusy = false;

        mouse.setOnline(false);
        slider(2)->setValue(260);
        QCOMPARE(display(2)->value(), 260);
        QCOMPARE(hub->log, QStringList { "SigMouseOffLineo(0)" });
        QCOMPARE(PanelMouse::sends(), 0);
        panel->SelectStage(1);
        QVERIFY(!toggle(1)->isChecked());
        QCOMPARE(hub->log.size(), 2);
    }

    // Stage 5 current, count index 2: rows and records of stages 5 and 2 change places,
    // stage 2 becomes current, rows 3..7 hide; three sends, the last with count 3.
    void countBelowTheCurrentStageSwaps()
    {
        open();
        fillCount();
        panel->SetStageColor(2, QStringLiteral("#112233"));
        panel->SetStageColor(5, QStringLiteral("#445566"));
        panel->SetStageValue(2, QStringLiteral("300"));
        panel->SetStageValue(5, QStringLiteral("900"));
        panel->CheckStage(5);
        QCOMPARE(panel->CurrentStage(), 5);
        SimulationControl::resetCallCounts();
        const FlashDataMap before = mouse.stored();

        countList()->setCurrentIndex(2);

        QCOMPARE(panel->StageColor(2), QStringLiteral("#445566"));
        QCOMPARE(panel->StageColor(5), QStringLiteral("#112233"));
        QCOMPARE(display(2)->value(), 900);
        QCOMPARE(display(5)->value(), 300);
        QVERIFY(toggle(2)->isChecked());
        QCOMPARE(panel->CurrentStage(), 2);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(slider(i)->isVisible(), i <= 2);
        FlashDataMap expected = before;
        expected.dpiStage[2] = before.dpiStage[5];
        expected.dpiStage[5] = before.dpiStage[2];
        expected.dpiStageCurrent = 2;
        expected.dpiStageCount = 3;
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(PanelMouse::sends(), 3);
    }

    // Stage 1 current, count index 4: nothing changes places, rows 0..4 show, one send.
    void countAboveTheCurrentStage()
    {
        open();
        fillCount();
        panel->CheckStage(1);
        SimulationControl::resetCallCounts();
        FlashDataMap expected = mouse.stored();
        expected.dpiStageCount = 5;
        countList()->setCurrentIndex(4);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(PanelMouse::sends(), 1);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(toggle(i)->isVisible(), i <= 4);
    }

    // The first item of an empty list after construction (current stage 1) moves
    // stage 1 into row 0; an emptied list's -1 is ignored; while the sensor page fills,
    // a count neither swaps nor hides nor writes.
    void countEdges()
    {
        open();
        panel->SetStageValue(0, QStringLiteral("100"));
        panel->SetStageValue(1, QStringLiteral("700"));
        panel->InsertCountItem(0, QStringLiteral("1"));
        QCOMPARE(display(0)->value(), 700);
        QVERIFY(toggle(0)->isChecked());
        QVERIFY(!slider(1)->isVisible());
        QCOMPARE(int(mouse.stored().dpiStageCount), 1);

        // An emptied list reports -1, a ninth item 8: neither names a stage.
        SimulationControl::resetCallCounts();
        hub->clear();
        countList()->clear();
        QCOMPARE(PanelMouse::sends(), 0);
        panel->BlockCountSignals(true);
        for (int i = 0; i < 9; ++i)
            panel->InsertCountItem(i, QString::number(i + 1));
        panel->BlockCountSignals(false);
        countList()->setCurrentIndex(8);
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(hub->log, QStringList());
        QVERIFY(toggle(0)->isChecked());
        QVERIFY(!slider(1)->isVisible());
        panel->ClearCount();

        panel->InsertCountItem(0, QStringLiteral("1"));
        for (int i = 1; i < 8; ++i)
            panel->InsertCountItem(i, QString::number(i + 1));
        sensorPageLoading = true;
        SimulationControl::resetCallCounts();
        countList()->setCurrentIndex(6);
        QVERIFY(!slider(6)->isVisible());
        QCOMPARE(PanelMouse::sends(), 0);
    }

    // Without input enabled a count below the current stage swaps and hides rows but
    // writes nothing.
    void countWithoutInput()
    {
        open();
        fillCount();
        panel->CheckStage(4);
        uiInputEnabled = false;
        SimulationControl::resetCallCounts();
        countList()->setCurrentIndex(1);
        QVERIFY(toggle(1)->isChecked());
        QVERIFY(!slider(2)->isVisible());
        QCOMPARE(PanelMouse::sends(), 0);
    }

    // A colour chosen for GreenButtonA (stage 4) is kept as #0ac8ff and written as R, G,
    // B of stage 4; the button shows it.
    void colourChoice()
    {
        open();
        QTest::mouseClick(panel->findChild<QToolButton *>("GreenButtonA"), Qt::LeftButton);
        auto *dialog = panel->findChild<QColorDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        FlashDataMap expected = mouse.stored();
        expected.dpiStage[4].red = 10;
        expected.dpiStage[4].green = 200;
        expected.dpiStage[4].blue = 255;
        emit dialog->colorSelected(QColor(10, 200, 255));
        dialog->hide();
        QCOMPARE(panel->StageColor(4), QStringLiteral("#0ac8ff"));
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QVERIFY(panel->findChild<QToolButton *>("GreenButtonA")
                    ->styleSheet()
                    .contains("background-color:#0ac8ff;"));
    }
};

QTEST_MAIN(TestSensorDPIB)
#include "tst_sensordpib.moc"
