// The staged progress bar: creeping within a stage, catching up when a stage ends.
#include "WaitUntil.h"
#include "widgets/firmware/MyProgressBar.h"

#include <QTest>
#include <QTimer>

// Runs the progress bar on real timers and checks its value, text, stage index and timers. Start
// sets up the stage ends and the creeping, and each mUpdate ends one stage, after which the bar
// catches up to that stage's end. The second argument of Start is 1 where a test waits for the
// creep and 100000 where the value has to hold still.
class TestMyProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void stagesAndText_data()
    {
        QTest::addColumn<int>("stages");
        QTest::addColumn<QVector<int>>("targets");
        // Steps are 100 / stages in whole numbers, with the last target set to 100: seven stages
        // step by 14, and the end is 100, not 98.
        QTest::newRow("three") << 3 << QVector<int> { 0, 33, 66, 100 };
        QTest::newRow("one") << 1 << QVector<int> { 0, 100 };
        // Zero stages give the same targets as one.
        QTest::newRow("none") << 0 << QVector<int> { 0, 100 };
        QTest::newRow("seven") << 7 << QVector<int> { 0, 14, 28, 42, 56, 70, 84, 100 };
    }
    void stagesAndText()
    {
        QFETCH(int, stages);
        QFETCH(QVector<int>, targets);
        MyProgressBar bar;
        QCOMPARE(bar.value(), 0);
        QCOMPARE(bar.text(), QString("0.0%"));
        bar.Start(stages, 100000);
        QCOMPARE(bar.stageTargets, targets);
        bar.SetValueWithText(5);
        QCOMPARE(bar.text(), QString("5.0%"));
    }

    void creepsThenCatchesUp()
    {
        MyProgressBar bar;
        bar.Start(3, 1);
        // Creeps to one short of the first stage's end and waits there.
        WAIT_COMPARE_WITH_TIMEOUT(bar.value(), 32, 5000);
        // The wait above would also pass on a bar merely moving through 32; a further 30 ms shows
        // that it stays.
        QTest::qWait(30);
        QCOMPARE(bar.value(), 32);
        QCOMPARE(bar.text(), QString("32.0%"));
        bar.mUpdate();
        // Not an exact 33: the creep of the second stage may have moved on between two polls.
        WAIT_VERIFY_WITH_TIMEOUT(bar.value() >= 33, 5000);
        WAIT_COMPARE_WITH_TIMEOUT(bar.value(), 65, 5000);
        // Two stages end back to back, so the bar must go on to 100 and not stop at 66.
        bar.mUpdate();
        bar.mUpdate();
        WAIT_COMPARE_WITH_TIMEOUT(bar.value(), 100, 5000);
        QVERIFY(!bar.creepTimer->isActive());
        WAIT_VERIFY(!bar.catchUpTimer->isActive());
        // Past the last stage nothing changes.
        bar.mUpdate();
        QCOMPARE(bar.stageIndex, 3);
        QVERIFY(!bar.catchUpTimer->isActive());
        QCOMPARE(bar.text(), QString("100.0%"));

        // A new run starts from 0.
        bar.Start(1, 100000);
        QCOMPARE(bar.value(), 0);
        QCOMPARE(bar.stageIndex, 0);
    }

    void oneStageStopsTheCreepAtOnce()
    {
        MyProgressBar bar;
        bar.Start(1, 100000);
        // 99 is where the creep of a single stage ends, one short of 100.
        bar.SetValueWithText(99);
        bar.mUpdate();
        QVERIFY(!bar.creepTimer->isActive());
        WAIT_COMPARE_WITH_TIMEOUT(bar.value(), 100, 5000);
    }

    void stageDoneBeforeAnyRunDoesNothing()
    {
        MyProgressBar bar;
        bar.mUpdate();
        QCOMPARE(bar.stageIndex, 0);
        QVERIFY(!bar.catchUpTimer->isActive());
        // Gives a timer started by mistake time to move the value.
        QTest::qWait(20);
        QCOMPARE(bar.value(), 0);
    }
};

QTEST_MAIN(TestMyProgressBar)
#include "tst_myprogressbar.moc"
