#include "core/platform/TimeScale.h"

#include <atomic>
#include <cmath>

namespace
{
// Read by the worker and the library's callbacks as well as the GUI thread.
std::atomic<double> scale { 1.0 };
} // namespace

void TimeScale::set(double factor)
{
    scale = factor > 0 ? factor : 1.0;
}

double TimeScale::factor()
{
    return scale;
}

qint64 TimeScale::scaled(qint64 ms)
{
    const double factor = scale;
    if (ms <= 0 || factor == 1.0)
        return ms;
    return qMax<qint64>(1, qint64(std::llround(double(ms) * factor)));
}

int TimeScale::scaled(int ms)
{
    return int(scaled(qint64(ms)));
}
