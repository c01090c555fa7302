// The lighting page: what its fills put into the five panels (from the image and from
// the simulated receiver), the order of its flags, which models see the status-LED
// panel and which option it shows after the whole order of a device read, and the
// factory values of its reset.
#include "DeviceRead.h"
#include "SliderMouse.h"
#include "LightingFixture.h"

#include "WaitUntil.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageTables.h"
#include "widgets/lighting/LampLight.h"

#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

using namespace LightingFixture;

namespace
{
// A parent that counts the wheel turns reaching it.
class WheelCounter : public QWidget
{
public:
    // Stays 0 as long as the child accepts its wheel events, because Qt passes only ignored ones
    // on to the parent.
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *) override { ++wheels; }
};

// Config.ini's models: Drive1 has MID 4 and status-LED default 2, Drive2 none (-1),
// Drive3 MID 5 and default 1.
enum Drive { Drive1 = 0, Drive2 = 1, Drive3 = 2 };
} // namespace

// Each test gets a fresh page from init(), drives it through PostMsg's signals and then reads its
// controls by object name. The simulated receiver and mouse are plugged once for the whole run, so
// init() writes their records back to known values each time.
class TestLampLight : public QObject
{
    Q_OBJECT

    QByteArray path;
    // Parent of the page, so it must outlive the page's use; cleanup() drops it before clearing
    // the pointer.
    std::unique_ptr<WheelCounter> window;
    LampLight *page = nullptr;

    // Goes through childOf, which ends the whole run on a missing name, so a returned pointer
    // needs no null check.
    template <typename T = QWidget> T *child(const QString &name) { return childOf<T>(page, name); }
    int index(const char *box) { return child<QComboBox>(box)->currentIndex(); }
    // Looks for a slider first with a plain findChild, which may return null, and only then for a
    // spin box through child(), where a name that fits neither ends the run.
    int value(const char *control)
    {
        if (auto *slider = page->findChild<QSlider *>(control))
            return slider->value();
        return child<QSpinBox>(control)->value();
    }
    // Asks isHidden() and not isVisible(): a panel on a tab that is not in front is invisible
    // without having been hidden itself.
    bool statusLedShown() { return !child("FrameOneLed")->isHidden(); }
    // Gives the index of the one checked box, -1 for none and -2 for more than one. With the first
    // two checked the value goes -1, 0, -2, and a third keeps it at -2. Receiver options 1 to 3
    // belong to indexes 0 to 2.
    int checkedStatusBox()
    {
        const char *names[3] = { "ReUntil", "ReUntil_2", "ReUntil_3" };
        int checked = -1;
        for (int i = 0; i < 3; ++i) {
            if (child<QCheckBox>(names[i])->isChecked())
                checked = checked == -1 ? i : -2;
        }
        return checked;
    }

    // Callers check the controls right after this, so the fill has to be over when
    // emitFromDeviceThread returns. A failed QVERIFY leaves only this helper; the caller goes on,
    // though the test is marked failed.
    void deviceRead(FlashDataMap image)
    {
        QVERIFY(emitFromDeviceThread([&] { emit PostMsg::Instance()->SigUpDataLightLight(image); }));
    }

    // The mouse holds the image from now on, as after a switch to another profile.
    static void store(const FlashDataMap &image)
    {
        // The shared image is set first because it is what ProtocolDataUpdate sends. The counters
        // are cleared afterwards so that this write does not count against the page.
        flashDataMap = image;
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        SimulationControl::resetCallCounts();
    }

    static void setReceiverStatusOption(const QByteArray &path, int option)
    {
        // Reads the record, changes its first byte and writes it back, so the other bytes keep
        // what the receiver held. Both calls are counted by the simulation; a test that counts
        // calls must reset the counters after this helper.
        DongleRGB record {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(path.constData(), &record));
        record.bytes[0] = uint8_t(option);
        QVERIFY(UsbFinderC_Set4KDongleRGB(path.constData(), &record));
    }

    // Sets only the shared globals and emits nothing, so a page already built shows the change at
    // its next fill or reset.
    void openModel(Drive drive, int modelId, bool wired = false)
    {
        currentDevice.driveIndex = drive;
        currentDevice.wired = wired;
        currentDevice.online = true;
        currentModelId = modelId;
    }

private slots:
    void initTestCase() { path = plugMouseAndLoadTexts(); }

    void init()
    {
        // Fresh globals and the stored start image come first; the receiver's records and the
        // model follow, all before the page is built. The values written here are the ones the
        // fills below expect to see.
        startRun(path);
        const uint8_t bar[7] = { 3, 10, 20, 30, 4, 6, 1 };
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(path.constData(), bar));
        const uint8_t leds[3] = { 2, 0, 3 };
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(path.constData(), leds));
        setReceiverStatusOption(path, 1);
        openModel(Drive1, 4);
        // Cleared just before the page is built, so the list checked after it holds only
        // connections that failed while building it.
        PostMsg::ClearFailedConnections();
        window.reset(new WheelCounter);
        page = new LampLight(window.get());
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        window->resize(page->size());
        // The page must really be on screen: several tests ask isVisible() or send mouse events to
        // its controls.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Drops what the setup itself called, so that tests can demand a count of zero.
        SimulationControl::resetCallCounts();
    }

    void cleanup()
    {
        // Destroys the page along with its parent, after which the pointer would dangle.
        window.reset();
        page = nullptr;
    }

    // FrameMouseLight has to be hidden itself, while the receiver and three-LED panels need only
    // be out of sight.
    void builtWithOnlyTheIndicatorPanelOnScreen()
    {
        QVERIFY(child("frameEffect")->isVisible());
        QVERIFY(child("FrameMouseLight")->isHidden());
        QVERIFY(!child("FrameReceiveLight")->isVisible());
        QVERIFY(!child("FrameThreeLed")->isVisible());
        QVERIFY(!statusLedShown());
        QVERIFY(!child<QTabWidget>("tabWidget")->tabBar()->isVisible());
        QCOMPARE(child<QTabWidget>("tabWidget")->currentIndex(), 0);
        // init() gave the receiver bar mode 3, so a 0 here shows that building the page has not
        // read the record yet.
        QCOMPARE(dongleLightBar.mode, uint8_t(0));
    }

    // Known brightness bytes map to levels: 16 to 1, 90 to 4, 128 to 5, 255 to 10. Any other byte
    // is taken as a level itself and held within 1 to 10, so 0 gives 1, 100 gives 10 and 7 stays
    // 7.
    void dpiIndicatorFill_data()
    {
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("level");
        QTest::newRow("off whatever the mode") << 0 << 2 << 128 << 0 << 5;
        QTest::newRow("steady, byte 255") << 1 << 1 << 255 << 1 << 10;
        QTest::newRow("breathing, byte 16") << 1 << 2 << 16 << 2 << 1;
        QTest::newRow("unknown mode keeps the entry") << 1 << 5 << 90 << 1 << 4;
        QTest::newRow("byte 0 held at the minimum") << 1 << 1 << 0 << 1 << 1;
        QTest::newRow("unknown byte held at the maximum") << 1 << 1 << 100 << 1 << 10;
        QTest::newRow("unknown byte inside the range") << 1 << 1 << 7 << 1 << 7;
    }

    void dpiIndicatorFill()
    {
        QFETCH(int, on);
        QFETCH(int, mode);
        QFETCH(int, brightness);
        QFETCH(int, effect);
        QFETCH(int, level);
        // The entry an unknown mode keeps.
        deviceRead(patched([](FlashDataMap &m) {
            m.dpiLedOn = 1;
            m.dpiLedMode = 1;
        }));
        // Values are set on a copy of the patterned image, so all fields not named here keep the
        // pattern's bytes.
        const FlashDataMap image = patched([&](FlashDataMap &m) {
            m.dpiLedOn = uint8_t(on);
            m.dpiLedMode = uint8_t(mode);
            m.dpiLedBrightness = uint8_t(brightness);
            m.dpiLedSpeed = 4;
        });
        deviceRead(image);
        QCOMPARE(index("Model"), effect);
        QCOMPARE(value("LightH"), level);
        QCOMPARE(value("SpeedH"), 4);
        // The indicator report fills the same way and nothing else.
        deviceRead(patched([](FlashDataMap &m) {
            m.dpiLedOn = 1;
            m.dpiLedMode = 1;
        }));
        // The fill before this one put entry 1 and the pattern's brightness back, so the values
        // checked next come from the indicator report and are not left over from the earlier read.
        QVERIFY(emitFromDeviceThread([&] { emit PostMsg::Instance()->SigUpDataDPILed(image); }));
        QCOMPARE(index("Model"), effect);
        QCOMPARE(value("LightH"), level);
    }

    // Fills the page once and checks the mouse's panel, the receiver's panels and the remembered
    // last values together, then that a fill only reads.
    void mouseAndReceiverFill()
    {
        deviceRead(patched([](FlashDataMap &m) {
            m.lightMode = 3;
            m.lightOn = 1;
            m.lightBrightness = 0;
            m.lightSpeed = 9;
            m.lightR = 1;
            m.lightG = 2;
            m.lightB = 3;
            m.movingOffLight = 1;
        }));
        QCOMPARE(index("LightMod"), 3);
        QCOMPARE(lastLightMode, 3);
        // The image counts levels from 0 and the controls from 1: brightness 0 shows as 1 and
        // speed 9 as 10.
        QCOMPARE(value("horizontalLight"), 1);
        QCOMPARE(value("SpeedSpinBox_2"), 10);
        QCOMPARE(value("BSpinBox"), 3);
        QVERIFY(child<QToolButton>("RippeControl")->isChecked());
        // The receiver's records, read during the fill.
        QCOMPARE(index("LightMod_2"), 3);
        // The same step of one holds for the light bar: init() wrote 4 and 6 behind the colour,
        // and the page shows speed 5 and brightness 7.
        QCOMPARE(value("horizontalLight_2"), 7);
        QCOMPARE(value("SpeedSpinBox_3"), 5);
        QCOMPARE(value("GSpinBox_2"), 20);
        QCOMPARE(lastBarMode, 3);
        QCOMPARE(lastBarBrightness, 7);
        QCOMPARE(lastBarSpeed, 5);
        QCOMPARE(index("LightMod_3"), 2);
        QCOMPARE(index("LightMod_4"), 0);
        QCOMPARE(index("LightMod_5"), 3);
        QCOMPARE(lastLed1Mode, 2);
        QCOMPARE(lastLed3Mode, 3);
        // Filling wrote nothing anywhere.
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIndicatorLed"), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
        COMPARE_STORED(startImage());
    }

    // A stored mode counts only while its light is on. Mode 3 with lightOn 0 shows entry 0, and so
    // does bar mode 4 with the rest of its record 0; the remembered modes become 0 too.
    void offFlagsWin()
    {
        const uint8_t bar[7] = { 4, 0, 0, 0, 0, 0, 0 };
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(path.constData(), bar));
        const uint8_t leds[3] = { 7, 1, 1 };
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(path.constData(), leds));
        deviceRead(patched([](FlashDataMap &m) {
            m.lightMode = 3;
            m.lightOn = 0;
        }));
        QCOMPARE(index("LightMod"), 0);
        QCOMPARE(lastLightMode, 0);
        QCOMPARE(index("LightMod_2"), 0);
        QCOMPARE(lastBarMode, 0);
        // A status byte above 3 selects no entry and is remembered as it is.
        QCOMPARE(index("LightMod_3"), -1);
        QCOMPARE(lastLed1Mode, 7);
    }

    // The first fill loads the records, the second meets a receiver that is gone. What the first
    // one read must stay, both in the shared record and on the page.
    void unansweredReceiverKeepsTheRecords()
    {
        deviceRead(startImage());
        QVERIFY(SimulationControl::unplug(path));
        deviceRead(startImage());
        // Plugged in again before the checks, because a failed one returns at once and would leave
        // the later tests without a receiver.
        QVERIFY(SimulationControl::plug(path));
        QCOMPARE(dongleLightBar.mode, uint8_t(3));
        QCOMPARE(index("LightMod_2"), 3);
        QCOMPARE(index("LightMod_5"), 3);
    }

    // An image that reaches the page while a firmware run flashes the receiver or its
    // mouse fills the mouse's panels, and asks the receiver nothing: its panels keep what
    // they showed until the read after the run.
    void receiverNotAskedDuringAFirmwareRun()
    {
        // Puts init()'s values on the page: bar mode 3, first LED 2, status box 0. The receiver is
        // then changed behind the page's back, so a question asked during the run would show as a
        // new value.
        deviceRead(startImage());
        const uint8_t bar[7] = { 1, 2, 2, 2, 2, 2, 1 };
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(path.constData(), bar));
        const uint8_t leds[3] = { 1, 1, 1 };
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(path.constData(), leds));
        setReceiverStatusOption(path, 3);
        // setReceiverStatusOption has itself just asked for the status record, one of the three
        // questions counted below.
        SimulationControl::resetCallCounts();

        upgradeIdle = false;
        deviceRead(patched([](FlashDataMap &m) {
            m.lightMode = 2;
            m.lightOn = 1;
        }));
        // Back to idle before the first check, so that a failed one cannot leave the flag false;
        // the last read of this test needs it true as well.
        upgradeIdle = true;
        QCOMPARE(index("LightMod"), 2);
        for (const char *question :
            { "UsbFinderC_GetDongleRGBBarMode", "UsbFinderC_GetDongleIndicatorLed", "UsbFinderC_Get4KDongleRGBValue" })
            QVERIFY2(SimulationControl::callCount(question) == 0, question);
        QCOMPARE(index("LightMod_2"), 3);
        QCOMPARE(index("LightMod_3"), 2);
        QCOMPARE(checkedStatusBox(), 0);

        // With the run over the receiver is asked again, and the values written meanwhile appear:
        // bar mode 1, LED 1, option 3 as box 2.
        deviceRead(startImage());
        QCOMPARE(index("LightMod_2"), 1);
        QCOMPARE(index("LightMod_3"), 1);
        QCOMPARE(checkedStatusBox(), 2);
    }

    // A device read counts as refreshed when it ends; an import or the cache does not,
    // and leaves the mouse sliders off until the next device read.
    void flagOrder()
    {
        // Starts from true, so the import is seen to clear the flag and not merely to leave it
        // alone.
        lightPageRefreshed = true;
        emit PostMsg::Instance()->SigUpDataLightUIA(startImage());
        QVERIFY(!lightPageRefreshed);
        QVERIFY(!lightPageLoading);
        QVERIFY(!child("horizontalLight")->isEnabled());
        QVERIFY(!child("horizontalSpeed")->isEnabled());

        bool refreshedAfterEmit = false;
        QVERIFY(emitFromDeviceThread([&] {
            emit PostMsg::Instance()->SigUpDataLightLight(startImage());
            // Read on the device thread directly after the emit. The flag was false before, so it
            // is true here only if the page finished its fill before the emit returned.
            refreshedAfterEmit = lightPageRefreshed;
        }));
        QVERIFY(refreshedAfterEmit);
        QVERIFY(!lightPageLoading);
        QVERIFY(child("horizontalLight")->isEnabled());
        emit PostMsg::Instance()->SigUpDataLightUIA(startImage());
        QVERIFY(!lightPageRefreshed);
    }

    // An option of 1 to 3 checks the box one below it. Outside that range the model's default
    // counts: receiver 0 or 9 with default 2 checks box 1, receiver 0 with default 1 checks box 0.
    // Wired use, a default of -1 or model 6 hides the panel, yet the boxes still follow the
    // receiver.
    void statusLedAfterAFullRead_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("wired");
        QTest::addColumn<int>("receiverOption");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("checked");
        QTest::newRow("model 4, receiver 3") << int(Drive1) << 4 << false << 3 << true << 2;
        QTest::newRow("model 5 default 1, receiver 3") << int(Drive3) << 5 << false << 3 << true << 2;
        QTest::newRow("model 5 default 1, receiver 1") << int(Drive3) << 5 << false << 1 << true << 0;
        QTest::newRow("model 5 default 1, receiver 0") << int(Drive3) << 5 << false << 0 << true << 0;
        QTest::newRow("model 4 default 2, receiver 0") << int(Drive1) << 4 << false << 0 << true << 1;
        QTest::newRow("model 4 default 2, receiver 9") << int(Drive1) << 4 << false << 9 << true << 1;
        QTest::newRow("model 4, wired") << int(Drive1) << 4 << true << 3 << false << 2;
        QTest::newRow("model 5 marked -1") << int(Drive2) << 5 << false << 3 << false << 2;
        QTest::newRow("model 6") << int(Drive1) << 6 << false << 3 << false << 2;
    }

    // The device link sends the receiver record, then the image, then SigForm.
    void statusLedAfterAFullRead()
    {
        QFETCH(int, drive);
        QFETCH(int, model);
        QFETCH(bool, wired);
        QFETCH(int, receiverOption);
        QFETCH(bool, shown);
        QFETCH(int, checked);
        openModel(Drive(drive), model, wired);
        setReceiverStatusOption(path, receiverOption);
        // Fills the shared record as a device read would before the signals go out.
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(path.constData(), &dongleRGB));
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        const FlashDataMap image = startImage();
        // All three signals leave in one run on the device thread, so their order is fixed and the
        // checks see the state after the last one. An option of 0 sends no SigRGBValue, which
        // leaves the choice to the image fill.
        QVERIFY(emitFromDeviceThread([&] {
            if (dongleRGB.bytes[0] != 0)
                emit PostMsg::Instance()->SigRGBValue(&dongleRGB);
            emit PostMsg::Instance()->SigUpDataLightLight(image);
            emit PostMsg::Instance()->SigForm();
        }));
        QCOMPARE(statusLedShown(), shown);
        QCOMPARE(checkedStatusBox(), checked);
        QCOMPARE(notices.count(), 0);
        // The receiver still holds its own option.
        DongleRGB record {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(path.constData(), &record));
        QCOMPARE(int(record.bytes[0]), receiverOption);
    }

    // The shared record may still be another device's: the fill asks the receiver.
    void staleSharedRecordIsNotTrusted()
    {
        openModel(Drive3, 5);
        setReceiverStatusOption(path, 2);
        // The shared record says 3 and the receiver 2. Box 1 proves the receiver was asked; box 2
        // would mean the shared record was used.
        dongleRGB.bytes[0] = 3;
        deviceRead(startImage());
        QCOMPARE(checkedStatusBox(), 1);
    }

    // The receiver's option from the device link is shown as the receiver holds it and
    // not sent back: a refusal waiting for the next write turns nothing over.
    void statusLedFromTheDeviceLinkIsNotSentBack()
    {
        deviceRead(startImage());
        QCOMPARE(checkedStatusBox(), 0);
        setReceiverStatusOption(path, 3);
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(path.constData(), &dongleRGB));
        SimulationControl::resetCallCounts();
        // Stays armed until some write to the receiver uses it up. If the page sent the option
        // back, that write would be refused; the write at the end of the test then checks that the
        // refusal is still there, and uses it up before the next test.
        SimulationControl::failNextReceiverWrite();
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigRGBValue(&dongleRGB); }));

        QCOMPARE(checkedStatusBox(), 2);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
        // The refusal still waits for a write of the user's.
        QVERIFY(!UsbFinderC_Set4KDongleRGB(path.constData(), &dongleRGB));
    }

    // Sends the page the three signals that fill or refresh it while the mouse is away. The
    // receiver still answers, so its option 3 is shown as box 2 without a notice or a write.
    void offlineFillRaisesNoNotice()
    {
        openModel(Drive1, 4);
        currentDevice.online = false;
        SimulationControl::setOnline(MouseId, false);
        setReceiverStatusOption(path, 3);
        SimulationControl::resetCallCounts();
        QSignalSpy notices(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        deviceRead(startImage());
        emit PostMsg::Instance()->SigUpDataLightUIA(startImage());
        emit PostMsg::Instance()->SigFormB();
        QCOMPARE(notices.count(), 0);
        QVERIFY(statusLedShown());
        QCOMPARE(checkedStatusBox(), 2);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
    }

    // Receiver option 0 leaves the choice to the model. Drive2 has no default, so box 1, option 2,
    // is expected there. The -1 for model 6 is never compared, as its panel is hidden.
    void reset_data()
    {
        QTest::addColumn<int>("drive");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("receiverOption"); // what the receiver holds; 0: none
        QTest::addColumn<int>("checked");
        // The receiver answers while its mouse is away: its option is shown, else the
        // model's default (option 2 where it has none).
        QTest::newRow("model 4, default 2") << int(Drive1) << 4 << true << 0 << 1;
        QTest::newRow("model 4, receiver 3") << int(Drive1) << 4 << true << 3 << 2;
        QTest::newRow("model 5, default 1") << int(Drive3) << 5 << true << 0 << 0;
        QTest::newRow("model 5, receiver 2") << int(Drive3) << 5 << true << 2 << 1;
        QTest::newRow("model 5, no default") << int(Drive2) << 5 << true << 0 << 1;
        QTest::newRow("model 6") << int(Drive1) << 6 << false << 0 << -1;
    }

    void reset()
    {
        QFETCH(int, drive);
        QFETCH(int, model);
        QFETCH(bool, shown);
        QFETCH(int, receiverOption);
        QFETCH(int, checked);
        // Filled first, so that the controls hold values other than the factory ones, and the
        // colours and records noted next are those the reset has to leave alone.
        deviceRead(startImage());
        const QByteArray barBefore = bytesOf(dongleLightBar);
        const QByteArray ledsBefore = bytesOf(dongleIndicatorLed);
        const int red = value("RSpinBox");
        const int barRed = value("RSpinBox_2");
        openModel(Drive(drive), model);
        // For model 6, also so the fill above left no box checked.
        setReceiverStatusOption(path, receiverOption);
        // setReceiverStatusOption wrote to the receiver; without this the last checks would count
        // that write as the page's.
        SimulationControl::resetCallCounts();

        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigFormReset(); }));

        QCOMPARE(index("LightMod"), 1);
        QCOMPARE(lastLightMode, 1);
        // The slider and its spin box are both checked, since each pair has to show the same level
        // after a reset.
        QCOMPARE(value("horizontalLight"), 10);
        QCOMPARE(value("LightSpinBox_2"), 10);
        QCOMPARE(value("horizontalSpeed"), 8);
        QCOMPARE(value("SpeedSpinBox_2"), 8);
        QVERIFY(!child<QToolButton>("RippeControl")->isChecked());
        QCOMPARE(index("LightMod_2"), 1);
        QCOMPARE(value("horizontalLight_2"), 10);
        QCOMPARE(value("SpeedSpinBox_3"), 8);
        QCOMPARE(lastBarMode, 1);
        QCOMPARE(lastBarBrightness, 10);
        QCOMPARE(lastBarSpeed, 8);
        QCOMPARE(index("Model"), 0);
        QCOMPARE(value("SpeedH"), 3);
        QCOMPARE(value("LightH"), 5);
        // The three receiver LEDs return to entry 0 and so do their remembered modes, while the
        // receiver's own records, checked further down, stay as they were.
        QCOMPARE(index("LightMod_3"), 0);
        QCOMPARE(index("LightMod_4"), 0);
        QCOMPARE(index("LightMod_5"), 0);
        QCOMPARE(lastLed1Mode + lastLed2Mode + lastLed3Mode, 0);
        QCOMPARE(statusLedShown(), shown);
        if (shown)
            QCOMPARE(checkedStatusBox(), checked);
        // Colours and receiver records stay; nothing is sent.
        QCOMPARE(value("RSpinBox"), red);
        QCOMPARE(value("RSpinBox_2"), barRed);
        QCOMPARE(bytesOf(dongleLightBar), barBefore);
        QCOMPARE(bytesOf(dongleIndicatorLed), ledsBefore);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleRGBBarMode"), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_SetDongleIndicatorLed"), 0);
        QCOMPARE(SimulationControl::callCount("UsbFinderC_Set4KDongleRGB"), 0);
        QVERIFY(!lightPageLoading);
    }

    // An edit of the DPI indicator under way when another image arrives (a profile
    // switched on the mouse) or the factory values show: it was meant for what was shown
    // before, so going on with it or ending it writes nothing over what is shown now.
    void indicatorEditAcrossAFill_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("reset");
        // Five edits with another image, and the three that are not drags once more with the
        // factory values: eight rows.
        for (const char *edit :
            { "brightness drag", "speed drag", "brightness groove", "speed groove", "effect list" }) {
            QTest::newRow(edit) << QString(edit) << false;
            // The factory values hide both sliders: a drag cannot go on.
            if (!QByteArray(edit).endsWith("drag"))
                QTest::newRow(qPrintable(QString(edit) + ", factory values")) << QString(edit) << true;
        }
    }

    // Begins an edit on one image, replaces that image on both the mouse and the page, then
    // finishes the edit. The mouse must still hold the second image byte for byte, and the
    // controls must show it or the factory values.
    void indicatorEditAcrossAFill()
    {
        QFETCH(QString, edit);
        QFETCH(bool, reset);
        const bool speed = edit.startsWith("speed");
        // Speed edits use mode 2 and the others mode 1, and the slider being edited has to be
        // visible for the mouse events below.
        const auto indicator = [speed](int brightnessByte, int speedLevel) {
            return patched([&](FlashDataMap &m) {
                m.dpiLedOn = 1;
                m.dpiLedMode = speed ? 2 : 1;
                m.dpiLedBrightness = uint8_t(brightnessByte);
                m.dpiLedSpeed = uint8_t(speedLevel);
            });
        };
        // The mouse and the page start from the same image, so the edit begins on what is really
        // stored.
        store(indicator(60, 2));
        deviceRead(indicator(60, 2));
        QSlider *slider = child<QSlider>(speed ? "SpeedH" : "LightH");
        QComboBox *effect = child<QComboBox>("Model");
        QVERIFY(slider->isVisible());
        const QPoint grab = handleCentre(slider);
        // A point two pixels from the slider's right end, well away from the handle; the edit is
        // carried on and ended there.
        const QPoint groove(slider->width() - 2, slider->height() / 2);
        if (edit.endsWith("drag")) {
            QTest::mousePress(slider, Qt::LeftButton, {}, grab);
            moveHeld(slider, grab + QPoint(20, 0));
            // Without this a press that missed the handle would leave no drag to interrupt, and
            // the test would pass for nothing.
            QVERIFY(slider->isSliderDown());
        } else if (edit.endsWith("groove")) {
            // Its first step is written at once, to the image the press began on.
            pressGrooveAndHold(slider);
        } else {
            effect->showPopup();
            WAIT_VERIFY(effect->view()->isVisible());
        }

        // Levels 7 and 3.
        const FlashDataMap other = indicator(180, 3);
        // Also clears the call counters, so the groove's first step does not count and any write
        // from here on does.
        store(other);
        if (reset)
            QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigFormReset(); }));
        else
            deviceRead(other);

        if (edit.endsWith("drag")) {
            // Drags on to the far end, so a drag still alive would have a clearly different level
            // to write.
            moveHeld(slider, groove);
            QTest::mouseRelease(slider, Qt::LeftButton, {}, groove);
        } else if (edit.endsWith("groove")) {
            // The button is held long enough for the slider's auto-repeat to step again; a quick
            // release would never show whether the repeat was stopped.
            waitPastTheRepeatDelay();
            QTest::mouseRelease(slider, Qt::LeftButton, {}, groove);
        } else if (effect->view()->isVisible()) {
            // Reached only if the fill left the list open. Entry 2 is then clicked, which must
            // neither be written nor stay selected over what the fill shows.
            QAbstractItemView *view = effect->view();
            const QPoint at = view->visualRect(view->model()->index(2, 0)).center();
            QTest::mouseMove(view->viewport(), at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        }
        // Covers both ways out, a list closed by the fill and one closed by the click, before the
        // results are read.
        WAIT_VERIFY(!effect->view()->isVisible());

        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        COMPARE_STORED(other);
        // Factory values show entry 0; otherwise the entry matches the second image's mode, 2 for
        // speed edits and 1 for the rest.
        QCOMPARE(index("Model"), reset ? 0 : speed ? 2 : 1);
        QCOMPARE(value("LightH"), reset ? 5 : 7);
        QCOMPARE(value("LightSpinBox"), reset ? 5 : 7);
        // No split by reset here: the second image and the factory values both have speed 3.
        QCOMPARE(value("SpeedH"), 3);
        QCOMPARE(value("SpeedSpinBox"), 3);
    }

    void wheelStopsAtThePage()
    {
        // One notch of a usual wheel, 120 units, aimed at the page itself. Had the page ignored
        // it, Qt would hand it on to the window, which counts it.
        QWheelEvent wheel(QPointF(5, 5), page->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &wheel);
        QCOMPARE(window->wheels, 0);
    }

    void texts()
    {
        for (int language = 0; language < 3; ++language) {
            emit PostMsg::Instance()->SigAllLanguage(language);
            QCOMPARE(child<QComboBox>("Model")->itemText(2),
                languageText(LanguageTables::DPIEffectOptions, "2", language));
            // Two missing texts would compare equal above, so the entry must also hold something.
            QVERIFY(!child<QComboBox>("Model")->itemText(2).isEmpty());
        }
    }

    // Pictures of the page for people reviewing a change: a model whose receiver has
    // the status LED, in each language.
    void screenshots()
    {
        openModel(Drive1, 4);
        setReceiverStatusOption(path, 2);
        // Indicator on and steady at level 7, so the pictures do not depend on what the pattern
        // happens to hold there.
        deviceRead(patched([](FlashDataMap &m) {
            m.dpiLedOn = 1;
            m.dpiLedMode = 1;
            m.dpiLedBrightness = 180;
        }));
        QVERIFY(statusLedShown());
        // The configuration window's dark backdrop, which the page itself leaves to it.
        QPalette dark = window->palette();
        dark.setColor(QPalette::Window, QColor(24, 24, 28));
        window->setPalette(dark);
        window->setAutoFillBackground(true);
        const QString folder = AppDir() + "/../screenshots";
        // Creates missing parent folders too and does nothing where the folder exists. Pictures of
        // an earlier run are overwritten, since the names depend only on the language:
        // lighting-0.png to lighting-2.png.
        QDir().mkpath(folder);
        for (int language = 0; language < 3; ++language) {
            emit PostMsg::Instance()->SigAllLanguage(language);
            // A picture taken without texts would save just as well, so the text is checked before
            // the grab.
            QVERIFY(!child<QTextEdit>("textEdit_2")->toPlainText().isEmpty());
            QVERIFY(window->grab().save(folder + QStringLiteral("/lighting-%1.png").arg(language)));
        }
        emit PostMsg::Instance()->SigAllLanguage(0);
    }
};

// Builds a full QApplication, which widgets need; the guiless variant would not do here.
QTEST_MAIN(TestLampLight)
#include "tst_lamplight.moc"
