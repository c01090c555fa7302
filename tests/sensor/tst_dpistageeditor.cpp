// The DPI stage editor on the sensor page, driven as a user drives it: stage buttons,
// the marker dragged along the row, the stage-count list, the slider and the plus and
// minus buttons, with what the simulated mouse keeps and how often it is written.
#include "core/codecs/DpiEncoder.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/SimulationControl.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/sensor/SensorDPI.h"

#include "ComboChoice.h"
#include "SliderMouse.h"
#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"
#include "SensorPanelFixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cstring>

namespace
{
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const int MarkerX[8] = { 27, 118, 209, 300, 391, 483, 573, 664 };
const int Dpis[8] = { 400, 800, 1600, 3200, 6400, 12800, 16000, 26000 };

// Drive1's sensor 3395 with its ranges 50..10000 by 50, 10100..20000 by 100 and
// 20200..26000 by 200.
void setStageDpi(FlashDataMap &image, int i, int dpi)
{
    const DpiRanges ranges = DpiRanges::fromList(ConfigTable::dpiRange(0));
    const StageDpiCode code = EncodeStageDpi(sensorDescription, QStringLiteral("3395"), ranges, dpi);
    SetStageCode(&image.dpiStage[i], code.code, code.stepBits, true);
}

int storedDpi(const FlashDataMap &image, int i)
{
    return Sensor::StageDpi(image.dpiStage[i], QStringLiteral("3395"));
}

QString colorOf(const FlashDataMap &image, int i)
{
    const DpiStage &s = image.dpiStage[i];
    return QStringLiteral("%1,%2,%3").arg(s.red).arg(s.green).arg(s.blue);
}
} // namespace

class TestDpiStageEditor : public QObject, SensorPanelFixture
{
    Q_OBJECT

    Sensor *page = nullptr;
    SensorDPI *editor = nullptr;
    FlashDataMap filled;

    QToolButton *stage(int i) const { return editor->findChild<QToolButton *>(StageNames[i]); }
    QToolButton *swatch(int i) const
    {
        return editor->findChild<QToolButton *>(QString(StageNames[i]) + "A");
    }
    QLabel *marker() const { return editor->findChild<QLabel *>("label_8"); }
    QComboBox *count() const { return editor->findChild<QComboBox *>("ChooseEvent"); }
    QSlider *slider() const { return editor->findChild<QSlider *>("horizontalSliderC"); }
    QSpinBox *spin() const { return editor->findChild<QSpinBox *>("spinBoxA"); }
    static int writes() { return PanelMouse::sends(); }

    // The mouse holds `stages` stages with `current` current, each with its own DPI and
    // colour, and the page shows them.
    void fill(int stages, int current, const std::function<void(FlashDataMap &)> &patch = {})
    {
        if (!mouse.prepare([&](FlashDataMap &img) {
                img.reportRate = 0x01;
                img.dpiStageCount = uint8_t(stages);
                img.dpiStageCurrent = uint8_t(current);
                for (int i = 0; i < 8; ++i) {
                    setStageDpi(img, i, Dpis[i]);
                    img.dpiStage[i].red = uint8_t(10 + i);
                    img.dpiStage[i].green = uint8_t(100 + i);
                    img.dpiStage[i].blue = uint8_t(200 + i);
                }
                if (patch)
                    patch(img);
                filled = img;
            }))
            qFatal("the simulated mouse does not take the image");
        page->SlotUpDataSenSorUIB(filled);
        SimulationControl::resetCallCounts();
        hub->clear();
    }

    void send(QEvent::Type type, const QPoint &at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, editor->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(editor, &event);
    }

    // The slider's handle where it stands now, in the slider's coordinates.
    QPoint handleCentre() const { return ::handleCentre(slider()); }
    void sendToSlider(QEvent::Type type, const QPoint &at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, slider()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(slider(), &event);
    }

    // Grabs the marker 10 pixels into it and lets it go with the pointer at x.
    void dragMarker(int x, const std::function<void()> &whileHeld = {})
    {
        const QPoint grab = marker()->pos() + QPoint(10, 10);
        send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
        if (whileHeld)
            whileHeld();
        send(QEvent::MouseMove, QPoint(x, grab.y()), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(x, grab.y()), Qt::NoButton);
    }

private slots:
    void initTestCase() { QVERIFY(startMouse()); }

    void cleanupTestCase() { delete hub; }

    void init()
    {
        ResetGlobals();
        page = new Sensor;
        editor = page->findChild<SensorDPI *>(QStringLiteral("frameDpi"));
        QVERIFY(editor);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
    }

    // The drop point's distance from the current stage picks the stage; the count
    // list's limit and the row's ends send the marker back.
    void markerDrop_data()
    {
        QTest::addColumn<int>("stages");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("dropX");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("writeCount");
        QTest::newRow("one right, d 100") << 8 << 2 << 309 << 3 << 2;
        QTest::newRow("between windows, d 141") << 8 << 2 << 350 << 2 << 0;
        QTest::newRow("two left, d -170") << 8 << 5 << 313 << 3 << 2;
        QTest::newRow("first to last, d 640") << 8 << 0 << 667 << 7 << 2;
        QTest::newRow("last to first, d -620") << 8 << 7 << 44 << 0 << 2;
        QTest::newRow("grabbed and let go in place") << 8 << 4 << 401 << 4 << 0;
        QTest::newRow("beyond two stages, limit 160") << 2 << 0 << 170 << 0 << 1;
        QTest::newRow("within two stages") << 2 << 0 << 130 << 1 << 2;
        QTest::newRow("beyond seven stages, limit 612") << 7 << 5 << 620 << 5 << 1;
        QTest::newRow("left end") << 8 << 1 << 10 << 1 << 0;
        QTest::newRow("right end") << 8 << 6 << 710 << 6 << 0;
    }

    void markerDrop()
    {
        QFETCH(int, stages);
        QFETCH(int, current);
        QFETCH(int, dropX);
        QFETCH(int, chosen);
        QFETCH(int, writeCount);
        fill(stages, current);

        dragMarker(dropX);

        QCOMPARE(marker()->pos(), QPoint(MarkerX[chosen], 154));
        QVERIFY(stage(chosen)->isChecked());
        QCOMPARE(editor->CurrentStage(), chosen);
        QCOMPARE(writes(), writeCount);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(writeCount ? chosen : current));
        QCOMPARE(spin()->value(), Dpis[chosen]);
    }

    // The mouse going offline during a drag: one notice, and the marker, the row and
    // the current stage stay on the stage the mouse has.
    void offlineMarkerDrop()
    {
        fill(8, 2);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        dragMarker(309, [this] { mouse.setOnline(false); });
        QCOMPARE(notices.count(), 1);
        QCOMPARE(marker()->pos(), QPoint(MarkerX[2], 154));
        QVERIFY(stage(2)->isChecked());
        QCOMPARE(editor->CurrentStage(), 2);
        QCOMPARE(writes(), 0);

        // Offline, a press starts no drag at all.
        notices.clear();
        dragMarker(400);
        QCOMPARE(marker()->pos(), QPoint(MarkerX[2], 154));
        QCOMPARE(notices.count(), 1);
    }

    // A marker drag under way when the mouse changes its stage or another image is shown
    // (a profile switched on the mouse): the drag was meant for the stages shown before,
    // so its drop, wherever the pointer takes the marker after, writes nothing over the
    // stage shown now. The next drag writes as ever.
    void markerDragAcrossAChange_data() { dragAcrossAChange_data(); }
    void markerDragAcrossAChange()
    {
        QFETCH(bool, newImage);
        fill(8, 2);
        const QPoint grab = marker()->pos() + QPoint(10, 10);
        send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(250, grab.y()), Qt::LeftButton);

        FlashDataMap other = filled;
        other.dpiStageCurrent = 4;
        if (newImage) {
            setStageDpi(other, 1, 7000);
            QVERIFY(mouse.prepare([&](FlashDataMap &img) { img = other; }));
            page->SlotUpDataSenSorUIB(other);
        } else {
            QVERIFY(mouse.prepare([](FlashDataMap &img) { img.dpiStageCurrent = 4; }));
            page->SlotUpDataDPI(4);
        }
        const FlashDataMap held = mouse.stored();
        const int base = writes();
        send(QEvent::MouseMove, QPoint(200, grab.y()), Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(MarkerX[1], grab.y()), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(MarkerX[1], grab.y()), Qt::NoButton);

        QCOMPARE(writes(), base);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(4));
        const FlashDataMap after = mouse.stored();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&after), sizeof(FlashDataMap)),
            QByteArray(reinterpret_cast<const char *>(&held), sizeof(FlashDataMap)));
        QCOMPARE(marker()->pos(), QPoint(MarkerX[4], 154));
        QVERIFY(stage(4)->isChecked());
        QCOMPARE(editor->CurrentStage(), 4);

        dragMarker(MarkerX[4] + 100);
        QVERIFY(writes() > base);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(5));
        QCOMPARE(marker()->pos(), QPoint(MarkerX[5], 154));
    }

    // Leaving the editor during a drag ends it where the pointer left.
    void dragLeavesEditor()
    {
        fill(8, 3);
        const QPoint grab = marker()->pos() + QPoint(10, 10);
        send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(390, 164), Qt::LeftButton);
        send(QEvent::MouseMove, QPoint(400, 200), Qt::LeftButton);
        QCOMPARE(marker()->pos(), QPoint(MarkerX[3], 154));
        send(QEvent::MouseMove, QPoint(500, 164), Qt::LeftButton);
        QCOMPARE(marker()->pos(), QPoint(MarkerX[3], 154));
        QCOMPARE(writes(), 0);
    }

    // A stage chosen by its button or swatch is written as the current stage; its DPI
    // is shown, not written back.
    void selectStage()
    {
        fill(8, 2);
        QTest::mouseClick(stage(5), Qt::LeftButton);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(5));
        answerNextColorDialog(QColor()); // the swatch's colour dialog, cancelled
        QTest::mouseClick(swatch(1), Qt::LeftButton);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(1));
        QVERIFY(stage(1)->isChecked() && swatch(1)->isChecked());
        QCOMPARE(slider()->value(), 800);
        QCOMPARE(spin()->value(), 800);
        QCOMPARE(writes(), 2);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(mouse.stored().dpiStage), 48),
            QByteArray(reinterpret_cast<const char *>(filled.dpiStage), 48));
        QCOMPARE(hub->only({ "SigAddSensor" }), QStringList({ "SigAddSensor(12800)", "SigAddSensor(800)" }));

        // Offline the row goes back to the stage the mouse has.
        mouse.setOnline(false);
        QTest::mouseClick(stage(6), Qt::LeftButton);
        QVERIFY(stage(1)->isChecked() && swatch(1)->isChecked() && !stage(6)->isChecked());
        QCOMPARE(marker()->pos(), QPoint(MarkerX[1], 154));
        QCOMPARE(editor->CurrentStage(), 1);
    }

    // A stage whose bytes stand for a DPI the slider cannot reach (a code the sensor's
    // table lacks reads as 0; the top code with the largest step is past the model's
    // maximum): the stage and the home page show what the mouse holds, current or
    // selected again, and showing it writes nothing.
    void stageBeyondTheSlider_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("stepBits");
        QTest::newRow("code the table lacks") << 1023 << 0x00;
        QTest::newRow("past the maximum") << 519 << 0x33;
    }
    void stageBeyondTheSlider()
    {
        QFETCH(int, code);
        QFETCH(int, stepBits);
        fill(8, 2, [&](FlashDataMap &img) { SetStageCode(&img.dpiStage[2], code, uint8_t(stepBits), true); });
        const int held = storedDpi(filled, 2);
        QVERIFY(held < slider()->minimum() || held > slider()->maximum());
        const QString heldText = QString::number(held);
        QCOMPARE(stage(2)->text(), heldText);

        page->SlotUpDataSenSorUIB(filled);
        QCOMPARE(stage(2)->text(), heldText);
        QCOMPARE(hub->only({ "SigAddSensor" }).last(), QStringLiteral("SigAddSensor(%1)").arg(held));

        hub->clear();
        QTest::mouseClick(stage(4), Qt::LeftButton);
        QTest::mouseClick(stage(2), Qt::LeftButton);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(2));
        QCOMPARE(stage(2)->text(), heldText);
        QCOMPARE(hub->only({ "SigAddSensor" }).last(), QStringLiteral("SigAddSensor(%1)").arg(held));
        page->SlotUpDataDPI(4);
        page->SlotUpDataDPI(2);
        QCOMPARE(stage(2)->text(), heldText);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(mouse.stored().dpiStage), 48),
            QByteArray(reinterpret_cast<const char *>(filled.dpiStage), 48));
        QCOMPARE(writes(), 2);
    }

    // Selecting a stage whose DPI the slider already shows must not swallow the next
    // change of the slider.
    void sameDpiStage()
    {
        fill(8, 2, [](FlashDataMap &img) { setStageDpi(img, 3, 1600); });
        QTest::mouseClick(stage(3), Qt::LeftButton);
        slider()->setValue(2000);
        QCOMPARE(storedDpi(mouse.stored(), 3), 2000);
        QCOMPARE(storedDpi(mouse.stored(), 2), 1600);
        QCOMPARE(stage(3)->text(), QStringLiteral("2000"));
    }

    // Snapping to the range's steps and the plus and minus buttons across the ranges.
    void stepping_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("plus at a range's maximum") << 10000 << "plus" << 10100;
        QTest::newRow("minus at a range's minimum") << 10100 << "minus" << 10000;
        QTest::newRow("plus in the first range") << 1600 << "plus" << 1650;
        QTest::newRow("plus in the second range") << 12300 << "plus" << 12400;
        QTest::newRow("minus in the third range") << 21000 << "minus" << 20800;
        QTest::newRow("slider in a gap") << 1600 << "10050" << 10100;
        QTest::newRow("slider off the step") << 1600 << "12345" << 12300;
        QTest::newRow("slider in the third range") << 1600 << "20333" << 20200;
        QTest::newRow("plus at the maximum") << 26000 << "plus" << 26000;
        QTest::newRow("minus at the minimum") << 50 << "minus" << 50;
    }

    void stepping()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, expected);
        fill(8, 2, [start](FlashDataMap &img) { setStageDpi(img, 2, start); });
        QCOMPARE(spin()->value(), start);

        if (action == "plus")
            QTest::mouseClick(editor->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
        else if (action == "minus")
            QTest::mouseClick(editor->findChild<QToolButton *>("ReduceLevelA"), Qt::LeftButton);
        else
            slider()->setValue(action.toInt());

        QCOMPARE(spin()->value(), expected);
        QCOMPARE(stage(2)->text(), QString::number(expected));
        QCOMPARE(storedDpi(mouse.stored(), 2), expected);
        QCOMPARE(writes(), expected == start ? 0 : 1);
        QCOMPARE(hub->only({ "SigAddSensor" }),
            expected == start ? QStringList()
                              : QStringList { QStringLiteral("SigAddSensor(%1)").arg(expected) });
    }

    // Offline, plus and the slider raise the notice and change nothing; the slider is
    // locked until the next fill.
    void offlineStepping()
    {
        fill(8, 2);
        mouse.setOnline(false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QTest::mouseClick(editor->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
        slider()->setValue(5000);
        QCOMPARE(notices.count(), 2);
        QCOMPARE(slider()->value(), 1600);
        QCOMPARE(spin()->value(), 1600);
        QVERIFY(!slider()->isEnabled());
        QCOMPARE(writes(), 0);
        mouse.setOnline(true);
        page->SlotUpDataSenSorUIB(filled);
        QVERIFY(slider()->isEnabled() && !slider()->signalsBlocked());

        // A send the mouse refuses: the stage, the box and the slider keep its DPI.
        SimulationControl::failNextSend();
        hub->clear();
        slider()->setValue(5000);
        QCOMPARE(slider()->value(), 1600);
        QCOMPARE(spin()->value(), 1600);
        QCOMPARE(stage(2)->text(), QStringLiteral("1600"));
        QCOMPARE(storedDpi(mouse.stored(), 2), 1600);
        QCOMPARE(hub->only({ "SigAddSensor", "SigMouseOffLineo" }), QStringList { "SigMouseOffLineo(0)" });
    }

    // A press on the groove that is never let go (its release went to the notice it
    // raised): off line it leaves the slider on the DPI the mouse holds; on line it
    // jumps to the point. Either way nothing pages the slider on afterwards, not even
    // once the mouse answers again and the page is filled.
    void groovePressHeld_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("writes");
        QTest::newRow("off line") << true << 1600 << 0;
        // A page step towards the point, then the point.
        QTest::newRow("on line") << false << 25800 << 2;
    }
    void groovePressHeld()
    {
        QFETCH(bool, offline);
        QFETCH(int, dpi);
        QFETCH(int, writes);
        fill(8, 2);
        mouse.setOnline(!offline);

        pressGrooveAndHold(slider());
        QCOMPARE(slider()->value(), dpi);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }).size(), offline ? 1 : 0);

        mouse.setOnline(true);
        if (offline)
            page->SlotUpDataSenSorUIB(filled);
        waitPastTheRepeatDelay();
        QCOMPARE(this->writes(), writes);
        QCOMPARE(slider()->value(), dpi);
        QCOMPARE(stage(2)->text(), QString::number(dpi));
        QCOMPARE(storedDpi(mouse.stored(), 2), dpi);
    }

    // Presses held and let go on the groove, the mouse going off line and back, refused
    // sends, stage choices and reads, mixed: once the mouse answers and has been read,
    // nothing runs on, and the slider and the stage show what the mouse holds.
    void mixedPressesLeaveNothingRunning()
    {
        fill(8, 2);
        QRandomGenerator random(4242);
        bool online = true;
        for (int step = 0; step < 60; ++step) {
            const QPoint at(random.bounded(slider()->width()), slider()->height() / 2);
            switch (random.bounded(7)) {
            case 0:
                QTest::mousePress(slider(), Qt::LeftButton, Qt::NoModifier, at);
                break;
            case 1:
                QTest::mouseClick(slider(), Qt::LeftButton, Qt::NoModifier, at);
                break;
            case 2:
                online = random.bounded(2) == 0;
                mouse.setOnline(online);
                break;
            case 3:
                SimulationControl::failNextSend();
                break;
            case 4:
                if (online)
                    page->SlotUpDataSenSorUISensor(mouse.stored());
                break;
            case 5:
                QTest::mouseClick(editor->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
                break;
            default:
                QTest::mouseClick(stage(random.bounded(8)), Qt::LeftButton);
                break;
            }
            QCoreApplication::processEvents();
        }
        mouse.setOnline(true);
        // A refusal still armed goes to this write, not to the next test.
        QTest::mouseClick(editor->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
        page->SlotUpDataSenSorUISensor(mouse.stored());
        const int before = writes();
        waitPastTheRepeatDelay();

        QCOMPARE(writes(), before);
        const FlashDataMap stored = mouse.stored();
        const int current = stored.dpiStageCurrent;
        QVERIFY(stage(current)->isChecked());
        QCOMPARE(stage(current)->text(), QString::number(storedDpi(stored, current)));
        QCOMPARE(slider()->value(), storedDpi(stored, current));
        QVERIFY(slider()->isEnabled());
    }

    // A list that gives no ranges leaves snapping and the buttons without effect.
    void noRanges()
    {
        fill(8, 2);
        dpiRanges = DpiRanges::fromList({ "50", " 10000", " 0", " 0x22" });
        QTest::mouseClick(editor->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
        QCOMPARE(spin()->value(), 1600);
        slider()->setValue(1633);
        QCOMPARE(spin()->value(), 1650); // the sensor's register table has no 1633
        QCOMPARE(writes(), 1);
    }

    // Lowering the count below the current stage moves the current stage's record and
    // colour into the last stage kept, in the editor and on the mouse, in one write.
    void countBelowCurrent()
    {
        fill(8, 6);
        QVERIFY(chooseComboItem(count(), 4));

        const FlashDataMap stored = mouse.stored();
        QCOMPARE(stored.dpiStageCount, uint8_t(5));
        QCOMPARE(stored.dpiStageCurrent, uint8_t(4));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&stored.dpiStage[4]), 6),
            QByteArray(reinterpret_cast<const char *>(&filled.dpiStage[6]), 6));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&stored.dpiStage[6]), 6),
            QByteArray(reinterpret_cast<const char *>(&filled.dpiStage[4]), 6));
        QCOMPARE(writes(), 1);

        QCOMPARE(stage(4)->text(), QStringLiteral("16000"));
        QCOMPARE(stage(6)->text(), QStringLiteral("6400"));
        QCOMPARE(editor->StageColor(4), colorOf(filled, 6));
        QCOMPARE(editor->StageColor(6), colorOf(filled, 4));
        QVERIFY(stage(4)->isChecked());
        QCOMPARE(marker()->pos(), QPoint(MarkerX[4], 154));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(stage(i)->isVisible(), i < 5);
    }

    // A count that keeps the current stage only changes the count.
    void countKeepsCurrent()
    {
        fill(8, 2);
        const FlashDataMap before = mouse.stored();
        QVERIFY(chooseComboItem(count(), 5));
        FlashDataMap expected = before;
        expected.dpiStageCount = 6;
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(expected));
        QCOMPARE(writes(), 1);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(stage(i)->isVisible(), i < 6);
    }

    // A refused swap or count leaves the list, texts, colours, marker and mouse as they were.
    void countRefused_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<int>("item");
        QTest::newRow("swap, send refused") << false << 2;
        QTest::newRow("swap, offline") << true << 2;
        QTest::newRow("count, send refused") << false << 7;
    }

    void countRefused()
    {
        QFETCH(bool, offline);
        QFETCH(int, item);
        fill(7, 5);
        if (offline)
            mouse.setOnline(false);
        else
            SimulationControl::failNextSend();
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        const FlashDataMap before = mouse.stored();

        QVERIFY(chooseComboItem(count(), item));

        QCOMPARE(count()->currentIndex(), 6);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(bytesOf(mouse.stored()), bytesOf(before));
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(stage(i)->text(), QString::number(Dpis[i]));
            QCOMPARE(editor->StageColor(i), colorOf(filled, i));
            QCOMPARE(stage(i)->isVisible(), i < 7);
        }
        QVERIFY(stage(5)->isChecked());
        QCOMPARE(marker()->pos(), QPoint(MarkerX[5], 154));
    }

    // A drag whose change the mouse refuses, or that goes on while the mouse is away:
    // slider, value box and stage go back to the DPI the mouse holds, and the next plus
    // steps from there.
    void refusedDrag_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("refused") << false;
        QTest::newRow("taken offline") << true;
    }
    void refusedDrag()
    {
        QFETCH(bool, offline);
        fill(8, 2);
        // The slider does not track: a drag shows each DPI in the box and is written
        // when the handle is let go.
        slider()->setSliderDown(true);
        slider()->setSliderPosition(3000);
        slider()->setSliderDown(false);
        QCOMPARE(storedDpi(mouse.stored(), 2), 3000);

        slider()->setSliderDown(true);
        slider()->setSliderPosition(5000);
        QCOMPARE(spin()->value(), 5000);
        if (offline)
            mouse.setOnline(false);
        else
            SimulationControl::failNextSend();
        slider()->setSliderPosition(5450);
        slider()->setSliderDown(false);

        QCOMPARE(storedDpi(mouse.stored(), 2), 3000);
        QCOMPARE(slider()->value(), 3000);
        QCOMPARE(spin()->value(), 3000);
        QCOMPARE(stage(2)->text(), QStringLiteral("3000"));
        if (offline)
            return; // the slider waits, locked, for the next fill
        QTest::mouseClick(editor->findChild<QToolButton *>("AddLevelA"), Qt::LeftButton);
        QCOMPARE(storedDpi(mouse.stored(), 2), 3050);
        QCOMPARE(spin()->value(), 3050);
    }

    // A handle drag under way when the mouse changes its stage or another image is shown
    // (a profile switched on the mouse): the drag was meant for the stage shown before,
    // so nothing of it is written to the stage shown now, neither while it goes on nor
    // when it is let go. The next drag writes as ever.
    void dragAcrossAChange_data()
    {
        QTest::addColumn<bool>("newImage");
        QTest::newRow("the mouse's own stage") << false;
        QTest::newRow("another image") << true;
    }
    void dragAcrossAChange()
    {
        QFETCH(bool, newImage);
        fill(8, 2);
        const QPoint grab = handleCentre();
        sendToSlider(QEvent::MouseButtonPress, grab, Qt::LeftButton);
        sendToSlider(QEvent::MouseMove, grab + QPoint(60, 0), Qt::LeftButton);
        QVERIFY(slider()->isSliderDown());

        FlashDataMap other = filled;
        other.dpiStageCurrent = 4;
        if (newImage) {
            setStageDpi(other, 4, 7000);
            QVERIFY(mouse.prepare([&](FlashDataMap &img) { img = other; }));
            page->SlotUpDataSenSorUIB(other);
        } else {
            page->SlotUpDataDPI(4);
        }
        const FlashDataMap held = mouse.stored();
        const int base = writes();
        const int shown = storedDpi(held, 4);
        QVERIFY(stage(4)->isChecked());
        QCOMPARE(spin()->value(), shown);

        sendToSlider(QEvent::MouseMove, grab + QPoint(120, 0), Qt::LeftButton);
        sendToSlider(QEvent::MouseButtonRelease, grab + QPoint(120, 0), Qt::NoButton);
        QCOMPARE(writes(), base);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(mouse.stored().dpiStage), 48),
            QByteArray(reinterpret_cast<const char *>(held.dpiStage), 48));
        QCOMPARE(stage(4)->text(), QString::number(shown));
        QCOMPARE(slider()->value(), shown);
        QCOMPARE(spin()->value(), shown);
        QVERIFY(!slider()->isSliderDown());

        const QPoint again = handleCentre();
        sendToSlider(QEvent::MouseButtonPress, again, Qt::LeftButton);
        sendToSlider(QEvent::MouseMove, again + QPoint(40, 0), Qt::LeftButton);
        sendToSlider(QEvent::MouseButtonRelease, again + QPoint(40, 0), Qt::NoButton);
        QVERIFY(writes() > base);
        QVERIFY(storedDpi(mouse.stored(), 4) > shown);
        QCOMPARE(stage(4)->text(), QString::number(storedDpi(mouse.stored(), 4)));
        QCOMPARE(spin()->value(), storedDpi(mouse.stored(), 4));
    }

    // The marker grabbed on one image and let go after another is shown (a profile
    // switched on the mouse) or the factory values: the drop was aimed at the row shown
    // before, so it selects no stage of the one shown now.
    void markerDragAcrossAFill_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("another image") << false;
        QTest::newRow("factory values") << true;
    }
    void markerDragAcrossAFill()
    {
        QFETCH(bool, reset);
        fill(8, 2);
        FlashDataMap other = filled;
        other.dpiStageCurrent = 5;
        QVERIFY(mouse.prepare([&](FlashDataMap &img) { img = other; }));
        const int shown = reset ? 1 : 5;

        dragMarker(309, [&] {
            if (reset)
                page->SlotFormReset();
            else
                page->SlotUpDataSenSorUIB(other);
        });

        QCOMPARE(writes(), 0);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(5));
        QCOMPARE(marker()->pos(), QPoint(MarkerX[shown], 154));
        QVERIFY(stage(shown)->isChecked());
        QCOMPARE(editor->CurrentStage(), shown);
    }

    // Handle drags mixed with the mouse's own stage choices: a press writes the point to
    // the stage checked then, a release writes only to the stage its drag began on and
    // only when no stage was shown meanwhile; nothing else changes any stage.
    void mixedDragsWriteOnlyTheirOwnStage()
    {
        fill(8, 2);
        QRandomGenerator random(77);
        int dragStage = -1; // the stage a drag under way began on
        bool stageShown = false;
        for (int step = 0; step < 120; ++step) {
            const FlashDataMap before = mouse.stored();
            int writable = -1;
            const QPoint somewhere(random.bounded(slider()->width()), slider()->height() / 2);
            switch (random.bounded(4)) {
            case 0:
                if (dragStage < 0) {
                    dragStage = writable = before.dpiStageCurrent;
                    stageShown = false;
                    sendToSlider(QEvent::MouseButtonPress, handleCentre(), Qt::LeftButton);
                }
                break;
            case 1:
                sendToSlider(QEvent::MouseMove, somewhere, Qt::LeftButton);
                break;
            case 2:
                if (dragStage >= 0 && !stageShown)
                    writable = dragStage;
                sendToSlider(QEvent::MouseButtonRelease, somewhere, Qt::NoButton);
                dragStage = -1;
                break;
            default: {
                const int chosen = random.bounded(8);
                QVERIFY(mouse.prepare([&](FlashDataMap &img) { img.dpiStageCurrent = uint8_t(chosen); }));
                page->SlotUpDataDPI(chosen);
                stageShown = true;
                break;
            }
            }
            QCoreApplication::processEvents();
            const FlashDataMap after = mouse.stored();
            for (int i = 0; i < 8; ++i) {
                if (i != writable)
                    QVERIFY2(std::memcmp(&after.dpiStage[i], &before.dpiStage[i], sizeof(DpiStage)) == 0,
                        qPrintable(QStringLiteral("step %1 changed stage %2").arg(step).arg(i)));
            }
        }
        sendToSlider(QEvent::MouseButtonRelease, QPoint(1, 1), Qt::NoButton);
        const FlashDataMap stored = mouse.stored();
        const int current = stored.dpiStageCurrent;
        QVERIFY(stage(current)->isChecked());
        QCOMPARE(stage(current)->text(), QString::number(storedDpi(stored, current)));
        QCOMPARE(slider()->value(), storedDpi(stored, current));
    }

    // A wheel notch over the slider moves one step of the range the DPI is in, both
    // ways, across the ranges' ends, with one write.
    void wheel_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("expected");
        QTest::newRow("first range, up") << 1600 << 1 << 1650;
        QTest::newRow("first range, down") << 1600 << -1 << 1550;
        QTest::newRow("first range's top, up") << 10000 << 1 << 10100;
        QTest::newRow("second range's bottom, down") << 10100 << -1 << 10000;
        QTest::newRow("second range, up") << 12300 << 1 << 12400;
        QTest::newRow("second range, down") << 12300 << -1 << 12200;
        QTest::newRow("second range's top, up") << 20000 << 1 << 20200;
        QTest::newRow("third range's bottom, down") << 20200 << -1 << 20000;
        QTest::newRow("third range, up") << 21000 << 1 << 21200;
        QTest::newRow("third range, down") << 21000 << -1 << 20800;
        QTest::newRow("the maximum, up") << 26000 << 1 << 26000;
    }
    void wheel()
    {
        QFETCH(int, start);
        QFETCH(int, notches);
        QFETCH(int, expected);
        fill(8, 2, [start](FlashDataMap &img) { setStageDpi(img, 2, start); });
        const QPoint at = slider()->rect().center();
        QWheelEvent event(at, slider()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider(), &event);
        QCOMPARE(spin()->value(), expected);
        QCOMPARE(slider()->value(), expected);
        QCOMPARE(stage(2)->text(), QString::number(expected));
        QCOMPARE(storedDpi(mouse.stored(), 2), expected);
        QCOMPARE(writes(), expected == start ? 0 : 1);
    }

    // A stage selection the mouse refuses, by swatch or by marker, leaves the row, the
    // marker and the mouse on the stage it had; the refused swatch opens no colour
    // dialog, which would be for the stage left selected.
    void refusedStageSelection_data()
    {
        QTest::addColumn<bool>("byMarker");
        QTest::newRow("swatch") << false;
        QTest::newRow("marker") << true;
    }
    void refusedStageSelection()
    {
        QFETCH(bool, byMarker);
        fill(8, 2);
        SimulationControl::failNextSend();
        if (byMarker) {
            dragMarker(MarkerX[2] + 100);
        } else {
            QTest::mouseClick(swatch(3), Qt::LeftButton);
            auto *dialog = editor->findChild<QColorDialog *>();
            const bool shown = dialog && dialog->isVisible();
            if (shown)
                dialog->reject();
            QVERIFY2(!shown, "the refused swatch opened the colour dialog");
        }
        QVERIFY(stage(2)->isChecked() && swatch(2)->isChecked());
        QVERIFY(!stage(3)->isChecked() && !swatch(3)->isChecked());
        QCOMPARE(marker()->pos(), QPoint(MarkerX[2], 154));
        QCOMPARE(editor->CurrentStage(), 2);
        QCOMPARE(slider()->value(), 1600);
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(2));
        QCOMPARE(hub->only({ "SigAddSensor" }), QStringList());
    }

    // The colour dialog opens on the colour of the stage it is for, not on the one last
    // picked; a press where the marker lies over the selected swatch opens it too.
    void colourDialogOpensOnTheStageColour()
    {
        fill(8, 2);
        answerNextColorDialog(QColor(1, 2, 3));
        QTest::mouseClick(swatch(4), Qt::LeftButton);
        QCOMPARE(colorOf(mouse.stored(), 4), QStringLiteral("1,2,3"));

        QTest::mouseClick(swatch(5), Qt::LeftButton);
        auto *dialog = editor->findChild<QColorDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->currentColor(), QColor(15, 105, 205));
        dialog->reject();

        // The lower half of the selected swatch, under the marker.
        const QRect selected = swatch(5)->geometry();
        const QPoint point(marker()->x() + 5, selected.bottom() - 1);
        QVERIFY(selected.contains(point) && marker()->geometry().contains(point));
        QWidget *target = editor->childAt(point);
        QVERIFY(target);
        SimulationControl::resetCallCounts();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(editor, point));
        QVERIFY2(dialog->isVisible(), "the press started a marker drag instead");
        QCOMPARE(dialog->currentColor(), QColor(15, 105, 205));
        dialog->reject();
        QCOMPARE(marker()->pos(), QPoint(MarkerX[5], 154));
        QCOMPARE(writes(), 0);
    }

    // A press held on the selected swatch (on the swatch itself, or where the marker lies
    // over it) while another image or the factory values are shown: the press was meant
    // for the stage of the image shown before, so its release opens no colour dialog;
    // the next click opens it as ever.
    void swatchPressAcrossAFill_data()
    {
        QTest::addColumn<bool>("underMarker");
        QTest::addColumn<bool>("reset");
        QTest::newRow("on the swatch, another image") << false << false;
        QTest::newRow("on the swatch, factory values") << false << true;
        QTest::newRow("under the marker, another image") << true << false;
        QTest::newRow("under the marker, factory values") << true << true;
    }
    void swatchPressAcrossAFill()
    {
        QFETCH(bool, underMarker);
        QFETCH(bool, reset);
        // Stage 1, as the factory values have it: the swatch pressed is the one selected
        // after the change too.
        fill(8, 1);
        FlashDataMap other = filled;
        for (int i = 0; i < 8; ++i)
            other.dpiStage[i].red = uint8_t(60 + i);
        QVERIFY(mouse.prepare([&](FlashDataMap &img) { img = other; }));
        QWidget *target = swatch(1);
        QPoint at = swatch(1)->rect().center();
        if (underMarker) {
            const QPoint point(marker()->x() + 5, swatch(1)->geometry().bottom() - 1);
            target = editor->childAt(point);
            QCOMPARE(target, static_cast<QWidget *>(marker()));
            at = target->mapFrom(editor, point);
        }

        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        if (reset)
            page->SlotFormReset();
        else
            page->SlotUpDataSenSorUIB(other);
        QVERIFY(swatch(1)->isChecked());
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
        auto *dialog = editor->findChild<QColorDialog *>();
        QVERIFY2(!dialog || !dialog->isVisible(), "the release opened the colour dialog for the stage shown now");
        QCOMPARE(writes(), 0);

        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        dialog = editor->findChild<QColorDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        dialog->reject();
    }

    // Colour choices mixed with what the mouse does meanwhile, on a seed: swatch clicks
    // that leave the dialog open, presses held on the selected swatch or under the
    // marker, their releases, answers of the open dialog, the mouse's own stage, another
    // image and the factory values. A colour lands only on the stage its dialog opened
    // for; a press held across another image or the factory values opens no dialog; no
    // step changes the colour of any other stage.
    void colourChoicesAmongChanges()
    {
        fill(8, 2);
        QRandomGenerator random(5120);
        int openFor = -1; // the stage the open dialog is for
        QWidget *pressed = nullptr;
        QPoint pressedAt; // in the editor: the marker may move away under the pointer
        int pressStage = -1;
        bool filledSincePress = false;
        auto dialog = [this] { return editor->findChild<QColorDialog *>(); };
        auto dialogShown = [&] { return dialog() && dialog()->isVisible(); };
        for (int step = 0; step < 400; ++step) {
            // How long the rounds take is not held against a limit: on a busy machine it grows
            // with the load, not with the program. Each wait has its own limit; a hang meets
            // the suite's.
            const QString where = QStringLiteral("step %1").arg(step);
            FlashDataMap before = mouse.stored();
            int colourable = -1;
            QColor chosen;
            const int current = editor->CurrentStage();
            // Presses and fills weigh twice.
            const int actions[9] = { 0, 1, 1, 2, 3, 4, 5, 5, 6 };
            switch (actions[random.bounded(9)]) {
            case 0: {
                if (pressed)
                    break;
                const int stage = random.bounded(8);
                if (swatch(stage)->isHidden())
                    break;
                QTest::mouseClick(swatch(stage), Qt::LeftButton);
                QVERIFY2(dialogShown(), qPrintable(where + ": a swatch click opened no dialog"));
                openFor = editor->CurrentStage();
                break;
            }
            case 1:
                if (pressed)
                    break;
                pressStage = current;
                filledSincePress = false;
                if (random.bounded(2)) {
                    pressed = swatch(current);
                    // Within the swatch both large (selected) and small.
                    pressedAt = swatch(current)->geometry().topLeft() + QPoint(33, 2);
                } else {
                    pressedAt = QPoint(marker()->x() + 5, swatch(current)->geometry().bottom() - 1);
                    pressed = editor->childAt(pressedAt);
                }
                QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFrom(editor, pressedAt));
                break;
            case 2: {
                if (!pressed)
                    break;
                // A swatch's click selects its stage; under the marker the stage must
                // still be the selected one.
                const bool opens = !filledSincePress && (pressed == swatch(pressStage) || current == pressStage);
                const bool wasShown = dialogShown();
                QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFrom(editor, pressedAt));
                pressed = nullptr;
                if (opens) {
                    QVERIFY2(dialogShown(), qPrintable(where + ": the release opened no dialog"));
                    openFor = pressStage;
                } else {
                    QVERIFY2(dialogShown() == wasShown,
                        qPrintable(where + ": a press held across a fill opened the dialog"));
                }
                break;
            }
            case 3:
                if (!dialogShown())
                    break;
                chosen = QColor(random.bounded(256), random.bounded(256), random.bounded(256));
                colourable = openFor;
                dialog()->setCurrentColor(chosen);
                dialog()->accept();
                openFor = -1;
                break;
            case 4: {
                const int stage = random.bounded(8);
                QVERIFY(mouse.prepare([&](FlashDataMap &img) { img.dpiStageCurrent = uint8_t(stage); }));
                page->SlotUpDataDPI(stage);
                before = mouse.stored();
                break;
            }
            case 5:
                // Often on the stage shown: profiles tend to share their current stage.
                fill(8, random.bounded(2) ? current : random.bounded(8), [&random](FlashDataMap &img) {
                    for (int i = 0; i < 8; ++i) {
                        img.dpiStage[i].red = uint8_t(random.bounded(256));
                        img.dpiStage[i].green = uint8_t(random.bounded(256));
                        img.dpiStage[i].blue = uint8_t(random.bounded(256));
                    }
                });
                before = mouse.stored();
                QVERIFY2(!dialogShown(), qPrintable(where + ": another image left the dialog open"));
                openFor = -1;
                filledSincePress = true;
                break;
            default:
                page->SlotFormReset();
                QVERIFY2(!dialogShown(), qPrintable(where + ": the factory values left the dialog open"));
                openFor = -1;
                filledSincePress = true;
                break;
            }
            const FlashDataMap after = mouse.stored();
            for (int i = 0; i < 8; ++i) {
                const DpiStage &was = before.dpiStage[i];
                const DpiStage &is = after.dpiStage[i];
                const bool same = was.red == is.red && was.green == is.green && was.blue == is.blue;
                if (i == colourable)
                    QVERIFY2(same || QColor(is.red, is.green, is.blue) == chosen,
                        qPrintable(where + QStringLiteral(": stage %1 took another colour").arg(i)));
                else
                    QVERIFY2(same, qPrintable(where + QStringLiteral(": stage %1 changed colour").arg(i)));
            }
        }
        if (pressed)
            QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, pressed->mapFrom(editor, pressedAt));
        if (dialogShown())
            dialog()->reject();
    }

    // A swatch click opens the colour dialog; the colour goes to the stage it shows.
    void swatchColour()
    {
        fill(8, 2);
        answerNextColorDialog(QColor(1, 2, 3));
        QTest::mouseClick(swatch(4), Qt::LeftButton);
        QCOMPARE(colorOf(mouse.stored(), 4), QStringLiteral("1,2,3"));
        QCOMPARE(mouse.stored().dpiStageCurrent, uint8_t(4));
        QCOMPARE(colorOf(mouse.stored(), 2), colorOf(filled, 2));
    }
};

QTEST_MAIN(TestDpiStageEditor)
#include "tst_dpistageeditor.moc"
