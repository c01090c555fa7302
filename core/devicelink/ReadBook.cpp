/*
 * Follows full reads from the question to the answer or the loss. ask() lists a ticket stamped
 * with the clock and the hold time so far; giveUpOverdue() moves overdue tickets from reads to
 * lost, and keepLeft() and takeLeftBy() carry unanswered ones from one binding of a device to its
 * next. Ages are clock time less the callback time that passed since the asking. The class takes
 * no lock of its own.
 */
#include "core/devicelink/ReadBook.h"

#include "core/devicelink/ImageBinding.h"
#include "core/platform/TimeScale.h"

#include <algorithm>

qint64 ReadBook::answerLimitMs()
{
    return TimeScale::scaled(AnswerLimitMs);
}

bool ReadBook::pastAnswerLimit(qint64 askedMs, qint64 busyAtAsk, qint64 now, qint64 busy)
{
    // Asked at 1000 with 200 held, judged at 4500 with 900 held: 3500 - 700 = 2800, still within a
    // limit of 3000.
    return (now - askedMs) - (busy - busyAtAsk) > answerLimitMs();
}

bool ReadBook::mayStillCome(qint64 askedMs, qint64 busyAtAsk, qint64 now, qint64 busy)
{
    // Moving the asking time on by one limit makes the same test measure two: with 3000, a read
    // may answer until 6000.
    return !pastAnswerLimit(askedMs + answerLimitMs(), busyAtAsk, now, busy);
}

qint64 ReadBook::busyAt(qint64 now) const
{
    // A callback still running counts up to now, or a read judged inside it would seem older than
    // it is.
    return busyTotalMs + (callbackStartMs >= 0 ? now - callbackStartMs : 0);
}

void ReadBook::callbackStarted(qint64 now)
{
    callbackStartMs = now;
}

void ReadBook::callbackEnded(qint64 now)
{
    if (callbackStartMs >= 0)
        busyTotalMs += now - callbackStartMs;
    callbackStartMs = -1;
}

ReadTicket ReadBook::ask(qint64 now)
{
    const ReadTicket ticket { nextTicket++, generation, now, busyAt(now) };
    reads.push_back(ticket);
    return ticket;
}

bool ReadBook::listed(quint64 id) const
{
    return std::any_of(reads.begin(), reads.end(), [id](const ReadTicket &t) { return t.id == id; });
}

std::ptrdiff_t ReadBook::currentReads(qint64 now) const
{
    const qint64 busy = busyAt(now);
    return std::count_if(reads.begin(), reads.end(), [&](const ReadTicket &ticket) {
        return ticket.generation == generation
            && !pastAnswerLimit(ticket.askedMs, ticket.busyAtAsk, now, busy);
    });
}

bool ReadBook::mayStillAnswer(const ReadTicket &ticket, qint64 now) const
{
    return mayStillCome(ticket.askedMs, ticket.busyAtAsk, now, busyAt(now));
}

void ReadBook::giveUpOverdue(qint64 now)
{
    const qint64 busy = busyAt(now);
    if (reads.empty() && !lost.empty()
        && !mayStillCome(lost.back().askedMs, lost.back().busyAtAsk, now, busy))
        lost.clear();
    // A mouse that never answers while it is asked again and again.
    while (lost.size() > LostReadsKept)
        lost.pop_front();
    while (!reads.empty()) {
        const ReadTicket &front = reads.front();
        // Reads stand in the order asked, so the first one within the limit ends the search.
        if (!pastAnswerLimit(front.askedMs, front.busyAtAsk, now, busy))
            break;
        // Copied before pop_front(), which ends the life of what front refers to.
        lost.push_back(front);
        reads.pop_front();
        readOwed = true;
    }
}

void ReadBook::dropAll()
{
    reads.clear();
    lost.clear();
}

void ReadBook::giveUpAll()
{
    // Unlike giveUpOverdue(), this leaves readOwed as it was.
    for (const ReadTicket &unanswered : reads)
        lost.push_back(unanswered);
    reads.clear();
}

void ReadBook::keepLeft(const DeviceAllInfo &device, const std::deque<ReadTicket> &unanswered, qint64 now)
{
    for (const ReadTicket &ticket : unanswered)
        leftReads.push_back(LeftRead { device, ticket });
    // Expired reads go first, so the cap of 64 below falls only on reads that can still answer.
    leftReads.erase(std::remove_if(leftReads.begin(), leftReads.end(),
                        [&](const LeftRead &left) { return !mayStillAnswer(left.ticket, now); }),
        leftReads.end());
    while (leftReads.size() > LeftReadsKept)
        leftReads.pop_front();
}

std::deque<ReadTicket> ReadBook::takeLeftBy(const DeviceAllInfo &device, qint64 now)
{
    std::deque<ReadTicket> unanswered;
    for (auto left = leftReads.begin(); left != leftReads.end();) {
        if (!ImageBinding::sameDevice(left->device, device)) {
            ++left;
            continue;
        }
        if (mayStillAnswer(left->ticket, now))
            unanswered.push_back(left->ticket);
        // Erased also when too old to answer: no entry of this device stays behind.
        left = leftReads.erase(left);
    }
    std::sort(unanswered.begin(), unanswered.end(),
        [](const ReadTicket &a, const ReadTicket &b) { return a.id < b.id; });
    while (unanswered.size() > LostReadsKept)
        unanswered.pop_front();
    return unanswered;
}
