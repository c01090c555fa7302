/*
 * Gives each test a newly built window over reset simulator and global state, under a manually
 * driven clock.
 */
#include "TopWindowFixture.h"

#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "hidusb/SimulationControl.h"
#include "widgets/platform/SystemTray.h"

#include <QTest>

int TopWindowFixture::calls(const char *function)
{
    return SimulationControl::callCount(function);
}

void TopWindowFixture::initTestCase()
{
    Clock::setManual(true);
}

void TopWindowFixture::init()
{
    SimulationControl::loadDefaultScenario();
    PostMsg::ClearFailedConnections();
    ResetGlobals();
    window = new DialogMain(nullptr);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    WAIT_VERIFY2(stack()->count() == 2, "the configuration window is built after the first paint");
    // Cleared last, so calls() leaves out the calls made while the window started up.
    SimulationControl::resetCallCounts();
}

void TopWindowFixture::cleanup()
{
    SystemTray::unpin();
    // The window has no parent, so it must be deleted here.
    delete window;
    window = nullptr;
}
