/*
 * Lets a seeded test change simulated devices behind a real window and checks that the window
 * keeps up. A step tells the simulation of a change through SimulationControl and records it in
 * `mice` or `devices`, and the checks then compare the window with that record. `opened` and
 * `answered` carry the state from step to step: open() sets both, and the sleep and cable steps
 * update them. The random steps add what they drew to `log`, which goes into the failure messages,
 * so a failure shows the way that led to it. A device must be opened before anything that uses
 * openedMouse() or answers().
 */
#include "SimDevicesMix.h"

#include "ImageFixtures.h"
#include "ModalButler.h"
#include "WaitUntil.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

// Paired with RateHz by index and ordered by rate, not by code: 0x08 is 125 Hz and 0x10 is 2000
// Hz. The order matters to mouseOwnChange(), which draws from the first `rates` entries, so a
// limit of 4 keeps a mouse at 1000 Hz or less.
const int SimDevicesMix::RateCodes[RateCount] = { 0x08, 0x04, 0x02, 0x01, 0x10, 0x20, 0x40 };
const int SimDevicesMix::RateHz[RateCount] = { 125, 250, 500, 1000, 2000, 4000, 8000 };
// Indexed by the stage number a mouse's image holds, from 0 to 7, so the order must stay that of
// the stages.
const char *const SimDevicesMix::StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton",
    "YellowButton", "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const char *const SimDevicesMix::NavButtons[7]
    = { "PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton", "Advanced", "FormSetting" };

// Looks the code up in RateCodes: 0x10 stands at index 4 and gives 2000. A code that is not in the
// table gives 0.
int SimDevicesMix::rateHz(int code)
{
    for (int i = 0; i < RateCount; ++i)
        if (RateCodes[i] == code)
            return RateHz[i];
    return 0;
}

// The label must exist under this object name, as the search result is used at once.
QString SimDevicesMix::text(const char *label)
{
    return top->findChild<QLabel *>(QLatin1String(label))->text();
}

// The image returned is the caller's own copy: a change to it reaches the device once it is passed
// to setStoredImage().
FlashDataMap SimDevicesMix::stored(const QByteArray &path)
{
    FlashDataMap image;
    SimulationControl::storedImage(path, &image);
    return image;
}

void SimDevicesMix::randomBatteries(QRandomGenerator &random)
{
    for (const SimDevice &d : devices) {
        SimMouse &m = mice[d.mouse];
        // From 30 to 89, as bounded(60) gives 0 to 59.
        m.battery = 30 + random.bounded(60);
        QVERIFY(SimulationControl::setBatteryLevel(d.path, m.battery, false));
    }
}

// Both functions look at `opened` when they are called, not when the rule is made, so they follow
// a later opening. They hold `this`, so the rule must not outlive the test object.
SettleRule SimDevicesMix::settleRule()
{
    SettleRule rule;
    rule.answers = [this] { return answers(); };
    rule.held = [this] { return stored(devices[opened].path); };
    return rule;
}

// The signs must hold together within 15 s: no work left in the library, the worker or the image,
// no re-read owed, and the profile list enabled. `answered` is left as it is; the callers that
// need it set it themselves.
void SimDevicesMix::untilAnswered()
{
    auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
    WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && workerThread->isFinished()
            && !SettingsImage::awaitsAnswers() && !rereadWhenOnline && profiles->isEnabled(),
        log + ": the mouse was never read", 15000);
}

void SimDevicesMix::checkImageAndStage(const FlashDataMap &held)
{
    // Before the first answer the window has nothing of this mouse to compare, so the check
    // passes.
    if (!answered)
        return;
    QVERIFY2(sameImage(SettingsImage::snapshot(), held), log + ": the image is not the mouse's");
    QVERIFY2(top->findChild<Sensor *>()
                 ->findChild<QAbstractButton *>(QLatin1String(StageNames[held.dpiStageCurrent]))
                 ->isChecked(),
        log + ": the sensor page shows another stage");
}

// A level of 57 reads "57%" when showBatteryValue is 1 and "57" otherwise; before the mouse has
// answered it reads "--".
void SimDevicesMix::checkHeader()
{
    const QString level = answered
        ? QString::number(openedMouse().battery) + (showBatteryValue == 1 ? QStringLiteral("%") : QString())
        : QStringLiteral("--");
    // The log is added to both sides: it cannot change the result, but it shows in QCOMPARE's
    // message.
    QCOMPARE(frameChild<QLabel>("label_2")->text() + log, level + log);
    // An unanswered mouse is asked about first, so it gets the off-line picture whatever its
    // device is.
    const QString link = !answered ? QStringLiteral("/DialogChange/DisOnline.png")
        : devices[opened].wired    ? QStringLiteral("/Dialog/OnLineUsb.png")
                                   : QStringLiteral("/Dialog/OnLineWifi.png");
    QVERIFY2(frameChild<QLabel>("label_4")->styleSheet().contains(link),
        log + ": the link icon is not the opened device's");
}

void SimDevicesMix::startWithTwoModels()
{
    mice = { { "mouse1" }, { "mouse3" } };
    // The second device counts as plugged here already, though it is plugged in below, once the
    // first one has its tile.
    devices = { { "sim:receiver4:0", 0, false, true, 1 }, { "sim:receiver2:3", 1, false, true, 3 } };
    startWithOneTile(&top);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(SimulationControl::plug(devices[1].path));
    WAIT_COMPARE(tileButtons.size(), 2);
}

// A failed QVERIFY returns from the function it stands in and no further, so the failure is looked
// for after each step.
void SimDevicesMix::openTheFirstOfTwoModels()
{
    startWithTwoModels();
    if (QTest::currentTestFailed())
        return;
    open(0, 10000);
    if (QTest::currentTestFailed())
        return;
    untilAnswered();
}

// Clicks the tile and waits in turn for the worker to finish on the main page and for the last
// dialog to go. The butler must have its answers before the click, as the dialogs come up while
// this function waits.
void SimDevicesMix::open(int index, int tileWaitMs)
{
    // Empties `seen` too: an "UpDataParam" left from an earlier opening would end the wait below
    // too soon.
    butler->clear();
    butler->answerWaitNoticeOncePagesFilled();
    butler->setAnswer("MouseOffLine",
        [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
    answersAtOpening();
    // Without a tile wait the tile is looked up just once, so the events already queued get their
    // turn first.
    QCoreApplication::processEvents();
    QAbstractButton *tile = nullptr;
    if (tileWaitMs > 0) {
        WAIT_VERIFY2_WITH_TIMEOUT((tile = tileOf(devices[index].path)) != nullptr,
            log + ": no tile for the device to open", tileWaitMs);
    } else {
        tile = tileOf(devices[index].path);
        QVERIFY2(tile, log + ": no tile for the device to open");
    }
    QTest::mouseClick(tile, Qt::LeftButton);
    // Set before answers() is asked, which looks at devices[opened].
    opened = index;
    answered = answers();
    // A mouse asleep shows no wait: the window opens on what it knows of the model.
    WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
            && (butler->seen.contains("UpDataParam") || !answers()),
        log + " seen " + butler->seen.join(QLatin1Char(',')).toUtf8(), 20000);
    WAIT_VERIFY2(!QApplication::activeModalWidget(), log.constData());
}

QList<int> SimDevicesMix::openable()
{
    // The rule of answers(), put to any device instead of the opened one.
    auto answersThrough = [this](const SimDevice &s) { return s.wired || mice[s.mouse].online; };
    QList<int> indexes;
    for (int i = 0; i < devices.size(); ++i) {
        if (!tileOf(devices[i].path))
            continue;
        // With two listed receivers of one `drive`, one mouse asleep and the other awake, the
        // sleeper's index is left out; with both asleep, both stay in.
        const bool pairQuestion = !answersThrough(devices[i])
            && std::any_of(devices.begin(), devices.end(), [&](const SimDevice &s) {
                   // Compared by address, so a device does not count as its own neighbour.
                   return &s != &devices[i] && s.drive == devices[i].drive && tileOf(s.path)
                       && answersThrough(s);
               });
        if (!pairQuestion)
            indexes << i;
    }
    return indexes;
}

void SimDevicesMix::openAtRandom(QRandomGenerator &random, int tileWaitMs)
{
    const QList<int> indexes = openable();
    QVERIFY2(!indexes.isEmpty(), log.constData());
    const int next = indexes[random.bounded(indexes.size())];
    // Logged before the opening, so a failure inside open() names the device.
    log += " open " + devices[next].path;
    open(next, tileWaitMs);
}

// Holds the same conditions as the branches of mouseOwnChange(), and the two must change together.
// Steps above 5 give false.
bool SimDevicesMix::isMouseOwnChange(int step)
{
    return step <= 5 && (step == 4 ? !devices[opened].wired : answers());
}

// `held` is taken by value, so the changes stay in this copy until it is stored. A step that does
// not apply now does nothing and draws nothing from `random`.
void SimDevicesMix::mouseOwnChange(int step, QRandomGenerator &random, int rates, FlashDataMap held)
{
    SimDevice &d = devices[opened];
    SimMouse &m = openedMouse();
    QByteArray flags(7, '\0');
    if (step == 0 && answers()) {
        // A count of 5 gives stages 0 to 4. The clamp keeps the bound at 1 or more for an image
        // with no stages, and the stage within StageNames for one with more than 8.
        held.dpiStageCurrent = uint8_t(random.bounded(qBound(1, int(held.dpiStageCount), 8)));
        log += " stage " + QByteArray::number(held.dpiStageCurrent);
        // Stored before the event is injected, so that a read the event sets off finds the new
        // stage.
        QVERIFY(SimulationControl::setStoredImage(d.path, held));
        flags[0] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
    } else if (step == 1 && answers()) {
        // `rates` must be from 1 to RateCount; the rate drawn may be the one already set.
        held.reportRate = uint8_t(RateCodes[random.bounded(rates)]);
        log += " rate " + QByteArray::number(held.reportRate);
        QVERIFY(SimulationControl::setStoredImage(d.path, held));
        flags[1] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
    } else if (step == 2 && answers()) {
        // Moves on by 1 to 3 of 4 profiles, so the profile always changes: from 3 it goes to 0, 1
        // or 2.
        m.profile = (m.profile + 1 + random.bounded(3)) % 4;
        log += " profile " + QByteArray::number(m.profile);
        WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
        // Pressed on the mouse itself: the library may still be bound to the device the
        // window showed before (the window follows the mouse to its cable at once, the
        // worker binds the cable at its next pass), where this mouse may be asleep.
        QVERIFY2(SimulationControl::pressProfileButton(d.path, m.profile), log.constData());
    } else if (step == 3 && answers()) {
        // Both ends count: 0 to 100.
        m.battery = random.bounded(101);
        m.charging = random.bounded(2) == 0;
        log += " battery " + QByteArray::number(m.battery) + (m.charging ? " charging" : "");
        QVERIFY(SimulationControl::setBatteryLevel(d.path, m.battery, m.charging));
    } else if (step == 4 && !d.wired) {
        // Nothing polls a mouse for sleep: the window finds it away when it does not
        // answer, and reads it again once it is back.
        if (m.online && answered) {
            // What the window has read of it is what it shows while it sleeps; a
            // re-read put off for a later change may be owed.
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && workerThread->isFinished()
                    && !SettingsImage::awaitsAnswers() && !rereadWhenOnline,
                log.constData(), 15000);
            // Taken before the mouse goes to sleep, as heldImage() hands this out while it does
            // not answer.
            readBeforeSleep = SettingsImage::snapshot();
        }
        m.online = !m.online;
        log += m.online ? " wakes" : " sleeps";
        // Set by the mouse's id and not by a device's path, as sleep belongs to the mouse.
        QVERIFY(SimulationControl::setOnline(m.id, m.online));
        // One that never answered since it was opened or paired is read before the
        // next change: asleep again first, it would never have.
        if (m.online && !answered)
            untilAnswered();
        if (m.online)
            answered = true;
    } else if (step == 5 && answers()) {
        held.debounceMs = uint8_t(random.bounded(2, 16));
        held.dpiStageCount = uint8_t(random.bounded(1, 9));
        // Drawn after the count, so the current stage is one the new count has.
        held.dpiStageCurrent = uint8_t(random.bounded(held.dpiStageCount));
        log += " settings elsewhere";
        // Called before the image is stored, so a mix's own changes go in with the same write.
        madeElsewhereToo(held, random);
        QVERIFY(SimulationControl::setStoredImage(d.path, held));
        flags[2] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
    }
}

void SimDevicesMix::cableInOrOut(int cable, bool readThere, QRandomGenerator &random)
{
    SimDevice &c = devices[cable];
    // Noted before the cable changes, as `opened` may be moved to the cable below.
    const bool showedCable = devices[opened].wired;
    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
    c.plugged = !c.plugged;
    log += c.plugged ? " cable in" : " cable out";
    QVERIFY(c.plugged ? SimulationControl::plug(c.path) : SimulationControl::unplug(c.path));
    if (c.plugged) {
        // The window follows the mouse to its cable.
        WAIT_VERIFY2_WITH_TIMEOUT(currentDevice.path == QString::fromLatin1(c.path), log.constData(), 10000);
        // A cable answers even for a mouse asleep on its receiver, so `answered` holds from here
        // on.
        opened = cable;
        answered = true;
        if (readThere)
            untilAnswered();
    } else if (showedCable) {
        // A cable pulled while the window showed the receiver needs no wait and no reopening:
        // neither branch runs.
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0, log + ": still on the cable pulled", 10000);
        reopen(random);
    }
}
