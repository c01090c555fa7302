/*
 * Changes a simulated receiver and its mice while a test's dialog is open, and restores them
 * afterwards. A test starts with startOnTheReceiver, passes an event to happen, and later hands
 * undo the flags of what it left standing. The event helpers change the simulation, then poll
 * until the image held in SettingsImage equals the stored one, or until the device is released. A
 * failed check returns only from the function it stands in, so functions with steps left ask
 * QTest::currentTestFailed before going on.
 */
#include "WhileDialogWaits.h"

#include "ImageFixtures.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "WaitUntil.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <cstring>
#include <utility>

namespace WhileDialogWaits
{
const QByteArray Receiver("sim:receiver4:0");
const QByteArray MouseId("mouse1");
const QByteArray OtherMouseId("mouse4");
const QByteArray Cable("sim:wired:1");
// One name per Event value in the enum's order: entry 5, "receiver pulled", belongs to
// Event::Pulled. A new event needs its name at the same position.
const char *const EventNames[]
    = { "nothing", "profile button", "read again", "factory clear", "another mouse paired", "receiver pulled",
          "mouse asleep", "profile reported, not read yet", "cable plugged" };

FlashDataMap storedProfile(int profile, const QByteArray &mouse)
{
    FlashDataMap image;
    // Bytes the simulation leaves unwritten keep this one value, so two reads of an empty profile
    // compare equal.
    std::memset(&image, 0xEE, sizeof image);
    SimulationControl::storedProfileImage(mouse, profile, &image);
    return image;
}

FlashDataMap storedNow()
{
    FlashDataMap image;
    std::memset(&image, 0xEE, sizeof image);
    SimulationControl::storedImage(Receiver, &image);
    return image;
}

QList<FlashDataMap> everyProfile()
{
    // The first mouse's profiles take places 0 to 3 and the other's 4 to 7, so profile 1 of the
    // other mouse is at 5.
    QList<FlashDataMap> images;
    for (const QByteArray &mouse : { MouseId, OtherMouseId })
        for (int p = 0; p < Profiles; ++p)
            images << storedProfile(p, mouse);
    return images;
}

SettleRule settleRule()
{
    SettleRule rule;
    rule.held = storedNow;
    return rule;
}

void settle(const QByteArray &log)
{
    ::settle(settleRule(), log);
}

void openTheReceiver(ModalButler *butler)
{
    // Exactly one tile must be listed: with the cable's tile still there this wait fails.
    WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 1, 10000);
    butler->answerWaitNoticeOncePagesFilled();
    clickTheOneTile(butler);
    // Without this return a failed click would also wait out the page's limit, which WaitUntil
    // raises from 5000 to 10000 ms.
    if (QTest::currentTestFailed())
        return;
    WAIT_COMPARE(mainPageActive, 1);
}

void startOnTheReceiver(DialogMain **top, ModalButler *butler, const QByteArray &log)
{
    butler->setAnswer("MouseOffLine",
        [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
    startWithOneTile(top);
    if (QTest::currentTestFailed())
        return;
    openTheReceiver(butler);
    if (QTest::currentTestFailed())
        return;
    settle(log);
}

void firstMouseBack(const QByteArray &log)
{
    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
    QVERIFY(SimulationControl::setPairedMouse(Receiver, QString::fromLatin1(MouseId)));
    // Returns without waiting for the window to read the mouse again, so settle before comparing
    // images.
    if (mainPageActive == 1)
        SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, '\x03'));
}

static void profileButton(int profile, const QByteArray &log, const QComboBox *profileList)
{
    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
    QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
    // The library idle has handed the read to every page.
    WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers()
            && sameImage(SettingsImage::snapshot(), storedProfile(profile))
            && (!profileList || profileList->currentIndex() == profile),
        qPrintable(log + ": the other profile was never read"), 10000);
}

static void reread(const QByteArray &log)
{
    SettingsImage::requestFullRead();
    WAIT_VERIFY2_WITH_TIMEOUT(
        SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers(), log.constData(), 10000);
}

// The mouse's own clear, as another computer asks it: the window reads it again.
static void cleared(const QByteArray &log)
{
    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
    QVERIFY(UsbServer_SetClearSetting());
    // storedNow runs again at each look, so the window is compared with what the mouse holds after
    // the clear.
    WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers()
            && sameImage(SettingsImage::snapshot(), storedNow()),
        qPrintable(log + ": the cleared mouse was never read"), 10000);
}

static void otherPaired(const QByteArray &log)
{
    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
    // The pairing changes before the event is sent, so that the read it causes finds the other
    // mouse.
    QVERIFY(SimulationControl::setPairedMouse(Receiver, QString::fromLatin1(OtherMouseId)));
    SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, '\x03'));
    WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers()
            && sameImage(SettingsImage::snapshot(), storedNow()),
        qPrintable(log + ": the mouse paired was never read"), 10000);
}

static void pulled(const QByteArray &log)
{
    WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
    QVERIFY(SimulationControl::unplug(Receiver));
    WAIT_VERIFY2_WITH_TIMEOUT(SettingsImage::released() && SimulationControl::libraryIdle(),
        qPrintable(log + ": still on the receiver"), 10000);
}
void happen(Event event, int profile, const QByteArray &log, const QComboBox *profileList)
{
    switch (event) {
    case Event::ProfileButton:
        profileButton(profile, log, profileList);
        break;
    case Event::Reread:
        reread(log);
        break;
    case Event::Cleared:
        cleared(log);
        break;
    case Event::OtherPaired:
        otherPaired(log);
        break;
    case Event::Pulled:
        pulled(log);
        break;
    // The remaining events do nothing here. The flags in Left are the caller's to set for every
    // event, as this function never sees them.
    default:
        break;
    }
}
void undo(Left &left, ModalButler *butler, const QByteArray &log)
{
    // Each flag is cleared before its step runs, so a second call does not repeat it; after a
    // failed step the later flags stay set.
    if (std::exchange(left.asleep, false))
        QVERIFY(SimulationControl::setOnline(MouseId, true));
    if (std::exchange(left.otherPaired, false)) {
        firstMouseBack(log);
        if (QTest::currentTestFailed())
            return;
    }
    if (std::exchange(left.cabled, false)) {
        WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
        QVERIFY(SimulationControl::unplug(Cable));
        // The cable's page must be gone before mainPageActive is tested below: a 1 left from it
        // would pass for the receiver's page, and the receiver would not be opened.
        WAIT_VERIFY2_WITH_TIMEOUT(
            mainPageActive == 0, qPrintable(log + ": still on the cable pulled"), 10000);
    }
    if (std::exchange(left.pulled, false))
        QVERIFY(SimulationControl::plug(Receiver));
    if (mainPageActive != 1)
        openTheReceiver(butler);
}
} // namespace WhileDialogWaits
