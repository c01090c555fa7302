// The check-box form of the DPI indicator effect: modes, speed and brightness written
// into the simulated mouse, the rows each mode shows, and the guard of every write.
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/prototypes/SensorEffectB.h"

#include "ImageFixtures.h"
#include "PanelMouse.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

class TestSensorEffectB : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    QWidget *window = nullptr;
    SensorEffectB *panel = nullptr;

    void open()
    {
        QVERIFY(mouse.prepare([](FlashDataMap &image) {
            image.dpiLedOn = 1;
            image.dpiLedMode = 2;
            image.dpiLedSpeed = 0x5A;
            image.dpiLedBrightness = 0x5A;
        }));
        window = new QWidget;
        window->resize(420, 160);
        panel = new SensorEffectB(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    template <typename T> T *child(const char *name) { return panel->findChild<T *>(QLatin1String(name)); }

    // Speed row, grey line under it, brightness row, grey line under it.
    QList<bool> rows()
    {
        return { child<QSlider>("SpeedH")->isVisible() && child<QSpinBox>("SpeedSpinBox")->isVisible(),
            child<QWidget>("line")->isVisible(),
            child<QSlider>("LightH")->isVisible() && child<QSpinBox>("LightSpinBox")->isVisible(),
            child<QWidget>("line_2")->isVisible() };
    }

private slots:
    void initTestCase() { QVERIFY(mouse.start()); }
    void init()
    {
        ResetGlobals();
        window = nullptr;
    }
    void cleanup() { delete window; }

    void modeClicks_data()
    {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<int>("ledOn");
        QTest::addColumn<int>("ledMode");
        QTest::addColumn<QList<bool>>("shown");
        // Off keeps the effect byte the mouse had (2).
        QTest::newRow("off") << "MM3" << 0 << 2 << QList<bool> { false, true, false, true };
        QTest::newRow("steady") << "MM1" << 1 << 1 << QList<bool> { false, true, true, false };
        QTest::newRow("breathing") << "MM2" << 1 << 2 << QList<bool> { true, false, false, true };
    }

    void modeClicks()
    {
        QFETCH(QString, boxName);
        QFETCH(int, ledOn);
        QFETCH(int, ledMode);
        QFETCH(QList<bool>, shown);
        open();
        FlashDataMap expected = mouse.stored();
        expected.dpiLedOn = uint8_t(ledOn);
        expected.dpiLedMode = uint8_t(ledMode);
        QTest::mouseClick(panel->findChild<QCheckBox *>(boxName), Qt::LeftButton);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(rows(), shown);
        QCOMPARE(PanelMouse::sends(), 1);
    }

    void brightnessLevels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("byte");
        const int bytes[10] = { 16, 30, 60, 90, 128, 150, 180, 210, 230, 255 };
        for (int level = 1; level <= 10; ++level)
            QTest::newRow(qPrintable(QString::number(level))) << level << bytes[level - 1];
    }

    // SetLight lets the slider's slot write (the page filling guards it itself).
    void brightnessLevels()
    {
        QFETCH(int, level);
        QFETCH(int, byte);
        open();
        child<QSlider>("LightH")->setValue(level == 1 ? 2 : 1);
        panel->SetLight(level);
        QCOMPARE(int(mouse.stored().dpiLedBrightness), byte);
        QCOMPARE(child<QSpinBox>("LightSpinBox")->value(), level);
    }

    // A drag shows each position and writes once, on release; speed is its own value
    // and stops at 5.
    void dragWritesOnce()
    {
        open();
        QSlider *light = child<QSlider>("LightH");
        light->setSliderDown(true);
        for (int position = 2; position <= 5; ++position) {
            light->setSliderPosition(position);
            QCOMPARE(child<QSpinBox>("LightSpinBox")->value(), position);
        }
        QCOMPARE(PanelMouse::sends(), 0);
        light->setSliderDown(false);
        QCOMPARE(int(mouse.stored().dpiLedBrightness), 128);
        QCOMPARE(PanelMouse::sends(), 1);

        panel->SetSpeed(9);
        QCOMPARE(int(mouse.stored().dpiLedSpeed), 5);
        QCOMPARE(child<QSpinBox>("SpeedSpinBox")->value(), 5);
    }

    // SetMode fills without writing; an unknown mode or a placing page's list reporting
    // -1 or 3 neither writes nor changes the rows; the sensor page's fill flag and the
    // input flag both hold every write back.
    void guards()
    {
        open();
        panel->SetMode(1);
        QVERIFY(child<QCheckBox>("MM1")->isChecked());
        const QList<bool> steady = rows();
        panel->SetMode(3);
        panel->on_Model_currentIndexChanged(-1);
        panel->on_Model_currentIndexChanged(3);
        QVERIFY(child<QCheckBox>("MM1")->isChecked());
        QCOMPARE(rows(), steady);
        QCOMPARE(PanelMouse::sends(), 0);

        sensorPageLoading = true;
        QTest::mouseClick(child<QCheckBox>("MM3"), Qt::LeftButton);
        panel->SetLight(7);
        sensorPageLoading = false;
        uiInputEnabled = false;
        panel->SetSpeed(3);
        QTest::mouseClick(child<QCheckBox>("MM2"), Qt::LeftButton);
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(int(mouse.stored().dpiLedOn), 1);

        uiInputEnabled = true;
        panel->on_Model_currentIndexChanged(0);
        QCOMPARE(int(mouse.stored().dpiLedOn), 0);
        QCOMPARE(int(mouse.stored().dpiLedMode), 2);
    }

    // A refused mode keeps the user's choice on screen.
    void refusedWriteKeepsTheChoice()
    {
        open();
        mouse.setOnline(false);
        QTest::mouseClick(child<QCheckBox>("MM1"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>("MM1")->isChecked());
        QCOMPARE(rows(), QList<bool>({ false, true, true, false }));
        QCOMPARE(int(mouse.stored().dpiLedMode), 2);
    }
};

QTEST_MAIN(TestSensorEffectB)
#include "tst_sensoreffectb.moc"
