#include "core/devicelink/StateQuestions.h"

#include "core/devicelink/ReadBook.h"
#include "hidusb/FlashDataMap.h"

#include <algorithm>
#include <iterator>
#include <utility>

bool StateQuestions::imagePart(Kind what)
{
    return what == Kind::CurrentStage || what == Kind::ReportRate || what == Kind::LightBar
        || what == Kind::DpiIndicator;
}

QPair<std::size_t, std::size_t> StateQuestions::partBytes(Kind what)
{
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
    return answer.writesAtAsk == writes && !asked.empty() && asked.back().writesAtAsk == writes
        && asked.back().profileTurnsAtAsk == profileTurns;
}

void StateQuestions::asked(
    Kind what, qint64 now, qint64 busy, quint64 writes, quint64 profileTurns, quint64 nextTicket)
{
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
        stale = stale || oldest.writesAtAsk != writes || oldest.profileTurnsAtAsk != profileTurns;
        asked.pop_front();
    }
    if (stale)
        return false;
    answer.owed = false;
    changedParts[int(what)] = false;
    return true;
}

void StateQuestions::answeredByImage(quint64 answered)
{
    if (answered >= changedSettingsBroughtBy) {
        changedSettings = false;
        rereadLeftToReads = ownRereadOwed = rereadHandedBack = false;
    }
    for (int i = 0; i < KindCount; ++i) {
        if (!imagePart(Kind(i)))
            continue;
        if (answered >= changedPartsBroughtBy[i])
            changedParts[i] = false;
        if (answers[i].readsAtAsk <= answered)
            answers[i].owed = false;
        // Answered ahead of the image, or never: nothing asked before it is still on its way.
        std::deque<PartQuestion> &asked = partQuestions[i];
        while (!asked.empty() && asked.front().readsAtAsk <= answered)
            asked.pop_front();
    }
}

void StateQuestions::settingsChanged(quint64 broughtBy)
{
    // Reported again before it was read: only a read that brings the later report brings both.
    changedSettingsBroughtBy = changedSettings ? std::max(changedSettingsBroughtBy, broughtBy) : broughtBy;
    changedSettings = true;
}

void StateQuestions::partChanged(Kind what, quint64 broughtBy)
{
    quint64 &from = changedPartsBroughtBy[int(what)];
    from = changedParts[int(what)] ? std::max(from, broughtBy) : broughtBy;
    changedParts[int(what)] = true;
}

bool StateQuestions::changeUnread() const
{
    return changedSettings
        || std::any_of(std::begin(changedParts), std::end(changedParts), [](bool on) { return on; });
}

bool StateQuestions::writeCarriesUnreadChange(const std::vector<bool> &set, int shownPart) const
{
    if (changedSettings)
        return true;
    for (int i = 0; i < KindCount; ++i) {
        if (!changedParts[i])
            continue;
        if (i == shownPart)
            return true;
        const QPair<std::size_t, std::size_t> bytes = partBytes(Kind(i));
        for (std::size_t at = bytes.first; at < bytes.first + bytes.second; ++at)
            if (!set[at])
                return true;
    }
    return false;
}

void StateQuestions::forgetChanges()
{
    changedSettings = false;
    std::fill(std::begin(changedParts), std::end(changedParts), false);
    rereadLeftToReads = ownRereadOwed = rereadHandedBack = false;
}

void StateQuestions::leaveRereadToReadsOnTheirWay()
{
    rereadLeftToReads = true;
    ownRereadOwed = rereadHandedBack = false;
}

void StateQuestions::rereadByCaller()
{
    rereadLeftToReads = ownRereadOwed = rereadHandedBack = false;
}

bool StateQuestions::rereadStillNeeded(const std::deque<ReadTicket> &onTheirWay)
{
    if (!changedSettings)
        return false;
    if (!ownRereadOwed) {
        for (const ReadTicket &read : onTheirWay) {
            if (read.id >= changedSettingsBroughtBy) {
                rereadLeftToReads = true;
                return false;
            }
        }
    }
    rereadByCaller();
    return true;
}

void StateQuestions::readsLeft(const std::deque<ReadTicket> &onTheirWay)
{
    if (!rereadLeftToReads)
        return;
    if (changedSettings) {
        for (const ReadTicket &read : onTheirWay) {
            if (read.id >= changedSettingsBroughtBy)
                return;
        }
        ownRereadOwed = rereadHandedBack = true;
    }
    rereadLeftToReads = false;
}

bool StateQuestions::takeRereadHandedBack()
{
    return std::exchange(rereadHandedBack, false);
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
    for (OwedAnswer &answer : answers)
        answer.owed = false;
    dropPartQuestions();
    // What a mouse said it changed is read with its next image, or is another binding's.
    forgetChanges();
}
