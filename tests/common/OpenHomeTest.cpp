/*
 * Drives the top window through tile clicks and lets the butler answer the dialogs these open. The
 * openings wait on shared state (the page flag, the worker, the butler's record of dialogs) before
 * a test goes on. Checks that fail return only from their own function, so callers look at
 * QTest::currentTestFailed().
 */
#include "OpenHomeTest.h"

#include "ModalButler.h"
#include "WaitUntil.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DialogMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstring>

const QByteArray OpenHomeTest::Receiver("sim:receiver4:0");

QString OpenHomeTest::text(const char *label)
{
    return top->findChild<QLabel *>(QLatin1String(label))->text();
}

QStringList OpenHomeTest::homeValues()
{
    return { text("DpiValue"), text("ReportValue"), text("LodValue"), text("DebunceValue"),
        text("ConfigValue") };
}

void OpenHomeTest::openFirstTileAndRead(FlashDataMap *held)
{
    butler->answerWaitNoticeOnceTheReadIsIn();
    openTheOneTile();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(SimulationControl::storedImage(Receiver, held));
    // The read is in once the program's image equals the simulated mouse's byte for byte.
    WAIT_VERIFY(std::memcmp(SettingsImage::snapshot().bytes(), held->bytes(), FlashDataMapSize) == 0);
}

void OpenHomeTest::openTileOf(const QByteArray &path)
{
    QAbstractButton *tile = tileOf(path);
    QVERIFY2(tile, "the device is not listed");
    // clear() drops the answers along with the record, so the wait notice's answer is set anew.
    butler->clear();
    butler->answerWaitNoticeOnceTheReadIsIn();
    QTest::mouseClick(tile, Qt::LeftButton);
    WAIT_COMPARE(mainPageActive, 1);
    WAIT_VERIFY(workerThread->isFinished());
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(currentDevice.path, QString::fromLatin1(path));
}

// The butler's record must hold no earlier UpDataParam, or the first wait ends at once.
void OpenHomeTest::clickTileUntilTheWaitIsOver(const QByteArray &path)
{
    QTest::mouseClick(tileOf(path), Qt::LeftButton);
    WAIT_VERIFY_WITH_TIMEOUT(butler->seen.contains("UpDataParam"), 20000);
    WAIT_VERIFY(!QApplication::activeModalWidget());
}

void OpenHomeTest::resetAndSleepBeforeTheRead()
{
    butler->clear();
    butler->setAnswer("ContainReset",
        [](QWidget *w) { QTest::mouseClick(w->findChild<QAbstractButton *>("OK"), Qt::LeftButton); });
    // The mouse has taken the clear when the wait shows; it sleeps before it answers.
    butler->setAnswer("UpDataParam", [](QWidget *notice) {
        // A failure here returns from the answer only; the butler then closes the notice.
        QVERIFY(SimulationControl::setOnline("mouse1", false));
        notice->findChild<QTimer *>()->start(0);
    });
    butler->setAnswer("MouseOffLine",
        [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
    // Set before the clicks, because the dialogs and the read can run inside them.
    SimulationControl::failNextRead();
    QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
    QTest::mouseClick(
        top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
    WAIT_VERIFY(!QApplication::activeModalWidget());
    // Just the first two dialogs are compared: an offline notice may follow them.
    QCOMPARE(butler->seen.mid(0, 2), (QStringList { "ContainReset", "UpDataParam" }));
    onlineTimer->stop();
    // The reset's read may have been asked only once the mouse slept: the loss meant
    // for it must not fall on the read of the next opening.
    SimulationControl::failNextRead(false);
}
