#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QtGlobal>
#include <cstddef>
#include <deque>

// A full read asked of the device.
struct ReadTicket {
    quint64 id;
    quint64 generation; // of the image when the read was asked; another binding changes it
    qint64 askedMs;
    qint64 busyAtAsk; // library-thread hold time so far
};

// The full reads asked of the device and not answered, in the order asked, with the
// generation of the image each was asked at: an answer to a read asked before a later
// change is stale. Times are given by the caller; time the application held the
// library's thread in a callback does not count, as the answer could not come then.
class ReadBook
{
public:
    // A read unanswered this long is lost (at full length: the limit in force is
    // answerLimitMs(), at the window's time scale, in step with its polls and waits).
    static constexpr qint64 AnswerLimitMs = 3000;
    static qint64 answerLimitMs();
    // Lost reads remembered at most; one is given up every answer limit while the mouse
    // stays silent.
    static constexpr std::size_t LostReadsKept = 16;
    // Unanswered reads of bindings left, remembered at most, over all devices.
    static constexpr std::size_t LeftReadsKept = 4 * LostReadsKept;

    // A read the binding of device left unanswered.
    struct LeftRead {
        DeviceAllInfo device;
        ReadTicket ticket;
    };

    // Asked longer ago than the answer limit, held time not counted.
    static bool pastAnswerLimit(qint64 askedMs, qint64 busyAtAsk, qint64 now, qint64 busy);
    // Given up, an answer may still come within twice the answer limit, held time not
    // counted; later still it would be taken for the answer to a newer question.
    static bool mayStillCome(qint64 askedMs, qint64 busyAtAsk, qint64 now, qint64 busy);

    // The library thread's hold time up to now.
    qint64 busyAt(qint64 now) const;
    void callbackStarted(qint64 now);
    void callbackEnded(qint64 now);
    bool inCallback() const { return callbackStartMs >= 0; }

    // A new read, asked now of the image as it stands; listed as on its way.
    ReadTicket ask(qint64 now);
    bool listed(quint64 id) const;
    // Reads on their way of the image as it stands and not past the answer limit.
    std::ptrdiff_t currentReads(qint64 now) const;
    // A lost read's answer comes, if at all, within twice the answer limit.
    bool mayStillAnswer(const ReadTicket &ticket, qint64 now) const;
    // Reads on their way, or given up and still able to answer.
    bool onTheirWay() const { return !reads.empty() || !lost.empty(); }

    // Reads unanswered past the limit are given up as lost, and a read is owed. A lost
    // read's answer may still come late, until twice the limit; later still, it would come
    // ahead of a read asked after it and be taken for that one's. So lost reads are
    // forgotten only once no read is on its way and the newest of them is past twice the
    // limit.
    void giveUpOverdue(qint64 now);
    // The device will answer none of its reads: they are dropped, not kept as lost.
    void dropAll();
    // The library lets the device go: its reads unanswered are given up as lost.
    void giveUpAll();

    // The binding of device ends with these reads unanswered: they are kept with it, and
    // its late answers to them are known as such if it is bound again in time.
    void keepLeft(const DeviceAllInfo &device, const std::deque<ReadTicket> &unanswered, qint64 now);
    // The reads a binding of device left unanswered and still able to answer, oldest
    // first, taken back for its new binding.
    std::deque<ReadTicket> takeLeftBy(const DeviceAllInfo &device, qint64 now);

    quint64 generation = 0;
    quint64 writes = 0; // what the application sent the device: images, profile switches, clears
    quint64 nextTicket = 1;
    std::deque<ReadTicket> reads; // in the order asked; the device answers in that order
    // Given up as lost, or taken for an answer that may have been another's, asked before
    // every read listed: an answer may still come, ahead of theirs.
    std::deque<ReadTicket> lost;
    // Reads of bindings left before they were answered, oldest first: bound again, even
    // after other devices, a device may still answer them ahead of the reads asked then.
    std::deque<LeftRead> leftReads;
    bool readOwed = false; // a read went unanswered and was not asked again yet
    // Passes of the worker asked for or under way: one that attaches asks a full read,
    // which is then the read owed too.
    int passesUnderWay = 0;
    quint64 answeredRead = 0; // the newest read a full image has answered

    // Time the library thread spent in the device-event callback.
    qint64 busyTotalMs = 0;
    qint64 callbackStartMs = -1;
};
