#pragma once

#include <QString>
#include <QtGlobal>

// The mouse's clears of its settings: ours on its way to its report (event 9), and the
// read of a reset that brings the cleared image. Times are the caller's, as for ReadBook.
class ResetTracker
{
public:
    // The reset's read is no longer awaited: another device, or another read came first.
    void disarm();
    // Our clear was sent now, over binding.
    void clearSentOver(quint64 binding, qint64 now, qint64 busy);
    // Our clear of the binding awaits its report. A clear sent to a binding that ended
    // before its report came holds back no read of a later one: that report never comes.
    bool clearAwaited(quint64 binding) const { return clearSent && clearBinding == binding; }
    // Our clear of the binding awaits a report past the answer limit: it is lost, and the
    // mouse may have cleared itself without saying so.
    bool clearReportLost(quint64 binding, qint64 now, qint64 busy) const;
    // A report of a clear sent over an earlier binding may still come until twice the
    // answer limit: it must not take a later reset's report for its own.
    bool clearOfEarlierBinding(quint64 binding, qint64 now, qint64 busy) const;

    bool armed = false; // a reset's read is on its way
    quint64 ticket = 0; // that read
    QString path; // of the mouse that was reset
    // The reset was reported while a firmware run flashed: the receiver's factory options
    // go with its read, once the run has ended.
    bool defaultsOwed = false;
    bool awaitingRead = false; // the mouse cleared itself; its new image is not read yet
    bool clearSent = false; // our clear command, until its report (event 9) arrives
    quint64 clearBinding = 0;
    qint64 clearAskedMs = 0;
    qint64 clearBusyAtAsk = 0;
};
