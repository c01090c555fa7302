/*
 * Picks a mix's seed and, after a failure, prints the log that names it.
 */
#include "MixSeed.h"

#include <QRandomGenerator>
#include <QTest>

quint32 mixSeed(const char *variable, bool *valid)
{
    *valid = true;
    if (!qEnvironmentVariableIsSet(variable))
        return QRandomGenerator::global()->generate();
    // Text that is no number gives seed 0 with `valid` false.
    return quint32(qEnvironmentVariable(variable).toUInt(valid));
}

NameSeedOnFailure::~NameSeedOnFailure()
{
    if (QTest::currentTestFailed())
        qWarning("failed at %s", m_log.constData());
}
