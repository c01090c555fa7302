// The receiver light-bar panel against the simulated receiver: the 7 bytes each control
// sends, the settings image only after the receiver took them, and what the record
// holds after a refusal, read back from the receiver after the next accepted write.
#include "LightingFixture.h"

#include "core/hub/PostMsg.h"
#include "widgets/common/PageFill.h"
#include "widgets/lighting/ReceiveLight.h"
#include "widgets/platform/ScreenColorPicker.h"

#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <memory>

using namespace LightingFixture;

namespace
{
using Bar = QVector<int>; // mode, r, g, b, speed, brightness, on

Bar receiverBar(const QByteArray &path)
{
    uint8_t bytes[DongleLightBarSize] = {};
    if (!UsbFinderC_GetDongleRGBBarMode(path.constData(), bytes))
        return {};
    return Bar(bytes, bytes + DongleLightBarSize);
}

Bar recordBar()
{
    return Bar(dongleLightBar.bytes(), dongleLightBar.bytes() + DongleLightBarSize);
}

// What the receiver holds when a test starts, and what the page filled in from it:
// mode 2, colour 255,0,0, speed level 5, brightness level 7.
const Bar startBar { 2, 255, 0, 0, 4, 6, 1 };

// Answers every pick with a set colour (invalid: the screen gave nothing).
class AnsweringPicker : public ScreenColorPicker
{
public:
    QColor answer;
    QColor colorAt(const QPoint &) override { return answer; }
};

Bar with(Bar bar, int byte, int value)
{
    bar[byte] = value;
    return bar;
}
} // namespace

class TestReceiveLight : public QObject
{
    Q_OBJECT

    QByteArray path;
    std::unique_ptr<ReceiveLight> panel;
    AnsweringPicker picker;

    template <typename T = QWidget> T *child(const QString &name) { return childOf<T>(panel.get(), name); }

    // The lighting page's fill from the receiver's record.
    void fillFromReceiver()
    {
        QVERIFY(UsbFinderC_GetDongleRGBBarMode(path.constData(), dongleLightBar.bytes()));
        const PageFill filling(lightPageLoading, lightPageRefreshed, PageFillSource::OtherCopy);
        panel->BlockValueSignals(true);
        panel->SetBrightnessSlider(dongleLightBar.brightness + 1);
        lastBarBrightness = dongleLightBar.brightness + 1;
        panel->SetSpeedSlider(dongleLightBar.speed + 1);
        lastBarSpeed = dongleLightBar.speed + 1;
        panel->SetBrightnessSpin(dongleLightBar.brightness + 1);
        panel->SetSpeedSpin(dongleLightBar.speed + 1);
        panel->SetRGB(dongleLightBar.red, dongleLightBar.green, dongleLightBar.blue);
        panel->BlockValueSignals(false);
        // A light switched off shows entry 0, as the lighting page shows it.
        const int mode = dongleLightBar.on != 0 ? dongleLightBar.mode : 0;
        panel->SetLightMode(mode);
        lastBarMode = mode;
    }

    static void dragTo(QSlider *s, int level)
    {
        s->setSliderDown(true);
        s->setSliderPosition(level);
        s->setSliderDown(false);
    }

    // One user action by name: "mode <n>", "light <n>", "speed <n>", "preset <letter>".
    bool act(const QString &action)
    {
        const QString what = action.section(' ', 0, 0);
        const QString arg = action.section(' ', 1, 1);
        if (what == "mode")
            return chooseEntry(child<QComboBox>("LightMod_2"), arg.toInt());
        if (what == "light")
            dragTo(child<QSlider>("horizontalLight_2"), arg.toInt());
        else if (what == "speed")
            dragTo(child<QSlider>("horizontalSpeed_2"), arg.toInt());
        else if (what == "preset")
            QTest::mouseClick(child<QToolButton>("toolButtonColor" + arg + "_2"), Qt::LeftButton);
        else
            return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        path = plugMouseAndLoadTexts();
        ScreenColorPicker::replace(&picker);
    }

    void cleanupTestCase() { ScreenColorPicker::replace(nullptr); }

    void init()
    {
        startRun(path);
        uint8_t start[DongleLightBarSize];
        for (int i = 0; i < DongleLightBarSize; ++i)
            start[i] = uint8_t(startBar[i]);
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(path.constData(), start));
        PostMsg::ClearFailedConnections();
        panel.reset(new ReceiveLight);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        fillFromReceiver();
        SimulationControl::resetCallCounts();
        SimulationControl::takeImagesTaken();
    }

    void cleanup() { panel.reset(); }

    void fillSendsNothing()
    {
        // The fill in init() sent nothing; the controls show the record.
        panel.reset(new ReceiveLight);
        fillFromReceiver();
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), 0);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 0);
        QCOMPARE(child<QComboBox>("LightMod_2")->currentIndex(), 2);
        QCOMPARE(child<QSlider>("horizontalLight_2")->value(), 7);
        QCOMPARE(child<QSpinBox>("SpeedSpinBox_3")->value(), 5);
        QCOMPARE(child<QSpinBox>("RSpinBox_2")->value(), 255);
    }

    void recordBytes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Bar>("expected");
        QTest::addColumn<int>("writes");
        QTest::newRow("mode 0 is off") << "mode 0" << with(with(startBar, 0, 0), 6, 0) << 1;
        QTest::newRow("mode 5") << "mode 5" << with(startBar, 0, 5) << 1;
        QTest::newRow("brightness 1") << "light 1" << with(startBar, 5, 0) << 1;
        QTest::newRow("brightness 10") << "light 10" << with(startBar, 5, 9) << 1;
        QTest::newRow("speed 1") << "speed 1" << with(startBar, 4, 0) << 1;
        QTest::newRow("speed 10") << "speed 10" << with(startBar, 4, 9) << 1;
        QTest::newRow("preset equal to the colour") << "preset A" << startBar << 0;
        QTest::newRow("preset F changes green only") << "preset F" << with(startBar, 2, 80) << 1;
        QTest::newRow("preset I changes all three")
            << "preset I" << with(with(with(startBar, 1, 46), 2, 166), 3, 223) << 3;
    }

    // Each accepted record is followed by one image sent to the mouse.
    void recordBytes()
    {
        QFETCH(QString, action);
        QFETCH(Bar, expected);
        QFETCH(int, writes);
        QVERIFY(act(action));
        QCOMPARE(receiverBar(path), expected);
        QCOMPARE(recordBar(), expected);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), writes);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), writes);
    }

    void refusedThenAccepted_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<Bar>("expected");
        QTest::newRow("mode, then brightness") << "mode 5"
                                               << "light 3" << with(startBar, 5, 2);
        QTest::newRow("mode off, then speed") << "mode 0"
                                              << "speed 2" << with(startBar, 4, 1);
        QTest::newRow("brightness, then mode") << "light 1"
                                               << "mode 4" << with(startBar, 0, 4);
        QTest::newRow("speed, then colour") << "speed 9"
                                            << "preset F" << with(startBar, 2, 80);
    }

    // A refusal leaves no tried byte behind: the next accepted write carries only the
    // confirmed values and its own.
    void refusedThenAccepted()
    {
        QFETCH(QString, refused);
        QFETCH(QString, accepted);
        QFETCH(Bar, expected);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        SimulationControl::failNextReceiverWrite();
        QVERIFY(act(refused));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), 1);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 0);
        QCOMPARE(receiverBar(path), startBar);
        QCOMPARE(recordBar(), startBar);
        // The controls are back on what the receiver holds.
        QCOMPARE(child<QComboBox>("LightMod_2")->currentIndex(), 2);
        QCOMPARE(child<QSlider>("horizontalLight_2")->value(), 7);
        QCOMPARE(child<QSpinBox>("LightSpinBox_3")->value(), 7);
        QCOMPARE(child<QSlider>("horizontalSpeed_2")->value(), 5);
        QCOMPARE(child<QSpinBox>("SpeedSpinBox_3")->value(), 5);

        QVERIFY(act(accepted));
        QCOMPARE(receiverBar(path), expected);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 1);
        QCOMPARE(notices.count(), 0);
    }

    void refusalKeepsBytesNotShown_data()
    {
        QTest::addColumn<Bar>("held");
        QTest::addColumn<int>("shownMode");
        // Off (byte 6 is 0), so the panel shows entry 0; the mode byte stays the receiver's.
        QTest::newRow("light off, mode 3") << Bar { 3, 10, 20, 30, 4, 6, 0 } << 0;
        QTest::newRow("on flag 5") << Bar { 2, 10, 20, 30, 4, 6, 5 } << 2;
    }

    // Bytes the panel cannot show go back to the receiver as it holds them after a
    // refusal: an accepted write of another value afterwards changes its own byte only.
    void refusalKeepsBytesNotShown()
    {
        QFETCH(Bar, held);
        QFETCH(int, shownMode);
        uint8_t bytes[DongleLightBarSize];
        for (int i = 0; i < DongleLightBarSize; ++i)
            bytes[i] = uint8_t(held[i]);
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(path.constData(), bytes));
        fillFromReceiver();
        QCOMPARE(child<QComboBox>("LightMod_2")->currentIndex(), shownMode);

        SimulationControl::failNextReceiverWrite();
        QVERIFY(act("speed 9"));
        QCOMPARE(receiverBar(path), held);
        QVERIFY(act("light 3"));
        QCOMPARE(receiverBar(path), with(held, 5, 2));
        QCOMPARE(recordBar(), with(held, 5, 2));
    }

    // The refused colour stays in the boxes, and the record follows them.
    void refusedColourKeepsBoxesAndRecordTogether()
    {
        SimulationControl::failNextReceiverWrite();
        QVERIFY(act("preset F"));
        QCOMPARE(child<QSpinBox>("GSpinBox_2")->value(), 80);
        QCOMPARE(recordBar(), with(startBar, 2, 80));
        QCOMPARE(receiverBar(path), startBar);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 0);
    }

    void levelRefusedAfterAcceptedGoesBackToIt()
    {
        QVERIFY(act("light 3"));
        SimulationControl::failNextReceiverWrite();
        QVERIFY(act("light 9"));
        QCOMPARE(child<QSlider>("horizontalLight_2")->value(), 3);
        QCOMPARE(child<QSpinBox>("LightSpinBox_3")->value(), 3);
        QCOMPARE(receiverBar(path), with(startBar, 5, 2));
    }

    // Mode and levels go to the receiver whatever the mouse does; the colour buttons ask
    // the mouse first and only raise the notice.
    void mouseOffline()
    {
        SimulationControl::setOnline(MouseId, false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QVERIFY(act("preset F"));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(child<QSpinBox>("GSpinBox_2")->value(), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), 0);
        QVERIFY(act("mode 4"));
        QCOMPARE(receiverBar(path), with(startBar, 0, 4));
        QCOMPARE(notices.count(), 1);
    }

    // A press on the colour board takes the colour under it, channel by channel; a
    // screen that gives nothing picks nothing.
    void colourPick()
    {
        QWidget *board = panel->findChild<QWidget *>("label_24");
        picker.answer = QColor();
        QTest::mouseClick(board, Qt::LeftButton, {}, board->rect().center());
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), 0);
        picker.answer = QColor(255, 7, 9);
        QTest::mouseClick(board, Qt::LeftButton, {}, board->rect().center());
        QCOMPARE(receiverBar(path), with(with(startBar, 2, 7), 3, 9));
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), 2);
        QVERIFY(child("labelPreView_2")->styleSheet().contains("rgb(255,7,9)"));
    }

    void layoutFollowsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<bool>("light");
        QTest::addColumn<bool>("speed");
        QTest::newRow("0") << 0 << false << false << false;
        QTest::newRow("1") << 1 << false << true << true;
        QTest::newRow("3") << 3 << true << true << false;
        QTest::newRow("6") << 6 << false << true << false;
    }

    void layoutFollowsMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, colour);
        QFETCH(bool, light);
        QFETCH(bool, speed);
        QVERIFY(act(QStringLiteral("mode %1").arg(mode)));
        QCOMPARE(!child("toolButtonColorN_2")->isHidden(), colour);
        QCOMPARE(!child("label_24")->isHidden(), colour);
        QCOMPARE(!child("horizontalLight_2")->isHidden(), light);
        QCOMPARE(!child("line_3")->isHidden(), !light);
        QCOMPARE(!child("horizontalSpeed_2")->isHidden(), speed);
        QCOMPARE(!child("line_4")->isHidden(), !speed);
    }
};

QTEST_MAIN(TestReceiveLight)
#include "tst_receivelight.moc"
