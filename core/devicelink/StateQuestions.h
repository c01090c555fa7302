#pragma once

#include <QPair>
#include <QtGlobal>
#include <cstddef>
#include <deque>

// The questions about the device state asked of the mouse and not answered yet. The
// mouse's answers name no question and come in the order asked; a part question given up
// and asked again may still be answered, ahead of the newer question's answer. Times and
// counters are the caller's (ReadBook's writes and tickets, ImageBinding's profile turns).
// What the mouse said it changed by itself, and the read that brings it, is
// ReportedChanges'.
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
    // A full image answered read `answered`: it answers the parts asked before it.
    void answeredByImage(quint64 answered);

    bool partQuestionsOnTheirWay() const;
    // The questions about parts of the image on their way are dropped; what they asked
    // stays owed.
    void dropPartQuestions();
    // Nothing asked is owed any more: the device is another, or let go.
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
};
