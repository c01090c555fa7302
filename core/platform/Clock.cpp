#include "core/platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace
{
std::atomic<bool> manualTime { false };
std::atomic<qint64> manualNow { 0 };

QElapsedTimer &realClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}
} // namespace

qint64 Clock::nowMs()
{
    return manualTime ? manualNow.load() : realClock().elapsed();
}

void Clock::setManual(bool manual)
{
    if (manual && !manualTime)
        manualNow = realClock().elapsed();
    manualTime = manual;
}

bool Clock::isManual()
{
    return manualTime;
}

void Clock::advance(qint64 ms)
{
    manualNow += ms;
}

void Sleep(int ms)
{
    if (Clock::isManual()) {
        Clock::advance(ms);
        return;
    }
    QThread::msleep(ulong(qMax(0, ms)));
}

void waitProcessingEvents(int ms)
{
    if (Clock::isManual()) {
        // What falls due during the wait is delivered at its end, as a real wait would.
        Clock::advance(ms);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Counted in microseconds and never slept past: whole-millisecond steps ended the
    // wait up to two milliseconds late.
    QElapsedTimer t;
    t.start();
    const auto leftUs = [&t, endUs = qint64(ms) * 1000] { return endUs - t.nsecsElapsed() / 1000; };
    while (leftUs() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMin<qint64>(100, leftUs() / 1000)));
        if (const qint64 left = leftUs(); left > 0)
            QThread::usleep(ulong(qMin<qint64>(1000, left)));
    }
}
