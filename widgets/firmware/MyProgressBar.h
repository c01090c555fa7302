#pragma once

#include <QProgressBar>
#include <QVector>

class QTimer;

// A progress bar for a task of several stages whose ends are reported one by one: within
// a stage it creeps forward on its own to just short of the stage's end, and when the
// stage is reported done it runs quickly up to that end. The text is the percentage
// with one decimal.
class MyProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit MyProgressBar(QWidget *parent = nullptr);
    ~MyProgressBar() override;

    // Begins a run of stageCount stages, creeping one unit every intervalMs.
    void Start(int stageCount, int intervalMs);
    void SetValueWithText(int value);
    // Appends the stage ends for stageCount stages: 0, then equal steps, then 100.
    void BuildStages(int stageCount);

    QVector<int> stageTargets;
    int stageIndex = 0;
    QTimer *creepTimer = nullptr;
    QTimer *catchUpTimer = nullptr;

public slots:
    // The current stage is done.
    void mUpdate();

private:
    void CreepStep();
    void CatchUpStep();
};
