// Edits under way on the sensor, advanced and lighting pages while the mouse's settings
// are read again (a profile switched on the mouse) or the factory values show: a seeded
// mix of held sliders, dragged markers and open lists, each finished after the fill.
// Whatever the user then does writes nothing over what the pages show now, and the
// pages show what the mouse holds.
#include "DeviceRead.h"
#include "SliderMouse.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"

#include "WaitUntil.h"
#include "core/codecs/DpiEncoder.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "widgets/lighting/LampLight.h"
#include "widgets/lighting/SensorEffect.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/sensor/SensorDPI.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <cstring>

namespace
{
// Indexed by stage number from 0, like MarkerX and Dpis below, so one dpiStageCurrent finds the
// button, the marker position and the DPI.
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const int MarkerX[8] = { 27, 118, 209, 300, 391, 483, 573, 664 };
// The values all differ, so a DPI shown for the wrong stage cannot pass by chance.
const int Dpis[8] = { 400, 800, 1600, 3200, 6400, 12800, 16000, 26000 };
const int BrightnessBytes[10] = { 16, 30, 60, 90, 128, 150, 180, 210, 230, 255 };
// Sleep codes and the entries of the sleep list that show them.
const int SleepCodes[2] = { 6, 30 };
// Paired by index with SleepCodes: code 6 shows as entry 2 and code 30 as entry 5.
const int SleepItems[2] = { 2, 5 };

// The kinds of edit, drawn as a number from 0 to EditCount - 1. EditCount must stay last, and a
// new kind needs a case in both begin and finish.
enum Edit {
    BrightnessDrag,
    SpeedDrag,
    BrightnessGroove,
    EffectList,
    AngleDrag,
    AngleGroove,
    SleepList,
    MarkerDrag,
    DpiDrag,
    CountList,
    EditCount
};

// Delivers a left-button mouse event directly to the widget. A move names no button but has the
// left one held, and a release has none held any more, as in a real drag.
void send(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
} // namespace

class TestEditsAcrossReads : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    QWidget *sensorWindow = nullptr;
    QWidget *advancedWindow = nullptr;
    QWidget *lightWindow = nullptr;
    Sensor *sensor = nullptr;
    Advanced *advanced = nullptr;
    LampLight *light = nullptr;

    // Stops the whole run when a control is missing, so callers can use the result without a null
    // check.
    template <typename T> T *child(QWidget *page, const char *name)
    {
        T *found = page->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    SensorDPI *editor() { return child<SensorDPI>(sensor, "frameDpi"); }

    // An image the mouse may hold: every stage with its own DPI, and the values the
    // edits change drawn from `random`.
    FlashDataMap randomImage(QRandomGenerator &random, int effect)
    {
        FlashDataMap img = mouse.stored();
        const DpiRanges ranges = DpiRanges::fromList(ConfigTable::dpiRange(0));
        for (int i = 0; i < 8; ++i) {
            const StageDpiCode code = EncodeStageDpi(sensorDescription, QStringLiteral("3395"), ranges, Dpis[i]);
            SetStageCode(&img.dpiStage[i], code.code, code.stepBits, true);
        }
        img.reportRate = 0x01;
        // All eight stages are on, which is why compareShown expects entry 7 in the count list.
        img.dpiStageCount = 8;
        img.dpiStageCurrent = uint8_t(random.bounded(8));
        // The upper bound is left out of the draw, so the angle runs from -30 to 30, and the speed
        // below from 1 to 5.
        img.angleTune = int8_t(random.bounded(-30, 31));
        img.sleepTime = uint8_t(SleepCodes[random.bounded(2)]);
        img.dpiLedOn = 1;
        img.dpiLedMode = uint8_t(effect);
        img.dpiLedBrightness = uint8_t(BrightnessBytes[random.bounded(10)]);
        img.dpiLedSpeed = uint8_t(random.bounded(1, 6));
        return img;
    }

    // The mouse holds the image from now on, and a full read of it reaches the pages.
    void holdAndRead(const FlashDataMap &image)
    {
        // Stores the image before the signals go out, so that the mouse and the pages agree. A
        // failed QVERIFY leaves just this helper, so the caller has to ask currentTestFailed.
        QVERIFY(mouse.prepare([&](FlashDataMap &img) { img = image; }));
        QVERIFY2(emitFromDeviceThread([image] {
            emit PostMsg::Instance()->SigUpDataLightLight(image);
            emit PostMsg::Instance()->SigUpDataLightSensor(image);
            emit PostMsg::Instance()->SigForm();
        }),
            "the pages never answered the device thread");
    }

    // Starts an edit and leaves it half done: a slider held, a list open or the marker pressed.
    // What finish needs is kept in held, list and grab.
    void begin(int edit, QRandomGenerator &random)
    {
        switch (edit) {
        case BrightnessDrag:
        case SpeedDrag:
        case AngleDrag:
        case DpiDrag: {
            QSlider *slider = edit == BrightnessDrag ? child<QSlider>(light, "LightH")
                : edit == SpeedDrag                  ? child<QSlider>(light, "SpeedH")
                : edit == AngleDrag                  ? child<QSlider>(advanced, "AngleSet")
                                                     : child<QSlider>(sensor, "horizontalSliderC");
            const QPoint grab = handleCentre(slider);
            // Pressing on the centre of the handle takes hold of it; a press elsewhere would act
            // on the groove, which is a separate kind of edit.
            QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, grab);
            send(slider, QEvent::MouseMove, grab + QPoint(random.bounded(-40, 41), 0));
            held = slider;
            break;
        }
        case BrightnessGroove:
        case AngleGroove:
            held = edit == AngleGroove ? child<QSlider>(advanced, "AngleSet") : child<QSlider>(light, "LightH");
            pressGrooveAndHold(held);
            break;
        case EffectList:
        case SleepList:
        case CountList:
            list = edit == EffectList ? child<QComboBox>(light, "Model")
                : edit == SleepList   ? child<QComboBox>(advanced, "StopClose")
                                      : child<QComboBox>(sensor, "ChooseEvent");
            list->showPopup();
            // The list must be open before the fill arrives, or the round would not test an open
            // list.
            WAIT_VERIFY(list->view()->isVisible());
            break;
        case MarkerDrag: {
            // Grabs the marker 10 px inside its corner; finish adds the same 10 px to its target.
            grab = editor()->findChild<QLabel *>(QStringLiteral("label_8"))->pos() + QPoint(10, 10);
            send(editor(), QEvent::MouseButtonPress, grab);
            break;
        }
        }
    }

    // Ends the edit that begin started and must be given the same kind, since it uses the slider,
    // list or point stored there.
    void finish(int edit, QRandomGenerator &random)
    {
        switch (edit) {
        case BrightnessDrag:
        case SpeedDrag:
        case AngleDrag:
        case DpiDrag: {
            const QPoint to(random.bounded(held->width()), held->height() / 2);
            send(held, QEvent::MouseMove, to);
            QTest::mouseRelease(held, Qt::LeftButton, Qt::NoModifier, to);
            break;
        }
        case BrightnessGroove:
        case AngleGroove:
            // Holds the groove for longer than the auto-repeat delay, so a repeat still pending
            // from before the fill would have had time to act.
            waitPastTheRepeatDelay();
            QTest::mouseRelease(held, Qt::LeftButton, Qt::NoModifier, QPoint(held->width() - 2, held->height() / 2));
            break;
        case EffectList:
        case SleepList:
        case CountList: {
            QAbstractItemView *view = list->view();
            // The fill may have closed the list already, in which case there is no entry to
            // choose.
            if (view->isVisible()) {
                const QPoint at
                    = view->visualRect(view->model()->index(random.bounded(list->count()), 0)).center();
                QTest::mouseMove(view->viewport(), at);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            }
            WAIT_VERIFY(!view->isVisible());
            break;
        }
        case MarkerDrag: {
            // Adding the grab offset puts the marker exactly on a stage: for the third one the
            // pointer goes to 209 + 10 = 219.
            const QPoint to(MarkerX[random.bounded(8)] + 10, grab.y());
            send(editor(), QEvent::MouseMove, to);
            send(editor(), QEvent::MouseButtonRelease, to);
            break;
        }
        }
        // The next round must not find this round's slider or list.
        held = nullptr;
        list = nullptr;
    }

    // The controls the edits reach show the image.
    void compareShown(const FlashDataMap &image)
    {
        const int current = image.dpiStageCurrent;
        QVERIFY(child<QToolButton>(sensor, StageNames[current])->isChecked());
        QCOMPARE(child<QLabel>(sensor, "label_8")->pos(), QPoint(MarkerX[current], 154));
        QCOMPARE(child<QSlider>(sensor, "horizontalSliderC")->value(), Dpis[current]);
        QCOMPARE(child<QSpinBox>(sensor, "spinBoxA")->value(), Dpis[current]);
        QCOMPARE(child<QComboBox>(sensor, "ChooseEvent")->currentIndex(), 7);
        QCOMPARE(child<QSlider>(advanced, "AngleSet")->value(), int(image.angleTune));
        // A sleepTime of 30 is not the first code, so the index is 1 and the list must show entry
        // 5.
        const int sleepItem = SleepItems[image.sleepTime == SleepCodes[0] ? 0 : 1];
        QCOMPARE(child<QComboBox>(advanced, "StopClose")->currentIndex(), sleepItem);
        QCOMPARE(child<QComboBox>(light, "Model")->currentIndex(), int(image.dpiLedMode));
        // The slider shows a level and not the stored byte, so the byte is converted before
        // comparing.
        const int level = SensorEffect::BrightnessLevel(image.dpiLedBrightness);
        QCOMPARE(child<QSlider>(light, "LightH")->value(), level);
        QCOMPARE(child<QSpinBox>(light, "LightSpinBox")->value(), level);
        QCOMPARE(child<QSlider>(light, "SpeedH")->value(), int(image.dpiLedSpeed));
        QCOMPARE(child<QSpinBox>(light, "SpeedSpinBox")->value(), int(image.dpiLedSpeed));
    }

    // State of the edit under way, set by begin and used by finish.
    QSlider *held = nullptr;
    QComboBox *list = nullptr;
    QPoint grab;

private slots:
    void initTestCase()
    {
        QVERIFY(mouse.start());
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
    }

    void init()
    {
        // The globals are reset first, because the pages built below may read the model and device
        // set after it.
        ResetGlobals();
        currentModelId = 5;
        currentDevice.driveIndex = 0;
        currentDevice.wired = false;
        currentDevice.online = true;
        QVERIFY(mouse.prepare([](FlashDataMap &) {}));
        sensorWindow = new QWidget;
        sensor = new Sensor(sensorWindow);
        sensorWindow->resize(sensor->size());
        advancedWindow = new QWidget;
        advanced = new Advanced(advancedWindow);
        advanced->resize(883, 630);
        advancedWindow->resize(883, 630);
        lightWindow = new QWidget;
        light = new LampLight(lightWindow);
        lightWindow->resize(light->size());
        // The windows have to be on screen before the rounds start, since held sliders and popup
        // lists need exposed widgets.
        for (QWidget *window : { sensorWindow, advancedWindow, lightWindow }) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
    }

    // The pages are children of these windows and are deleted with them; init builds new ones.
    void cleanup()
    {
        delete sensorWindow;
        delete advancedWindow;
        delete lightWindow;
        sensorWindow = advancedWindow = lightWindow = nullptr;
    }

    // Rounds of: the mouse holds an image and the pages show it; an edit begins; the
    // mouse switches to another image, which is read, or the factory values show; the
    // edit ends. Nothing is written from the fill on, and after a read the pages show
    // the image the mouse holds.
    void mixedEditsAcrossFills()
    {
        // A fixed seed gives the same order of edits and images on each run, so a failing round
        // can be repeated.
        QRandomGenerator random(20261214);
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        // Ends after 40 rounds or once 40 seconds have passed, whichever comes first; the time is
        // checked between rounds.
        for (; rounds < 40 && clock.elapsed() < 40000; ++rounds) {
            const int edit = random.bounded(int(EditCount));
            // About one round in four shows the factory values in place of a read.
            const bool reset = random.bounded(4) == 0;
            const QString where = QStringLiteral("round %1, edit %2%3")
                                      .arg(rounds)
                                      .arg(edit)
                                      .arg(reset ? QStringLiteral(", factory values") : QString());
            // The slider an edit takes shows only with its effect.
            const int effect = edit == SpeedDrag ? 2 : edit == BrightnessDrag || edit == BrightnessGroove ? 1
                                                                                                           : 1 + random.bounded(2);
            holdAndRead(randomImage(random, effect));
            // A failed check inside a helper returns from that helper alone, so the round has to
            // stop here by itself.
            if (QTest::currentTestFailed())
                return;

            begin(edit, random);
            const FlashDataMap other = randomImage(random, 1 + random.bounded(2));
            if (reset) {
                // The mouse holds the other image here too, but the pages are told only to show
                // factory values. An edit that wrote these back would change the stored image.
                QVERIFY(mouse.prepare([&](FlashDataMap &img) { img = other; }));
                QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigFormReset(); }));
            } else {
                holdAndRead(other);
            }
            finish(edit, random);
            // Lets events posted by the edit's end run, so that a delayed write is seen by the
            // checks below.
            QCoreApplication::processEvents();
            if (QTest::currentTestFailed())
                return;

            QVERIFY2(PanelMouse::sends() == 0, qPrintable(where + QStringLiteral(": written after the fill")));
            // Compares the stored image as well as the number of sends, and names the first field
            // that differs.
            const QString difference = firstDifference(mouse.stored(), other);
            QVERIFY2(difference.isEmpty(), qPrintable(where + QStringLiteral(": ") + difference));
            // After a reset the pages show factory values and not the mouse's image, so this
            // comparison would not hold.
            if (!reset) {
                compareShown(other);
                if (QTest::currentTestFailed()) {
                    qWarning("%s", qPrintable(where));
                    return;
                }
            }
        }
        // On a slow machine the time limit could end the loop after a few rounds; fewer than 10
        // counts as a failure and not as a pass.
        QVERIFY2(rounds >= 10, "too few rounds within the time");
    }
};

QTEST_MAIN(TestEditsAcrossReads)
#include "tst_editsacrossreads.moc"
