/*
 * Gives each test a new page over an emptied simulation, while one butler serves the whole run.
 */
#include "SelectionPageFixture.h"

#include "ModalButler.h"

#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageLoader.h"

#include <QTest>

void SelectionPageFixture::initTestCase()
{
    LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
    butler = new ModalButler;
}

void SelectionPageFixture::cleanupTestCase()
{
    delete butler;
    butler = nullptr;
}

void SelectionPageFixture::init()
{
    SimulationControl::reset();
    FirmwareRegistry::RemoveUpdateFailInfo();
    ResetGlobals();
    mouseCount = 0;
    butler->clear();
    // Cleared before the page is built, so the check below sees only connections that failed
    // since.
    PostMsg::ClearFailedConnections();
    page = new DialogChange;
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    settle();
    QCOMPARE(PostMsg::FailedConnections(), QStringList());
}

void SelectionPageFixture::cleanup()
{
    delete page;
    page = nullptr;
    settle();
    // The butler is cleared only in init(), so a test that expects a notice must empty `seen`
    // itself.
    QCOMPARE(butler->seen, QStringList());
}
