#include "core/devicelink/SettingsImage.h"

#include "core/devicelink/OpenedDevice.h"
#include "core/hub/Globals.h"
#include "core/platform/Clock.h"
#include "core/platform/TimeScale.h"

#include <QPair>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace
{
// The answer limit at the window's time scale, in step with its polls and waits.
qint64 answerLimitMs()
{
    return TimeScale::scaled(SettingsImage::ReadAnswerLimitMs);
}

struct ReadTicket {
    quint64 id;
    quint64 generation; // of the image when the read was asked; another binding changes it
    qint64 askedMs;
    qint64 busyAtAsk; // library-thread hold time so far
};

// One question about the device state, asked and not answered yet.
struct OwedAnswer {
    bool owed = false;
    qint64 askedMs = 0;
    qint64 busyAtAsk = 0;
    quint64 writesAtAsk = 0;
    quint64 readsAtAsk = 0; // the next read ticket when asked
};
constexpr int DeviceStateCount = 7;

// A question about a part of the image whose answer has not come. The mouse's answers
// name no question and come in the order asked; one given up and asked again may still
// be answered, ahead of the newer question's answer.
struct PartQuestion {
    quint64 writesAtAsk;
    quint64 profileTurnsAtAsk;
    quint64 readsAtAsk; // the next read ticket when asked
};
// A bound only: so many are never on their way at once. Those a mouse asleep never
// answered go with the image read once it is back.
constexpr std::size_t PartQuestionsKept = 64;
// Lost reads remembered at most; one is given up every answer limit while the mouse
// stays silent.
constexpr std::size_t LostReadsKept = 16;
// Unanswered reads of bindings left, remembered at most, over all devices.
constexpr std::size_t LeftReadsKept = 4 * LostReadsKept;

// A read a binding left unanswered, with the device it was asked of.
struct LeftRead {
    DeviceAllInfo device;
    ReadTicket ticket;
};

struct State {
    std::mutex lock;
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
    bool resetArmed = false;
    quint64 resetTicket = 0;
    QString resetPath; // of the mouse that was reset
    // The reset was reported while a firmware run flashed: the receiver's factory options
    // go with its read, once the run has ended.
    bool resetDefaultsOwed = false;

    // The library's binding; unknown until the first bind() (tests that bind the
    // library themselves keep the checks of the image alone).
    bool bound = false;
    bool pairing = false; // bound for a pairing: no mouse's image goes to or comes from it
    bool released = false; // the library's binding ended until the next bind()
    DeviceAllInfo boundDevice;
    quint64 binding = 0; // changes with every other device bound
    int mouseProfile = -1; // as the bound mouse named it last; -1 unknown
    quint64 profileTurns = 0; // changes with every other profile, clear or binding

    // Whose image flashDataMap is.
    bool owned = false;
    quint64 ownerBinding = 0;
    int imageProfile = -1;
    bool otherProfile = false; // the mouse has left the image's profile
    // The image last held of each profile the bound mouse has left, our writes included:
    // a macro page command reaches only the profile on show, and must not leave the
    // others' keys on a macro whose file it changed.
    std::map<int, FlashDataMap> leftProfiles;
    bool awaitingReset = false; // the mouse cleared itself; its new image is not read yet
    bool readOwed = false; // a read went unanswered and was not asked again yet
    OwedAnswer stateAnswers[DeviceStateCount]; // by SettingsImage::DeviceState
    std::deque<PartQuestion> partQuestions[DeviceStateCount]; // oldest first, by DeviceState
    // The mouse said it changed its settings, or one part of them, out of our sight: the
    // image holds what it had before. The mouse reports in the order it makes its reports,
    // so the next full image taken (for a part, also the part's next answer taken) was made
    // after the change and brings it; until then nothing is written from the image.
    bool changedSettings = false;
    bool changedParts[DeviceStateCount] = {}; // by DeviceState, the image's parts only
    bool clearSent = false; // our clear command, until its report (event 9) arrives
    qint64 clearAskedMs = 0;
    qint64 clearBusyAtAsk = 0;
    bool sendBackOwed = false; // a full image to go back once the mouse names its profile
    bool firmwareRun = false; // a firmware run flashes the mouse or its receiver
    // A mouse paired to the receiver during a firmware run, whose model is not checked
    // yet: it may be of another model, so nothing is asked of it, taken from it or
    // written to it until then.
    bool pairingCheckOwed = false;
    quint64 clearBinding = 0;
    quint64 pairedRead = 0; // the read a report of a mouse paired to the receiver asked
    quint64 answeredRead = 0; // the newest read a full image has answered

    // Time the library thread spent in the device-event callback.
    qint64 busyTotalMs = 0;
    qint64 callbackStartMs = -1;
};

State &state()
{
    static State s;
    return s;
}

// Paths equal, and the receiver addresses where both are known: a cable port may hand
// its path to another mouse.
bool sameDevice(const DeviceAllInfo &a, const DeviceAllInfo &b)
{
    if (a.path != b.path)
        return false;
    return a.receiverAddress.isEmpty() || b.receiverAddress.isEmpty() || a.receiverAddress == b.receiverAddress;
}

qint64 busyNow(const State &s, qint64 now)
{
    return s.busyTotalMs + (s.callbackStartMs >= 0 ? now - s.callbackStartMs : 0);
}

bool readListed(const State &s, quint64 id)
{
    return std::any_of(s.reads.begin(), s.reads.end(), [id](const ReadTicket &t) { return t.id == id; });
}

void askDeviceStateLocked(State &s, SettingsImage::DeviceState what);
bool imagePart(SettingsImage::DeviceState what);
bool pastAnswerLimit(qint64 askedMs, qint64 busyAtAsk, qint64 now, qint64 busy);

// The bound mouse's image and state are read once it answers, as a lost read is. A
// device in the middle of a firmware run is neither asked nor written to: what its
// reports would have asked is owed so, and read once the run has ended.
void oweFullReadLocked(State &s)
{
    if (s.bound && !s.pairing && !s.released)
        s.readOwed = true;
}

// The bound device is gone (pulled out, asleep, out of range) and never answers what it
// was asked before: its reads are dropped, not kept as lost, where each would have the
// answer to a later read taken for its own. Its image and state are owed instead.
void dropUnanswerableReadsLocked(State &s)
{
    s.reads.clear();
    s.lost.clear();
    oweFullReadLocked(s);
}

// The questions about parts of the image on their way; what they asked stays owed. Of a
// device that will not answer them, as for its reads: an answer to one asked again once it
// is back would otherwise be taken for the one it never answered. It is asked again once
// the device answers (or answered by the full image read then).
void dropPartQuestionsLocked(State &s)
{
    for (std::deque<PartQuestion> &asked : s.partQuestions)
        asked.clear();
}

bool partQuestionsOnTheirWayLocked(const State &s)
{
    return std::any_of(std::begin(s.partQuestions), std::end(s.partQuestions),
        [](const std::deque<PartQuestion> &asked) { return !asked.empty(); });
}

// Nothing is asked of the bound device, taken from it or written to it: a firmware run
// flashes it or its receiver, or a mouse paired during the run waits for its model check.
bool heldLocked(const State &s)
{
    return s.firmwareRun || s.pairingCheckOwed;
}

// Callers hold the lock. The library answers later, on its own thread. A library
// that has let the device go answers nothing: an answer it was already handing over
// as it let go must not ask again, or the read would be owed for ever.
quint64 askFullReadLocked(State &s)
{
    if (s.released)
        return 0;
    if (heldLocked(s)) {
        oweFullReadLocked(s);
        return 0;
    }
    // A mouse whose profile is not known yet is asked for it first. Its answer comes
    // ahead of the image, so the image is known as that profile's; a press of the
    // profile button after the mouse answered the read is reported after the image,
    // and then counts as a switch, not as the image's own profile.
    if (s.mouseProfile < 0)
        askDeviceStateLocked(s, SettingsImage::DeviceState::Profile);
    const qint64 now = Clock::nowMs();
    const ReadTicket ticket { s.nextTicket++, s.generation, now, busyNow(s, now) };
    // The reset's own read was lost: this one brings the cleared image instead.
    if (s.resetArmed && !readListed(s, s.resetTicket))
        s.resetTicket = ticket.id;
    s.reads.push_back(ticket);
    s.readOwed = false;
    UsbServer_ReadAllFlashData();
    return ticket.id;
}

// An answer found stale asks for the image again, unless two reads asked since the last
// change are still on their way: the mouse answers in order, so they bring the image as
// it is now. One is not enough: the answer just taken may have been that read's own,
// when an older read's answer was lost (a binding let go before it came). Asking again
// for each stale answer would keep as many reads on their way as a flood of changes has
// made stale, and answer each with another read.
void askAgainForStaleAnswerLocked(State &s)
{
    const qint64 now = Clock::nowMs();
    const qint64 busy = busyNow(s, now);
    const auto current = std::count_if(s.reads.begin(), s.reads.end(), [&](const ReadTicket &ticket) {
        return ticket.generation == s.generation && !pastAnswerLimit(ticket.askedMs, ticket.busyAtAsk, now, busy);
    });
    if (current < 2 || (s.resetArmed && !readListed(s, s.resetTicket)))
        askFullReadLocked(s);
}

// The same question, asked since our last write and the mouse's last profile turn and
// not given up, is still on its way. The mouse's reports come in the order it makes them,
// so its answer comes after whatever made us ask again and answers that too: asking again
// would only multiply the answers, and the image sent back after each, under a flood.
bool questionOnItsWayLocked(const State &s, SettingsImage::DeviceState what, qint64 now)
{
    const OwedAnswer &answer = s.stateAnswers[int(what)];
    if (!answer.owed || pastAnswerLimit(answer.askedMs, answer.busyAtAsk, now, busyNow(s, now)))
        return false;
    // Answers come in the order asked: a read asked after it has been answered, so its
    // answer was lost.
    if (s.answeredRead >= answer.readsAtAsk)
        return false;
    if (!imagePart(what))
        return true;
    const std::deque<PartQuestion> &asked = s.partQuestions[int(what)];
    return answer.writesAtAsk == s.writes && !asked.empty() && asked.back().writesAtAsk == s.writes
        && asked.back().profileTurnsAtAsk == s.profileTurns;
}

void askDeviceStateLocked(State &s, SettingsImage::DeviceState what)
{
    if (s.released)
        return;
    // The image read once the run ends answers the parts, and asks the rest after it.
    if (heldLocked(s)) {
        oweFullReadLocked(s);
        return;
    }
    const qint64 now = Clock::nowMs();
    if (questionOnItsWayLocked(s, what, now))
        return;
    s.stateAnswers[int(what)] = OwedAnswer { true, now, busyNow(s, now), s.writes, s.nextTicket };
    std::deque<PartQuestion> &asked = s.partQuestions[int(what)];
    if (imagePart(what) && asked.size() < PartQuestionsKept)
        asked.push_back(PartQuestion { s.writes, s.profileTurns, s.nextTicket });
    switch (what) {
    case SettingsImage::DeviceState::Battery:
        UsbServer_ReadBatteryLevel();
        break;
    case SettingsImage::DeviceState::Version:
        UsbServer_ReadVersion();
        break;
    case SettingsImage::DeviceState::Profile:
        UsbServer_ReadConfig();
        break;
    case SettingsImage::DeviceState::CurrentStage:
        UsbServer_ReadCurrentDPI();
        break;
    case SettingsImage::DeviceState::ReportRate:
        UsbServer_ReadReportRate();
        break;
    case SettingsImage::DeviceState::LightBar:
        UsbServer_ReadLedBar();
        break;
    case SettingsImage::DeviceState::DpiIndicator:
        UsbServer_ReadDPILed();
        break;
    }
}

// A part of the image: a full image answers it, and a write of ours changes it.
bool imagePart(SettingsImage::DeviceState what)
{
    using Part = SettingsImage::DeviceState;
    return what == Part::CurrentStage || what == Part::ReportRate || what == Part::LightBar
        || what == Part::DpiIndicator;
}

void forgetChangesLocked(State &s)
{
    s.changedSettings = false;
    std::fill(std::begin(s.changedParts), std::end(s.changedParts), false);
}

void forgetDeviceStateLocked(State &s)
{
    for (OwedAnswer &answer : s.stateAnswers)
        answer.owed = false;
    dropPartQuestionsLocked(s);
    // What a mouse said it changed is read with its next image, or is another binding's.
    forgetChangesLocked(s);
}

// The bytes of the image a part's report changes: the current stage, the report rate, the
// mouse light (mode, colour, speed, brightness, on) and the DPI indicator (effect,
// brightness, speed, on).
QPair<std::size_t, std::size_t> partBytes(SettingsImage::DeviceState what)
{
    using Part = SettingsImage::DeviceState;
    switch (what) {
    case Part::CurrentStage:
        return { offsetof(FlashDataMap, dpiStageCurrent), 1 };
    case Part::ReportRate:
        return { offsetof(FlashDataMap, reportRate), 1 };
    case Part::LightBar:
        return { offsetof(FlashDataMap, lightMode), 7 };
    case Part::DpiIndicator:
        return { offsetof(FlashDataMap, dpiLedMode), 4 };
    default:
        return { 0, 0 };
    }
}

// Something the mouse said it changed has not been read since.
bool changeUnreadLocked(const State &s)
{
    return s.changedSettings || std::any_of(std::begin(s.changedParts), std::end(s.changedParts), [](bool on) {
        return on;
    });
}

// A write that sets the bytes `set` marks sends the rest of the image as it stands: refused
// while the mouse holds a change there that the image has not read yet. A part the write
// sets whole is the user's from now on, unless the write took its value from that part as
// shown (`shownPart`, -1 for none).
bool writeCarriesUnreadChangeLocked(const State &s, const std::vector<bool> &set, int shownPart)
{
    if (s.changedSettings)
        return true;
    for (int i = 0; i < DeviceStateCount; ++i) {
        if (!s.changedParts[i])
            continue;
        if (i == shownPart)
            return true;
        const QPair<std::size_t, std::size_t> bytes = partBytes(SettingsImage::DeviceState(i));
        for (std::size_t at = bytes.first; at < bytes.first + bytes.second; ++at)
            if (!set[at])
                return true;
    }
    return false;
}

void disarmResetLocked(State &s)
{
    s.resetArmed = false;
    s.resetDefaultsOwed = false;
    resetKeyDefaultsPending = false;
    resetReadPending = false;
}

// The device a user's write is meant for is the one the library talks to.
bool boundIsOpened(const State &s)
{
    return !s.bound || (!s.pairing && sameDevice(s.boundDevice, OpenedDevice::snapshot()));
}

// The image was read from the bound device since it was bound.
bool imageOfBinding(const State &s)
{
    return !s.bound || (s.owned && s.ownerBinding == s.binding);
}

// The image is the bound mouse's, of the profile it has now, and nothing cleared it since.
bool imageCurrent(const State &s)
{
    return !s.otherProfile && !s.awaitingReset && imageOfBinding(s);
}

bool deviceAnswers(const State &s)
{
    return UsbFinderC_GetDeviceOnLine(s.bound ? s.boundDevice.path.toUtf8().constData() : devicePath.constData());
}

// Asked longer ago than the answer limit. Time the application held the library's
// thread does not count: the answer could not be delivered then.
bool pastAnswerLimit(qint64 askedMs, qint64 busyAtAsk, qint64 now, qint64 busy)
{
    return (now - askedMs) - (busy - busyAtAsk) > answerLimitMs();
}

// Our clear of the bound mouse awaits its report. A clear sent to a binding that ended
// before its report came holds back no read of a later one: that report never comes.
bool clearAwaitedLocked(const State &s)
{
    return s.clearSent && s.clearBinding == s.binding;
}

// Reads unanswered past the limit are lost, and a read is owed. A reset stays armed
// over a lost read: the read asked again brings its image. A lost read's answer may
// still come late, until twice the limit; later still, it would come ahead of a read
// asked after it and be taken for that one's. So lost reads are forgotten only once no
// read is on its way and the newest of them is past twice the limit. Our clear's
// report is lost likewise: the mouse may have cleared itself without saying so, and its
// image is owed.
void dropLostReadsLocked(State &s)
{
    const qint64 now = Clock::nowMs();
    const qint64 busy = busyNow(s, now);
    if (s.reads.empty() && !s.lost.empty()
        && pastAnswerLimit(s.lost.back().askedMs + answerLimitMs(), s.lost.back().busyAtAsk, now, busy))
        s.lost.clear();
    // A mouse that never answers while it is asked again and again.
    while (s.lost.size() > LostReadsKept)
        s.lost.pop_front();
    while (!s.reads.empty()) {
        const ReadTicket &front = s.reads.front();
        if (!pastAnswerLimit(front.askedMs, front.busyAtAsk, now, busy))
            break;
        s.lost.push_back(front);
        s.reads.pop_front();
        s.readOwed = true;
    }
    if (clearAwaitedLocked(s) && pastAnswerLimit(s.clearAskedMs, s.clearBusyAtAsk, now, busy)) {
        s.clearSent = false;
        if (s.bound && !s.pairing && !s.released)
            s.readOwed = true;
    }
}

// Takes the answer to a question about the device state; false for one about a part of
// the image asked before a later write of ours or another profile, which is asked again
// instead. The answer is taken for the oldest question of its kind still unanswered: a
// question given up may be answered after the user's change and the question asked
// again since, with what the mouse had before the change. Matched with a question
// older than its own (that one's answer lost for good) it is at worst asked once more.
bool answeredLocked(State &s, SettingsImage::DeviceState what)
{
    OwedAnswer &answer = s.stateAnswers[int(what)];
    bool stale = imagePart(what) && answer.owed && answer.writesAtAsk != s.writes;
    std::deque<PartQuestion> &asked = s.partQuestions[int(what)];
    if (imagePart(what) && !asked.empty()) {
        const PartQuestion &oldest = asked.front();
        stale = stale || oldest.writesAtAsk != s.writes || oldest.profileTurnsAtAsk != s.profileTurns;
        asked.pop_front();
    }
    if (stale) {
        askDeviceStateLocked(s, what);
        return false;
    }
    answer.owed = false;
    s.changedParts[int(what)] = false;
    return true;
}

// The mouse was out of reach, or its read was lost, and may have changed meanwhile (its
// own buttons, another computer): the image held is not written back over it. Its read
// is asked at once, so the user's next try finds the mouse's own image.
bool refusedForOwedReadLocked(State &s)
{
    if (!s.readOwed)
        return false;
    if (s.reads.empty() && !clearAwaitedLocked(s))
        askFullReadLocked(s);
    return true;
}

// The image as it stands to its own device, when it is that mouse's for its profile.
bool sendLocked(State &s)
{
    return !heldLocked(s) && imageCurrent(s) && !changeUnreadLocked(s) && ProtocolDataUpdate(&flashDataMap);
}

bool patchLocked(State &s, const std::function<void(FlashDataMap &)> &change)
{
    if (!imageCurrent(s))
        return false;
    change(flashDataMap);
    ++s.generation;
    return true;
}

// A change of the mouse's profile: reads asked before answer with the old one.
void setMouseProfileLocked(State &s, int profile, bool switchedByUs)
{
    const bool changed = s.mouseProfile >= 0 ? profile != s.mouseProfile : switchedByUs;
    if (changed) {
        ++s.generation;
        ++s.profileTurns;
    }
    s.mouseProfile = profile;
    if (s.imageProfile < 0 && !changed) {
        // The image was read before the mouse first named its profile.
        s.imageProfile = profile;
        return;
    }
    if (profile != s.imageProfile) {
        const bool ownImage = s.owned && s.ownerBinding == s.binding && s.imageProfile >= 0 && !s.awaitingReset;
        if (!s.otherProfile && ownImage)
            s.leftProfiles[s.imageProfile] = flashDataMap;
        s.otherProfile = true;
    }
}

// The image is of another profile than the mouse's: its own is owed, and read at the
// next check. The mouse's report of a switch is not waited for; it may be lost.
void oweProfileReadLocked(State &s)
{
    if (s.otherProfile && s.reads.empty() && s.bound && !s.pairing && !s.released)
        s.readOwed = true;
}

// A lost read's answer comes, if at all, within twice the answer limit (dropLostReadsLocked).
bool mayStillAnswer(const State &s, const ReadTicket &ticket, qint64 now)
{
    return !pastAnswerLimit(ticket.askedMs + answerLimitMs(), ticket.busyAtAsk, now, busyNow(s, now));
}

// The binding ends with these reads unanswered: they are kept with its device, whose
// late answers to them are then known as such if it is bound again in time.
void keepReadsOfBindingLeftLocked(State &s, const std::deque<ReadTicket> &unanswered)
{
    if (!s.bound || s.pairing)
        return;
    const qint64 now = Clock::nowMs();
    for (const ReadTicket &ticket : unanswered)
        s.leftReads.push_back(LeftRead { s.boundDevice, ticket });
    s.leftReads.erase(std::remove_if(s.leftReads.begin(), s.leftReads.end(),
                          [&](const LeftRead &left) { return !mayStillAnswer(s, left.ticket, now); }),
        s.leftReads.end());
    while (s.leftReads.size() > LeftReadsKept)
        s.leftReads.pop_front();
}

// The reads a binding of device left unanswered, taken back as lost for its new binding.
// An earlier binding's answer may still come ahead of the reads asked now, and would
// otherwise be taken for the first of them: the settings before a change made since.
std::deque<ReadTicket> takeReadsLeftBy(State &s, const DeviceAllInfo &device)
{
    std::deque<ReadTicket> unanswered;
    const qint64 now = Clock::nowMs();
    for (auto left = s.leftReads.begin(); left != s.leftReads.end();) {
        if (!sameDevice(left->device, device)) {
            ++left;
            continue;
        }
        if (mayStillAnswer(s, left->ticket, now))
            unanswered.push_back(left->ticket);
        left = s.leftReads.erase(left);
    }
    std::sort(unanswered.begin(), unanswered.end(),
        [](const ReadTicket &a, const ReadTicket &b) { return a.id < b.id; });
    while (unanswered.size() > LostReadsKept)
        unanswered.pop_front();
    return unanswered;
}

// Reads in flight and the image belong to the device bound before.
void newBindingLocked(State &s)
{
    ++s.binding;
    ++s.generation;
    ++s.profileTurns;
    s.mouseProfile = -1;
    s.otherProfile = false;
    s.leftProfiles.clear();
    s.readOwed = false;
    s.sendBackOwed = false;
    s.pairedRead = 0;
    s.pairingCheckOwed = false;
    s.lost.clear();
    forgetDeviceStateLocked(s);
    if (s.resetArmed)
        disarmResetLocked(s);
}
} // namespace

FlashDataMap SettingsImage::snapshot()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return flashDataMap;
}

bool SettingsImage::bind(const QByteArray &path, const DeviceAllInfo &device, DeviceEventCallback callback)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceAllInfo bound = device;
    bound.path = QString::fromUtf8(path);
    // After a release the device may have changed out of our sight (its own buttons,
    // another computer, another mouse paired to the receiver): the image held from
    // before is not its own until it is read again.
    if (!s.bound || s.pairing || s.released || !sameDevice(s.boundDevice, bound)) {
        // The same mouse bound again, straight away or after other devices, may still
        // answer, ahead of the reads asked now, the reads asked before it was let go: they
        // stay given up as lost, so their answer is not taken for a newer read's.
        keepReadsOfBindingLeftLocked(s, s.lost);
        // The window follows the mouse to another path (its cable) without letting the
        // device go: the library's handle to the old path closes here. Kept for this
        // binding, each read would have the answer to a later one taken for its own, and
        // every later change cost one read more; they go with the old path.
        if (s.bound && !s.pairing && !s.released && s.boundDevice.path != bound.path) {
            keepReadsOfBindingLeftLocked(s, s.reads);
            s.reads.clear();
        }
        newBindingLocked(s);
        s.lost = takeReadsLeftBy(s, bound);
    }
    s.bound = true;
    s.pairing = false;
    s.released = false;
    s.boundDevice = bound;
    return UsbServerC_Start(path.constData(), path.constData(), callback);
}

bool SettingsImage::bindForPairing(const QByteArray &path, DeviceEventCallback callback)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    keepReadsOfBindingLeftLocked(s, s.lost);
    newBindingLocked(s);
    s.bound = true;
    s.pairing = true;
    s.released = false;
    s.boundDevice = DeviceAllInfo();
    s.boundDevice.path = QString::fromUtf8(path);
    return UsbServerC_Start(path.constData(), path.constData(), callback);
}

void SettingsImage::release()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    UsbServer_Exit();
    s.released = true;
    // Nothing is asked or owed once the device is let go; reads unanswered are given up
    // as lost, for the device bound again (bind).
    for (const ReadTicket &unanswered : s.reads)
        s.lost.push_back(unanswered);
    s.reads.clear();
    s.readOwed = false;
    s.sendBackOwed = false;
    s.pairingCheckOwed = false;
    forgetDeviceStateLocked(s);
    ++s.generation;
    if (s.resetArmed)
        disarmResetLocked(s);
}

quint64 SettingsImage::bindingId()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.binding;
}

quint64 SettingsImage::profileId()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.profileTurns;
}

bool SettingsImage::released()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.released;
}

DeviceAllInfo SettingsImage::boundDevice()
{
    State &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.bound)
            return s.boundDevice;
    }
    return OpenedDevice::snapshot();
}

bool SettingsImage::rebindAfterPairing(const QByteArray &path, DeviceEventCallback callback)
{
    State &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.owned = false;
        ++s.generation;
    }
    const bool started = bind(path, OpenedDevice::snapshot(), callback);
    // A mouse away (asleep, or not paired after all) owes the read: the pairing's binding
    // dropped the one owed before it.
    requestFullRead(UsbFinderC_GetDeviceOnLine(path.constData()));
    return started;
}

bool SettingsImage::patch(const std::function<void(FlashDataMap &)> &change)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return patchLocked(s, change);
}

bool SettingsImage::patchAnswer(DeviceState what, const std::function<void(FlashDataMap &)> &change)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // A report of a mouse paired during a firmware run, whose model is unknown yet, is not
    // the image's.
    return !s.pairingCheckOwed && answeredLocked(s, what) && patchLocked(s, change);
}

namespace
{
SettingsImage::SendResult writeAndSend(const std::function<void(FlashDataMap &)> &change, int shownPart)
{
    using SendResult = SettingsImage::SendResult;
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s))
        return SendResult::Refused;
    if (!deviceAnswers(s))
        return SendResult::Offline;
    if (!imageCurrent(s) || refusedForOwedReadLocked(s))
        return SendResult::Refused;
    if (changeUnreadLocked(s)) {
        // The bytes the change sets: the same in two images that differ in every byte.
        std::vector<bool> set(FlashDataMapSize, false);
        FlashDataMap zeros;
        FlashDataMap ones;
        std::memset(&zeros, 0x00, sizeof zeros);
        std::memset(&ones, 0xFF, sizeof ones);
        change(zeros);
        change(ones);
        for (std::size_t at = 0; at < FlashDataMapSize; ++at)
            set[at] = zeros.bytes()[at] == ones.bytes()[at];
        if (writeCarriesUnreadChangeLocked(s, set, shownPart))
            return SendResult::Refused;
    }
    const FlashDataMap before = flashDataMap;
    change(flashDataMap);
    if (!ProtocolDataUpdate(&flashDataMap)) {
        flashDataMap = before;
        return SendResult::Failed;
    }
    ++s.generation;
    ++s.writes;
    // Every part the mouse said it changed was set whole by the user (or the write was
    // refused): the mouse holds what the image holds there now.
    forgetChangesLocked(s);
    return SendResult::Sent;
}
} // namespace

SettingsImage::SendResult SettingsImage::patchAndSend(const std::function<void(FlashDataMap &)> &change)
{
    return writeAndSend(change, -1);
}

SettingsImage::SendResult SettingsImage::patchAndSend(
    const std::function<void(FlashDataMap &)> &change, DeviceState shownPart)
{
    return writeAndSend(change, int(shownPart));
}

bool SettingsImage::send()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Not asked here: the factory reset sends just before its clear, and a read asked
    // then could bring the settings the clear removes. The online check asks it.
    return !s.readOwed && sendLocked(s);
}

void SettingsImage::sendOnceProfileNamed()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sendBackOwed = true;
}

SettingsImage::SendResult SettingsImage::replaceAndSend(const FlashDataMap &image)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s) || !imageCurrent(s) || refusedForOwedReadLocked(s))
        return SendResult::Refused;
    if (!ProtocolDataUpdate(&image))
        return SendResult::Failed;
    flashDataMap = image;
    ++s.generation;
    ++s.writes;
    // The whole image is the user's now: nothing the mouse held before stays.
    forgetChangesLocked(s);
    return SendResult::Sent;
}

bool SettingsImage::switchProfile(int profile)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s) || s.pairingCheckOwed || !UsbServer_SetCurrentConfig(uint8_t(profile & 0xFF)))
        return false;
    ++s.writes;
    setMouseProfileLocked(s, profile & 0xFF, true);
    oweProfileReadLocked(s);
    return true;
}

bool SettingsImage::clearDeviceSettings()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s) || s.pairingCheckOwed || !UsbServer_SetClearSetting())
        return false;
    // A write from now on would put the cleared settings back.
    ++s.generation;
    ++s.writes;
    s.awaitingReset = true;
    s.clearSent = true;
    s.clearBinding = s.binding;
    s.clearAskedMs = Clock::nowMs();
    s.clearBusyAtAsk = busyNow(s, s.clearAskedMs);
    s.mouseProfile = -1;
    ++s.profileTurns;
    // Every profile goes back to the factory values.
    s.leftProfiles.clear();
    return true;
}

void SettingsImage::requestFullRead(bool online)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (online) {
        askFullReadLocked(s);
        return;
    }
    UsbServer_ReadAllFlashData();
    // Owed until the mouse answers: the pages show the model's cache meanwhile.
    s.readOwed = true;
}

void SettingsImage::holdForFirmwareRun(bool running)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.firmwareRun = running;
    // The run may change the mouse or its receiver: their image and state are read anew.
    if (!running)
        oweFullReadLocked(s);
}

bool SettingsImage::oweForFirmwareRun()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // A mouse paired during the run is asked nothing either until its model is known.
    const bool held = heldLocked(s);
    if (held)
        oweFullReadLocked(s);
    return held;
}

bool SettingsImage::holdPairingForFirmwareRun()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.firmwareRun)
        return false;
    if (s.bound && !s.pairing && !s.released) {
        s.pairingCheckOwed = true;
        oweFullReadLocked(s);
    }
    return true;
}

bool SettingsImage::pairingCheckOwed()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.pairingCheckOwed && !s.firmwareRun;
}

void SettingsImage::oweFullRead()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    oweFullReadLocked(s);
}

void SettingsImage::deviceWentAway()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    dropUnanswerableReadsLocked(s);
    dropPartQuestionsLocked(s);
}

void SettingsImage::askAgainForLostReads()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    dropLostReadsLocked(s);
    // A mouse asleep or out of range sends nothing it was asked before, not even once it
    // is back; its read is asked once it answers again. Not while the library's thread is
    // held in our callback: an answer sent before the mouse went may be waiting behind it.
    const bool readsOnTheirWay = !s.reads.empty() || !s.lost.empty();
    if ((readsOnTheirWay || partQuestionsOnTheirWayLocked(s)) && s.bound && !s.pairing && !s.released
        && s.callbackStartMs < 0 && boundIsOpened(s) && !deviceAnswers(s)) {
        if (readsOnTheirWay)
            dropUnanswerableReadsLocked(s);
        dropPartQuestionsLocked(s);
    }
    // While our clear awaits its report the mouse may not have cleared itself yet: its
    // image then would be the settings the clear removed.
    if (s.readOwed && s.reads.empty() && s.bound && !clearAwaitedLocked(s) && boundIsOpened(s)
        && deviceAnswers(s))
        askFullReadLocked(s);
    // A full read on its way asks for the state again when it arrives.
    if (!s.reads.empty() || !s.bound || !boundIsOpened(s) || !deviceAnswers(s))
        return;
    const qint64 now = Clock::nowMs();
    const qint64 busy = busyNow(s, now);
    for (int i = 0; i < DeviceStateCount; ++i) {
        const OwedAnswer &answer = s.stateAnswers[i];
        if (answer.owed && pastAnswerLimit(answer.askedMs, answer.busyAtAsk, now, busy))
            askDeviceStateLocked(s, DeviceState(i));
    }
}

void SettingsImage::mouseChangedSettings()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.bound && !s.pairing && !s.released)
        s.changedSettings = true;
}

void SettingsImage::mouseChangedPart(DeviceState what)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    askDeviceStateLocked(s, what);
    if (imagePart(what) && s.bound && !s.pairing && !s.released)
        s.changedParts[int(what)] = true;
}

void SettingsImage::askDeviceState(DeviceState what)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    askDeviceStateLocked(s, what);
}

void SettingsImage::askDeviceState()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    askDeviceStateLocked(s, DeviceState::Battery);
    askDeviceStateLocked(s, DeviceState::Version);
    askDeviceStateLocked(s, DeviceState::Profile);
}

bool SettingsImage::awaitsAnswers()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.reads.empty() || s.readOwed)
        return true;
    for (const OwedAnswer &answer : s.stateAnswers)
        if (answer.owed)
            return true;
    return false;
}

bool SettingsImage::deviceStateAnswered(DeviceState what)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return answeredLocked(s, what);
}

SettingsImage::FullImage SettingsImage::takeFullImage(const FlashDataMap &image)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    dropLostReadsLocked(s);

    FullImage result;
    const bool forOpened = boundIsOpened(s);
    // The oldest read given up as lost may answer after all, ahead of the reads asked
    // after it; or it was lost indeed, and this is the next read's answer.
    const bool lateAnswer = !s.lost.empty();
    const ReadTicket late = lateAnswer ? s.lost.front() : ReadTicket {};
    if (lateAnswer)
        s.lost.pop_front();
    if (s.reads.empty()) {
        // Nobody waits for it: which device, profile or change it answers is unknown.
        if (forOpened && !imageCurrent(s))
            askAgainForStaleAnswerLocked(s);
        return result;
    }
    const ReadTicket ticket = s.reads.front();
    s.reads.pop_front();
    s.answeredRead = std::max(s.answeredRead, lateAnswer ? late.id : ticket.id);
    if (lateAnswer) {
        // The read taken here may answer yet, ahead of the reads asked after it.
        s.lost.push_back(ticket);
        // What the mouse held before a later change, maybe: read again.
        if (late.generation != s.generation && forOpened) {
            askAgainForStaleAnswerLocked(s);
            return result;
        }
    }

    if (ticket.generation != s.generation || !forOpened) {
        // Older than the image, or of another device: taking it would undo a change the
        // device already has, or show and write back another mouse's settings.
        if (!forOpened) {
            if (s.resetArmed && ticket.id == s.resetTicket)
                disarmResetLocked(s);
            return result;
        }
        askAgainForStaleAnswerLocked(s);
        return result;
    }

    // Answered while a firmware run flashes the mouse or its receiver: taken, the image
    // would ask the receiver and the mouse's state at once, and may not be what the run
    // leaves. It is read again once the run has ended. So is one answered before the
    // model of a mouse paired during the run is checked: it may be another model's.
    if (heldLocked(s)) {
        oweFullReadLocked(s);
        return result;
    }

    result.accepted = true;
    result.device = s.bound ? s.boundDevice : OpenedDevice::snapshot();
    if (s.resetArmed) {
        result.afterReset = ticket.id == s.resetTicket && result.device.path == s.resetPath;
        result.resetDefaultsOwed = result.afterReset && s.resetDefaultsOwed;
        if (!result.afterReset)
            disarmResetLocked(s); // another read came first: the reset's read is lost
        s.resetArmed = false;
        s.resetDefaultsOwed = false;
    }
    flashDataMap = image;
    const quint64 answered = lateAnswer ? late.id : ticket.id;
    forgetChangesLocked(s);
    for (int i = 0; i < DeviceStateCount; ++i) {
        if (!imagePart(DeviceState(i)))
            continue;
        if (s.stateAnswers[i].readsAtAsk <= answered)
            s.stateAnswers[i].owed = false;
        // Answered ahead of the image, or never: nothing asked before it is still on its way.
        std::deque<PartQuestion> &asked = s.partQuestions[i];
        while (!asked.empty() && asked.front().readsAtAsk <= answered)
            asked.pop_front();
    }
    s.owned = true;
    s.ownerBinding = s.binding;
    s.imageProfile = s.mouseProfile;
    s.otherProfile = false;
    s.awaitingReset = false;
    // Reports keep their order: the report of a clear sent over an earlier binding that
    // has not come before this binding's own image never comes, and a reset reported
    // from now on is a new one.
    if (s.clearSent && s.clearBinding != s.binding)
        s.clearSent = false;
    return result;
}

SettingsImage::ResetMouse SettingsImage::armFactoryReset()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    ResetMouse mouse;
    mouse.duringFirmwareRun = s.firmwareRun;
    // The report of a clear sent over an earlier binding comes, if at all, while that
    // binding was being let go: one that never came must not take a later reset's
    // report for its own, as late as a lost read's answer may still come.
    const qint64 now = Clock::nowMs();
    const bool clearOfEarlierBinding = s.clearSent && s.clearBinding != s.binding
        && !pastAnswerLimit(s.clearAskedMs + answerLimitMs(), s.clearBusyAtAsk, now, busyNow(s, now));
    s.clearSent = false;
    if (clearOfEarlierBinding)
        return mouse;
    mouse.known = true;
    mouse.opened = boundIsOpened(s);
    mouse.device = s.bound ? s.boundDevice : OpenedDevice::snapshot();
    // The report again while the read the last one asked is still on its way and nothing
    // changed since: the mouse reports in order, so that read's answer comes after this
    // report and brings the cleared image already.
    if (mouse.opened && s.resetArmed && s.resetPath == mouse.device.path && !s.reads.empty()
        && s.reads.back().id == s.resetTicket && s.reads.back().generation == s.generation
        && !pastAnswerLimit(s.reads.back().askedMs, s.reads.back().busyAtAsk, now, busyNow(s, now))) {
        mouse.repeat = true;
        return mouse;
    }
    // The device has just cleared itself: reads asked before are stale.
    ++s.generation;
    s.awaitingReset = true;
    s.leftProfiles.clear();
    // Nothing of a mouse that is not the opened one is shown or cleared here.
    if (!mouse.opened)
        return mouse;
    resetKeyDefaultsPending = true;
    resetReadPending = true;
    s.resetArmed = true;
    s.resetPath = mouse.device.path;
    s.resetDefaultsOwed = s.firmwareRun;
    s.resetTicket = askFullReadLocked(s);
    return mouse;
}

void SettingsImage::forgetDevice()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Reads in flight stay listed, so their answers are known as the old device's.
    ++s.generation;
    if (s.resetArmed)
        disarmResetLocked(s);
}

bool SettingsImage::receiverPairedMouse(bool readIt)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The model check of a pairing held over a firmware run is this one.
    s.pairingCheckOwed = false;
    if (!s.bound || s.pairing || s.released)
        return false;
    // The report again while the read and the profile question the last one asked are
    // still on their way and nothing changed since: their answers come after this report,
    // so they are of the mouse paired now.
    const qint64 now = Clock::nowMs();
    if (readIt && s.pairedRead != 0 && s.mouseProfile < 0 && !s.reads.empty() && s.reads.back().id == s.pairedRead
        && s.reads.back().generation == s.generation
        && !pastAnswerLimit(s.reads.back().askedMs, s.reads.back().busyAtAsk, now, busyNow(s, now)))
        return true;
    newBindingLocked(s);
    // Unanswered, the read is lost and owed like any other.
    s.pairedRead = readIt ? askFullReadLocked(s) : 0;
    return true;
}

void SettingsImage::noteProfile(int profile)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (profile >= 0) {
        setMouseProfileLocked(s, profile, false);
        oweProfileReadLocked(s);
    }
    if (!s.sendBackOwed)
        return;
    s.sendBackOwed = false;
    // The mouse has said it changed since the image was taken (its stage or rate asked,
    // a read asked or owed), and the answer has not come: going back, the image would
    // undo that change. The answer, once taken, goes back itself.
    using Part = SettingsImage::DeviceState;
    if (!s.reads.empty() || s.readOwed || s.stateAnswers[int(Part::CurrentStage)].owed
        || s.stateAnswers[int(Part::ReportRate)].owed)
        return;
    // A switch reported first has made the image another profile's.
    sendLocked(s);
}

QVector<FlashDataMap> SettingsImage::otherProfileImages()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    QVector<FlashDataMap> images;
    for (const auto &left : s.leftProfiles)
        if (left.first != s.mouseProfile && !(left.first == s.imageProfile && !s.otherProfile))
            images.append(left.second);
    return images;
}

bool SettingsImage::holdsOtherProfile()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().otherProfile;
}

bool SettingsImage::holdsOpenedDevice()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return boundIsOpened(s) && imageOfBinding(s);
}

bool SettingsImage::holdsReadOfOpenedDevice()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.bound && boundIsOpened(s) && imageOfBinding(s);
}

bool SettingsImage::awaitsResetRead()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.awaitingReset;
}

SettingsImage::CacheImage SettingsImage::imageForCache(FlashDataMap *image)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s) || !imageOfBinding(s))
        return CacheImage::NotOwn;
    if (s.awaitingReset)
        return CacheImage::Cleared;
    if (s.otherProfile)
        return CacheImage::NotOwn;
    *image = flashDataMap;
    return CacheImage::Own;
}

SettingsImage::CallbackScope::CallbackScope()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.callbackStartMs = Clock::nowMs();
}

SettingsImage::CallbackScope::~CallbackScope()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.callbackStartMs >= 0)
        s.busyTotalMs += Clock::nowMs() - s.callbackStartMs;
    s.callbackStartMs = -1;
}

void SettingsImage::reset()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memset(&flashDataMap, 0, sizeof(flashDataMap));
    s.reads.clear();
    s.lost.clear();
    s.leftReads.clear();
    s.resetArmed = false;
    s.resetDefaultsOwed = false;
    s.bound = false;
    s.pairing = false;
    s.released = false;
    s.boundDevice = DeviceAllInfo();
    ++s.binding;
    ++s.profileTurns;
    s.mouseProfile = -1;
    s.owned = false;
    s.imageProfile = -1;
    s.otherProfile = false;
    s.leftProfiles.clear();
    s.awaitingReset = false;
    s.clearSent = false;
    s.readOwed = false;
    s.sendBackOwed = false;
    s.firmwareRun = false;
    s.pairingCheckOwed = false;
    forgetDeviceStateLocked(s);
}
