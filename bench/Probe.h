#pragma once

#include <QtGlobal>
#include <functional>

class QWidget;

// Instrumentation shared by the programs the benchmark starts: it notices the first
// painted top-level window and prints what it measured as "key value" lines on
// standard output, for the benchmark runner to read.
namespace Probe
{
// CLOCK_MONOTONIC in nanoseconds: the runner reads the same clock.
qint64 nowNs();
void report(const char *key, qint64 value);
// Resident set size of this process in kB.
qint64 rssKb();
// The mode the runner asked for (VARNDEL_BENCH_MODE): "paint", "rss" or "open".
QByteArray mode();
// Call once the application object exists. The callback runs on the GUI thread
// right after the first top-level window has been painted and flushed.
void onFirstPaint(std::function<void(QWidget *window)> callback);
// What every program does after its first paint: report the time, then either wait
// ten seconds and report the resident size, or go on as soon as ready() holds (at
// once without it). Then leave runs.
void afterPaint(QWidget *window, std::function<void()> leave, std::function<bool()> ready = {});
} // namespace Probe
