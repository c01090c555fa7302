/*
 * Swaps the global time scale and restores the previous one, so nested objects unwind correctly.
 */
#include "ShortTimers.h"

#include "core/platform/TimeScale.h"

ShortTimers::ShortTimers(double factor)
    : m_before(TimeScale::factor())
{
    TimeScale::set(factor);
}

ShortTimers::~ShortTimers()
{
    TimeScale::set(m_before);
}

int ShortTimers::ms(int fullLength)
{
    return TimeScale::scaled(fullLength);
}
