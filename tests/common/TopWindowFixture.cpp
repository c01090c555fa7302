#include "TopWindowFixture.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "hidusb/SimulationControl.h"
#include "platform/Clock.h"
#include "platform/SystemTray.h"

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
    QTRY_VERIFY2(stack()->count() == 2, "the configuration window is built after the first paint");
    SimulationControl::resetCallCounts();
}

void TopWindowFixture::cleanup()
{
    SystemTray::unpin();
    delete window;
    window = nullptr;
}
