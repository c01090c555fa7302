/*
 * Stamps our clear command with its binding, time and busy time, and judges from these whether its
 * report is lost or may still come from an earlier binding.
 */
#include "core/devicelink/ResetTracker.h"

#include "core/devicelink/ReadBook.h"

void ResetTracker::disarm()
{
    // A clear awaiting its report stays recorded.
    armed = false;
    defaultsOwed = false;
}

void ResetTracker::clearSentOver(quint64 binding, qint64 now, qint64 busy)
{
    clearSent = true;
    clearBinding = binding;
    clearAskedMs = now;
    clearBusyAtAsk = busy;
}

bool ResetTracker::clearReportLost(quint64 binding, qint64 now, qint64 busy) const
{
    return clearAwaited(binding) && ReadBook::pastAnswerLimit(clearAskedMs, clearBusyAtAsk, now, busy);
}

bool ResetTracker::clearOfEarlierBinding(quint64 binding, qint64 now, qint64 busy) const
{
    return clearSent && clearBinding != binding
        && ReadBook::mayStillCome(clearAskedMs, clearBusyAtAsk, now, busy);
}
