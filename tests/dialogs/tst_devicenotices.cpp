#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/Clock.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ImageFixtures.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{
const QByteArray Receiver("sim:receiver4:0");
} // namespace

// The notices and questions about the opened device, on the real window, as the
// window lets the device go: none stays over the list, and none is answered there.
class TestDeviceNotices : public WindowTest
{
    Q_OBJECT

    int listIndex() const { return top->findChild<QStackedWidget *>("stackedWidgetMain")->currentIndex(); }

    // The one tile opened, and the opening's read and the image's send-back after it
    // done: a write still on its way would land on whatever mouse the receiver reaches
    // when it arrives.
    void openSettled()
    {
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        QCoreApplication::processEvents();
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
    }

private slots:
    void offlineNoticeOverTheList_data()
    {
        QTest::addColumn<bool>("standing");
        QTest::newRow("standing as the receiver is pulled out") << true;
        QTest::newRow("raised as the window goes back") << false;
    }

    // The mouse's receiver is pulled out while its offline notice stands, or a refused
    // write raised one as the window went back to the list, where nothing polls the
    // mouse any more. Plugged in again, the list shows it, and no notice may go on
    // saying it is away.
    void offlineNoticeOverTheList()
    {
        QFETCH(bool, standing);
        openSettled();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        // What follows runs inside the notice's own loop, as the user's world goes on
        // under it; the notice is closed at the end whatever happened.
        bool leftOverTheList = false;
        bool answered = false;
        butler->seen.clear();
        butler->setAnswer("MouseOffLine", [&](QWidget *w) {
            QPointer<QWidget> notice = w;
            answered = true;
            if (standing) {
                QVERIFY(SimulationControl::unplug(Receiver));
                WAIT_COMPARE(listIndex(), 0);
                QVERIFY(SimulationControl::plug(Receiver));
            }
            QVERIFY(SimulationControl::setOnline("mouse1", true));
            WAIT_COMPARE(tileButtons.size(), 1);
            QTest::qWait(3000);
            leftOverTheList = notice && notice->isVisible();
            if (notice)
                notice->close();
        });
        emit PostMsg::Instance()->SigMouseOffLineo(0);
        if (!standing) {
            // In the same turn, before the notice's queued call: the window leaves.
            emit PostMsg::Instance()->SigChangeMainDialog(0);
            QCOMPARE(listIndex(), 0);
            QVERIFY(SimulationControl::setOnline("mouse1", true));
            QTest::qWait(3000);
        }
        WAIT_COMPARE(answered, standing);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(!leftOverTheList, "the offline notice stayed over the list");
        QCOMPARE(answered, standing);
    }

    // The settings page's reset question stands as the receiver is pulled out: the
    // window goes back to the list, and the question about that mouse goes with it.
    void resetQuestionOverTheList()
    {
        openSettled();
        if (QTest::currentTestFailed())
            return;
        bool stood = false;
        bool answered = false;
        butler->setAnswer("ContainReset", [&](QWidget *w) {
            QPointer<QWidget> question = w;
            answered = true;
            QVERIFY(SimulationControl::unplug(Receiver));
            WAIT_COMPARE(listIndex(), 0);
            QTest::qWait(500);
            stood = question && question->isVisible();
            if (stood)
                question->findChild<QAbstractButton *>("OK")->click();
        });
        butler->seen.clear();
        SimulationControl::resetCallCounts();
        top->findChild<QAbstractButton *>("Reset")->click();
        WAIT_VERIFY(answered);
        QTest::qWait(1000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(!stood, "the reset question stayed over the list");
        QCOMPARE(butler->seen, QStringList { "ContainReset" });
        QCOMPARE(SimulationControl::callCount("UsbServer_SetClearSetting"), 0);
    }

    // The opening's wait notice stands as the receiver is pulled out before the mouse's
    // image came: back on the list, no notice says the mouse did not answer in time.
    void openingWaitOverTheList()
    {
        SimulationControl::setAnswerDelay(2000);
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        bool stood = false;
        bool answered = false;
        butler->setAnswer("UpDataParam", [&](QWidget *w) {
            QPointer<QWidget> notice = w;
            answered = true;
            QVERIFY(SimulationControl::unplug(Receiver));
            WAIT_COMPARE(listIndex(), 0);
            stood = notice && notice->isVisible();
            if (stood)
                notice->findChild<QTimer *>()->start(0);
        });
        QVERIFY(!tileButtons.isEmpty());
        QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
        WAIT_VERIFY(answered);
        QTest::qWait(1000);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(!stood, "the wait notice stayed over the list");
        QCOMPARE(butler->seen, QStringList { "UpDataParam" });
    }

    // A pairing the dialog left running ends while the reset question stands: the
    // receiver now reaches another mouse of the model, which the window reads. The
    // question was asked about the mouse before: its OK resets neither.
    void resetQuestionAcrossAnotherMouse()
    {
        SimulationControl::addMouse("other", 1);
        openSettled();
        if (QTest::currentTestFailed())
            return;
        FlashDataMap mine;
        FlashDataMap theirs;
        QVERIFY(SimulationControl::storedImage("mouse1", &mine));
        QVERIFY(SimulationControl::storedImage("other", &theirs));
        mine.debounceMs = uint8_t(mine.debounceMs + 2);
        theirs.debounceMs = uint8_t(theirs.debounceMs + 4);
        QVERIFY(SimulationControl::setStoredImage("mouse1", mine));
        QVERIFY(SimulationControl::setStoredImage("other", theirs));
        bool answered = false;
        butler->setAnswer("ContainReset", [&](QWidget *w) {
            answered = true;
            QVERIFY(SimulationControl::setPairedMouse(Receiver, "other"));
            SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, 3));
            WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle()
                    && firstDifference(SettingsImage::snapshot(), theirs).isEmpty(),
                20000);
            w->findChild<QAbstractButton *>("OK")->click();
        });
        top->findChild<QAbstractButton *>("Reset")->click();
        WAIT_VERIFY(answered);
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        FlashDataMap after;
        QVERIFY(SimulationControl::storedImage("other", &after));
        QCOMPARE(firstDifference(after, theirs), QString());
        QVERIFY(SimulationControl::storedImage("mouse1", &after));
        QCOMPARE(firstDifference(after, mine), QString());
    }
};

QTEST_MAIN(TestDeviceNotices)
#include "tst_devicenotices.moc"
