// A slow mouse's answer to a question about one part of its settings (the mouse said its
// stage or report rate changed) comes after the answer limit, after the user chose that
// part on the sensor page and the question was asked again. The user's next click must
// not carry the old answer back to the mouse, not even for a while: the mouse, the sensor
// page and the home page end with the user's choices. Nor may an answer taken just
// before the user's click, and still on its way to the pages, show over it.
// A full read answered later than twice the answer limit is not taken for the read
// asked again in its place.

#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/platform/Clock.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/Advanced.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "Settle.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <cstring>

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const QByteArray Wired = "sim:wired:1"; // the same mouse on its cable
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const char *const RateButtons[4] = { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ" };
const int RateCodes[4] = { 0x08, 0x04, 0x02, 0x01 };
const int RateHz[4] = { 125, 250, 500, 1000 };
const int SleepCodes[8] = { 1, 3, 6, 12, 18, 30, 60, 90 }; // of the sleep list's items

// What changes while a full read's answer is very late.
enum Change { SleepChosen, ProfileChosen, ProfileButton, StageButton };

FlashDataMap stored()
{
    FlashDataMap image;
    SimulationControl::storedImage(Receiver, &image);
    return image;
}
} // namespace

class TestLateAnswers : public WindowTest
{
    Q_OBJECT

    QAbstractButton *button(const char *name)
    {
        auto *found = top->findChild<Sensor *>()->findChild<QAbstractButton *>(QLatin1String(name));
        if (!found)
            qWarning("no button %s", name);
        return found;
    }

    // Every answer in, and every question owed asked again (the online poll does, once
    // the answer limit has passed) and answered: the one settle, on the manual clock,
    // which lets the slow answers on their way come before it gives any up.
    static void settle()
    {
        SettleRule rule;
        rule.movesClock = true;
        rule.slowAnswersCome = true;
        ::settle(rule, QTest::currentDataTag() ? QTest::currentDataTag() : QTest::currentTestFunction());
    }

public:
    TestLateAnswers()
        : WindowTest(true)
    {
    }

private slots:
    void givenUpAnswerAfterTheUsersChoice_data()
    {
        QTest::addColumn<bool>("rateAsked");
        QTest::newRow("the report rate asked, then a stage clicked") << true;
        QTest::newRow("the current stage asked, then a rate clicked") << false;
    }

    void givenUpAnswerAfterTheUsersChoice()
    {
        QFETCH(bool, rateAsked);
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
        settle();

        const FlashDataMap before = stored();
        const int rate = before.reportRate == RateCodes[2] ? 1 : 2;
        const int stage = (before.dpiStageCurrent + 1) % before.dpiStageCount;
        const char *question = rateAsked ? "UsbServer_ReadReportRate" : "UsbServer_ReadCurrentDPI";
        auto clickRate = [&] { QTest::mouseClick(button(RateButtons[rate]), Qt::LeftButton); };
        auto clickStage = [&] { QTest::mouseClick(button(StageNames[stage]), Qt::LeftButton); };

        // The mouse says the part changed; its answer to the question is slow, later than
        // the online poll's next check (every 1.3 s) once the answer limit has passed.
        SimulationControl::resetCallCounts();
        SimulationControl::setAnswerDelay(2000);
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        QByteArray flags(7, '\0');
        flags[rateAsked ? 1 : 0] = 1;
        SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::callCount(question) == 1, "the part was not asked", 5000);
        // Asked again, it answers slower still.
        SimulationControl::setAnswerDelay(3500);
        SimulationControl::takeImagesTaken();
        if (rateAsked)
            clickRate();
        else
            clickStage();
        Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
        WAIT_VERIFY2_WITH_TIMEOUT(
            SimulationControl::callCount(question) >= 2, "the online poll did not ask again", 5000);
        SimulationControl::setAnswerDelay(0);
        // The answer given up has come; the one asked again has not.
        QTest::qWait(qMax(0, 2300 - int(sinceAsked.elapsed())));
        if (rateAsked)
            clickStage();
        else
            clickRate();
        settle();

        // Not even for a while did the mouse get the old value back.
        for (const FlashDataMap &taken : SimulationControl::takeImagesTaken()) {
            if (rateAsked)
                QCOMPARE(int(taken.reportRate), RateCodes[rate]);
            else
                QCOMPARE(int(taken.dpiStageCurrent), stage);
        }
        const FlashDataMap after = stored();
        QCOMPARE(int(after.reportRate), RateCodes[rate]);
        QCOMPARE(int(after.dpiStageCurrent), stage);
        QVERIFY(button(RateButtons[rate])->isChecked());
        QVERIFY(button(StageNames[stage])->isChecked());
        QCOMPARE(top->findChild<QLabel *>("ReportValue")->text(), QStringLiteral("%1Hz").arg(RateHz[rate]));
    }

    // The mouse's answer is taken and on its way to the pages, which fill on the GUI
    // thread; the user changes the same part before it gets there. The pages end with the
    // user's choice, which the mouse holds, not with the answer's value. (A full read
    // asks the rate and the stage again, which mends those parts later: the sleep time
    // shows what a full read alone leaves on the pages.)
    void answerOnItsWayToThePages_data()
    {
        QTest::addColumn<int>("flag"); // the status report's flag; -1: a full read
        QTest::addColumn<int>("part"); // 0: the rate, 1: the stage, 2: the sleep time
        QTest::newRow("full read, a rate clicked") << -1 << 0;
        QTest::newRow("full read, a stage clicked") << -1 << 1;
        QTest::newRow("full read, a sleep time chosen") << -1 << 2;
        QTest::newRow("rate report, a rate clicked") << 1 << 0;
        QTest::newRow("stage report, a stage clicked") << 0 << 1;
    }

    void answerOnItsWayToThePages()
    {
        QFETCH(int, flag);
        QFETCH(int, part);
        if (flag < 0) {
            QVERIFY(SimulationControl::unplug(Receiver));
            QVERIFY(SimulationControl::plug(Wired));
        }
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(
            top->findChild<QAbstractButton *>(part == 2 ? "Advanced" : "SensorButton"), Qt::LeftButton);
        settle();
        auto *sleepList = top->findChild<Advanced *>()->findChild<QComboBox *>("StopClose");
        QVERIFY(sleepList);

        // The mouse's own value, and the user's choice: neither what the pages show now.
        FlashDataMap own = stored();
        const int shownRate = own.reportRate == RateCodes[0] ? 0 : own.reportRate == RateCodes[1] ? 1 : 3;
        const int rate = (shownRate + 2) % 4;
        const int stage = (own.dpiStageCurrent + 2) % own.dpiStageCount;
        const int shownSleep = sleepList->currentIndex();
        const int sleep = shownSleep < 7 ? shownSleep + 1 : shownSleep - 1;
        if (part == 0)
            own.reportRate = uint8_t(RateCodes[(shownRate + 1) % 4]);
        else if (part == 1)
            own.dpiStageCurrent = uint8_t((own.dpiStageCurrent + 1) % own.dpiStageCount);
        else
            own.sleepTime = uint8_t(SleepCodes[(shownSleep + 3) % 8]);
        QVERIFY(SimulationControl::setStoredImage(Receiver, own));
        if (flag < 0) {
            SettingsImage::requestFullRead();
        } else {
            QByteArray flags(7, '\0');
            flags[flag] = 1;
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
        }
        // The GUI thread does not run its events until the answer is taken; then the
        // library thread waits for the pages to fill. (A full read of a mouse on its
        // receiver first hands the receiver's record to the GUI thread: on its cable,
        // the copy for the pages is taken at once.)
        auto taken = [&] {
            const FlashDataMap held = SettingsImage::snapshot();
            return part == 0 ? held.reportRate == own.reportRate
                : part == 1  ? held.dpiStageCurrent == own.dpiStageCurrent
                             : held.sleepTime == own.sleepTime;
        };
        QElapsedTimer waited;
        waited.start();
        // A wait for a condition, long: a busy machine can hold the other thread for seconds.
        while (!taken() && waited.elapsed() < 20000)
            QThread::msleep(5);
        QVERIFY2(taken(), "the mouse's answer was never taken");
        QThread::msleep(200);
        if (part == 0)
            QTest::mouseClick(button(RateButtons[rate]), Qt::LeftButton);
        else if (part == 1)
            QTest::mouseClick(button(StageNames[stage]), Qt::LeftButton);
        else
            QTest::keyClick(sleepList, sleep > shownSleep ? Qt::Key_Down : Qt::Key_Up);
        settle();

        const FlashDataMap after = stored();
        if (part == 0) {
            QCOMPARE(int(after.reportRate), RateCodes[rate]);
            QVERIFY2(button(RateButtons[rate])->isChecked(), "the sensor page shows another rate");
            QCOMPARE(
                top->findChild<QLabel *>("ReportValue")->text(), QStringLiteral("%1Hz").arg(RateHz[rate]));
        } else if (part == 1) {
            QCOMPARE(int(after.dpiStageCurrent), stage);
            QVERIFY2(button(StageNames[stage])->isChecked(), "the sensor page shows another stage");
        } else {
            QCOMPARE(int(after.sleepTime), SleepCodes[sleep]);
            QCOMPARE(sleepList->currentIndex(), sleep);
        }
    }

    // A full read the mouse answers later than twice the answer limit, after the read
    // asked again in its place and after a change (the user's sleep time or profile, the
    // mouse's profile or stage button): neither its old image nor the next read's one from
    // before the change may show over it, go back to the mouse or land on another
    // profile. The pages end with what the mouse holds, and no profile holds what the
    // user did not set.
    void fullReadLaterThanTwiceTheLimit_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("a sleep time chosen") << int(SleepChosen);
        QTest::newRow("another profile chosen") << int(ProfileChosen);
        QTest::newRow("the mouse's profile button") << int(ProfileButton);
        QTest::newRow("the mouse's stage button") << int(StageButton);
    }

    void fullReadLaterThanTwiceTheLimit()
    {
        QFETCH(int, change);
        const bool profileChosen = change == ProfileChosen || change == ProfileButton;
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(
            top->findChild<QAbstractButton *>(profileChosen ? "ButtonMain" : "Advanced"), Qt::LeftButton);
        settle();
        auto *sleepList = top->findChild<Advanced *>()->findChild<QComboBox *>("StopClose");
        auto *profileList = top->findChild<QComboBox *>("ProjectChoose");
        QVERIFY(sleepList && profileList);

        // The profile shown differs from the others, set on the mouse and read.
        FlashDataMap own = stored();
        own.debounceMs = uint8_t(own.debounceMs == 4 ? 6 : 4);
        QVERIFY(SimulationControl::setStoredImage(Receiver, own));
        SettingsImage::requestFullRead();
        settle();
        WAIT_VERIFY2_WITH_TIMEOUT(!QApplication::activeModalWidget(), "a notice stayed up", 10000);
        const int active = profileList->currentIndex();
        FlashDataMap profiles[4];
        for (int p = 0; p < 4; ++p)
            QVERIFY(SimulationControl::storedProfileImage(Receiver, p, &profiles[p]));
        QVERIFY(std::memcmp(profiles[active].bytes(), own.bytes(), sizeof(FlashDataMap)) == 0);
        const int chosen = (active + 1) % 4;
        QVERIFY(profiles[chosen].debounceMs != own.debounceMs);

        SimulationControl::resetCallCounts();
        SimulationControl::takeImagesTaken();
        // Slow answers, in real time; the answer limits run on the manual clock.
        SimulationControl::setAnswerDelay(8000);
        SettingsImage::requestFullRead();
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::callCount("UsbServer_ReadAllFlashData") == 1,
            "the first read was not asked", 5000);
        // Given up; the online poll asks again.
        Clock::advance(SettingsImage::ReadAnswerLimitMs + 500);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::callCount("UsbServer_ReadAllFlashData") == 2,
            "the lost read was not asked again", 5000);
        SimulationControl::setAnswerDelay(0);
        // The user's choice goes to the mouse while both answers are on their way.
        const int shownSleep = sleepList->currentIndex();
        const int sleep = shownSleep < 7 ? shownSleep + 1 : shownSleep - 1;
        if (change == StageButton) {
            profiles[active].dpiStageCurrent = uint8_t((own.dpiStageCurrent + 1) % own.dpiStageCount);
            QVERIFY(SimulationControl::setStoredImage(Receiver, profiles[active]));
            QByteArray flags(7, '\0');
            flags[0] = 1;
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
        } else if (profileChosen) {
            if (change == ProfileChosen)
                QVERIFY(chooseComboItem(profileList, chosen));
            else
                QVERIFY(UsbServer_SetCurrentConfig(uint8_t(chosen)));
            WAIT_VERIFY2_WITH_TIMEOUT(stored().debounceMs == profiles[chosen].debounceMs,
                "the mouse did not take the profile", 5000);
        } else {
            QTest::keyClick(sleepList, sleep > shownSleep ? Qt::Key_Down : Qt::Key_Up);
            WAIT_COMPARE_WITH_TIMEOUT(int(stored().sleepTime), SleepCodes[sleep], 5000);
            profiles[active].sleepTime = uint8_t(SleepCodes[sleep]);
        }
        QVERIFY2(!SimulationControl::eventsDelivered(), "the answers came before the limits passed");
        // Past twice the limit for the first read, not past the limit for the second.
        Clock::advance(SettingsImage::ReadAnswerLimitMs - 100);
        settle();
        WAIT_VERIFY2_WITH_TIMEOUT(!QApplication::activeModalWidget(), "a notice stayed up", 10000);

        const int shown = profileChosen ? chosen : active;
        for (const FlashDataMap &taken : SimulationControl::takeImagesTaken())
            QVERIFY2(std::memcmp(taken.bytes(), profiles[shown].bytes(), sizeof(FlashDataMap)) == 0,
                "the mouse was sent what the user did not set");
        for (int p = 0; p < 4; ++p) {
            FlashDataMap now;
            QVERIFY(SimulationControl::storedProfileImage(Receiver, p, &now));
            QVERIFY2(std::memcmp(now.bytes(), profiles[p].bytes(), sizeof(FlashDataMap)) == 0,
                qPrintable(QStringLiteral("profile %1 holds what the user did not set").arg(p + 1)));
        }
        const FlashDataMap held = SettingsImage::snapshot();
        QVERIFY2(std::memcmp(held.bytes(), profiles[shown].bytes(), sizeof(FlashDataMap)) == 0,
            "the window holds other settings than the mouse");
        QCOMPARE(profileList->currentIndex(), shown);
        int shownCode = -1;
        if (sleepList->currentIndex() >= 0)
            shownCode = SleepCodes[sleepList->currentIndex()];
        QCOMPARE(shownCode, int(profiles[shown].sleepTime));
    }
};

QTEST_MAIN(TestLateAnswers)
#include "tst_lateanswers.moc"
