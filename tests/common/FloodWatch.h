#pragma once

#include "BuildSpeed.h"

#include <QByteArray>
#include <QTimer>

#include <ctime>
#include <memory>

// What the flood suites watch while the mouse floods the window with reports: the
// questions the window asks back, and the GUI thread's event loop.
namespace FloodWatch
{
// The questions the window may ask the mouse.
extern const char *const Questions[8];

// The calls that change a device or what the library is bound to.
extern const char *const DeviceWrites[11];
// The library's questions about a device's own records (its identity, its version, the
// receiver's options), asked outside the mouse's report stream.
extern const char *const DeviceQuestions[6];

// All of them together, and each one's count for a failure's message.
int deviceWritesMade();
QByteArray deviceWriteCounts();

// A freeze a user would see, told apart from a machine too busy to give the GUI thread a
// core. One limit on a gap's wall time failed at load 25-30, where a third of a core made
// 150-250 ms of the thread's work last 500-860 ms; the same limit now holds the thread's
// own work. Within one gap of its event loop the GUI thread may work on the CPU this long,
constexpr qint64 LongestRunMs = 500 * SlowBuildFactor;
// and sleep outside the event loop's own wait this long: on a device call, an answer or
// another thread. The longest the window sleeps on purpose is the tile click's 150 ms
// before the worker starts. The simulated devices answer at once from their own thread,
// so a busy machine adds only the time a lock that thread holds waits for a core. The
// syncs of the files the window writes on the GUI thread (an upgrade's records, a macro)
// are the disk's time, about 250 ms in one gap at load 60: they count against neither.
constexpr qint64 LongestBlockedMs = 250 * SlowBuildFactor;

// The questions asked so far, all kinds together.
int questionsAsked();
// Each question's count, and the settings writes', for a failure's message.
QByteArray questionCounts();

// The calling thread's clocks at one moment, in nanoseconds: the wall clock, its own CPU
// time, its waits for the disk to take the files it wrote, and its time runnable but
// waiting for a core (-1 where the kernel keeps no such figure).
struct Clocks
{
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
    qint64 diskNs = 0;
    qint64 queuedNs = -1;
};
Clocks threadClocks();
// What of the time between two readings the thread slept on its own, outside the
// machine's doing: the wall time less its CPU time, its waits for a core and for the
// disk. A wait for the machine's load does not count; a sleep or a timer does.
qint64 sleptUs(const Clocks &from, const Clocks &to);

// The time a thread was seen runnable, never asleep in between, by a sampler thread that
// looks at it every few milliseconds. Under load the kernel here leaves part of a
// runnable thread's wait for a core out of its run-queue figure: a GUI thread seen
// runnable (state R, no voluntary switch) for a whole 60-580 ms gap showed the same
// run-queue figure at both ends and a few ms of CPU time. That time is the machine's.
class RunnableSeen;

// The gaps in the GUI thread's event loop, as ticks of a 10 ms timer show them. Each gap's
// wall time is split into the GUI thread's own CPU time, its time runnable but waiting
// for a core and for the disk to take a file it wrote (both of which only the machine's
// load makes long), and the rest, in which it slept outside the event loop's wait for the
// next tick: blocked. What the thread did is checked, not how long the busy machine took
// to let it do it. Made and read on the GUI thread.
class LoopGaps
{
public:
    LoopGaps();
    ~LoopGaps();
    // No gap so far, the one still open included, ran or was blocked past its limit.
    bool kept() const;
    // The gap that ran longest and the one blocked longest, each split in its parts,
    // and the longest wall gap: for a failure's message or a log.
    QByteArray report() const;

private:
    // One gap's parts, in microseconds.
    struct Gap
    {
        qint64 wall = 0;
        qint64 ran = 0;
        qint64 queued = 0;
        qint64 disk = 0;
        // Seen runnable beyond its CPU time and its counted waits for a core.
        qint64 runnable = 0;
        qint64 blocked = 0;
    };
    // The clocks and the sampler's runnable time at one moment.
    struct Moment
    {
        Clocks clocks;
        qint64 runnableNs = 0;
    };
    Moment sample() const;
    static Gap since(const Moment &from, const Moment &to);
    // The worst gaps, the open one included.
    void worst(Gap *ran, Gap *blocked, Gap *wall) const;
    static QByteArray parts(const Gap &gap);

    std::unique_ptr<RunnableSeen> m_seen;
    QTimer m_timer;
    mutable bool m_queueKnown = true;
    Moment m_last;
    Gap m_longestRan;
    Gap m_longestBlocked;
    Gap m_longestWall;
};
} // namespace FloodWatch
