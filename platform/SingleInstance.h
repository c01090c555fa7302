#pragma once

#include <QSharedMemory>
#include <QString>

// The one-byte shared segment that keeps a second copy from starting. A System V
// segment outlives a killed process, so a stale segment that nobody is attached to
// is removed first: a crash never locks the user out.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &key);
    // True when another live instance holds the segment.
    bool anotherIsRunning();
    // Creates the segment for this process; held until the process ends.
    bool claim();

private:
    QSharedMemory m_memory;
};
