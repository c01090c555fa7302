#pragma once

#include <QByteArray>

// The seed of a seeded mix: the number in the environment variable `variable` when it is
// set (a failed run printed its seed), else a new random one. `valid` turns false for a
// variable that holds no number.
quint32 mixSeed(const char *variable, bool *valid);

// Prints the log it watches (the seed and the steps so far) when the test has failed by
// the end of the scope it stands in.
class NameSeedOnFailure
{
public:
    explicit NameSeedOnFailure(const QByteArray &log)
        : m_log(log)
    {
    }
    ~NameSeedOnFailure();

private:
    const QByteArray &m_log;
};
