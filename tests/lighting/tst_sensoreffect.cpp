// The DPI indicator panel against the simulated mouse: what the user's choices write
// into the mouse's image, and how the controls come back when the mouse refuses.
#include "SliderMouse.h"
#include "LightingFixture.h"

#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "widgets/lighting/SensorEffect.h"

#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>

using namespace LightingFixture;

class TestSensorEffect : public QObject
{
    Q_OBJECT

    QByteArray path;
    std::unique_ptr<SensorEffect> panel;

    QComboBox *effectBox() { return panel->findChild<QComboBox *>("Model"); }
    QSlider *slider(const char *name) { return panel->findChild<QSlider *>(name); }
    QSpinBox *number(const char *name) { return panel->findChild<QSpinBox *>(name); }
    bool shown(const char *name) { return !panel->findChild<QWidget *>(name)->isHidden(); }

    // Which rows show: "speed", "light", "line", "line_2" joined by spaces. An idle
    // track's caption is dimmed; one that is not shows as "lit".
    QString rows()
    {
        auto lit = [this](const char *caption) {
            return panel->findChild<QWidget *>(caption)->isEnabled() ? QStringLiteral(" lit") : QString();
        };
        QStringList out;
        if (shown("SpeedH") && shown("SpeedSpinBox"))
            out << "speed";
        if (shown("LightH") && shown("LightSpinBox"))
            out << "light";
        if (shown("line"))
            out << "line" + lit("label_14");
        if (shown("line_2"))
            out << "line_2" + lit("label_15");
        return out.join(' ');
    }

    // A drag of the handle to the level and its release, as the mouse does it.
    static void dragTo(QSlider *s, int level)
    {
        s->setSliderDown(true);
        s->setSliderPosition(level);
        s->setSliderDown(false);
    }

    enum Refusal { Offline, FailedSend };
    static void refuseNextWrite(int refusal)
    {
        if (refusal == Offline)
            SimulationControl::setOnline(MouseId, false);
        else
            SimulationControl::failNextSend();
    }

private slots:
    void initTestCase() { path = plugMouseBehindReceiver(); }

    void init()
    {
        startRun(path);
        panel.reset(new SensorEffect);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }

    void cleanup() { panel.reset(); }

    void effectChoice_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("rowsShown");
        auto image = [](std::function<void(FlashDataMap &)> change) { return bytesOf(patched(change)); };
        // Off only clears the on byte: the effect byte keeps what it held.
        QTest::newRow("off") << 2 << 0 << image([](FlashDataMap &m) { m.dpiLedOn = 0; }) << "line line_2";
        QTest::newRow("steady") << 0 << 1 << image([](FlashDataMap &m) {
            m.dpiLedOn = 1;
            m.dpiLedMode = 1;
        }) << "light line";
        QTest::newRow("breathing") << 0 << 2 << image([](FlashDataMap &m) {
            m.dpiLedOn = 1;
            m.dpiLedMode = 2;
        }) << "speed line_2";
    }

    void effectChoice()
    {
        QFETCH(int, from);
        QFETCH(int, entry);
        QFETCH(QByteArray, expected);
        QFETCH(QString, rowsShown);
        panel->SetMode(from);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QVERIFY(chooseEntry(effectBox(), entry));

        FlashDataMap expectedImage;
        std::memcpy(&expectedImage, expected.constData(), sizeof(expectedImage));
        COMPARE_STORED(expectedImage);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 1);
        QCOMPARE(rows(), rowsShown);
        QCOMPARE(lastDpiEffect, entry);
        QCOMPARE(notices.count(), 0);
    }

    void levelRelease_data()
    {
        QTest::addColumn<QString>("sliderName");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("byte");
        QTest::newRow("brightness 1") << "LightH" << 1 << 0x55 << 16;
        QTest::newRow("brightness 5") << "LightH" << 5 << 0x55 << 128;
        QTest::newRow("brightness 7") << "LightH" << 7 << 0x55 << 180;
        QTest::newRow("brightness 10") << "LightH" << 10 << 0x55 << 255;
        QTest::newRow("speed 4") << "SpeedH" << 4 << 0x56 << 4;
    }

    // A released slider writes its byte, and its number shows the level.
    void levelRelease()
    {
        QFETCH(QString, sliderName);
        QFETCH(int, level);
        QFETCH(int, offset);
        QFETCH(int, byte);
        panel->SetMode(sliderName == "LightH" ? 1 : 2);
        panel->SetLight(3);
        panel->SetSpeed(2);

        dragTo(slider(qPrintable(sliderName)), level);

        COMPARE_STORED(patched([&](FlashDataMap &m) { m.bytes()[offset] = uint8_t(byte); }));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 1);
        const char *numberName = sliderName == "LightH" ? "LightSpinBox" : "SpeedSpinBox";
        QCOMPARE(number(numberName)->value(), level);
    }

    void refusedEffect_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<int>("filled");
        QTest::newRow("offline, never filled") << int(Offline) << -1;
        QTest::newRow("failed send, never filled") << int(FailedSend) << -1;
        QTest::newRow("offline, filled steady") << int(Offline) << 1;
        QTest::newRow("failed send, filled steady") << int(FailedSend) << 1;
    }

    // The box and its rows go back to the remembered effect, which is entry 0 until the
    // page first sets one; the image keeps what the mouse has.
    void refusedEffect()
    {
        QFETCH(int, refusal);
        QFETCH(int, filled);
        if (filled >= 0)
            panel->SetMode(filled);
        const int remembered = filled >= 0 ? filled : 0;
        const QString rowsBefore = rows();
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        refuseNextWrite(refusal);

        QVERIFY(chooseEntry(effectBox(), 2));

        QCOMPARE(effectBox()->currentIndex(), remembered);
        QCOMPARE(rows(), rowsBefore);
        QCOMPARE(lastDpiEffect, remembered);
        QCOMPARE(notices.count(), 1);
        COMPARE_STORED(startImage());
        COMPARE_IMAGE(flashDataMap, startImage());
    }

    void refusedRelease_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::newRow("offline") << int(Offline);
        QTest::newRow("failed send") << int(FailedSend);
    }

    // A refused brightness write leaves the slider on its accepted level and disabled;
    // later values only put it back, until the page enables it again.
    void refusedRelease()
    {
        QFETCH(int, refusal);
        panel->SetMode(1);
        panel->SetLight(5);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        refuseNextWrite(refusal);
        QSlider *light = slider("LightH");

        light->setValue(7); // a page step or wheel turn: no drag before it

        QVERIFY(!light->isEnabled());
        QCOMPARE(light->value(), 5);
        QCOMPARE(number("LightSpinBox")->value(), 5);
        QCOMPARE(notices.count(), 1);
        COMPARE_STORED(startImage());

        SimulationControl::setOnline(MouseId, true);
        light->setValue(9);
        QCOMPARE(light->value(), 5);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 0);

        panel->SetSlidersEnabled(true);
        panel->ReleaseSliders();
        dragTo(light, 7);
        COMPARE_STORED(patched([](FlashDataMap &m) { m.dpiLedBrightness = 180; }));
        QCOMPARE(number("LightSpinBox")->value(), 7);
    }

    // A drag that ends without the mouse taking its level: the number, which followed
    // the handle, goes back to the level the mouse kept, and so does the slider, unless
    // input is off (then nothing is refused and the slider is left where it was put).
    void unwrittenDrag_data() { addUnwrittenDragRows({ "LightH", "SpeedH" }); }
    void unwrittenDrag()
    {
        QFETCH(QString, sliderName);
        QFETCH(QString, why);
        const bool light = sliderName == "LightH";
        panel->SetMode(light ? 1 : 2);
        panel->SetLight(5);
        panel->SetSpeed(2);
        const int kept = light ? 5 : 2;
        QSlider *moved = slider(qPrintable(sliderName));
        QSpinBox *shown = number(light ? "LightSpinBox" : "SpeedSpinBox");

        dragTwoStepsUnwritten(moved, shown, why);

        COMPARE_STORED(startImage());
        QCOMPARE(shown->value(), kept);
        const bool inputOff = why == "input off";
        QCOMPARE(moved->value(), inputOff ? kept + 2 : kept);
        QCOMPARE(moved->isEnabled(), inputOff);
    }

    // A press on the groove whose write is refused and whose release never comes (it
    // went to the notice): once the page enables the slider again, nothing pages it on.
    void groovePressHeldOverARefusal_data() { refusedRelease_data(); }
    void groovePressHeldOverARefusal()
    {
        QFETCH(int, refusal);
        panel->SetMode(1);
        panel->SetLight(5);
        refuseNextWrite(refusal);
        QSlider *light = slider("LightH");

        pressGrooveAndHold(light);
        QVERIFY(!light->isEnabled());
        QCOMPARE(light->value(), 5);

        SimulationControl::setOnline(MouseId, true);
        panel->SetSlidersEnabled(true);
        panel->ReleaseSliders();
        waitPastTheRepeatDelay();
        QCOMPARE(light->value(), 5);
        QCOMPARE(number("LightSpinBox")->value(), 5);
        QCOMPARE(SimulationControl::takeImagesTaken().size(), 0);
        COMPARE_STORED(startImage());
    }

    // Offline, the first movement of a drag raises the notice once and springs the
    // slider back; the rest of the drag and the release change nothing.
    void offlineDrag()
    {
        panel->SetMode(2);
        panel->SetSpeed(3);
        SimulationControl::setOnline(MouseId, false);
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QSlider *speed = slider("SpeedH");

        speed->setSliderDown(true);
        speed->setSliderPosition(4);
        speed->setSliderPosition(5);
        speed->setSliderDown(false);

        QCOMPARE(notices.count(), 1);
        QVERIFY(!speed->isEnabled());
        QCOMPARE(speed->value(), 3);
        QCOMPARE(number("SpeedSpinBox")->value(), 3);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    void noWriteWithoutInput_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("sensorFilling");
        QTest::newRow("input off") << false << false;
        QTest::newRow("sensor page filling") << true << true;
    }

    // Without input, a choice only changes the rows and a page step writes nothing.
    void noWriteWithoutInput()
    {
        QFETCH(bool, input);
        QFETCH(bool, sensorFilling);
        uiInputEnabled = input;
        sensorPageLoading = sensorFilling;
        panel->SetLight(4);

        QVERIFY(chooseEntry(effectBox(), 1));
        QCOMPARE(rows(), QStringLiteral("light line"));
        QTest::keyClick(slider("LightH"), Qt::Key_PageUp);
        QCOMPARE(slider("LightH")->value(), 5);

        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(number("LightSpinBox")->value(), 4);
        QCOMPARE(lastDpiEffect, 0);
        COMPARE_STORED(startImage());
    }

    // The page's setters write nothing; a speed above the slider's range shows the
    // slider at its end and the number as given.
    void settersWriteNothing()
    {
        panel->SetMode(2);
        panel->SetSpeed(8);
        panel->SetLight(BrightnessLevelOf(128));
        QCOMPARE(slider("SpeedH")->value(), 5);
        QCOMPARE(number("SpeedSpinBox")->value(), 8);
        QCOMPARE(slider("LightH")->value(), 5);
        QCOMPARE(lastDpiEffect, 2);
        QCOMPARE(rows(), QStringLiteral("speed line_2"));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    void brightnessDecoding_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("level");
        QTest::newRow("16") << 16 << 1;
        QTest::newRow("128") << 128 << 5;
        QTest::newRow("255") << 255 << 10;
        QTest::newRow("0 passes") << 0 << 0;
        QTest::newRow("100 passes") << 100 << 100;
    }

    void brightnessDecoding()
    {
        QFETCH(int, byte);
        QFETCH(int, level);
        QCOMPARE(SensorEffect::BrightnessLevel(byte), level);
    }

    void everyPictureExists()
    {
        int named = 0;
        QCOMPARE(missingPictures(panel.get(), &named), QStringList());
        QCOMPARE(named, 7);
    }

    // A colour key with fewer than three items falls back instead of reading past it.
    void shortColourListFallsBack()
    {
        QTemporaryDir dir;
        QFile ini(dir.filePath("Config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Option]\nLabelColor=12, 34\nSliderColor=1, 2, 3\n");
        ini.close();
        ConfigIni store(ini.fileName());
        ConfigIni::ReplaceInstance(&store);
        SensorEffect skinned;
        ConfigIni::ReplaceInstance(nullptr);
        const QString caption = skinned.findChild<QLabel *>("label")->styleSheet();
        QVERIFY2(caption.contains("rgb(255,255,255)"), qPrintable(caption));
        QVERIFY(!caption.contains("12"));
        QVERIFY(skinned.findChild<QSlider *>("SpeedH")->styleSheet().contains("rgb(1,2,3)"));
    }

private:
    static int BrightnessLevelOf(int byte) { return SensorEffect::BrightnessLevel(byte); }
};

QTEST_MAIN(TestSensorEffect)
#include "tst_sensoreffect.moc"
