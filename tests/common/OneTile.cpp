#include "OneTile.h"

#include "ModalButler.h"

#include "WaitUntil.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

QAbstractButton *tileOf(const QByteArray &path)
{
    for (int i = 0; i < selectionDeviceList.size(); ++i)
        if (selectionDeviceList.at(i).path == QString::fromLatin1(path))
            return tileButtons.value(i);
    return nullptr;
}

void startWithOneTile(DialogMain **top)
{
    PostMsg::ClearFailedConnections();
    *top = new DialogMain(nullptr);
    QCOMPARE(PostMsg::FailedConnections(), QStringList());
    (*top)->show();
    QVERIFY(QTest::qWaitForWindowExposed(*top));
    WAIT_COMPARE(tileButtons.size(), 1);
    QCOMPARE(tileButtons[0]->objectName(), QStringLiteral("btn0"));
}

void clickTheOneTile(const ModalButler *butler)
{
    // The list's own tile: a tile thrown away by a rebuild, still alive until its deletion
    // comes, has the same name and is cut off from the page.
    QVERIFY(!tileButtons.isEmpty());
    QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
    // Opening the device reads its whole image: under a sanitizer on a busy machine that
    // has taken longer than the default five seconds.
    WAIT_VERIFY2_WITH_TIMEOUT(
        butler->seen.contains("UpDataParam"), "the tile click never opened the device", 20000);
    WAIT_VERIFY(!QApplication::activeModalWidget());
}

void backToTheList(DialogMain *top, int tiles)
{
    QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
    WAIT_COMPARE(mainPageActive, 0);
    WAIT_COMPARE(tileButtons.size(), tiles);
    WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
    QCoreApplication::processEvents();
}

void startWindowTest(ModalButler *butler, QTemporaryDir **bin)
{
    // The earlier test's library instance may still have work under way or due (an image
    // sent back to its mouse after a read, stored in the mouse's flash): it is replaced
    // and let finish first, so its last flash writes land before the folder goes, not in
    // the mice of this test.
    SimulationControl::reset();
    QElapsedTimer finishing;
    finishing.start();
    // A wait for a condition, long: a busy machine can hold the other thread for seconds.
    while (!SimulationControl::libraryIdle() && finishing.elapsed() < 20000)
        QThread::msleep(1);
    QDir(SimulationControl::flashFolder()).removeRecursively();
    // No image or model cache of an earlier test fills the pages of a mouse away.
    ResetGlobals();
    QDir(QFileInfo(DeviceInfoFile::CachePath(QStringLiteral("x.bin"))).path()).removeRecursively();
    SimulationControl::reset();
    SimulationControl::loadDefaultScenario();
    *bin = new QTemporaryDir;
    FirmwareImageSearch::SetBinFolder((*bin)->path());
    butler->clear();
    butler->answerWaitNoticeOnceTheReadIsIn();
    butler->setAnswer("MouseOffLine",
        [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
}

void endWindowTest(DialogMain **top, QTemporaryDir **bin)
{
    if (*top) {
        WAIT_VERIFY(workerThread->isFinished());
        delete *top;
        *top = nullptr;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FirmwareImageSearch::SetBinFolder(QString());
    delete *bin;
    *bin = nullptr;
}

WindowTest::WindowTest(bool manualClock)
    : m_manualClock(manualClock)
{
}

void WindowTest::openTheOneTile()
{
    startWithOneTile(&top);
    if (QTest::currentTestFailed())
        return;
    clickTheOneTile(butler);
}

void WindowTest::initTestCase()
{
    Clock::setManual(m_manualClock);
    butler = new ModalButler;
}

void WindowTest::cleanupTestCase()
{
    delete butler;
    butler = nullptr;
}

void WindowTest::init()
{
    startWindowTest(butler, &bin);
}

void WindowTest::cleanup()
{
    endWindowTest(&top, &bin);
}
