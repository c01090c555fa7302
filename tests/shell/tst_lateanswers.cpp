// A slow mouse's answer to a question about one part of its settings (the mouse said its
// stage or report rate changed) comes after the answer limit, after the user chose that
// part on the sensor page and the question was asked again. The user's next click must
// not carry the old answer back to the mouse, not even for a while: the mouse, the sensor
// page and the home page end with the user's choices.

#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/platform/Clock.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DialogMain.h"

#include "ModalButler.h"
#include "OneTile.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const char *const RateButtons[4] = { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ" };
const int RateCodes[4] = { 0x08, 0x04, 0x02, 0x01 };
const int RateHz[4] = { 125, 250, 500, 1000 };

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
    // the answer limit has passed) and answered.
    void settle()
    {
        for (int check = 0; check < 5; ++check) {
            WAIT_VERIFY2_WITH_TIMEOUT(
                SimulationControl::eventsDelivered(), "answers still on their way", 10000);
            if (!SettingsImage::awaitsAnswers())
                break;
            Clock::advance(SettingsImage::ReadAnswerLimitMs + 1000);
            QTest::qWait(1500);
        }
        QVERIFY2(!SettingsImage::awaitsAnswers(), "a question was never answered");
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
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
};

QTEST_MAIN(TestLateAnswers)
#include "tst_lateanswers.moc"
