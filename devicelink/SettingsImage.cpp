/*
 * Guards flashDataMap with one mutex and a generation counter that local changes, a factory reset
 * and a profile switch raise. An online full read leaves a ticket with the generation it was asked
 * at, and takeFullImage compares the oldest ticket with the counter when an image arrives. A
 * factory reset remembers its own ticket, which tells its answer from that of an ordinary read.
 */
#include "devicelink/SettingsImage.h"

#include "app/Globals.h"
#include "hidusb/HIDUsb.h"
#include "platform/Clock.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace
{
struct ReadTicket {
    quint64 id;
    quint64 generation; // of the image when the read was asked
    qint64 askedMs;
};

struct State {
    std::mutex lock;
    quint64 generation = 0;
    quint64 nextTicket = 1;
    std::deque<ReadTicket> reads; // in the order asked; the device answers in that order
    bool resetArmed = false;
    quint64 resetTicket = 0;
    QString resetPath;
    int imageProfile = -1;
    bool otherProfile = false;
};

State &state()
{
    // Built on first use; C++ runs this initialisation once even when two threads arrive together.
    static State s;
    return s;
}

// Callers hold the lock. The library answers later, on its own thread.
quint64 askFullReadLocked(State &s)
{
    const ReadTicket ticket { s.nextTicket++, s.generation, Clock::nowMs() };
    s.reads.push_back(ticket);
    UsbServer_ReadAllFlashData();
    return ticket.id;
}

void disarmResetLocked(State &s)
{
    s.resetArmed = false;
    s.resetPath.clear();
    resetKeyDefaultsPending = false;
    resetReadPending = false;
}
} // namespace

FlashDataMap SettingsImage::snapshot()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return flashDataMap;
}

void SettingsImage::patch(const std::function<void(FlashDataMap &)> &change)
{
    State &s = state();
    // The mutex is not recursive and stays held while change runs, so change must not call back
    // into SettingsImage.
    std::lock_guard<std::mutex> guard(s.lock);
    change(flashDataMap);
    ++s.generation;
}

SettingsImage::SendResult SettingsImage::patchAndSend(const std::function<void(FlashDataMap &)> &change)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.otherProfile)
        return SendResult::OtherProfile;
    // A refused send restores this copy and leaves the generation alone, so reads already asked
    // for still count as current.
    const FlashDataMap before = flashDataMap;
    change(flashDataMap);
    if (!ProtocolDataUpdate(&flashDataMap)) {
        flashDataMap = before;
        return SendResult::Failed;
    }
    ++s.generation;
    return SendResult::Sent;
}

bool SettingsImage::send()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return !s.otherProfile && ProtocolDataUpdate(&flashDataMap);
}

bool SettingsImage::replaceAndSend(const FlashDataMap &image)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!ProtocolDataUpdate(&image))
        return false;
    flashDataMap = image;
    ++s.generation;
    return true;
}

void SettingsImage::requestFullRead(bool online)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (online)
        askFullReadLocked(s);
    else
        UsbServer_ReadAllFlashData();
}

SettingsImage::FullImage SettingsImage::takeFullImage(const FlashDataMap &image, const QString &devicePath)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const qint64 now = Clock::nowMs();
    // Tickets stand in the order asked, so the loop can stop at the first one young enough: at
    // 3000 ms a read still counts, at 3001 ms it is lost.
    while (!s.reads.empty() && now - s.reads.front().askedMs > ReadAnswerLimitMs) {
        if (s.resetArmed && s.reads.front().id == s.resetTicket)
            disarmResetLocked(s); // the reset's read never came
        s.reads.pop_front();
    }

    const bool answered = !s.reads.empty();
    // An image without a waiting ticket gets id 0, which no real read has because ids start at 1,
    // and the current generation, so it is accepted.
    const ReadTicket ticket = answered ? s.reads.front() : ReadTicket { 0, s.generation, now };
    if (answered)
        s.reads.pop_front();

    FullImage result;
    if (ticket.generation != s.generation) {
        // Older than the image: replacing it would undo a change the device already has.
        const quint64 again = askFullReadLocked(s);
        // The reset moves on to the repeated read: if its ticket 5 was stale and the new one is 6,
        // it now waits for 6.
        if (s.resetArmed && ticket.id == s.resetTicket)
            s.resetTicket = again;
        return result;
    }

    result.accepted = true;
    if (s.resetArmed) {
        result.afterReset = answered && ticket.id == s.resetTicket && devicePath == s.resetPath;
        if (!result.afterReset)
            disarmResetLocked(s); // another read or another mouse: the reset's read is lost
        // On the reset's own answer only the arming ends; the two global pending flags stay set.
        s.resetArmed = false;
    }
    flashDataMap = image;
    s.otherProfile = false;
    return result;
}

void SettingsImage::armFactoryReset(const QString &devicePath)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The device has just cleared itself: reads asked before are stale.
    ++s.generation;
    resetKeyDefaultsPending = true;
    resetReadPending = true;
    s.resetArmed = true;
    s.resetPath = devicePath;
    // Asked after the generation was raised, so this ticket carries the new number and its answer
    // is current.
    s.resetTicket = askFullReadLocked(s);
}

void SettingsImage::forgetDevice()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.reads.clear();
    if (s.resetArmed)
        disarmResetLocked(s);
    s.imageProfile = -1;
    s.otherProfile = false;
}

void SettingsImage::noteProfile(int profile)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The first profile after an open only sets the baseline. Going from 0 to 1 marks the image as
    // foreign, and going back to 0 does not lift the mark; an accepted full image does.
    if (s.imageProfile >= 0 && profile != s.imageProfile) {
        s.otherProfile = true;
        ++s.generation;
    }
    s.imageProfile = profile;
}

bool SettingsImage::holdsOtherProfile()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().otherProfile;
}

void SettingsImage::reset()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memset(&flashDataMap, 0, sizeof(flashDataMap));
    s.reads.clear();
    s.resetArmed = false;
    s.resetPath.clear();
    s.imageProfile = -1;
    s.otherProfile = false;
}
