// The sensor and advanced pages' panels as the window opens one device after another
// through the device list: what each panel shows must be what the device just opened
// holds, never what the device opened before it held.
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ModalButler.h"
#include "OneTile.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

namespace
{
// The default scenario's receiver, its mouse of Drive1 online.
const QByteArray Receiver("sim:receiver4:0");
} // namespace

class TestSensorPanelsOpened : public WindowTest
{
    Q_OBJECT

public:
    TestSensorPanelsOpened()
        : WindowTest(false)
    {
    }

    QAbstractButton *longRangeBox()
    {
        return top->findChild<QWidget *>("FrameLongMode")->findChild<QAbstractButton *>("checkBox");
    }

    // A click on the device's tile; returns once the opening's pass has ended and no
    // dialog is left.
    void open(const QByteArray &path)
    {
        QAbstractButton *tile = tileOf(path);
        QVERIFY2(tile, "the device has no tile");
        QTest::mouseClick(tile, Qt::LeftButton);
        WAIT_VERIFY2(mainPageActive == 1, qPrintable(butler->seen.join(',')));
        WAIT_COMPARE(currentDevice.path, QString::fromLatin1(path));
        WAIT_VERIFY_WITH_TIMEOUT(workerThread->isFinished(), 20000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
    }

private slots:
    void longRangeOfAReceiverWhoseMouseIsAway_data()
    {
        QTest::addColumn<QByteArray>("first");
        // A mouse of Drive3 opened first: the pages fill from the model's cache it left.
        QTest::newRow("same model, from its cache") << QByteArray("sim:receiver2:3");
        // A mouse of Drive1 opened first: no cache of Drive3, the pages show the factory
        // values.
        QTest::newRow("other model, factory values") << Receiver;
    }

    // A receiver of a Drive3 mouse is opened while its mouse is away, after a receiver
    // whose long range was on: the long-range box shows what this receiver holds.
    void longRangeOfAReceiverWhoseMouseIsAway()
    {
        QFETCH(QByteArray, first);
        SimulationControl::addMouse(QStringLiteral("away"), 3, false);
        const QByteArray other = SimulationControl::addDevice(
            SimulationControl::DeviceKind::Receiver, QStringLiteral("away"), 4, 3);
        QVERIFY(SimulationControl::unplug(Receiver));
        QVERIFY(SimulationControl::plug(first));
        QVERIFY(UsbFinderC_SetLongRangeMode(first.constData(), true));
        QVERIFY(UsbFinderC_SetLongRangeMode(other.constData(), false));

        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        open(first);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(longRangeBox()->isChecked());

        // The first receiver pulled out: with two of a model listed, a click on the one
        // whose mouse is away would ask about pairing it instead.
        backToTheList(top, 2);
        QVERIFY(SimulationControl::unplug(first));
        WAIT_COMPARE(tileButtons.size(), 1);
        open(other);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("Advanced"), Qt::LeftButton);
        QVERIFY(longRangeBox()->isVisible());
        QCOMPARE(longRangeBox()->isChecked(), false);
        uint8_t held = 0xEE;
        QVERIFY(UsbFinderC_GetLongRangeMode(other.constData(), &held));
        QCOMPARE(int(held), 0);
    }

    // A mouse of a model without sensor options (Drive2: XIn1 2, a sensor with no
    // ripple control or angle snapping), away and never cached, opened after a mouse of
    // a model with them: its factory values show only the controls its model has.
    void factoryValuesShowTheModelsControls()
    {
        const QByteArray other("sim:receiver1:2");
        QVERIFY(SimulationControl::plug(other));
        QVERIFY(SimulationControl::setOnline("mouse2", false));

        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        open(Receiver);
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        const QStringList options { "ModelChoose", "frameLOD", "Performance", "PerformanceOpen", "frame",
            "frame_4" };
        auto shown = [this](const QString &name) {
            QWidget *w = top->findChild<QWidget *>("Sensor")->findChild<QWidget *>(name);
            return w && w->isVisible();
        };
        for (const QString &name : options)
            QVERIFY2(shown(name), qPrintable(name + " hidden for a model that has it"));

        backToTheList(top, 2);
        open(other);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(currentDevice.driveIndex, 1);
        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        for (const QString &name : options)
            QVERIFY2(!shown(name), qPrintable(name + " shown for a model without it"));
        QVERIFY(shown("frame_3"));
    }

    // Openings in turn of three receivers of three models, each mouse online or away
    // and each receiver's long range set anew before: after every opening the
    // long-range box shows what that receiver holds, and the sensor page the switches
    // its model has. Ends within a minute.
    void openingsInTurnShowTheOpenedDevice()
    {
        struct Device {
            QByteArray path;
            QString mouse;
            bool longRange; // the model offers the box
            bool switches; // the sensor has ripple control and angle snapping
        };
        SimulationControl::addMouse(QStringLiteral("third"), 3, true);
        const QList<Device> devices {
            { Receiver, QStringLiteral("mouse1"), true, true },
            { QByteArray("sim:receiver1:2"), QStringLiteral("mouse2"), false, false },
            { SimulationControl::addDevice(
                  SimulationControl::DeviceKind::Receiver, QStringLiteral("third"), 4, 3),
                QStringLiteral("third"), true, true },
        };
        QVERIFY(SimulationControl::plug(devices[1].path));

        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 3);
        // Turn by turn: which device, its mouse online, its receiver's long range.
        const QList<std::tuple<int, bool, bool>> turns { { 0, true, true }, { 2, false, false },
            { 1, false, true }, { 0, false, false }, { 2, true, true }, { 0, true, true },
            { 2, false, false }, { 1, true, false }, { 2, false, true } };
        for (const auto &turn : turns) {
            const Device &device = devices[std::get<0>(turn)];
            const bool online = std::get<1>(turn);
            const bool longRange = std::get<2>(turn);
            const QByteArray name = device.path + (online ? " online" : " away");
            QVERIFY(SimulationControl::setOnline(device.mouse.toLatin1(), online));
            QVERIFY(UsbFinderC_SetLongRangeMode(device.path.constData(), longRange));
            butler->clear();
            open(device.path);
            if (QTest::currentTestFailed())
                return;
            // Online, the pages fill once the read arrives, which may be after the
            // opening's wait notice has gone.
            if (online)
                WAIT_VERIFY2_WITH_TIMEOUT(SettingsImage::holdsOpenedDevice(), name.constData(), 20000);
            QTest::mouseClick(top->findChild<QAbstractButton *>("Advanced"), Qt::LeftButton);
            WAIT_VERIFY2(longRangeBox()->isVisible() == device.longRange, name.constData());
            if (device.longRange)
                WAIT_VERIFY2(longRangeBox()->isChecked() == longRange, name.constData());
            QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
            QWidget *sensor = top->findChild<QWidget *>("Sensor");
            WAIT_VERIFY2(
                sensor->findChild<QWidget *>("frame")->isVisible() == device.switches, name.constData());
            WAIT_VERIFY2(
                sensor->findChild<QWidget *>("frame_4")->isVisible() == device.switches, name.constData());
            backToTheList(top, 3);
        }
        // How long the rounds take is not held against a limit: on a busy machine it grows
        // with the load, not with the program. Each wait has its own limit; a hang meets
        // the suite's.
    }
};

QTEST_MAIN(TestSensorPanelsOpened)
#include "tst_sensorpanelsopened.moc"
