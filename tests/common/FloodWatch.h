#pragma once

#include "BuildSpeed.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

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

// A gap in the GUI thread's event loop longer than this is a freeze a user would see.
constexpr qint64 LongestGapMs = 500 * SlowBuildFactor;

// The questions asked so far, all kinds together.
int questionsAsked();
// Each question's count, and the settings writes', for a failure's message.
QByteArray questionCounts();

// The longest time the event loop went without running a 10 ms timer.
class LoopGaps
{
public:
    LoopGaps();
    qint64 longest() const { return qMax(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};
} // namespace FloodWatch
