#pragma once

#include <QtGlobal>

// One factor for the lengths of the application's own timers, waits and time limits:
// the online poll, the pairing poll, the upgrade steps, the wait notices, the re-read
// throttle, the answer limit. A test that checks one case shortens them all at once, as
// SimulationControl::setTimings shortens the device library's, so the relations between
// them (a throttle against a poll, an answer limit against a wait) hold at any factor.
// The program itself never changes it.
namespace TimeScale
{
// 1 is full length; a factor that is not above 0 counts as 1.
void set(double factor);
double factor();
// A timer or wait of `ms` at full length, at the current factor. A length above 0 stays
// above 0, so a poll still polls.
int scaled(int ms);
qint64 scaled(qint64 ms);
} // namespace TimeScale
