#pragma once

#include <QSharedMemory>
#include <QString>

// The one-byte shared segment that keeps a second copy from starting. A System V
// segment outlives a killed process, so a stale segment that nobody is attached to
// is removed first: a crash never locks the user out. The segment belongs to the
// logged-on user, as a session's named segment does on the desktop the design
// came from, so another user's copy does not count.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &key);
    // The segment's key for this user.
    static QString userKey(const QString &key);
    // True when another live instance holds the segment.
    bool anotherIsRunning();
    // Creates the segment for this process; held until the process ends.
    bool claim();

private:
    QSharedMemory m_memory;
};
