// The configuration window leaving its mouse (back to the list, or closed): a macro's
// steps still waiting to be sent reach the mouse they were saved on, and nothing that
// comes due during the leaving (a poll, a hot-plug call, a pass under way) binds, reads
// or tells the mouse the window is back.

#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroFile.h"
#include "core/platform/Clock.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "../macro/MacroPageFixture.h"
#include "ComboChoice.h"
#include "ModalButler.h"
#include "OpenHomeTest.h"
#include "PagesShown.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace MacroPageFixture;

class TestOpenHomeLeaving : public OpenHomeTest
{
    Q_OBJECT

    // Starts a pass that attaches the opened mouse again (a settings change reported) and
    // returns once it waits for the GUI thread: the mouse behind the opened receiver is
    // away when the pass looks, so the pass shows the receiver's long-range mode and
    // waits for the pages to take it. The mouse answers again after that look.
    void startPassHeldByThePages()
    {
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        const int asked = SimulationControl::callCount("UsbFinderC_GetLongRangeMode");
        deviceStatusChanged = true;
        workerRunRequest = true;
        workerThread->StartPass();
        // No events run here, so the pass cannot get past its wait for the pages.
        QElapsedTimer waited;
        waited.start();
        // A wait for a condition, long: a busy machine can hold the other thread for seconds.
        while (
            SimulationControl::callCount("UsbFinderC_GetLongRangeMode") == asked && waited.elapsed() < 20000)
            QThread::msleep(1);
        QVERIFY(SimulationControl::setOnline("mouse1", true));
        QVERIFY2(SimulationControl::callCount("UsbFinderC_GetLongRangeMode") > asked,
            "the pass never asked the receiver for its long-range mode");
        QVERIFY2(!workerThread->isFinished() && SimulationControl::callCount("UsbServerC_Start") == 0,
            "the pass did not wait for the pages");
    }

    // Once everything has settled after a leaving: the mouse heard only the leaving's
    // word, was neither bound nor read, and no dialog came up.
    void leftWithoutAttaching()
    {
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QCOMPARE(SimulationControl::callCount("UsbServer_SetPCDriverStatus"), 1);
        QCOMPARE(SimulationControl::callCount("UsbServerC_Start"), 0);
        QCOMPARE(SimulationControl::callCount("UsbServer_ReadAllFlashData"), 0);
        QCOMPARE(butler->seen, QStringList());
    }

    // Key 2 of each receiver's mouse plays Jump, which its file holds too.
    void putJumpOnKey2(const QList<QByteArray> &receivers)
    {
        emptyMacroFolder();
        writeMacro("Jump", "1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        const std::optional<MacroFile::Contents> jump = MacroFile::load("Jump", MacroFolder::path());
        QVERIFY(jump);
        for (const QByteArray &path : receivers) {
            FlashDataMap image;
            QVERIFY(SimulationControl::storedImage(path, &image));
            image.keyFunction[2] = { 6, 2, 1 };
            image.macro[2] = MacroFile::recordFromSteps("Jump", jump->steps);
            QVERIFY(SimulationControl::setStoredImage(path, image));
        }
    }

    int heldRepeatOn(const QByteArray &receiver)
    {
        FlashDataMap held;
        return SimulationControl::storedImage(receiver, &held) ? held.keyFunction[2].p2 : -1;
    }

    QByteArray heldJumpOn(const QByteArray &receiver)
    {
        FlashDataMap held;
        if (!SimulationControl::storedImage(receiver, &held))
            return {};
        return QByteArray(reinterpret_cast<const char *>(&held.macro[2]), sizeof(MacroRecord));
    }

    QByteArray savedJump()
    {
        const MacroRecord record
            = MacroFile::recordFromSteps("Jump", MacroFile::load("Jump", MacroFolder::path())->steps);
        return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
    }

private slots:
    // The window leaves the mouse while the key page waits to send a saved macro's steps:
    // they reach the mouse before it is let go, with no notice.
    void leavingDuringTheSaveWait_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("stays") << QString();
        QTest::newRow("back arrow") << "UpArrow";
        QTest::newRow("close") << "CloseButton";
    }

    void leavingDuringTheSaveWait()
    {
        QFETCH(QString, leave);
        putJumpOnKey2({ Receiver });
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        WAIT_COMPARE(int(SettingsImage::snapshot().keyFunction[2].kind), 6);
        Macro *macros = editJump(top);
        QVERIFY(macros);
        const QByteArray before = heldJumpOn(Receiver);
        butler->clear();
        if (!leave.isEmpty()) {
            QAbstractButton *button = shownButton(top, leave);
            QVERIFY(button);
            QTimer::singleShot(0, top, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        }
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(heldJumpOn(Receiver) != before);
        QCOMPARE(heldJumpOn(Receiver).toHex(' '), savedJump().toHex(' '));
        QCOMPARE(heldRepeatOn(Receiver), 3);
        QCOMPARE(butler->seen, QStringList());
    }

    // Back to the list during the wait, and another mouse opened before it ends: the
    // steps went to the mouse they were saved on, and the other mouse keeps its own.
    void anotherMouseOpenedDuringTheSaveWait()
    {
        const QByteArray other("sim:receiver2:3");
        QVERIFY(SimulationControl::plug(other));
        putJumpOnKey2({ Receiver, other });
        const QByteArray otherBefore = heldJumpOn(other);
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        WAIT_COMPARE(tileButtons.size(), 2);
        clickTileUntilTheWaitIsOver(Receiver);
        if (QTest::currentTestFailed())
            return;
        WAIT_COMPARE(int(SettingsImage::snapshot().keyFunction[2].kind), 6);
        Macro *macros = editJump(top);
        QVERIFY(macros);
        butler->clear();
        bool opened = false;
        QTimer::singleShot(0, top, [&] {
            QTest::mouseClick(top->findChild<QAbstractButton *>("UpArrow"), Qt::LeftButton);
            WAIT_COMPARE(tileButtons.size(), 2);
            clickTileUntilTheWaitIsOver(other);
            if (QTest::currentTestFailed())
                return;
            WAIT_VERIFY(
                SettingsImage::holdsOpenedDevice() && currentDevice.path == QString::fromLatin1(other));
            opened = true;
        });
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(opened);
        QCOMPARE(heldJumpOn(Receiver).toHex(' '), savedJump().toHex(' '));
        QCOMPARE(heldRepeatOn(Receiver), 3);
        QCOMPARE(heldJumpOn(other).toHex(' '), otherBefore.toHex(' '));
        QCOMPARE(heldRepeatOn(other), 1);
    }

    // While the window leaves the mouse, the online poll comes due with a re-read waiting
    // (the mouse reported a change of its settings), or a hot-plug call is already queued
    // (the mouse just put on its cable): either runs inside the leaving's wait, and must
    // not bind the mouse, tell it the window is back or read it after it was told the
    // window has left.
    void nothingStartsWhileLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<bool>("hotPlug");
        QTest::newRow("back arrow, poll") << "UpArrow" << false;
        QTest::newRow("close, poll") << "CloseButton" << false;
        QTest::newRow("back arrow, hot-plug") << "UpArrow" << true;
        QTest::newRow("close, hot-plug") << "CloseButton" << true;
    }

    void nothingStartsWhileLeaving()
    {
        QFETCH(QString, leave);
        QFETCH(bool, hotPlug);
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QAbstractButton *button = shownButton(top, leave);
        QVERIFY(button);
        butler->clear();
        SimulationControl::resetCallCounts();
        static int passes = 0;
        passes = 0;
        Worker::afterStartForTests = [] { ++passes; };
        // Queued now, or due at the first look at the event queue: inside the leaving's
        // wait, which takes its time as a user's does.
        if (hotPlug) {
            QVERIFY(SimulationControl::plug("sim:wired:1"));
        } else {
            rereadWhenOnline = true;
            deviceStatusChanged = true;
            onlineTimer->start(0);
        }
        Clock::setManual(false);
        QTest::mouseClick(button, Qt::LeftButton);
        Clock::setManual(true);
        Worker::afterStartForTests = nullptr;
        if (!hotPlug)
            onlineTimer->start(1300);
        QCOMPARE(passes, 0);
        leftWithoutAttaching();
    }

    // A pass of the worker that attaches the mouse again (its settings changed, and it is
    // away by now) waits for the pages to show the receiver's long-range mode; the window
    // starts leaving meanwhile. Once it has begun, the pass neither binds the mouse nor
    // tells it the window is back, nor asks it for anything.
    void passUnderWayWhenLeaving_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("back arrow") << "UpArrow";
        QTest::newRow("close") << "CloseButton";
    }

    void passUnderWayWhenLeaving()
    {
        QFETCH(QString, leave);
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY(workerThread->isFinished());
        WAIT_VERIFY(!QApplication::activeModalWidget());
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QCoreApplication::processEvents();
        QAbstractButton *button = shownButton(top, leave);
        QVERIFY(button);
        butler->clear();
        SimulationControl::resetCallCounts();
        startPassHeldByThePages();
        if (QTest::currentTestFailed())
            return;

        Clock::setManual(false);
        QTest::mouseClick(button, Qt::LeftButton);
        Clock::setManual(true);
        leftWithoutAttaching();
    }

    // Leavings by the back arrow with a hot-plug call queued (the mouse put on or taken
    // off its cable), the online poll due with a re-read waiting and a pass under way, in
    // a seeded mix: no leaving binds, reads or tells the mouse the window is back once it
    // has begun.
    void leavingMixedWithHotPlugsAndPolls()
    {
        FlashDataMap held;
        openFirstTileAndRead(&held);
        if (QTest::currentTestFailed())
            return;
        const QByteArray cable("sim:wired:1");
        bool cablePlugged = false;
        static int passes = 0;
        QRandomGenerator random(1357);
        QElapsedTimer time;
        time.start();
        int rounds = 0;
        for (int round = 0; round < 8 && time.elapsed() < 40000; ++round) {
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(!QApplication::activeModalWidget());
            WAIT_VERIFY(SimulationControl::libraryIdle());
            QCoreApplication::processEvents();
            QAbstractButton *back = shownButton(top, "UpArrow");
            QVERIFY(back);
            butler->clear();
            SimulationControl::resetCallCounts();
            const int mix = 1 + random.bounded(7);
            // The mouse on its cable is never away.
            if ((mix & 4) && !currentDevice.wired) {
                startPassHeldByThePages();
                if (QTest::currentTestFailed())
                    return;
            }
            passes = 0;
            Worker::afterStartForTests = [] { ++passes; };
            if (mix & 1) {
                cablePlugged = !cablePlugged;
                QVERIFY(cablePlugged ? SimulationControl::plug(cable) : SimulationControl::unplug(cable));
            }
            if (mix & 2) {
                rereadWhenOnline = true;
                deviceStatusChanged = true;
                onlineTimer->start(0);
            }
            Clock::setManual(false);
            QTest::mouseClick(back, Qt::LeftButton);
            Clock::setManual(true);
            Worker::afterStartForTests = nullptr;
            onlineTimer->start(1300);
            const QString where = QStringLiteral("round %1, mix %2").arg(round).arg(mix);
            QVERIFY2(passes == 0, qPrintable(where));
            WAIT_VERIFY(workerThread->isFinished());
            WAIT_VERIFY(SimulationControl::libraryIdle());
            QCoreApplication::processEvents();
            QVERIFY2(SimulationControl::callCount("UsbServer_SetPCDriverStatus") == 1, qPrintable(where));
            QVERIFY2(SimulationControl::callCount("UsbServerC_Start") == 0, qPrintable(where));
            QVERIFY2(SimulationControl::callCount("UsbServer_ReadAllFlashData") == 0, qPrintable(where));
            QVERIFY2(butler->seen.isEmpty(), qPrintable(where + ": " + butler->seen.join(' ')));
            QCOMPARE(int(mainPageActive), 0);

            // Opened again from the list: the receiver, or the mouse on its cable.
            WAIT_COMPARE(tileButtons.size(), 1);
            butler->clear();
            butler->answerWaitNoticeOncePagesFilled();
            QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
            WAIT_COMPARE(int(mainPageActive), 1);
            rounds = round + 1;
        }
        qInfo("%d rounds", rounds);
    }
};

QTEST_MAIN(TestOpenHomeLeaving)
#include "tst_openhomeleaving.moc"
