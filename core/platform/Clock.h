#pragma once

#include <QtGlobal>
#include <atomic>

// The one clock behind the application's timed waits and throttles. Tests switch it
// to manual time, so a 3-second throttle or a 2.5-second wait costs nothing.
namespace Clock
{
qint64 nowMs();
// Manual time: nowMs() only moves through advance(), and the waits below return at once
// after advancing it by their length.
void setManual(bool manual);
bool isManual();
void advance(qint64 ms);
} // namespace Clock

// Milliseconds since start() on the application clock; one thread may restart it while
// another reads it.
class ElapsedClock
{
public:
    void start() { m_start = Clock::nowMs(); }
    qint64 restart()
    {
        const qint64 now = Clock::nowMs();
        return now - m_start.exchange(now);
    }
    qint64 elapsed() const { return Clock::nowMs() - m_start; }

private:
    std::atomic<qint64> m_start { 0 };
};

// Blocks the calling thread without processing events.
void Sleep(int ms);
// Waits while processing events, in slices of at most 100 ms.
void waitProcessingEvents(int ms);
