#pragma once

#include "core/devicelink/ReadBook.h"

#include <QPair>
#include <QtGlobal>
#include <cstddef>
#include <deque>
#include <vector>

// The questions about the device state asked of the mouse and not answered yet, and the
// parts of the image it said it changed by itself. The mouse's answers name no question
// and come in the order asked; a part question given up and asked again may still be
// answered, ahead of the newer question's answer. Times and counters are the caller's
// (ReadBook's writes and tickets, ImageBinding's profile turns).
class StateQuestions
{
public:
    enum class Kind { Battery, Version, Profile, CurrentStage, ReportRate, LightBar, DpiIndicator };
    static constexpr int KindCount = 7;
    // A bound only: so many are never on their way at once. Those a mouse asleep never
    // answered go with the image read once it is back.
    static constexpr std::size_t PartQuestionsKept = 64;

    // A part of the image: a full image answers it, and a write of ours changes it.
    static bool imagePart(Kind what);
    // The bytes of the image a part's report changes (first, count): the current stage,
    // the report rate, the mouse light (mode, colour, speed, brightness, on) and the DPI
    // indicator (effect, brightness, speed, on).
    static QPair<std::size_t, std::size_t> partBytes(Kind what);

    // The same question, asked since our last write and the mouse's last profile turn and
    // not given up, is still on its way, and no read asked after it has been answered.
    bool onItsWay(
        Kind what, qint64 now, qint64 busy, quint64 writes, quint64 profileTurns, quint64 answeredRead) const;
    // The question is asked now; nextTicket is the read ticket the next full read gets.
    void asked(Kind what, qint64 now, qint64 busy, quint64 writes, quint64 profileTurns, quint64 nextTicket);
    // Asked longer ago than the answer limit and still owed.
    bool overdue(Kind what, qint64 now, qint64 busy) const;
    bool owed(Kind what) const { return answers[int(what)].owed; }
    bool anyOwed() const;
    // Takes the answer for the oldest question of its kind still unanswered: false for one
    // about a part of the image asked before a later write of ours or another profile,
    // which the caller asks again.
    bool takeAnswer(Kind what, quint64 writes, quint64 profileTurns);
    // A full image answered read `answered`: it answers the parts asked before it, and
    // brings every change whose read it answers or follows (settingsChanged, partChanged).
    void answeredByImage(quint64 answered);

    // The mouse said it changed its settings, or one part of them, out of our sight. A full
    // image answering read `broughtBy` (a ReadBook ticket) or a later one was made after the
    // change and brings it; an older read's late answer holds what the mouse had before.
    void settingsChanged(quint64 broughtBy);
    void partChanged(Kind what, quint64 broughtBy);
    // Something the mouse said it changed has not been read since.
    bool changeUnread() const;
    // The settings change not read yet: the first read whose answer brings it; 0 for none.
    quint64 unreadSettingsChange() const { return changedSettings ? changedSettingsBroughtBy : 0; }
    // A write that sets the bytes `set` marks sends the rest of the image as it stands:
    // true while the mouse holds a change there that the image has not read yet. A part
    // the write sets whole is the user's from now on, unless the write took its value from
    // that part as shown (`shownPart`, -1 for none).
    bool writeCarriesUnreadChange(const std::vector<bool> &set, int shownPart) const;
    void forgetChanges();

    // The settings change just reported is brought by the reads on its way, which stand in
    // for its re-read.
    void leaveRereadToReadsOnTheirWay();
    // The caller reads the settings change itself (now, or once the re-read throttle has
    // passed), and that covers every change not read yet.
    void rereadByCaller();
    // The re-read of a settings change put off by the throttle is due: true when it is
    // still the only read that would bring the change (no read that brings it on its way,
    // or the reads it was left to were lost), and the caller reads it now. False when an
    // image has brought it, or a read that brings it is on its way, which the re-read is
    // then left to.
    bool rereadStillNeeded(const std::deque<ReadTicket> &onTheirWay);
    // The reads on their way now. A settings change whose re-read was left to reads of which
    // none is on its way any more (given up as lost, dropped for a mouse away, or answered
    // in an older name) and that is still unread is owed its own.
    void readsLeft(const std::deque<ReadTicket> &onTheirWay);
    // Once after readsLeft found a change's reads gone: that change is owed its re-read.
    bool takeRereadHandedBack();

    bool partQuestionsOnTheirWay() const;
    // The questions about parts of the image on their way are dropped; what they asked
    // stays owed.
    void dropPartQuestions();
    // Nothing asked or changed is owed any more: the device is another, or let go.
    void forgetAll();

private:
    // One question about the device state, asked and not answered yet.
    struct OwedAnswer {
        bool owed = false;
        qint64 askedMs = 0;
        qint64 busyAtAsk = 0;
        quint64 writesAtAsk = 0;
        quint64 readsAtAsk = 0; // the next read ticket when asked
    };
    // A question about a part of the image whose answer has not come.
    struct PartQuestion {
        quint64 writesAtAsk;
        quint64 profileTurnsAtAsk;
        quint64 readsAtAsk; // the next read ticket when asked
    };

    OwedAnswer answers[KindCount];
    std::deque<PartQuestion> partQuestions[KindCount]; // oldest first
    // The image holds what it had before these changes. The mouse reports in the order it
    // makes its reports, so the next full image taken (for a part, also the part's next
    // answer taken) was made after the change and brings it.
    bool changedSettings = false;
    bool changedParts[KindCount] = {}; // the image's parts only
    // The first read whose answer brings each change.
    quint64 changedSettingsBroughtBy = 0;
    quint64 changedPartsBroughtBy[KindCount] = {};
    // The settings change's re-read is left to the reads on their way that bring it.
    bool rereadLeftToReads = false;
    // Those reads were lost: the change is owed a re-read of its own, for which no read
    // asked meanwhile stands in...
    bool ownRereadOwed = false;
    // ...and the caller has not been told yet.
    bool rereadHandedBack = false;
};
