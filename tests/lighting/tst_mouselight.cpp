// The mouse lighting panel against the simulated mouse: the images its colour, mode,
// level and switch controls write, the colour pick through a replaceable picker, and
// what the controls show when the mouse refuses.
#include "LightingFixture.h"

#include "WaitUntil.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/PageFill.h"
#include "widgets/lighting/MouseLight.h"
#include "widgets/platform/ScreenColorPicker.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <memory>

using namespace LightingFixture;

namespace
{
// Answers every pick with a set colour (invalid: the screen gave nothing) and notes
// where it was asked.
class AnsweringPicker : public ScreenColorPicker
{
public:
    QColor answer;
    QList<QPoint> asked;
    QColor colorAt(const QPoint &globalPosition) override
    {
        asked << globalPosition;
        return answer;
    }
};

struct Rgb {
    int r, g, b;
};
} // namespace
Q_DECLARE_METATYPE(Rgb)
Q_DECLARE_METATYPE(QList<Rgb>)

class TestMouseLight : public QObject
{
    Q_OBJECT

    QByteArray path;
    std::unique_ptr<MouseLight> panel;
    AnsweringPicker picker;

    template <typename T = QWidget> T *child(const QString &name) { return childOf<T>(panel.get(), name); }
    QComboBox *modeBox() { return child<QComboBox>("LightMod"); }
    bool shown(const QString &name) { return !child(name)->isHidden(); }

    // Which parts show: "colour", "light", "speed", "line", "line_2".
    QString layout()
    {
        QStringList colourGroup { "label_6", "label_7", "label_8", "labelPreView", "label_11", "label_10",
            "label_12", "RSpinBox", "GSpinBox", "BSpinBox", "ReduceR", "ReduceG", "ReduceB", "AddR", "AddG",
            "AddB", "label_13" };
        for (char c = 'A'; c <= 'N'; ++c)
            colourGroup << QStringLiteral("toolButtonColor") + QLatin1Char(c);
        int colourShown = 0;
        for (const QString &name : colourGroup)
            colourShown += shown(name) ? 1 : 0;
        if (colourShown != 0 && colourShown != colourGroup.size())
            return QStringLiteral("colour group split");
        QStringList out;
        if (colourShown)
            out << "colour";
        if (shown("horizontalLight") && shown("LightSpinBox_2"))
            out << "light";
        if (shown("horizontalSpeed") && shown("SpeedSpinBox_2"))
            out << "speed";
        if (shown("line"))
            out << "line";
        if (shown("line_2"))
            out << "line_2";
        return out.join(' ');
    }

    // What the lighting page does while it fills the panel: nothing is written.
    void fill(int mode, Rgb colour, bool movingOff = false, int brightness = 5, int speed = 5)
    {
        const PageFill filling(lightPageLoading, lightPageRefreshed, PageFillSource::OtherCopy);
        panel->BlockValueSignals(true);
        panel->SetBrightnessSlider(brightness);
        panel->SetSpeedSlider(speed);
        panel->SetBrightnessSpin(brightness);
        panel->SetSpeedSpin(speed);
        panel->SetRGB(colour.r, colour.g, colour.b);
        panel->BlockValueSignals(false);
        panel->SetLightMode(mode);
        lastLightMode = mode;
        panel->SetMovingOffLight(movingOff);
    }

    Rgb boxes()
    {
        return { child<QSpinBox>("RSpinBox")->value(), child<QSpinBox>("GSpinBox")->value(),
            child<QSpinBox>("BSpinBox")->value() };
    }

    // The images the mouse took, each the start image with only its colour changed.
    void compareColourWrites(const QList<Rgb> &expected)
    {
        const QList<FlashDataMap> taken = SimulationControl::takeImagesTaken();
        QCOMPARE(taken.size(), expected.size());
        for (int i = 0; i < taken.size(); ++i) {
            const Rgb c = expected[i];
            COMPARE_IMAGE(taken[i], patched([&](FlashDataMap &m) {
                m.lightR = uint8_t(c.r);
                m.lightG = uint8_t(c.g);
                m.lightB = uint8_t(c.b);
            }));
        }
    }

    void compareSwatch(Rgb c)
    {
        const QString sheet = child("labelPreView")->styleSheet();
        QVERIFY2(sheet.contains(QStringLiteral("background-color:rgb(%1,%2,%3)").arg(c.r).arg(c.g).arg(c.b)),
            qPrintable(sheet));
    }

    static void dragTo(QSlider *s, int level)
    {
        s->setSliderDown(true);
        s->setSliderPosition(level);
        s->setSliderDown(false);
    }

    void pressBoard(QPoint at = QPoint())
    {
        QWidget *board = child("label_7");
        QTest::mouseClick(board, Qt::LeftButton, {}, at.isNull() ? board->rect().center() : at);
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
        picker.answer = QColor();
        picker.asked.clear();
        PostMsg::ClearFailedConnections();
        // Built while input is on and the mouse answers, as the configuration window is.
        panel.reset(new MouseLight);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }

    void cleanup() { panel.reset(); }

    // Building the panel lays it out for mode 0 and writes nothing to the mouse.
    void constructionWritesNothing()
    {
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        COMPARE_STORED(startImage());
        QCOMPARE(modeBox()->currentIndex(), 0);
        QCOMPARE(layout(), QStringLiteral("line line_2"));
    }

    void modeLayout_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0 off") << 0 << "line line_2";
        QTest::newRow("1") << 1 << "light speed";
        QTest::newRow("2") << 2 << "colour light speed";
        QTest::newRow("3") << 3 << "colour light line_2";
        QTest::newRow("4") << 4 << "light speed";
        QTest::newRow("5") << 5 << "light speed";
        QTest::newRow("6") << 6 << "light line_2";
    }

    // A mode set by the lighting page's fill lays the panel out and writes nothing.
    void modeLayout()
    {
        QFETCH(int, mode);
        QFETCH(QString, expected);
        fill(mode == 2 ? 3 : 2, { 1, 2, 3 });
        fill(mode, { 1, 2, 3 });
        QCOMPARE(layout(), expected);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // Off while online: the on byte goes to 0 (the mode byte keeps its value), then the
    // light-off-while-moving byte; the switch turns off and the colour and levels hide.
    void modeOffWritesTwice()
    {
        fill(2, { 1, 2, 3 }, true);
        QVERIFY(chooseEntry(modeBox(), 0));

        const QList<FlashDataMap> taken = SimulationControl::takeImagesTaken();
        QCOMPARE(taken.size(), 2);
        COMPARE_IMAGE(taken[0], patched([](FlashDataMap &m) { m.lightOn = 0; }));
        COMPARE_IMAGE(taken[1], patched([](FlashDataMap &m) {
            m.lightOn = 0;
            m.movingOffLight = 0;
        }));
        QVERIFY(!child<QToolButton>("RippeControl")->isChecked());
        QCOMPARE(layout(), QStringLiteral("line line_2"));
        QCOMPARE(lastLightMode, 0);
    }

    void modeChoice()
    {
        fill(1, { 1, 2, 3 });
        QVERIFY(chooseEntry(modeBox(), 3));
        COMPARE_STORED(patched([](FlashDataMap &m) {
            m.lightOn = 1;
            m.lightMode = 3;
        }));
        QCOMPARE(lastLightMode, 3);
        QCOMPARE(layout(), QStringLiteral("colour light line_2"));
    }

    void refusedMode_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("offline") << true;
        QTest::newRow("failed send") << false;
    }

    // A refused mode puts the box back on the last confirmed mode without running its
    // handler again; the layout stays that of the old mode.
    void refusedMode()
    {
        QFETCH(bool, offline);
        fill(2, { 1, 2, 3 });
        if (offline)
            SimulationControl::setOnline(MouseId, false);
        else
            SimulationControl::failNextSend();
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QVERIFY(chooseEntry(modeBox(), 3));

        QCOMPARE(notices.count(), 1);
        QCOMPARE(modeBox()->currentIndex(), 2);
        QCOMPARE(lastLightMode, 2);
        QCOMPARE(layout(), QStringLiteral("colour light speed"));
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 0);
        COMPARE_STORED(startImage());
    }

    void presets_data()
    {
        QTest::addColumn<Rgb>("from");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<Rgb>>("writes");
        // One write per changed channel, red first: the first writes carry mixed colours.
        QTest::newRow("A from green")
            << Rgb { 0, 255, 0 } << "toolButtonColorA" << QList<Rgb> { { 255, 255, 0 }, { 255, 0, 0 } };
        QTest::newRow("C from green") << Rgb { 0, 255, 0 } << "toolButtonColorC" << QList<Rgb> {};
        QTest::newRow("K from black") << Rgb { 0, 0, 0 } << "toolButtonColorK"
                                      << QList<Rgb> { { 255, 0, 0 }, { 255, 255, 0 }, { 255, 255, 255 } };
        QTest::newRow("J, blue only")
            << Rgb { 96, 25, 0 } << "toolButtonColorJ" << QList<Rgb> { { 96, 25, 133 } };
        QTest::newRow("N") << Rgb { 0, 0, 0 } << "toolButtonColorN"
                           << QList<Rgb> { { 208, 0, 0 }, { 208, 113, 0 }, { 208, 113, 173 } };
    }

    void presets()
    {
        QFETCH(Rgb, from);
        QFETCH(QString, button);
        QFETCH(QList<Rgb>, writes);
        fill(2, from);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QTest::mouseClick(child(button), Qt::LeftButton);

        compareColourWrites(writes);
        const Rgb last = writes.isEmpty() ? from : writes.last();
        QCOMPARE(boxes().r, last.r);
        QCOMPARE(boxes().g, last.g);
        QCOMPARE(boxes().b, last.b);
        compareSwatch(last);
        QCOMPARE(notices.count(), 0);
    }

    void stepButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Rgb>("from");
        QTest::addColumn<QList<Rgb>>("writes");
        QTest::newRow("plus red at 255") << "AddR" << Rgb { 255, 9, 9 } << QList<Rgb> {};
        QTest::newRow("minus green at 0") << "ReduceG" << Rgb { 9, 0, 9 } << QList<Rgb> {};
        QTest::newRow("plus blue") << "AddB" << Rgb { 9, 9, 10 } << QList<Rgb> { { 9, 9, 11 } };
        QTest::newRow("minus red") << "ReduceR" << Rgb { 1, 9, 9 } << QList<Rgb> { { 0, 9, 9 } };
        QTest::newRow("plus green") << "AddG" << Rgb { 9, 254, 9 } << QList<Rgb> { { 9, 255, 9 } };
        QTest::newRow("minus blue") << "ReduceB" << Rgb { 9, 9, 200 } << QList<Rgb> { { 9, 9, 199 } };
    }

    void stepButtons()
    {
        QFETCH(QString, button);
        QFETCH(Rgb, from);
        QFETCH(QList<Rgb>, writes);
        fill(2, from);
        QTest::mouseClick(child(button), Qt::LeftButton);
        compareColourWrites(writes);
    }

    // Offline, the colour buttons raise the notice once each and change nothing.
    void colourButtonsOffline()
    {
        fill(2, { 0, 255, 0 });
        SimulationControl::setOnline(MouseId, false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QTest::mouseClick(child("toolButtonColorA"), Qt::LeftButton);
        QTest::mouseClick(child("AddR"), Qt::LeftButton);
        QCOMPARE(notices.count(), 2);
        QCOMPARE(boxes().r, 0);
        QCOMPARE(boxes().g, 255);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // Typing into a cleared channel box writes after every digit.
    void typedDigits()
    {
        fill(2, { 40, 0, 0 });
        QSpinBox *red = child<QSpinBox>("RSpinBox");
        QTest::mouseClick(red, Qt::LeftButton);
        QTest::keyClick(red, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(red, Qt::Key_Backspace);
        QTest::keyClicks(red, "128");
        compareColourWrites({ { 1, 0, 0 }, { 12, 0, 0 }, { 128, 0, 0 } });
        compareSwatch({ 128, 0, 0 });
    }

    void pick_data()
    {
        QTest::addColumn<QColor>("pixel");
        QTest::addColumn<QList<Rgb>>("writes");
        QTest::newRow("two channels change")
            << QColor(10, 200, 0) << QList<Rgb> { { 10, 255, 0 }, { 10, 200, 0 } };
        QTest::newRow("all change") << QColor(1, 2, 3)
                                    << QList<Rgb> { { 1, 255, 0 }, { 1, 2, 0 }, { 1, 2, 3 } };
        QTest::newRow("same colour") << QColor(0, 255, 0) << QList<Rgb> {};
        QTest::newRow("null grab") << QColor() << QList<Rgb> {};
    }

    // A press on the board asks the picker for the colour under the press and writes it
    // like a preset; a grab that gives nothing picks nothing.
    void pick()
    {
        QFETCH(QColor, pixel);
        QFETCH(QList<Rgb>, writes);
        fill(2, { 0, 255, 0 });
        picker.answer = pixel;

        pressBoard(QPoint(5, 6));

        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(picker.asked.first(), child("label_7")->mapToGlobal(QPoint(5, 6)));
        compareColourWrites(writes);
        const Rgb expected = writes.isEmpty() ? Rgb { 0, 255, 0 } : writes.last();
        QCOMPARE(boxes().r, expected.r);
        QCOMPARE(boxes().g, expected.g);
        QCOMPARE(boxes().b, expected.b);
        compareSwatch(expected);
    }

    // Offline: one notice, the picker is not asked, nothing changes.
    void pickOffline()
    {
        fill(2, { 0, 255, 0 });
        picker.answer = QColor(255, 0, 0);
        SimulationControl::setOnline(MouseId, false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        pressBoard();

        QCOMPARE(notices.count(), 1);
        QCOMPARE(picker.asked.size(), 0);
        QCOMPARE(boxes().r, 0);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // A double-click picks once; a press beside the board picks nothing but takes the
    // focus from a channel box being edited.
    void pressesThatDoNotPick()
    {
        fill(2, { 0, 255, 0 });
        picker.answer = QColor(255, 0, 0);
        // A double-click arrives as a press and release, then the double-click press.
        QTest::mouseClick(child("label_7"), Qt::LeftButton);
        QTest::mouseDClick(child("label_7"), Qt::LeftButton);
        QCOMPARE(picker.asked.size(), 1);

        QSpinBox *green = child<QSpinBox>("GSpinBox");
        green->setFocus();
        WAIT_VERIFY_WITH_TIMEOUT(green->hasFocus(), 2000);
        QTest::mouseClick(panel.get(), Qt::LeftButton, {}, QPoint(200, 400));
        QVERIFY(!green->hasFocus());
        QCOMPARE(picker.asked.size(), 1);
    }

    void colourBoard_data()
    {
        QTest::addColumn<double>("across");
        QTest::addColumn<QString>("strongest");
        QTest::newRow("left end is red") << 0.01 << "red";
        QTest::newRow("a third is green") << 1.0 / 3 << "green";
        QTest::newRow("two thirds is blue") << 2.0 / 3 << "blue";
    }

    // The board holds the hues: the screen's own picker reads them off the panel.
    void colourBoard()
    {
        QFETCH(double, across);
        QFETCH(QString, strongest);
        fill(2, { 128, 128, 128 });
        ScreenColorPicker::replace(nullptr);
        panel->repaint(); // the screen shows the board the fill has just uncovered
        QWidget *board = child("label_7");
        pressBoard(QPoint(int(board->width() * across), board->height() / 2));
        ScreenColorPicker::replace(&picker);

        const Rgb c = boxes();
        const int top = strongest == "red" ? c.r : strongest == "green" ? c.g : c.b;
        const int others = c.r + c.g + c.b - top;
        QVERIFY2(top > 200 && others < 120,
            qPrintable(QStringLiteral("picked %1,%2,%3").arg(c.r).arg(c.g).arg(c.b)));
    }

    void levels_data()
    {
        QTest::addColumn<QString>("sliderName");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("offset");
        QTest::newRow("brightness 1") << "horizontalLight" << 1 << 0x5D;
        QTest::newRow("brightness 10") << "horizontalLight" << 10 << 0x5D;
        QTest::newRow("speed 1") << "horizontalSpeed" << 1 << 0x5C;
        QTest::newRow("speed 10") << "horizontalSpeed" << 10 << 0x5C;
    }

    // Levels 1..10 are stored one lower.
    void levels()
    {
        QFETCH(QString, sliderName);
        QFETCH(int, level);
        QFETCH(int, offset);
        fill(1, { 1, 2, 3 });
        dragTo(child<QSlider>(sliderName), level);
        COMPARE_STORED(patched([&](FlashDataMap &m) { m.bytes()[offset] = uint8_t(level - 1); }));
        const QString numberName = sliderName == "horizontalLight" ? "LightSpinBox_2" : "SpeedSpinBox_2";
        QCOMPARE(child<QSpinBox>(numberName)->value(), level);
    }

    void levelNotWritten_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("input off") << "input off";
        QTest::newRow("offline") << "offline";
        QTest::newRow("failed send") << "failed send";
    }

    // A page step that is not written leaves the number; a refused one also disables the
    // slider on its number until the page enables it again.
    void levelNotWritten()
    {
        QFETCH(QString, why);
        fill(1, { 1, 2, 3 });
        if (why == "input off")
            uiInputEnabled = false;
        else if (why == "offline")
            SimulationControl::setOnline(MouseId, false);
        else
            SimulationControl::failNextSend();
        QSlider *light = child<QSlider>("horizontalLight");

        QTest::keyClick(light, Qt::Key_PageUp);

        QCOMPARE(child<QSpinBox>("LightSpinBox_2")->value(), 5);
        QCOMPARE(light->isEnabled(), why == "input off");
        QCOMPARE(light->value(), why == "input off" ? 6 : 5);
        COMPARE_STORED(startImage());
        if (why != "input off") {
            SimulationControl::setOnline(MouseId, true);
            panel->SetSlidersEnabled(true);
            dragTo(light, 8);
            COMPARE_STORED(patched([](FlashDataMap &m) { m.lightBrightness = 7; }));
        }
    }

    // A drag that ends without the mouse taking its level: the number, which followed
    // the handle, goes back to the level the mouse kept, and so does the slider, unless
    // input is off. A level taken before is the one kept.
    void unwrittenDrag_data() { addUnwrittenDragRows({ "horizontalLight", "horizontalSpeed" }); }
    void unwrittenDrag()
    {
        QFETCH(QString, sliderName);
        QFETCH(QString, why);
        fill(1, { 1, 2, 3 }, false, 2, 2);
        QSlider *moved = child<QSlider>(sliderName);
        QSpinBox *shown
            = child<QSpinBox>(sliderName == "horizontalLight" ? "LightSpinBox_2" : "SpeedSpinBox_2");
        dragTo(moved, 4);
        const FlashDataMap taken = storedImage();
        QCOMPARE(shown->value(), 4);

        dragTwoStepsUnwritten(moved, shown, why);

        COMPARE_STORED(taken);
        QCOMPARE(shown->value(), 4);
        const bool inputOff = why == "input off";
        QCOMPARE(moved->value(), inputOff ? 6 : 4);
        QCOMPARE(moved->isEnabled(), inputOff);
    }

    void movingOffSwitch_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }

    void movingOffSwitch()
    {
        QFETCH(bool, online);
        fill(1, { 1, 2, 3 }, false);
        SimulationControl::setOnline(MouseId, online);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QToolButton *sw = child<QToolButton>("RippeControl");

        QTest::mouseClick(sw, Qt::LeftButton);

        QCOMPARE(sw->isChecked(), online);
        QCOMPARE(notices.count(), online ? 0 : 1);
        if (online)
            COMPARE_STORED(patched([](FlashDataMap &m) { m.movingOffLight = 1; }));
        else
            COMPARE_STORED(startImage());
    }

    // Every picture the panel names is drawn, the colour board and the fourteen presets
    // among them.
    void everyPictureExists()
    {
        int named = 0;
        QCOMPARE(missingPictures(panel.get(), &named), QStringList());
        QCOMPARE(named, 31);
    }

    // The captions follow the language; the board's caption is the "Preview" text and
    // the swatch's the "CustomColor" text. A key missing from a table shows nothing.
    void languages()
    {
        emit PostMsg::Instance()->SigAllLanguage(0);
        QCOMPARE(child<QLabel>("label")->text(), languageText(LanguageTables::light, "LightMode", 0));
        QVERIFY(!child<QLabel>("label")->text().isEmpty());
        QCOMPARE(child<QLabel>("label_6")->text(), languageText(LanguageTables::light, "Preview", 0));
        QCOMPARE(child<QLabel>("label_8")->text(), languageText(LanguageTables::light, "CustomColor", 0));
        QCOMPARE(modeBox()->itemText(0), QStringLiteral("Off"));

        emit PostMsg::Instance()->SigAllLanguage(2);
        QCOMPARE(modeBox()->itemText(0), QStringLiteral("關閉"));
        QCOMPARE(child<QLabel>("label_13")->text(), QStringLiteral("預設顏色"));

        const QString kept = LanguageTables::light[1].take("Speed");
        emit PostMsg::Instance()->SigAllLanguage(1);
        LanguageTables::light[1].insert("Speed", kept);
        QCOMPARE(child<QLabel>("label_3")->text(), QString());
        QCOMPARE(child<QLabel>("label_2")->text(), QStringLiteral("亮度"));
        QCOMPARE(child<QLabel>("label_11")->text(), QStringLiteral("R:"));
    }
};

QTEST_MAIN(TestMouseLight)
#include "tst_mouselight.moc"
