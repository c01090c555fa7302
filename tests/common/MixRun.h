#pragma once

#include "MixSeed.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <climits>

// The frame of a seeded mix: the seed, from the environment variable `variable` when it
// is set (a failed run printed it) or else new; the generator seeded with it; the log,
// which starts as "seed N" and is printed when the test has failed by the end of the
// run; and rounds while the time budget lasts. A variable that holds no number fails the
// running test: the caller returns when QTest::currentTestFailed().
class MixRun
{
public:
    MixRun(const char *variable, QByteArray &log);

    quint32 seed() const { return m_seed; }
    QRandomGenerator &random() { return m_random; }

    // Starts the rounds' clock: rounds go on for `budgetMs`, and at most `maxRounds`; the
    // first `minRounds` whatever their length.
    void startRounds(qint64 budgetMs, int maxRounds = INT_MAX, int minRounds = 0);
    // Whether the next round starts: the budget and the count not spent and nothing failed.
    // The first call after startRounds() starts round 0.
    bool nextRound();
    // The round running, and how many started.
    int round() const { return m_round; }
    int rounds() const { return m_round + 1; }
    qint64 elapsed() const { return m_clock.elapsed(); }

private:
    quint32 m_seed = 0;
    QRandomGenerator m_random;
    NameSeedOnFailure m_nameSeed;
    QElapsedTimer m_clock;
    qint64 m_budgetMs = 0;
    int m_maxRounds = INT_MAX;
    int m_minRounds = 0;
    int m_round = -1;
};
