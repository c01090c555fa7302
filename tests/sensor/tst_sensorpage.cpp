// The sensor page: what a fill from the device's image shows (sensor mode, visibility,
// stages), that a fill sends nothing back, the user's mode and performance controls
// with the bytes the simulated mouse keeps, the device's stage events and the reset.
#include "core/codecs/DpiEncoder.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/sensor/SensorDPI.h"

#include "ComboChoice.h"
#include "DeviceTableCopy.h"
#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"
#include "TextFit.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };

// Drive4: sensor 3395 with the simple layout (XIn1 2) and a DPIRange whose step is 0.
const char *const ExtraDrives = "\n[Drive4]\nMID=5\nSensor=MzM5NQ==\nDPIMaxGrade=8\nXIn1=2\n"
                                "DPIRange=50, 10000, 0, 0x22\n";

// Stage `i` coded for `dpi` as the sensor of Drive1 (3395) keeps it.
void setStageDpi(FlashDataMap &image, int i, int dpi)
{
    const DpiRanges ranges = DpiRanges::fromList(ConfigTable::dpiRange(0));
    const StageDpiCode code = EncodeStageDpi(sensorDescription, QStringLiteral("3395"), ranges, dpi);
    SetStageCode(&image.dpiStage[i], code.code, code.stepBits, true);
}
} // namespace

// The image the simulated mouse stores equals the expected one, byte for byte.
#define COMPARE_STORED(expected)                                                                             \
    do {                                                                                                     \
        const QString difference = firstDifference(mouse.stored(), expected);                                \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                              \
    } while (false)

class TestSensorPage : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    HubRecorder *hub = nullptr;
    Sensor *page = nullptr;
    std::unique_ptr<DeviceTableCopy> table;

    template <typename T> T *find(const char *name) const
    {
        T *widget = page->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QComboBox *mode() const { return find<QComboBox>("ModelChoose"); }
    QComboBox *time() const { return find<QComboBox>("PerformanceOpen"); }
    QCheckBox *performance() const { return find<QCheckBox>("Performance"); }
    QToolButton *stage(int i) const { return find<QToolButton>(StageNames[i]); }

    // The image the mouse and the application hold, shown through the wait notice's fill.
    FlashDataMap fill(const std::function<void(FlashDataMap &)> &patch)
    {
        FlashDataMap image;
        if (!mouse.prepare([&](FlashDataMap &img) {
                img.reportRate = 0x01;
                img.dpiStageCount = 8;
                img.dpiStageCurrent = 2;
                img.liftOffDistance = 1;
                img.sensorMode = 1;
                img.performance = 0;
                img.performanceTime = 6;
                const int dpis[8] = { 400, 800, 1600, 3200, 6400, 12800, 16000, 26000 };
                for (int i = 0; i < 8; ++i)
                    setStageDpi(img, i, dpis[i]);
                patch(img);
                image = img;
            }))
            qFatal("the simulated mouse does not take the image");
        page->SlotUpDataSenSorUIB(image);
        SimulationControl::resetCallCounts();
        hub->clear();
        return image;
    }

private slots:
    void initTestCase()
    {
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        QVERIFY(mouse.start());
        hub = new HubRecorder;
        hub->recordPanelAnnouncements();

        const QString shipped = DeviceTableCopy::shippedText();
        QVERIFY(!shipped.isEmpty());
        table = std::make_unique<DeviceTableCopy>(shipped + QString::fromUtf8(ExtraDrives));
        QVERIFY(table->installed());
    }

    void cleanupTestCase()
    {
        table.reset();
        delete hub;
    }

    void init()
    {
        ResetGlobals();
        page = new Sensor;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
    }

    // The mode is forced for a wired mouse, and for receivers 1, 4 and 5 at the fast
    // rates; otherwise the list shows the image's mode without the forced row.
    void forcedSensorMode_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("receiverMode");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("forced");
        QTest::newRow("wired at 1000 Hz") << true << 0 << 0x01 << true;
        QTest::newRow("receiver 1 at 2000 Hz") << false << 1 << 0x10 << true;
        QTest::newRow("receiver 4 at 4000 Hz") << false << 4 << 0x20 << true;
        QTest::newRow("receiver 5 at 8000 Hz") << false << 5 << 0x40 << true;
        QTest::newRow("receiver 1 at 1000 Hz") << false << 1 << 0x01 << false;
        QTest::newRow("receiver 0 at 2000 Hz") << false << 0 << 0x10 << false;
        QTest::newRow("receiver 3 at 8000 Hz") << false << 3 << 0x40 << false;
    }

    void forcedSensorMode()
    {
        QFETCH(bool, wired);
        QFETCH(int, receiverMode);
        QFETCH(int, rate);
        QFETCH(bool, forced);
        currentDevice.wired = wired;
        currentDevice.mode = uint8_t(receiverMode);
        fill([&](FlashDataMap &img) { img.reportRate = uint8_t(rate); });

        auto *rows = qobject_cast<QListView *>(mode()->view());
        QVERIFY(rows);
        QCOMPARE(mode()->currentIndex(), forced ? 2 : 1);
        QCOMPARE(mode()->isEnabled(), !forced);
        if (!forced)
            QVERIFY(rows->isRowHidden(2));

        // A sensor without the mode choice keeps the list locked.
        currentDevice.driveIndex = 1;
        fill([](FlashDataMap &) {});
        QVERIFY(!mode()->isEnabled());
    }

    // XIn1 2 hides the mode, lift-off, performance and switch controls with their
    // information icons; the sensor's features then show the switches it has again, and
    // motion sync stays under the sensor settings heading.
    void simpleLayout()
    {
        const char *hidden[]
            = { "label_11", "label", "ModelChoose", "frameLOD", "Performance", "label_2", "PerformanceOpen" };
        currentDevice.driveIndex = 1; // sensor 3311: no ripple, no angle snapping
        fill([](FlashDataMap &) {});
        for (const char *name : hidden)
            QVERIFY2(!find<QWidget>(name)->isVisible(), name);
        QVERIFY(!find<QWidget>("frame")->isVisible());
        QVERIFY(!find<QWidget>("frame_4")->isVisible());
        QVERIFY(find<QWidget>("frame_3")->isVisible());
        QVERIFY(find<QWidget>("TitleButton_4")->isVisible());
        QVERIFY(find<QWidget>("label_5")->isVisible());

        currentDevice.driveIndex = 3; // sensor 3395, which has both switches
        fill([](FlashDataMap &) {});
        for (const char *name : hidden)
            QVERIFY2(!find<QWidget>(name)->isVisible(), name);
        QVERIFY(find<QWidget>("frame")->isVisible());
        QVERIFY(find<QWidget>("frame_4")->isVisible());
        QVERIFY(find<QWidget>("frame_3")->isVisible());

        currentDevice.driveIndex = 0;
        fill([](FlashDataMap &) {});
        for (const char *name : hidden)
            QVERIFY2(find<QWidget>(name)->isVisible(), name);
    }

    // A fill shows the device's values and writes none of them back; only the fill of a
    // full read marks the page refreshed.
    void fillSendsNothing()
    {
        FlashDataMap image = fill([](FlashDataMap &img) {
            img.reportRate = 0x10;
            img.dpiStageCount = 5;
            img.dpiStageCurrent = 3;
            img.performance = 1;
            img.performanceTime = 12;
            img.dpiStage[3].red = 0x12;
            img.dpiStage[3].green = 0xab;
            img.dpiStage[3].blue = 0x05;
        });
        QCOMPARE(stage(3)->text(), QStringLiteral("3200"));
        QVERIFY(stage(3)->isChecked());
        QCOMPARE(find<QSpinBox>("spinBoxA")->value(), 3200);
        QVERIFY(stage(4)->isVisible() && !stage(5)->isVisible());
        QCOMPARE(find<QComboBox>("ChooseEvent")->currentIndex(), 4);
        QCOMPARE(find<QComboBox>("ChooseEvent")->count(), 8);
        // The colour the user sees in the middle of the swatch.
        auto *swatch = find<QWidget>("YellowButtonA");
        QCOMPARE(swatch->grab().toImage().pixelColor(swatch->width() / 2, swatch->height() / 2),
            QColor(18, 171, 5));
        QVERIFY(performance()->isChecked() && time()->isEnabled());
        QCOMPARE(time()->currentIndex(), 3);
        QCOMPARE(find<QSlider>("horizontalSliderC")->maximum(), 26000);

        sensorPageRefreshed = false;
        page->SlotUpDataSenSorUIB(image);
        QVERIFY(!sensorPageRefreshed);
        sensorPageRefreshed = true;
        page->SlotUpDataSenSorUIB(image);
        QVERIFY(sensorPageRefreshed);
        sensorPageRefreshed = false;
        hub->clear();
        page->SlotUpDataSenSorUISensor(image);
        QVERIFY(sensorPageRefreshed);
        QVERIFY(!sensorPageLoading);

        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(hub->only({ "SigAddSensor", "Sig20KOpen", "SigtVis", "SigMouseOffLineo" }),
            QStringList({ "Sig20KOpen(true)", "SigAddSensor(3200)", "SigAddSensor(3200)", "SigtVis(0)" }));
    }

    // A DPIRange the slider cannot step through, and device bytes beyond the editor's
    // stages, fill without a crash; the slider keeps the bounds it had.
    void badRangeAndBytes()
    {
        FlashDataMap image = fill([](FlashDataMap &) {});
        currentDevice.driveIndex = 3;
        image.dpiStageCount = 0;
        image.dpiStageCurrent = 200;
        page->SlotUpDataSenSorUIB(image);
        QCOMPARE(dpiRanges.count(), 0);
        QCOMPARE(find<QSlider>("horizontalSliderC")->maximum(), 26000);
        QCOMPARE(find<QSlider>("horizontalSliderC")->minimum(), 50);
        QVERIFY(stage(0)->isChecked() && stage(0)->isVisible() && !stage(1)->isVisible());
    }

    // A mouse holding more stages than its model's DPIMaxGrade (Drive2: 6; its own
    // bytes or the model cache): the editor shows the count and every stage the mouse
    // holds, follows its stage reports and writes a slider move to the stage reported.
    void stageCountBeyondTheModel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::newRow("8 stages, the last current") << 8 << 7;
        QTest::newRow("7 stages, the first current") << 7 << 0;
        QTest::newRow("6 stages: the model's count") << 6 << 5;
        QTest::newRow("3 stages: the list keeps the model's 6") << 3 << 1;
    }
    void stageCountBeyondTheModel()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        currentDevice.driveIndex = 1;
        const FlashDataMap image = fill([&](FlashDataMap &img) {
            img.dpiStageCount = uint8_t(count);
            img.dpiStageCurrent = uint8_t(current);
        });
        const QString sensor = QStringLiteral("3311");
        QComboBox *countList = find<QComboBox>("ChooseEvent");
        QCOMPARE(countList->count(), qMax(6, count));
        QCOMPARE(countList->currentIndex(), count - 1);
        QCOMPARE(page->findChild<SensorDPI *>("frameDpi")->TakenCount(), count);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(stage(i)->isVisible(), i < count);
            // The selected stage shows the slider's DPI, which the slider's range bounds.
            if (i < count && i != current)
                QCOMPARE(stage(i)->text().toInt(), Sensor::StageDpi(image.dpiStage[i], sensor));
        }
        QVERIFY(stage(current)->isChecked());

        const int reported = count - 2 >= 0 && count - 2 != current ? count - 2 : count - 1;
        page->SlotUpDataDPI(reported);
        QVERIFY(stage(reported)->isChecked());
        uiInputEnabled = true;
        find<QSlider>("horizontalSliderC")->setValue(2000);
        FlashDataMap expected = image;
        expected.dpiStage[reported] = mouse.stored().dpiStage[reported];
        QCOMPARE(Sensor::StageDpi(expected.dpiStage[reported], sensor), 2000);
        COMPARE_STORED(expected);
    }

    // The colour dialog is opened from stage 4's swatch and waits for the user, who may
    // do other things meanwhile: a colour chosen then goes to stage 4, or where stage 4
    // moved to; a new image, a reset or another device closes the dialog unanswered.
    void colourDialogKeepsItsStage_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("writtenStage"); // -1: closed, nothing written
        QTest::newRow("the mouse reports stage 6") << "report" << 4;
        QTest::newRow("the user checks stage 6") << "click" << 4;
        QTest::newRow("the count cut to 3 moves stage 4 to 2") << "count" << 2;
        QTest::newRow("a new image") << "image" << -1;
        QTest::newRow("a reset") << "reset" << -1;
        QTest::newRow("another mouse opened") << "other mouse" << -1;
        QTest::newRow("the list of mice shown") << "list" << -1;
    }
    void colourDialogKeepsItsStage()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, writtenStage);
        fill([](FlashDataMap &img) { img.dpiStageCurrent = 4; });
        uiInputEnabled = true;
        QTest::mouseClick(find<QToolButton>("GreenButtonA"), Qt::LeftButton);
        auto *dialog = page->findChild<QColorDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(PanelMouse::sends(), 0);

        if (meanwhile == "report")
            page->SlotUpDataDPI(6);
        else if (meanwhile == "click")
            QTest::mouseClick(stage(6), Qt::LeftButton);
        else if (meanwhile == "count")
            QVERIFY(chooseComboItem(find<QComboBox>("ChooseEvent"), 2));
        else if (meanwhile == "image")
            page->SlotUpDataSenSorUIB(mouse.stored());
        else if (meanwhile == "reset")
            page->SlotFormReset();
        else if (meanwhile == "other mouse")
            emit PostMsg::Instance()->SigSelectMouseInfo(DeviceAllInfo());
        else
            emit PostMsg::Instance()->SigMainPageChange();
        const FlashDataMap beforeChoice = mouse.stored();

        if (writtenStage < 0) {
            QVERIFY(!dialog->isVisible());
            // Even a late answer of the dialog writes nothing.
            emit dialog->colorSelected(QColor(1, 2, 3));
            COMPARE_STORED(beforeChoice);
            return;
        }
        QVERIFY(dialog->isVisible());
        dialog->setCurrentColor(QColor(1, 2, 3));
        dialog->accept();
        FlashDataMap expected = beforeChoice;
        expected.dpiStage[writtenStage].red = 1;
        expected.dpiStage[writtenStage].green = 2;
        expected.dpiStage[writtenStage].blue = 3;
        COMPARE_STORED(expected);
        QCOMPARE(page->findChild<SensorDPI *>("frameDpi")->StageColor(writtenStage), QStringLiteral("1,2,3"));
    }

    void sensorMode()
    {
        fill([](FlashDataMap &img) { img.sensorMode = 0; });
        QVERIFY(chooseComboItem(mode(), 1));
        QCOMPARE(mouse.stored().sensorMode, uint8_t(1));
        QCOMPARE(PanelMouse::sends(), 1);

        // The forced row is never written.
        mode()->setCurrentIndex(2);
        QCOMPARE(PanelMouse::sends(), 1);

        // Offline the list returns to the mode the device took, not to the forced row.
        mouse.setOnline(false);
        QVERIFY(chooseComboItem(mode(), 0));
        QCOMPARE(mode()->currentIndex(), 1);
        QCOMPARE(mouse.stored().sensorMode, uint8_t(1));
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList { "SigMouseOffLineo(0)" });
        QCOMPARE(PanelMouse::sends(), 1);
    }

    void modeShownAgainIsNotWritten_data()
    {
        QTest::addColumn<bool>("fromTheMouse");
        QTest::newRow("the mouse reports a slow rate") << true;
        QTest::newRow("the user chooses a slow rate") << false;
    }

    // Leaving a fast rate shows the mode the mouse holds again, and does not send it
    // back: a refused send waiting for the next write turns nothing over.
    void modeShownAgainIsNotWritten()
    {
        QFETCH(bool, fromTheMouse);
        currentDevice.mode = 1;
        fill([](FlashDataMap &img) {
            img.reportRate = 0x10;
            img.sensorMode = 0;
        });
        QCOMPARE(mode()->currentIndex(), 2);
        SimulationControl::failNextSend();

        if (fromTheMouse)
            page->SlotUpDataReportRate(0x01);
        else
            emit PostMsg::Instance()->SigHideModel(0);

        QCOMPARE(mode()->currentIndex(), 0);
        QVERIFY(mode()->isEnabled());
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());
        QCOMPARE(mouse.stored().sensorMode, uint8_t(0));
        // The refusal still waits for a write of the user's.
        QVERIFY(chooseComboItem(mode(), 1));
        QCOMPARE(mode()->currentIndex(), 0);
        QCOMPARE(mouse.stored().sensorMode, uint8_t(0));
    }

    void performanceMode()
    {
        fill([](FlashDataMap &) {});
        QVERIFY(!time()->isEnabled());
        QTest::mouseClick(performance(), Qt::LeftButton, {}, QPoint(8, performance()->height() / 2));
        QVERIFY(performance()->isChecked() && time()->isEnabled());
        QCOMPARE(mouse.stored().performance, uint8_t(1));
        QCOMPARE(hub->only({ "Sig20KOpen", "SigtVis" }), QStringList({ "Sig20KOpen(true)", "SigtVis(0)" }));

        hub->clear();
        mouse.setOnline(false);
        QTest::mouseClick(performance(), Qt::LeftButton, {}, QPoint(8, performance()->height() / 2));
        QVERIFY(performance()->isChecked() && time()->isEnabled());
        QCOMPARE(mouse.stored().performance, uint8_t(1));
        QCOMPARE(hub->only({ "Sig20KOpen", "SigtVis", "SigMouseOffLineo" }),
            QStringList({ "SigMouseOffLineo(0)", "SigtVis(0)" }));

        // Turning it on offline: unchecked again with the time list locked.
        mouse.setOnline(true);
        QTest::mouseClick(performance(), Qt::LeftButton, {}, QPoint(8, performance()->height() / 2));
        QCOMPARE(mouse.stored().performance, uint8_t(0));
        mouse.setOnline(false);
        hub->clear();
        QTest::mouseClick(performance(), Qt::LeftButton, {}, QPoint(8, performance()->height() / 2));
        QVERIFY(!performance()->isChecked() && !time()->isEnabled());
        QCOMPARE(hub->only({ "Sig20KOpen", "SigtVis" }), QStringList { "SigtVis(0)" });
    }

    void performanceTime()
    {
        fill([](FlashDataMap &img) { img.performance = 1; });
        QVERIFY(chooseComboItem(time(), 5));
        QCOMPARE(mouse.stored().performanceTime, uint8_t(30));

        mouse.setOnline(false);
        QVERIFY(chooseComboItem(time(), 2));
        QCOMPARE(time()->currentIndex(), 5);

        // A send the device refuses puts the list back too.
        mouse.setOnline(true);
        SimulationControl::failNextSend();
        QVERIFY(chooseComboItem(time(), 7));
        QCOMPARE(time()->currentIndex(), 5);
        QCOMPARE(mouse.stored().performanceTime, uint8_t(30));
        QVERIFY(chooseComboItem(time(), 0));
        QCOMPARE(mouse.stored().performanceTime, uint8_t(1));
    }

    void listOpenAcrossAFill_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("clicked"); // the item clicked once the new image shows
        QTest::addColumn<bool>("reset"); // the factory values come instead of an image
        QTest::addColumn<int>("shown"); // the item the new image or the factory values have
        QTest::newRow("sensor mode") << "ModelChoose" << 0 << false << 1;
        QTest::newRow("performance time") << "PerformanceOpen" << 5 << false << 3;
        QTest::newRow("lift-off") << "LOD" << 0 << false << 1;
        QTest::newRow("sensor mode, reset") << "ModelChoose" << 1 << true << 0;
        QTest::newRow("performance time, reset") << "PerformanceOpen" << 5 << true << 2;
        QTest::newRow("lift-off, reset") << "LOD" << 1 << true << 0;
    }

    // A list opened on one image and answered after the next one came (a profile
    // switched on the mouse, another mouse read): the answer was meant for what was
    // shown before, so the new image closes the list and nothing is written over it.
    void listOpenAcrossAFill()
    {
        QFETCH(QString, list);
        QFETCH(int, clicked);
        QFETCH(bool, reset);
        QFETCH(int, shown);
        const FlashDataMap before = fill([](FlashDataMap &img) { img.performance = 1; });
        QComboBox *box = find<QComboBox>(qPrintable(list));
        box->showPopup();
        QAbstractItemView *view = box->view();
        WAIT_VERIFY(view->isVisible());

        FlashDataMap now = before;
        if (reset) {
            page->SlotFormReset();
        } else {
            now = fill([](FlashDataMap &img) {
                img.performance = 1;
                img.sensorMode = 1;
                img.performanceTime = 12;
                img.liftOffDistance = 2;
            });
        }
        if (view->isVisible()) {
            view->scrollTo(view->model()->index(clicked, 0));
            const QPoint at = view->visualRect(view->model()->index(clicked, 0)).center();
            QTest::mouseMove(view->viewport(), at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        }

        WAIT_VERIFY(!view->isVisible());
        QCOMPARE(box->currentIndex(), shown);
        QCOMPARE(PanelMouse::sends(), 0);
        COMPARE_STORED(now);
    }

    void pressHeldAcrossAFill_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("offset"); // the byte the button writes
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after"); // the new image's byte
        QTest::newRow("ripple control") << "RippeControl_2" << 10 << 0 << 1;
        QTest::newRow("angle snapping") << "StraightLine_2" << 9 << 1 << 0;
        QTest::newRow("motion sync") << "MotionSync_2" << 7 << 0 << 1;
        QTest::newRow("performance") << "Performance" << 12 << 0 << 1;
        QTest::newRow("report rate") << "Button125HZ" << 0 << 1 << 2;
    }

    // A switch pressed on one image and let go after the next one came: the click was
    // meant for the state shown before (a switch would turn over what the new image
    // holds), so the new image ends the press and nothing is written.
    void pressHeldAcrossAFill()
    {
        QFETCH(QString, button);
        QFETCH(int, offset);
        QFETCH(int, before);
        QFETCH(int, after);
        fill([&](FlashDataMap &img) { img.bytes()[offset] = uint8_t(before); });
        auto *pressed = find<QAbstractButton>(qPrintable(button));
        const QPoint at = button == QLatin1String("Performance") ? QPoint(8, pressed->height() / 2)
                                                                 : pressed->rect().center();
        QTest::mousePress(pressed, Qt::LeftButton, {}, at);

        const FlashDataMap now = fill([&](FlashDataMap &img) { img.bytes()[offset] = uint8_t(after); });
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, at);

        QCOMPARE(PanelMouse::sends(), 0);
        COMPARE_STORED(now);
    }

    // The device's own stage change is shown, not written back, and leaves input as it was.
    void deviceStage()
    {
        fill([](FlashDataMap &) {});
        for (bool input : { true, false }) {
            uiInputEnabled = input;
            page->SlotUpDataDPI(input ? 5 : 1);
            QCOMPARE(uiInputEnabled, input);
            QVERIFY(stage(input ? 5 : 1)->isChecked());
        }
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(hub->only({ "SigAddSensor" }), QStringList({ "SigAddSensor(12800)", "SigAddSensor(800)" }));

        // The stage the device chose is the one a refused selection returns to.
        uiInputEnabled = true;
        mouse.setOnline(false);
        QTest::mouseClick(stage(6), Qt::LeftButton);
        QVERIFY(stage(1)->isChecked() && !stage(6)->isChecked());
    }

    // A stage the device reports past the stage count checks the last stage shown, as a
    // fill does; the next slider change goes to that stage.
    void deviceStagePastTheCount_data()
    {
        QTest::addColumn<int>("reported");
        QTest::newRow("stage 6 of 3") << 6;
        QTest::newRow("stage 9") << 9;
        QTest::newRow("stage 255") << 255;
    }
    void deviceStagePastTheCount()
    {
        QFETCH(int, reported);
        fill([](FlashDataMap &img) {
            img.dpiStageCount = 3;
            img.dpiStageCurrent = 0;
        });
        page->SlotUpDataDPI(reported);
        QVERIFY(stage(2)->isChecked());
        QVERIFY(!stage(6)->isChecked() && !stage(7)->isChecked());
        QCOMPARE(page->findChild<SensorDPI *>("frameDpi")->CurrentStage(), 2);
        QCOMPARE(PanelMouse::sends(), 0);

        uiInputEnabled = true;
        find<QSlider>("horizontalSliderC")->setValue(2000);
        const FlashDataMap stored = mouse.stored();
        QCOMPARE(Sensor::StageDpi(stored.dpiStage[2], QStringLiteral("3395")), 2000);
        for (int i : { 6, 7 })
            QCOMPARE(Sensor::StageDpi(stored.dpiStage[i], QStringLiteral("3395")), i == 6 ? 16000 : 26000);
    }

    // The report rates the page offers for each receiver kind: 2000 and 4000 Hz for
    // mode 1, 2000 Hz for mode 4, all three fast rates for modes 3 and 5, none for 0
    // and 2; any other mode leaves the rates shown before.
    void receiverModeRates_data()
    {
        QTest::addColumn<int>("receiverMode");
        QTest::addColumn<QList<bool>>("fastShown"); // 2000, 4000, 8000 Hz
        QTest::newRow("0") << 0 << QList<bool> { false, false, false };
        QTest::newRow("1") << 1 << QList<bool> { true, true, false };
        QTest::newRow("2") << 2 << QList<bool> { false, false, false };
        QTest::newRow("3") << 3 << QList<bool> { true, true, true };
        QTest::newRow("4") << 4 << QList<bool> { true, false, false };
        QTest::newRow("5") << 5 << QList<bool> { true, true, true };
        QTest::newRow("6 keeps the rates of mode 1") << 6 << QList<bool> { true, true, false };
    }
    void receiverModeRates()
    {
        QFETCH(int, receiverMode);
        QFETCH(QList<bool>, fastShown);
        currentDevice.mode = 1;
        fill([](FlashDataMap &) {});
        currentDevice.mode = uint8_t(receiverMode);
        fill([](FlashDataMap &) {});
        const char *const fast[] = { "Button2000HZ", "Button4000HZ", "Button8000HZ" };
        QList<bool> shown;
        for (const char *name : fast)
            shown << find<QAbstractButton>(name)->isVisibleTo(page);
        QCOMPARE(shown, fastShown);
        for (const char *name : { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ" })
            QVERIFY2(find<QAbstractButton>(name)->isVisibleTo(page), name);
    }

    void reset_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("maximum");
        QTest::newRow("model 8") << 8 << 42000;
        QTest::newRow("model 4") << 4 << 30000;
        QTest::newRow("model 3 keeps the maximum") << 3 << 26000;
    }

    void reset()
    {
        QFETCH(int, model);
        QFETCH(int, maximum);
        fill([](FlashDataMap &img) {
            img.performance = 1;
            img.rippleControl = 1;
        });
        currentModelId = model;
        currentDevice.mode = 1;
        page->SlotFormReset();

        auto *slider = find<QSlider>("horizontalSliderC");
        QCOMPARE(slider->maximum(), maximum);
        QCOMPARE(slider->minimum(), 50);
        QCOMPARE(slider->value(), 2400);
        QCOMPARE(find<QSpinBox>("spinBoxA")->value(), 2400);
        QCOMPARE(find<QComboBox>("ChooseEvent")->count(), 6);
        QCOMPARE(find<QComboBox>("ChooseEvent")->currentIndex(), 5);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(stage(i)->isVisible(), i < 6);
        QVERIFY(stage(1)->isChecked());
        QCOMPARE(stage(1)->text(), QStringLiteral("2400"));
        QCOMPARE(mode()->currentIndex(), 0);
        QVERIFY(!performance()->isChecked() && !time()->isEnabled());
        QCOMPARE(time()->currentIndex(), 2);
        QVERIFY(find<QToolButton>("Button1000HZ")->isChecked());
        QVERIFY(find<QToolButton>("MotionSync_2")->isChecked());
        QVERIFY(!sensorPageLoading);
        QCOMPARE(PanelMouse::sends(), 0);
        // The second stage of the model's defaults is announced, then the reset's DPI.
        QCOMPARE(hub->only({ "SigAddSensor", "Sig20KOpen", "SigtVis" }),
            QStringList({ "SigAddSensor(800)", "SigAddSensor(2400)", "Sig20KOpen(false)", "SigtVis(0)" }));
    }

    void texts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("performanceText");
        QTest::addColumn<QString>("firstTime");
        QTest::newRow("English") << 0 << "Full performance"
                                 << "10 s";
        QTest::newRow("Simplified Chinese") << 1 << "性能全开"
                                            << "10秒";
        QTest::newRow("Traditional Chinese") << 2 << "效能全開"
                                             << "10秒";
    }

    // Every text of the page in each language, and a picture of it.
    void texts()
    {
        QFETCH(int, language);
        QFETCH(QString, performanceText);
        QFETCH(QString, firstTime);
        fill([](FlashDataMap &img) { img.performance = 1; });
        page->SlotAllLanguage(language);
        QCOMPARE(performance()->text(), performanceText);
        QCOMPARE(time()->itemText(0), firstTime);
        // The tips icons follow their titles.
        QCOMPARE(iconAfterTitleFault(find<QLabel>("label_2"), performance()), QString());
        QCOMPARE(iconAfterTitleFault(find<QLabel>("label"), find<QLabel>("label_11")), QString());
        for (const char *name : { "label_5", "label_11" })
            QVERIFY2(!find<QLabel>(name)->text().isEmpty(), name);
        QVERIFY(!find<QLabel>("label")->toolTip().isEmpty());
        QVERIFY(!find<QLabel>("label_2")->toolTip().isEmpty());
        QVERIFY(!page->findChild<QWidget *>("frameDpi")->findChild<QLabel *>("label")->text().isEmpty());
        for (int i = 0; i < 8; ++i)
            QVERIFY(!time()->itemText(i).isEmpty());

        const QString folder = qEnvironmentVariable("SENSOR_SCREENSHOTS");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            // The configuration window's dark background, behind the page's own frames.
            QPalette dark = page->palette();
            dark.setColor(QPalette::Window, QColor(24, 26, 31));
            page->setPalette(dark);
            page->setAutoFillBackground(true);
            const char *names[] = { "en", "zh-CN", "zh-TW" };
            QVERIFY(page->grab().save(folder + QStringLiteral("/sensor-page-%1.png").arg(names[language])));
        }
    }
};

QTEST_MAIN(TestSensorPage)
#include "tst_sensorpage.moc"
