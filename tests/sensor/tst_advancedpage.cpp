// The advanced page with its panels against the simulated mouse and receiver: which
// panels a model shows and where, what each image shows, and what the 20K-fps switch,
// the long-range box and the angle slider send.
#include "DeviceRead.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/RotatableWidget.h"
#include "widgets/shell/DialogChange.h"

#include "HubRecorder.h"
#include "ImageFixtures.h"
#include "PanelMouse.h"
#include "SliderMouse.h"
#include "TextFit.h"
#include "WaitUntil.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace
{
// Config.ini of the shipped table: Drive1 offers long range ("1, 2"), Drive2 has none
// ("-1, -1"), and there is no Drive6 at all.
const int DriveWithLongRange = 0;
const int DriveWithout = 1;
const int DriveMissing = 5;

int receiverLongRange(const QByteArray &path)
{
    uint8_t mode = 0xEE;
    return UsbFinderC_GetLongRangeMode(path.constData(), &mode) ? mode : -1;
}

// A parent that counts the wheel turns reaching it.
class WheelCounter : public QWidget
{
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};
} // namespace

class TestAdvancedPage : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    HubRecorder *hub = nullptr;
    WheelCounter *window = nullptr;
    Advanced *page = nullptr;

    QWidget *panel(const char *name) { return page->findChild<QWidget *>(QLatin1String(name)); }
    QSlider *slider() { return page->findChild<QSlider *>(QStringLiteral("AngleSet")); }
    QLabel *angleLabel() { return page->findChild<QLabel *>(QStringLiteral("Keydown_6")); }
    RotatableWidget *preview() { return page->findChild<RotatableWidget *>(QStringLiteral("widget_2")); }
    QComboBox *sleepList() { return page->findChild<QComboBox *>(QStringLiteral("StopClose")); }
    QToolButton *kfps() { return page->findChild<QToolButton *>(QStringLiteral("KFPS")); }
    QCheckBox *longRangeBox()
    {
        return panel("FrameLongMode")->findChild<QCheckBox *>(QStringLiteral("checkBox"));
    }
    QLabel *tips(const char *panelName, const char *label)
    {
        return panel(panelName)->findChild<QLabel *>(QLatin1String(label));
    }

    void openDevice(int model, int drive, bool wired)
    {
        currentModelId = model;
        currentDevice.driveIndex = drive;
        currentDevice.wired = wired;
    }

    // A full read of the device: the image signal, then SigForm, from the device thread.
    void deviceRead(const FlashDataMap &image)
    {
        QVERIFY2(emitFromDeviceThread([image] {
            emit PostMsg::Instance()->SigUpDataLightSensor(image);
            emit PostMsg::Instance()->SigForm();
        }),
            "the page never answered the device thread");
    }

    FlashDataMap image(int angleByte, int sleepCode, int kfpsByte)
    {
        FlashDataMap img = mouse.stored();
        img.angleTune = int8_t(uint8_t(angleByte));
        img.sleepTime = uint8_t(sleepCode);
        img.kfps20 = uint8_t(kfpsByte);
        return img;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mouse.start());
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        hub = new HubRecorder;
    }

    void cleanupTestCase() { delete hub; }

    void init()
    {
        ResetGlobals();
        QVERIFY(mouse.prepare([](FlashDataMap &img) {
            img.angleTune = 0;
            img.angleTuneSet = 0;
            img.kfps20 = 0;
            img.sleepTime = 6;
        }));
        QVERIFY(UsbFinderC_SetLongRangeMode(mouse.receiverPath.constData(), false));
        SimulationControl::resetCallCounts();
        openDevice(5, DriveWithLongRange, false);
        window = new WheelCounter;
        window->resize(883, 630);
        page = new Advanced(window);
        page->resize(883, 630);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        hub->clear();
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
        page = nullptr;
    }

    void layout_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("drive");
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("fpsY"); // -1: hidden
        QTest::addColumn<int>("longRangeY");
        QTest::addColumn<int>("angleY");

        QTest::newRow("5 all, English")
            << 5 << DriveWithLongRange << false << 0 << 160 << 263 << 366;
        QTest::newRow("8 all, Simplified")
            << 8 << DriveWithLongRange << false << 1 << 160 << 263 << 366;
        QTest::newRow("8 all, Traditional")
            << 8 << DriveWithLongRange << false << 2 << 160 << 263 << 366;
        QTest::newRow("4 wired: angle only")
            << 4 << DriveWithLongRange << true << 0 << -1 << -1 << 160;
        QTest::newRow("7 without long range, Simplified")
            << 7 << DriveWithout << false << 1 << -1 << -1 << 160;
        QTest::newRow("4 long range, English")
            << 4 << DriveWithLongRange << false << 0 << -1 << 160 << 263;
        QTest::newRow("7 long range, Simplified")
            << 7 << DriveWithLongRange << false << 1 << -1 << 160 << 263;
        QTest::newRow("4 long range, Traditional")
            << 4 << DriveWithLongRange << false << 2 << -1 << 160 << 263;
        QTest::newRow("5 without long range, English")
            << 5 << DriveWithout << false << 0 << 160 << -1 << 263;
        QTest::newRow("8 wired, Traditional")
            << 8 << DriveWithLongRange << true << 2 << 160 << -1 << 263;
        QTest::newRow("6: no angle") << 6 << DriveWithLongRange << false << 0 << -1 << 160 << -1;
        QTest::newRow("9, list missing") << 9 << DriveMissing << false << 1 << -1 << -1 << -1;
        QTest::newRow("3: no angle") << 3 << DriveWithout << false << 0 << -1 << -1 << -1;
    }

    // The shown panels stack from y 160 in the order 20K-fps, long range, angle; the tips
    // icons sit after the titles of the language. Any SigtVis lays out the same way.
    void layout()
    {
        QFETCH(int, model);
        QFETCH(int, drive);
        QFETCH(bool, wired);
        QFETCH(int, language);
        QFETCH(int, fpsY);
        QFETCH(int, longRangeY);
        QFETCH(int, angleY);
        languageIndex = language;
        emit PostMsg::Instance()->SigAllLanguage(language);
        openDevice(model, drive, wired);

        deviceRead(mouse.stored());

        for (int vis : { 0, 3 }) {
            emit PostMsg::Instance()->SigtVis(vis);
            const QList<QPair<const char *, int>> expected { { "FrameFPS", fpsY },
                { "FrameLongMode", longRangeY }, { "FrameAngle", angleY } };
            for (const auto &frame : expected) {
                QWidget *w = panel(frame.first);
                QCOMPARE(w->isHidden(), frame.second < 0);
                if (frame.second >= 0)
                    QCOMPARE(w->pos(), QPoint(0, frame.second));
            }
            QCOMPARE(iconAfterTitleFault(tips("FrameAngle", "Error_3"), tips("FrameAngle", "label_7")), QString());
            QCOMPARE(iconAfterTitleFault(tips("FrameFPS", "Error_2"), tips("FrameFPS", "label_3")), QString());
        }
        QCOMPARE(PanelMouse::sends(), 0);
    }

    void fill_data()
    {
        QTest::addColumn<int>("angleByte");
        QTest::addColumn<int>("sleepCode");
        QTest::addColumn<int>("kfpsByte");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("angleText");
        QTest::addColumn<int>("sleepItem");
        QTest::addColumn<bool>("kfpsOn");
        // Before each row the page shows sleep item 5 (code 30).
        QTest::newRow("-30, 2 min, on") << 0xE2 << 12 << 1 << -30 << "-30°" << 3 << true;
        QTest::newRow("+30, 15 min, 2 is off") << 0x1E << 90 << 2 << 30 << "30°" << 7 << false;
        QTest::newRow("-12, 10 s, off") << 0xF4 << 1 << 0 << -12 << "-12°" << 0 << false;
        QTest::newRow("sleep code 0 ignored") << 0 << 0 << 0 << 0 << "0°" << 5 << false;
        QTest::newRow("sleep code 2 ignored") << 0 << 2 << 0 << 0 << "0°" << 5 << false;
        QTest::newRow("sleep code 180 ignored") << 0 << 180 << 0 << 0 << "0°" << 5 << false;
    }

    // A full read shows the angle as a signed byte, the sleep time's item and the
    // 20K-fps switch, and sends nothing back.
    void fill()
    {
        QFETCH(int, angleByte);
        QFETCH(int, sleepCode);
        QFETCH(int, kfpsByte);
        QFETCH(int, angle);
        QFETCH(QString, angleText);
        QFETCH(int, sleepItem);
        QFETCH(bool, kfpsOn);
        deviceRead(image(5, 30, 1));
        QCOMPARE(sleepList()->currentIndex(), 5);

        deviceRead(image(angleByte, sleepCode, kfpsByte));

        QCOMPARE(slider()->value(), angle);
        QCOMPARE(angleLabel()->text(), angleText);
        QCOMPARE(preview()->angle(), (angle + 360) % 360);
        QCOMPARE(lastAngleTune, angle);
        QCOMPARE(sleepList()->currentIndex(), sleepItem);
        QCOMPARE(kfps()->isChecked(), kfpsOn);
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());
    }

    // The sleep list opened on one image and answered after the next read (a profile
    // switched on the mouse): the read closes the list, so the answer meant for the
    // time shown before is not written over the new one.
    void sleepListOpenAcrossARead_data()
    {
        QTest::addColumn<bool>("reset"); // the factory values come instead of a read
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("read") << false << 5 << 30;
        QTest::newRow("factory values") << true << 2 << 6;
    }

    void sleepListOpenAcrossARead()
    {
        QFETCH(bool, reset);
        QFETCH(int, shown);
        QFETCH(int, stored);
        deviceRead(image(0, 6, 0));
        QComboBox *list = sleepList();
        list->showPopup();
        QAbstractItemView *view = list->view();
        WAIT_VERIFY(view->isVisible());

        if (reset) {
            QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigFormReset(); }));
        } else {
            QVERIFY(mouse.prepare([](FlashDataMap &img) { img.sleepTime = 30; }));
            deviceRead(mouse.stored());
        }
        if (view->isVisible()) {
            const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
            QTest::mouseMove(view->viewport(), at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        }

        WAIT_VERIFY(!view->isVisible());
        QCOMPARE(list->currentIndex(), shown);
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(byteAt(mouse.stored(), 8), stored);
    }

    // The 20K-fps switch pressed on one read and let go after the next: the read ends the
    // press, so the switch does not turn over what the mouse now holds.
    void kfpsPressHeldAcrossARead()
    {
        deviceRead(image(0, 6, 0));
        QTest::mousePress(kfps(), Qt::LeftButton);
        QVERIFY(mouse.prepare([](FlashDataMap &img) { img.kfps20 = 1; }));
        deviceRead(mouse.stored());
        QTest::mouseRelease(kfps(), Qt::LeftButton);

        QVERIFY(kfps()->isChecked());
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(byteAt(mouse.stored(), 4), 1);
    }

    // Before any image the value label shows the form's "+30°" with the slider at 0.
    void beforeTheFirstImage()
    {
        QCOMPARE(slider()->value(), 0);
        QCOMPARE(angleLabel()->text(), QStringLiteral("+30°"));
        QVERIFY(slider()->isEnabled());
    }

    // A drag turns the picture through every position but writes once, on release:
    // byte 15 the signed angle, byte 16 set. A step click writes at once.
    void angleDragWritesOnRelease()
    {
        deviceRead(mouse.stored());
        QSlider *s = slider();
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, 0));
        for (int v = -1; v >= -12; --v) {
            moveHeld(s, handleCentre(s, v));
            QCOMPARE(angleLabel()->text(), QString::number(v) + QStringLiteral("°"));
            QCOMPARE(preview()->angle(), 360 + v);
        }
        QCOMPARE(PanelMouse::sends(), 0);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, -12));

        QCOMPARE(s->value(), -12);
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(byteAt(mouse.stored(), 15), 0xF4);
        QCOMPARE(byteAt(mouse.stored(), 16), 1);
        QCOMPARE(byteAt(flashDataMap, 15), 0xF4);
        QCOMPARE(lastAngleTune, -12);

        // Dragged past the end it stops at -30.
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, -12));
        moveHeld(s, QPoint(-100, s->height() / 2));
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(-100, s->height() / 2));
        QCOMPARE(s->value(), -30);
        QCOMPARE(byteAt(mouse.stored(), 15), 0xE2);
        QCOMPARE(PanelMouse::sends(), 2);

        QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 3, s->height() / 2));
        QCOMPARE(s->value(), -29);
        QCOMPARE(byteAt(mouse.stored(), 15), 0xE3);
        QCOMPARE(PanelMouse::sends(), 3);
    }

    // A drag under way when another image arrives (a profile switched on the mouse):
    // the drag was meant for the angle shown before, so neither going on nor letting
    // go writes it over the angle now shown. The next drag writes as ever.
    void angleDragAcrossARead()
    {
        deviceRead(image(0, 6, 0));
        QSlider *s = slider();
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, 0));
        moveHeld(s, handleCentre(s, -5));
        QVERIFY(s->isSliderDown());

        QVERIFY(mouse.prepare([](FlashDataMap &img) { img.angleTune = 10; }));
        deviceRead(image(10, 6, 0));
        moveHeld(s, handleCentre(s, -8));
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, -8));

        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(byteAt(mouse.stored(), 15), 10);
        QCOMPARE(s->value(), 10);
        QCOMPARE(angleLabel()->text(), QStringLiteral("10°"));
        QCOMPARE(preview()->angle(), 10);
        QVERIFY(!s->isSliderDown());

        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, 10));
        moveHeld(s, handleCentre(s, 4));
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, 4));
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(byteAt(mouse.stored(), 15), 4);
    }

    // A press held on the groove when another image arrives: its first step went to the
    // angle it began on, and its repeat pages nothing over the angle now shown.
    void angleGroovePressAcrossARead()
    {
        deviceRead(image(0, 6, 0));
        QSlider *s = slider();
        pressGrooveAndHold(s);
        QCOMPARE(PanelMouse::sends(), 1);

        QVERIFY(mouse.prepare([](FlashDataMap &img) { img.angleTune = -10; }));
        deviceRead(image(-10, 6, 0));
        waitPastTheRepeatDelay();
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 2, s->height() / 2));

        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(byteAt(mouse.stored(), 15), 0xF6);
        QCOMPARE(s->value(), -10);
        QCOMPARE(angleLabel()->text(), QStringLiteral("-10°"));
        QCOMPARE(preview()->angle(), 350);
    }

    // Offline the slider returns to the last angle the mouse holds and stays locked,
    // snapping back from any change, until the next full read.
    void angleRefusedLocksUntilTheNextRead()
    {
        deviceRead(image(10, 6, 0));
        mouse.setOnline(false);
        QSlider *s = slider();
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, 10));
        moveHeld(s, handleCentre(s, -5));
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, handleCentre(s, -5));

        QCOMPARE(s->value(), 10);
        QCOMPARE(angleLabel()->text(), QStringLiteral("10°"));
        QCOMPARE(preview()->angle(), 10);
        QVERIFY(!s->isEnabled());
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList { "SigMouseOffLineo(0)" });
        QCOMPARE(byteAt(mouse.stored(), 15), 0);

        s->setValue(20);
        QCOMPARE(s->value(), 10);
        QCOMPARE(angleLabel()->text(), QStringLiteral("10°"));

        // The wait dialog's copy does not count as a read of the device.
        mouse.setOnline(true);
        emit PostMsg::Instance()->SigUpDataSensorUIB(image(7, 6, 0));
        QVERIFY(s->isEnabled());
        deviceRead(image(-3, 6, 0));
        QVERIFY(s->isEnabled());
        QCOMPARE(s->value(), -3);
        QCOMPARE(PanelMouse::sends(), 0);
    }

    // A press on the groove off line whose release never comes (it went to the notice):
    // once a read unlocks the slider, nothing pages it on.
    void angleGroovePressHeldOffline()
    {
        deviceRead(image(10, 6, 0));
        mouse.setOnline(false);
        QSlider *s = slider();

        pressGrooveAndHold(s);
        QCOMPARE(s->value(), 10);
        QVERIFY(!s->isEnabled());

        mouse.setOnline(true);
        deviceRead(image(10, 6, 0));
        QVERIFY(s->isEnabled());
        waitPastTheRepeatDelay();
        QCOMPARE(s->value(), 10);
        QCOMPARE(angleLabel()->text(), QStringLiteral("10°"));
        QCOMPARE(PanelMouse::sends(), 0);
    }

    void angleWithoutInput_data()
    {
        QTest::addColumn<bool>("inputEnabled");
        QTest::addColumn<bool>("sensorFilling");
        QTest::newRow("input disabled") << false << false;
        QTest::newRow("sensor page filling") << true << true;
    }

    // Without input, or while the sensor page fills, the slider only moves the display.
    void angleWithoutInput()
    {
        QFETCH(bool, inputEnabled);
        QFETCH(bool, sensorFilling);
        deviceRead(mouse.stored());
        uiInputEnabled = inputEnabled;
        sensorPageLoading = sensorFilling;
        QSlider *s = slider();
        QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 3, s->height() / 2));
        QCOMPARE(s->value(), 1);
        QCOMPARE(angleLabel()->text(), QStringLiteral("1°"));
        QCOMPARE(lastAngleTune, 0);
        QCOMPARE(PanelMouse::sends(), 0);
    }

    void kfpsClick_data()
    {
        QTest::addColumn<bool>("startOn");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("storedByte");
        QTest::addColumn<bool>("shownOn");
        QTest::newRow("on") << false << true << 1 << true;
        QTest::newRow("off") << true << true << 0 << false;
        QTest::newRow("offline stays off") << false << false << 0 << false;
        QTest::newRow("offline stays on") << true << false << 1 << true;
    }

    // A click writes byte 4; offline the switch flips back and the notice is raised.
    void kfpsClick()
    {
        QFETCH(bool, startOn);
        QFETCH(bool, online);
        QFETCH(int, storedByte);
        QFETCH(bool, shownOn);
        QVERIFY(mouse.prepare([&](FlashDataMap &img) { img.kfps20 = startOn ? 1 : 0; }));
        deviceRead(mouse.stored());
        QCOMPARE(kfps()->isChecked(), startOn);
        mouse.setOnline(online);
        hub->clear();

        QTest::mouseClick(kfps(), Qt::LeftButton);

        QCOMPARE(kfps()->isChecked(), shownOn);
        QCOMPARE(byteAt(mouse.stored(), 4), storedByte);
        QCOMPARE(PanelMouse::sends(), online ? 1 : 0);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }),
            online ? QStringList() : QStringList { "SigMouseOffLineo(0)" });
    }

    // The sensor page's performance switch leaves the 20K-fps switch showing what the
    // mouse stores in byte 4, and writes nothing.
    void performanceLeaves20KAsStored()
    {
        deviceRead(image(0, 6, 1));
        emit PostMsg::Instance()->Sig20KOpen(true);
        QVERIFY(kfps()->isChecked());
        emit PostMsg::Instance()->Sig20KOpen(false);
        QVERIFY(kfps()->isChecked());
        QCOMPARE(PanelMouse::sends(), 0);
    }

    void longRangeAvailability_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<bool>("wired");
        QTest::addColumn<bool>("shown");
        QTest::newRow("offered") << DriveWithLongRange << false << true;
        QTest::newRow("item 0 is -1") << DriveWithout << false << false;
        QTest::newRow("list missing") << DriveMissing << false << false;
        QTest::newRow("wired") << DriveWithLongRange << true << false;
    }

    // SigForm (device thread) and SigFormB (wait dialog) agree on the panel, and so does
    // the reset: a model without the mode never shows it.
    void longRangeAvailability()
    {
        QFETCH(int, drive);
        QFETCH(bool, wired);
        QFETCH(bool, shown);
        openDevice(4, drive, wired);
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigForm(); }));
        QCOMPARE(!panel("FrameLongMode")->isHidden(), shown);

        openDevice(4, DriveWithLongRange, false);
        emit PostMsg::Instance()->SigFormB();
        QVERIFY(!panel("FrameLongMode")->isHidden());
        openDevice(4, drive, wired);
        emit PostMsg::Instance()->SigFormB();
        QCOMPARE(!panel("FrameLongMode")->isHidden(), shown);

        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigFormReset(); }));
        emit PostMsg::Instance()->SigtVis(0);
        QCOMPARE(!panel("FrameLongMode")->isHidden(), shown);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetLongRangeMode"), 0);
    }

    void longRangeFromTheDeviceLink_data()
    {
        QTest::addColumn<QString>("pending");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("a refused receiver write") << "refused";
        QTest::newRow("the mouse asleep") << "asleep";
    }

    // The device link's long-range state is shown as the receiver holds it, and nothing
    // is sent back: neither a refusal waiting for the next write nor a mouse asleep
    // behind its receiver turns the box over or raises a notice.
    void longRangeFromTheDeviceLink()
    {
        QFETCH(QString, pending);
        const QByteArray receiver = mouse.receiverPath;
        if (pending == "refused")
            SimulationControl::failNextReceiverWrite();
        else if (pending == "asleep")
            mouse.setOnline(false);
        for (const bool state : { true, false, true }) {
            QVERIFY(emitFromDeviceThread([state] { emit PostMsg::Instance()->SigLongRangeMode(state); }));
            QVERIFY(!panel("FrameLongMode")->isHidden());
            QCOMPARE(longRangeBox()->isChecked(), state);
        }
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetLongRangeMode"), 0);
        QCOMPARE(receiverLongRange(receiver), 0);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), QStringList());
        // The refusal still waits for a write of the user's.
        if (pending == "refused")
            QVERIFY(!UsbFinderC_SetLongRangeMode(receiver.constData(), true));

        // A model without the mode does not show the panel.
        openDevice(7, DriveWithout, false);
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigForm(); }));
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigLongRangeMode(false); }));
        QVERIFY(panel("FrameLongMode")->isHidden());
    }

    void longRangeClick_data()
    {
        QTest::addColumn<bool>("inputEnabled");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("shownOn");
        QTest::addColumn<int>("receiverMode");
        QTest::addColumn<QStringList>("notices");
        const QStringList offline { "SigMouseOffLineo(0)" };
        QTest::newRow("online") << true << true << false << true << 1 << QStringList();
        QTest::newRow("offline") << true << false << false << false << 0 << offline;
        QTest::newRow("refused") << true << true << true << false << 0 << offline;
        QTest::newRow("input disabled") << false << true << false << true << 0 << QStringList();
    }

    void longRangeClick()
    {
        QFETCH(bool, inputEnabled);
        QFETCH(bool, online);
        QFETCH(bool, refused);
        QFETCH(bool, shownOn);
        QFETCH(int, receiverMode);
        QFETCH(QStringList, notices);
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigForm(); }));
        uiInputEnabled = inputEnabled;
        mouse.setOnline(online);
        if (refused)
            SimulationControl::failNextReceiverWrite();
        QSignalSpy toggles(longRangeBox(), &QCheckBox::toggled);

        QTest::mouseClick(longRangeBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));

        QCOMPARE(longRangeBox()->isChecked(), shownOn);
        QCOMPARE(toggles.count(), 1);
        QCOMPARE(receiverLongRange(mouse.receiverPath), receiverMode);
        QCOMPARE(hub->only({ "SigMouseOffLineo" }), notices);
    }

    void reset_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("drive");
        QTest::addColumn<bool>("angleShown");
        QTest::addColumn<bool>("fpsShown");
        QTest::addColumn<bool>("longRangeShown");
        QTest::newRow("5 with long range") << 5 << DriveWithLongRange << true << true << true;
        QTest::newRow("7 without") << 7 << DriveWithout << true << false << false;
        QTest::newRow("6") << 6 << DriveWithLongRange << false << false << true;
    }

    // Offline without a cached image: 1 min, angle 0, 20K off, nothing sent; the next
    // layout shows the panels the model has.
    void reset()
    {
        QFETCH(int, model);
        QFETCH(int, drive);
        QFETCH(bool, angleShown);
        QFETCH(bool, fpsShown);
        QFETCH(bool, longRangeShown);
        openDevice(model, drive, false);
        deviceRead(image(17, 12, 1));
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigLongRangeMode(true); }));
        SimulationControl::resetCallCounts();
        hub->clear();

        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigFormReset(); }));

        QCOMPARE(sleepList()->currentIndex(), 2);
        QCOMPARE(slider()->value(), 0);
        QCOMPARE(angleLabel()->text(), QStringLiteral("0°"));
        QCOMPARE(preview()->angle(), 0);
        QCOMPARE(lastAngleTune, 0);
        QVERIFY(!kfps()->isChecked());
        QCOMPARE(hub->log, QStringList()); // no layout until the next SigtVis
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetLongRangeMode"), 0);

        emit PostMsg::Instance()->SigtVis(0);
        QCOMPARE(!panel("FrameAngle")->isHidden(), angleShown);
        QCOMPARE(!panel("FrameFPS")->isHidden(), fpsShown);
        QCOMPARE(!panel("FrameLongMode")->isHidden(), longRangeShown);
        // The long-range box keeps the state the device link reported.
        QCOMPARE(longRangeBox()->isChecked(), drive == DriveWithLongRange);
    }

    void languages_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sleepTitle");
        QTest::addColumn<QString>("lastSleepItem");
        QTest::newRow("English") << 0 << "en"
                                 << "Sleep time"
                                 << "15 min";
        QTest::newRow("Simplified Chinese") << 1 << "zh-CN"
                                            << "休眠时间"
                                            << "15分钟";
        QTest::newRow("Traditional Chinese") << 2 << "zh-TW"
                                             << "休眠時間"
                                             << "15分鐘";
    }

    // Every text of the page and its panels comes from the language files; switching
    // moves the tips icons and sends nothing. The page is saved as a screenshot.
    void languages()
    {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(QString, sleepTitle);
        QFETCH(QString, lastSleepItem);
        languageIndex = language;
        emit PostMsg::Instance()->SigAllLanguage(language);
        deviceRead(image(0xF6, 30, 1));
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigLongRangeMode(true); }));

        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label"))->text(), sleepTitle);
        QCOMPARE(sleepList()->itemText(7), lastSleepItem);
        auto label = [this](const char *name) { return page->findChild<QLabel *>(QLatin1String(name)); };
        QCOMPARE(iconAfterTitleFault(label("Error"), label("label")), QString());
        QCOMPARE(iconAfterTitleFault(label("Error_4"), label("label_2")), QString());
        for (const char *label : { "label", "label_3", "label_5", "label_6", "label_7", "label_2", "label_4",
                 "label_8", "label_9", "label_10", "label_11" })
            QVERIFY2(!page->findChild<QLabel *>(QLatin1String(label))->text().isEmpty(), label);
        for (const char *tips : { "Error", "Error_2", "Error_3", "Error_4" })
            QVERIFY2(!page->findChild<QLabel *>(QLatin1String(tips))->toolTip().isEmpty(), tips);
        QVERIFY(
            page->findChild<QLabel *>(QStringLiteral("Error_4"))->toolTip().contains(QLatin1String("<br>")));
        QVERIFY(!curveAxisTitleX.isEmpty() && !curveAxisTitleY.isEmpty());

        const QString folder = AppDir() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        // On the configuration window's dark ground, as the page is seen.
        QPixmap shot(page->size());
        shot.fill(QColor(21, 24, 32));
        page->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(shot.save(folder + QStringLiteral("/advanced-page-") + name + QStringLiteral(".png")));
        QCOMPARE(PanelMouse::sends(), 0);
    }

    // A wheel turn over the page stops there.
    void wheelStopsAtThePage()
    {
        QWheelEvent wheel(QPointF(600, 100), page->mapToGlobal(QPoint(600, 100)), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &wheel);
        QVERIFY(wheel.isAccepted());
        QCOMPARE(window->wheels, 0);
    }
};

QTEST_MAIN(TestAdvancedPage)
#include "tst_advancedpage.moc"
