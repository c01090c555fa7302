/*
 * Fills a percentage bar from two timers. Start builds stageTargets and starts the slow creep;
 * each mUpdate advances stageIndex, and the fast timer then raises the value to the target at that
 * index. The creep aims at the entry after stageIndex, the end of the current stage.
 */
#include "widgets/firmware/MyProgressBar.h"

#include "core/platform/TimeScale.h"

#include <QTimer>

MyProgressBar::MyProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setOrientation(Qt::Horizontal);
    setMinimum(0);
    setMaximum(100);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetValueWithText(0);
    creepTimer = new QTimer(this);
    catchUpTimer = new QTimer(this);
    connect(creepTimer, &QTimer::timeout, this, &MyProgressBar::CreepStep);
    connect(catchUpTimer, &QTimer::timeout, this, &MyProgressBar::CatchUpStep);
}

MyProgressBar::~MyProgressBar() = default;

void MyProgressBar::SetValueWithText(int v)
{
    setValue(v);
    const double percent = (value() - minimum()) * 100.0 / (maximum() - minimum());
    setFormat(QStringLiteral("%1%").arg(percent, 0, 'f', 1));
}

void MyProgressBar::BuildStages(int stageCount)
{
    stageTargets.append(0);
    if (stageCount > 1) {
        // Integer division: three stages give 0, 33, 66, 100, with the last stage taking the
        // remainder.
        for (int i = 1; i < stageCount; ++i)
            stageTargets.append(stageTargets.last() + 100 / stageCount);
    }
    stageTargets.append(100);
}

void MyProgressBar::Start(int stageCount, int intervalMs)
{
    stageTargets.clear();
    stageIndex = 0;
    SetValueWithText(0);
    BuildStages(stageCount);
    creepTimer->start(TimeScale::scaled(intervalMs));
}

void MyProgressBar::CreepStep()
{
    if (stageIndex + 1 >= stageTargets.size())
        return;
    // Stops one short of the end: with a target of 33, 31 still moves to 32, and 32 stays until
    // mUpdate.
    if (value() <= stageTargets.at(stageIndex + 1) - 2)
        SetValueWithText(value() + 1);
}

void MyProgressBar::mUpdate()
{
    // Before the first Start there is no stage to complete.
    if (stageTargets.isEmpty() || stageIndex >= stageTargets.size() - 1)
        return;
    ++stageIndex;
    catchUpTimer->start(TimeScale::scaled(5));
    if (stageIndex == stageTargets.size() - 1)
        creepTimer->stop();
}

void MyProgressBar::CatchUpStep()
{
    if (value() < stageTargets.at(stageIndex))
        SetValueWithText(value() + 1);
    else
        catchUpTimer->stop();
}
