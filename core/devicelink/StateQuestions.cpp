/*
 * Tracks the questions put to the mouse in two records: the latest question of each kind, owed or
 * not, and for parts of the image a queue of those still unanswered. asked fills both, and
 * takeAnswer matches an answer to the front of the queue and rejects it if the write or profile
 * counter has moved since. answeredByImage settles parts by read ticket instead. The queues must
 * keep the order of asking, or answers are judged by the wrong question.
 */
#include "core/devicelink/StateQuestions.h"

#include "core/devicelink/ReadBook.h"
#include "hidusb/FlashDataMap.h"

#include <algorithm>
#include <iterator>

bool StateQuestions::imagePart(Kind what)
{
    return what == Kind::CurrentStage || what == Kind::ReportRate || what == Kind::LightBar
        || what == Kind::DpiIndicator;
}

QPair<std::size_t, std::size_t> StateQuestions::partBytes(Kind what)
{
    // The counts rely on each part's fields lying together in FlashDataMap, starting at the one
    // named. Kinds outside the image get a count of 0.
    switch (what) {
    case Kind::CurrentStage:
        return { offsetof(FlashDataMap, dpiStageCurrent), 1 };
    case Kind::ReportRate:
        return { offsetof(FlashDataMap, reportRate), 1 };
    case Kind::LightBar:
        return { offsetof(FlashDataMap, lightMode), 7 };
    case Kind::DpiIndicator:
        return { offsetof(FlashDataMap, dpiLedMode), 4 };
    default:
        return { 0, 0 };
    }
}

bool StateQuestions::onItsWay(
    Kind what, qint64 now, qint64 busy, quint64 writes, quint64 profileTurns, quint64 answeredRead) const
{
    const OwedAnswer &answer = answers[int(what)];
    if (!answer.owed || ReadBook::pastAnswerLimit(answer.askedMs, answer.busyAtAsk, now, busy))
        return false;
    // Answers come in the order asked: a read asked after it has been answered, so its
    // answer was lost.
    if (answeredRead >= answer.readsAtAsk)
        return false;
    if (!imagePart(what))
        return true;
    const std::deque<PartQuestion> &asked = partQuestions[int(what)];
    // back() is the newest question. An empty queue means that its answer came or that it was
    // dropped.
    return answer.writesAtAsk == writes && !asked.empty() && asked.back().writesAtAsk == writes
        && asked.back().profileTurnsAtAsk == profileTurns;
}

void StateQuestions::asked(
    Kind what, qint64 now, qint64 busy, quint64 writes, quint64 profileTurns, quint64 nextTicket)
{
    // Asking again replaces the record and so restarts the answer limit, while the queue keeps the
    // earlier question too.
    answers[int(what)] = OwedAnswer { true, now, busy, writes, nextTicket };
    std::deque<PartQuestion> &asked = partQuestions[int(what)];
    if (imagePart(what) && asked.size() < PartQuestionsKept)
        asked.push_back(PartQuestion { writes, profileTurns, nextTicket });
}

bool StateQuestions::overdue(Kind what, qint64 now, qint64 busy) const
{
    const OwedAnswer &answer = answers[int(what)];
    return answer.owed && ReadBook::pastAnswerLimit(answer.askedMs, answer.busyAtAsk, now, busy);
}

bool StateQuestions::anyOwed() const
{
    return std::any_of(
        std::begin(answers), std::end(answers), [](const OwedAnswer &answer) { return answer.owed; });
}

bool StateQuestions::takeAnswer(Kind what, quint64 writes, quint64 profileTurns)
{
    OwedAnswer &answer = answers[int(what)];
    bool stale = imagePart(what) && answer.owed && answer.writesAtAsk != writes;
    std::deque<PartQuestion> &asked = partQuestions[int(what)];
    if (imagePart(what) && !asked.empty()) {
        const PartQuestion &oldest = asked.front();
        // Asked at write 4 and again at write 5, the first answer meets the entry with 4 and is
        // stale, so the kind stays owed; the second meets 5 and is taken. A stale answer still
        // uses up its entry.
        stale = stale || oldest.writesAtAsk != writes || oldest.profileTurnsAtAsk != profileTurns;
        asked.pop_front();
    }
    if (stale)
        return false;
    answer.owed = false;
    return true;
}

void StateQuestions::answeredByImage(quint64 answered)
{
    for (int i = 0; i < KindCount; ++i) {
        if (!imagePart(Kind(i)))
            continue;
        // A question that noted ticket 7 was asked before read 7, so image 7 answers it; one that
        // noted 8 came later and stays owed.
        if (answers[i].readsAtAsk <= answered)
            answers[i].owed = false;
        // Answered ahead of the image, or never: nothing asked before it is still on its way.
        std::deque<PartQuestion> &asked = partQuestions[i];
        while (!asked.empty() && asked.front().readsAtAsk <= answered)
            asked.pop_front();
    }
}

bool StateQuestions::partQuestionsOnTheirWay() const
{
    return std::any_of(std::begin(partQuestions), std::end(partQuestions),
        [](const std::deque<PartQuestion> &asked) { return !asked.empty(); });
}

void StateQuestions::dropPartQuestions()
{
    for (std::deque<PartQuestion> &asked : partQuestions)
        asked.clear();
}

void StateQuestions::forgetAll()
{
    // The old times and counters may stay: they count for nothing while owed is false.
    for (OwedAnswer &answer : answers)
        answer.owed = false;
    dropPartQuestions();
}
