// Changes the mice and receivers make on their own (the stage and profile buttons, a
// report-rate change, the battery, sleeping and waking, another computer's settings, a
// receiver or the cable plugged or pulled, another mouse paired to the receiver, there
// or through our own pairing dialog) mixed at random with the window on random pages
// and with openings of another device: once each has settled, every page, the home
// page, the battery gauge, the versions and the device list show what the devices hold.
// A failed run is replayed with OWNCHANGES_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/LampLight.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "SimDevicesMix.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace
{
QString versionText(uint16_t word)
{
    return QStringLiteral("v%1.%2").arg(word >> 8).arg(QString::number(word & 0xFF, 16).rightJustified(2, QLatin1Char('0')).toUpper());
}

} // namespace

class TestDeviceOwnChanges : public SimDevicesMix
{
    Q_OBJECT

private:
    int plugged(int drive = 0, bool wired = false)
    {
        return int(std::count_if(devices.begin(), devices.end(), [&](const SimDevice &d) {
            return d.plugged && (drive == 0 || (d.drive == drive && d.wired == wired));
        }));
    }

    // What the key, sensor, lighting and advanced pages, the home page, the gauge and the
    // settings page's versions show, control by control.
    QMap<QString, QString> shown()
    {
        QMap<QString, QString> values = pagesShown(top);
        for (const char *label : { "DpiValue", "ReportValue", "LodValue", "DebunceValue", "ConfigValue",
                 "MouseValue", "DongleValue" })
            values.insert(QStringLiteral("PreVier/") + QLatin1String(label), text(label));
        values.insert(QStringLiteral("gauge"),
            QStringLiteral("%1 %2 %3")
                .arg(frameChild<QLabel>("label")->isVisibleTo(top->findChild<Dialog *>()))
                .arg(frameChild<QProgressBar>("progressBar")->value())
                .arg(frameChild<QLabel>("label_2")->text()));
        auto *settings = top->findChild<FormSetting *>();
        values.insert(QStringLiteral("FormSetting/versions"),
            settings->findChild<QLabel *>(QStringLiteral("label_7"))->text() + QLatin1Char(' ')
                + settings->findChild<QLabel *>(QStringLiteral("label_5"))->text());
        return values;
    }

    // The window shows what the opened mouse holds, and what a fresh read of it shows.
    void check()
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        const SimDevice &d = devices[opened];
        const SimMouse &m = openedMouse();
        QCOMPARE(currentDevice.path + log, QString::fromLatin1(d.path) + log);
        const FlashDataMap held = heldImage();
        auto *sensor = top->findChild<Sensor *>();
        QCOMPARE(text("DpiValue") + log, sensor->findChild<QAbstractSpinBox *>("spinBoxA")->text() + log);
        checkImageAndStage(held);
        if (QTest::currentTestFailed())
            return;
        if (answered) {
            // A cabled mouse runs 2000 and 4000 Hz at 1000 Hz.
            int hz = rateHz(held.reportRate);
            if (d.wired && (hz == 2000 || hz == 4000))
                hz = 1000;
            QCOMPARE(text("ReportValue") + log, QStringLiteral("%1Hz").arg(hz) + log);
        }
        const int profile = answered ? m.profile : 0;
        QCOMPARE(text("ConfigValue") + log, QStringLiteral("Profile %1").arg(profile + 1) + log);
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        QCOMPARE(profiles->currentIndex(), profile);
        QCOMPARE(profiles->isEnabled(), answered);
        checkHeader();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(
            frameChild<QLabel>("label")->isVisibleTo(top->findChild<Dialog *>()), answered && m.charging);
        if (!answers())
            return;
        QCOMPARE(text("MouseValue") + log, versionText(UsbFinderC_GetVersion(d.path.constData())) + log);
        // A fresh read of the mouse changes nothing shown.
        checkShowsTheMouse([this] { return shown(); });
    }

    // The list shows one tile for each plugged device, but for the receivers of a model
    // whose one mouse is on its cable.
    QStringList listable()
    {
        QStringList expected;
        for (const SimDevice &d : devices)
            if (d.plugged && (d.wired || plugged(d.drive, true) != 1))
                expected << QString::fromLatin1(d.path);
        expected.sort();
        return expected;
    }

    void checkList()
    {
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), log.constData(), 5000);
        QCoreApplication::processEvents();
        const QStringList expected = listable();
        auto listed = [] {
            QStringList paths;
            for (const DeviceAllInfo &d : selectionDeviceList)
                paths << d.path;
            paths.sort();
            return paths;
        };
        WAIT_VERIFY2_WITH_TIMEOUT(listed() == expected && tileButtons.size() == expected.size(),
            qPrintable(log + ": the list is not the plugged devices: " + listed().join(QLatin1Char(','))),
            5000);
        // Each tile marks its mouse away exactly when it does not answer.
        for (int i = 0; i < selectionDeviceList.size(); ++i) {
            const QByteArray path = selectionDeviceList.at(i).path.toLatin1();
            const auto d = std::find_if(
                devices.begin(), devices.end(), [&](const SimDevice &s) { return s.path == path; });
            const bool online = d->wired || mice[d->mouse].online;
            QVERIFY2(tileOfflineMarks.at(i)->isHidden() == online, log + ": the tile of " + path + " marks it wrongly");
        }
    }

    // Back at the list, a device may be plugged or pulled there, and one is opened.
    void reopen(QRandomGenerator &random) override
    {
        const int other = random.bounded(devices.size());
        if (other != opened && random.bounded(2) == 0) {
            devices[other].plugged = !devices[other].plugged;
            log += devices[other].plugged ? " plug " : " pull ";
            log += devices[other].path;
            QVERIFY(devices[other].plugged ? SimulationControl::plug(devices[other].path)
                                           : SimulationControl::unplug(devices[other].path));
        }
        if (plugged() == 0) {
            devices[0].plugged = true;
            log += " plug " + devices[0].path;
            QVERIFY(SimulationControl::plug(devices[0].path));
        }
        checkList();
        if (QTest::currentTestFailed())
            return;
        openAtRandom(random);
    }

    // The opened receiver paired through our own pairing dialog, from the Space key or
    // the settings page: with the model's other mouse (which leaves for the other
    // receiver), with the same mouse again, or failing; the dialog closed with the
    // result, or before it (the receiver ends its pairing later), or the receiver
    // pulled out while it pairs. The mouse it leaves reports a change meanwhile, and the
    // one it takes may fall asleep at once.
    void pairHere(QRandomGenerator &random)
    {
        SimDevice &d = devices[opened];
        SimDevice &other = devices[opened == 0 ? 1 : 0];
        const int outcome = random.bounded(3); // 0 the other mouse, 1 the same again, 2 fails
        const int end = random.bounded(4); // 0, 1 the result shown, 2 closed before it, 3 pulled out
        const bool fromSettings = random.bounded(2) == 0;
        const bool reportMeanwhile = random.bounded(2) == 0 && openedMouse().online;
        const int reportedLevel = random.bounded(101);
        // Asleep before the dialog closes on the result, so before the window reads it.
        const bool sleepsAfter = end < 2 && outcome != 2 && random.bounded(3) == 0;
        log += QByteArray(" pair") + (fromSettings ? " (settings)" : " (Space)")
            + (outcome == 0        ? " other"
                    : outcome == 1 ? " same"
                                   : " failing")
            + (end == 2        ? ", closed early"
                    : end == 3 ? ", pulled"
                               : "")
            + (reportMeanwhile ? ", report " + QByteArray::number(reportedLevel) : QByteArray())
            + (sleepsAfter ? ", asleep" : "");
        WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
        SimulationControl::setTimings(300, 5);
        SimulationControl::setPairingSucceeds(outcome != 2);
        // The answer runs from a copy: the steps keep their own copies of the choices.
        SimDevice *const pairing = &d;
        SimDevice *const leaving = &other;
        SimMouse *const left = &openedMouse();
        butler->setAnswer("Match", [=](QWidget *dialog) {
            auto *timer = new QTimer(dialog);
            QObject::connect(timer, &QTimer::timeout, dialog, [=, ticks = 0]() mutable {
                auto *button = dialog->findChild<QAbstractButton *>("MatchButton");
                if (pairState == 0 && button->isEnabled()) {
                    // A click before the dialog's first check of the device does nothing.
                    QTest::mouseClick(button, Qt::LeftButton);
                    if (pairState != 1)
                        return;
                    if (reportMeanwhile) {
                        left->battery = reportedLevel;
                        SimulationControl::setBatteryLevel(pairing->path, left->battery, left->charging);
                        QByteArray flags(7, '\0');
                        flags[0] = 1;
                        SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
                    }
                    if (outcome == 0) {
                        std::swap(pairing->mouse, leaving->mouse);
                        SimulationControl::setPairedMouse(
                            pairing->path, QString::fromLatin1(mice[pairing->mouse].id));
                        SimulationControl::setPairedMouse(
                            leaving->path, QString::fromLatin1(mice[leaving->mouse].id));
                    }
                    if (end == 3) {
                        pairing->plugged = false;
                        SimulationControl::unplug(pairing->path);
                    }
                    if (end == 2)
                        QTest::keyClick(dialog, Qt::Key_Escape);
                } else if (pairState >= 2 || ++ticks > 250) {
                    if (sleepsAfter)
                        SimulationControl::setOnline(mice[pairing->mouse].id, false);
                    QTest::mouseClick(dialog->findChild<QAbstractButton *>("CloseButton"), Qt::LeftButton);
                }
            });
            timer->start(20);
        });
        if (fromSettings) {
            QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
            QTest::mouseClick(top->findChild<FormSetting *>()->findChild<QAbstractButton *>("pushButton_2"),
                Qt::LeftButton);
        } else {
            QTest::keyClick(top, Qt::Key_Space);
        }
        // Whatever comes next does not answer a pairing dialog with this one's steps.
        butler->setAnswer("Match", [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        QVERIFY2(butler->seen.contains(QStringLiteral("Match")), log.constData());
        if (end == 3) {
            WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0, log + ": still on the receiver pulled", 10000);
            reopen(random);
            return;
        }
        // The receiver's pairing has ended, whenever the dialog closed.
        QTest::qWait(400);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), log.constData(), 5000);
        QCOMPARE(int(mainPageActive), 1);
        if (outcome != 2)
            mice[d.mouse].online = !sleepsAfter;
        // A mouse taken by the receiver shows nothing of the one before until it answers.
        if (outcome != 2)
            answered = answers();
        if (answers())
            untilAnswered();
    }

private slots:
    void deviceChangesMixedWithPagesAndOpenings()
    {
        MixRun mix("OWNCHANGES_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();

        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        // Two mice of one model on receivers of two classes (the first also on its
        // cable now and then), and one of another model.
        mice = { { "mouse1" }, { "mouse4" }, { "mouse3" } };
        devices = { { "sim:receiver4:0", 0, false, true, 1 }, { "sim:receiver8:4", 1, false, false, 1 },
            { "sim:receiver2:3", 2, false, false, 3 }, { "sim:wired:1", 0, true, false, 1 } };
        randomBatteries(random);
        if (QTest::currentTestFailed())
            return;
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        // A slow mouse's answers arrive after later changes have begun.
        const int answerDelayMs = random.bounded(2) * 100;
        SimulationControl::setAnswerDelay(answerDelayMs);
        for (int i = 1; i < 3; ++i)
            if (random.bounded(2) == 0) {
                devices[i].plugged = true;
                QVERIFY(SimulationControl::plug(devices[i].path));
            }
        checkList();
        open(0);
        if (QTest::currentTestFailed())
            return;
        check();

        for (mix.startRounds(30000); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2, delay %3, %4:")
                      .arg(mix.seed())
                      .arg(mix.round())
                      .arg(answerDelayMs)
                      .arg(QLatin1String(devices[opened].path))
                      .toUtf8();
            // Up to three changes before the window settles: a later one may come while
            // the re-read an earlier one asked for is on its way or put off.
            const int changes = random.bounded(1, 4);
            for (int change = 0; change < changes && !QTest::currentTestFailed(); ++change) {
                SimDevice &d = devices[opened];
                const int step = random.bounded(14);
                QTest::mouseClick(top->findChild<QAbstractButton *>(NavButtons[random.bounded(7)]), Qt::LeftButton);
                if (isMouseOwnChange(step)) {
                    mouseOwnChange(step, random, RateCount, stored(d.path));
                } else if (step == 6 && (opened == 3 || (opened == 0 && d.mouse == 0))) {
                    // Its cable, put in or pulled out while the window shows the mouse.
                    cableInOrOut(3, false, random);
                } else if (step == 7 && !d.wired) {
                    // The opened receiver pulled out: back to the list.
                    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                    d.plugged = false;
                    log += " pulled";
                    QVERIFY(SimulationControl::unplug(d.path));
                    WAIT_VERIFY2_WITH_TIMEOUT(
                        mainPageActive == 0, log + ": still on the receiver pulled", 10000);
                    reopen(random);
                } else if (step == 8 && !d.wired && d.drive == 1 && mice[devices[opened == 0 ? 1 : 0].mouse].online) {
                    // Another mouse of the model paired to the opened receiver elsewhere (it is
                    // awake to pair), and the opened mouse to the other receiver: the
                    // receiver reports it. Each mouse takes the address of the receiver it
                    // pairs with, as a pairing leaves it.
                    SimDevice &other = devices[opened == 0 ? 1 : 0];
                    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                    std::swap(d.mouse, other.mouse);
                    log += " paired " + mice[d.mouse].id;
                    QVERIFY(SimulationControl::setPairedMouse(d.path, QString::fromLatin1(mice[d.mouse].id)));
                    QVERIFY(SimulationControl::setPairedMouse(other.path, QString::fromLatin1(mice[other.mouse].id)));
                    // Asleep again before the receiver's report: the window shows nothing
                    // of it, and nothing of the mouse it replaced, until it wakes.
                    if (random.bounded(3) == 0) {
                        mice[d.mouse].online = false;
                        log += " asleep";
                        QVERIFY(SimulationControl::setOnline(mice[d.mouse].id, false));
                    }
                    SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, '\x03'));
                    answered = answers();
                    if (answered)
                        untilAnswered();
                } else if ((step == 9 || step == 10) && !d.wired && d.drive == 1) {
                    pairHere(random);
                } else if (step >= 11) {
                    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                    backToTheList(top, listable().size());
                    reopen(random);
                }
            }
            qInfo("%s", log.constData());
            if (QTest::currentTestFailed())
                return;
            check();
        }
    }
};

QTEST_MAIN(TestDeviceOwnChanges)
#include "tst_deviceownchanges.moc"
