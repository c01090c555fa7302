/*
 * Seeds the generator and the log together, then counts rounds against a clock and a limit.
 */
#include "MixRun.h"

#include <QTest>

// m_nameSeed holds a reference to the log, which must outlive this object.
MixRun::MixRun(const char *variable, QByteArray &log)
    : m_nameSeed(log)
{
    bool valid = true;
    m_seed = mixSeed(variable, &valid);
    m_random.seed(m_seed);
    log = "seed " + QByteArray::number(m_seed);
    QVERIFY2(valid, qPrintable(QStringLiteral("%1 is not a number").arg(QLatin1String(variable))));
}

void MixRun::startRounds(qint64 budgetMs, int maxRounds, int minRounds)
{
    m_budgetMs = budgetMs;
    m_maxRounds = maxRounds;
    m_minRounds = minRounds;
    m_round = -1;
    m_clock.start();
}

bool MixRun::nextRound()
{
    Q_ASSERT_X(m_clock.isValid(), "MixRun::nextRound", "startRounds() first");
    // With minRounds 3 and the budget spent, round 1 still leads to round 2; after that 2 + 1 >= 3
    // stops.
    if (QTest::currentTestFailed() || m_round + 1 >= m_maxRounds
        || (m_round + 1 >= m_minRounds && m_clock.elapsed() >= m_budgetMs))
        return false;
    ++m_round;
    return true;
}
