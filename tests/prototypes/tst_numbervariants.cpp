// The slider and button forms of the debounce and sleep-time choices: what each writes
// into the simulated mouse, its limits, and its guard.
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/prototypes/DebouncetimeB.h"
#include "widgets/prototypes/DebouncetimeC.h"
#include "widgets/prototypes/StopCloseTimeB.h"

#include "ImageFixtures.h"
#include "PanelMouse.h"

#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

// Drives two debounce panels and one sleep-time panel as a user would, by slider, key or click,
// and checks both the number on screen and what reaches the simulated mouse. A test gets its panel
// from open(), which first puts known bytes into the mouse's image, and then finds the inner
// controls by object name. Values set through the panel's own setters stand for data from the
// device and must not send, so the send count separates them from user input. Two tests switch a
// global flag after opening: the number still moves, but the count stays at 0.
class TestNumberVariants : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    QWidget *window = nullptr;

    // Returns null on failure instead of using QVERIFY, whose bare return does not fit a function
    // with a result; callers therefore verify the pointer before using it.
    template <typename Panel> Panel *open()
    {
        // 0x5A (90) is a value no debounce test writes, so finding it afterwards shows that the
        // byte was left alone.
        if (!mouse.prepare([](FlashDataMap &image) {
                image.debounceMs = 0x5A;
                image.sleepTime = 0x5A;
            }))
            return nullptr;
        // Stored in the member before the exposure check, so cleanup() frees the window, and the
        // panel as its child, even when that check fails.
        window = new QWidget;
        window->resize(300, 60);
        auto *panel = new Panel(window);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        return panel;
    }

    template <typename T> static T *child(QWidget *panel, const char *name)
    {
        return panel->findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase() { QVERIFY(mouse.start()); }
    void init()
    {
        ResetGlobals();
        window = nullptr;
    }
    void cleanup() { delete window; }

    // A drag shows every value and writes the last one once, on release; the slider
    // stops at 20; a value from the device writes nothing.
    void debounceSlider()
    {
        auto *panel = open<DebouncetimeB>();
        QVERIFY(panel);
        panel->SetDebounce(7);
        QCOMPARE(child<QSpinBox>(panel, "spinBoxA")->value(), 7);
        QCOMPARE(child<QSlider>(panel, "Debunce")->value(), 7);
        QCOMPARE(PanelMouse::sends(), 0);

        QSlider *slider = child<QSlider>(panel, "Debunce");
        // While the slider counts as held down, each new position is a drag step: the number
        // follows, but no send is due until the release below.
        slider->setSliderDown(true);
        for (int value = 1; value <= 6; ++value) {
            slider->setSliderPosition(value);
            QCOMPARE(child<QSpinBox>(panel, "spinBoxA")->value(), value);
        }
        QCOMPARE(PanelMouse::sends(), 0);
        slider->setSliderDown(false);
        FlashDataMap expected = mouse.stored();
        expected.debounceMs = 6;
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(PanelMouse::sends(), 1);

        // End jumps to the slider's maximum, so the stored 20 proves the limit and also that a key
        // change is written without any drag release.
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(int(mouse.stored().debounceMs), 20);
    }

    void debounceButtons_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("written"); // -1: nothing
        QTest::newRow("plus at 20") << 20 << "AddLevelA" << 20 << -1;
        QTest::newRow("minus at 1") << 1 << "ReduceLevelA" << 1 << -1;
        // Minus leaves the number unchanged at both 1 and 0, yet only at 0 does the click send,
        // writing the 0.
        QTest::newRow("minus at 0") << 0 << "ReduceLevelA" << 0 << 0;
        QTest::newRow("plus at 0") << 0 << "AddLevelA" << 1 << 1;
        QTest::newRow("minus at 9") << 9 << "ReduceLevelA" << 8 << 8;
    }

    void debounceButtons()
    {
        QFETCH(int, start);
        QFETCH(QString, button);
        QFETCH(int, shown);
        QFETCH(int, written);
        auto *panel = open<DebouncetimeC>();
        QVERIFY(panel);
        panel->SetDebounce(start);
        QTest::mouseClick(panel->findChild<QToolButton *>(button), Qt::LeftButton);
        QCOMPARE(child<QSpinBox>(panel, "spinBoxA")->value(), shown);
        // The sign decides, because 0 is a real written value: "minus at 0" expects one send and a
        // stored 0, not 0x5A.
        QCOMPARE(PanelMouse::sends(), written < 0 ? 0 : 1);
        QCOMPARE(int(mouse.stored().debounceMs), written < 0 ? 0x5A : written);
    }

    // Without input enabled the buttons still change the number but write nothing.
    void debounceButtonsWithoutInput()
    {
        auto *panel = open<DebouncetimeC>();
        QVERIFY(panel);
        uiInputEnabled = false;
        QTest::mouseClick(panel->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
        // The panel was given no value, so it counts from 0 to 1 although the mouse holds 0x5A.
        QCOMPARE(child<QSpinBox>(panel, "spinBoxA")->value(), 1);
        QCOMPARE(PanelMouse::sends(), 0);
    }

    void sleepSteps_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("code");
        const int shown[11] = { 10, 30, 1, 5, 10, 15, 20, 25, 30, 35, 40 };
        // Codes count tens of seconds: 30 s gives 3, 1 min gives 6, and 40 min is 2400 s, giving
        // 240, which still fits the byte.
        const int codes[11] = { 1, 3, 6, 30, 60, 90, 120, 150, 180, 210, 240 };
        for (int p = 1; p <= 11; ++p)
            QTest::newRow(qPrintable(QString::number(p)))
                << p << shown[p - 1] << (p <= 2 ? QStringLiteral(" s") : QStringLiteral(" min"))
                << codes[p - 1];
    }

    // Each position shows its number and unit and writes its code; SetIndex shows the
    // same without writing.
    void sleepSteps()
    {
        QFETCH(int, position);
        QFETCH(int, shown);
        QFETCH(QString, suffix);
        QFETCH(int, code);
        auto *panel = open<StopCloseTimeB>();
        QVERIFY(panel);
        // Item 0 supplies the unit for positions 1 and 2, item 5 the unit for positions 3 to 11.
        panel->SetItemText(0, QStringLiteral("10 s"));
        panel->SetItemText(5, QStringLiteral("15 min"));
        QSpinBox *number = child<QSpinBox>(panel, "spinBoxA");

        // Indexes run from 0 and slider positions from 1, so index 2 is position 3.
        panel->SetIndex(position - 1);
        QCOMPARE(number->value(), shown);
        QCOMPARE(number->suffix(), suffix);
        QCOMPARE(PanelMouse::sends(), 0);

        // Moves the slider elsewhere first, since QSlider emits no valueChanged when set to the
        // value it already has.
        panel->SetIndex(position == 1 ? 10 : 0);
        child<QSlider>(panel, "StopClose")->setValue(position);
        QCOMPARE(number->value(), shown);
        QCOMPARE(number->suffix(), suffix);
        FlashDataMap expected = mouse.stored();
        expected.sleepTime = uint8_t(code);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(StopCloseTimeB::ShownValue(position), shown);
    }

    // Outside the step table nothing changes and nothing reads past it; the lighting
    // page's fill flag holds the write back; unit texts come without their numbers.
    void sleepEdges()
    {
        auto *panel = open<StopCloseTimeB>();
        QVERIFY(panel);
        QSpinBox *number = child<QSpinBox>(panel, "spinBoxA");
        panel->SetIndex(2);
        QCOMPARE(number->value(), 1);
        QCOMPARE(number->suffix(), QString());
        // The new unit appears at once, without another SetIndex, because position 3 is already
        // showing minutes.
        panel->SetItemText(5, QStringLiteral("15分钟"));
        QCOMPARE(number->suffix(), QStringLiteral("分钟"));
        panel->SetItemText(3, QStringLiteral("ignored"));
        QCOMPARE(number->suffix(), QStringLiteral("分钟"));

        panel->SetIndex(-1);
        panel->SetIndex(11);
        QCOMPARE(child<QSlider>(panel, "StopClose")->value(), 3);
        QCOMPARE(number->value(), 1);
        QCOMPARE(StopCloseTimeB::ShownValue(0), 0);
        QCOMPARE(StopCloseTimeB::ShownValue(12), 0);

        lightPageLoading = true;
        child<QSlider>(panel, "StopClose")->setValue(11);
        QCOMPARE(number->value(), 40);
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(int(mouse.stored().sleepTime), 0x5A);
    }
};

QTEST_MAIN(TestNumberVariants)
#include "tst_numbervariants.moc"
