#include "core/devicelink/SettingsImage.h"

#include "core/devicelink/FirmwareHold.h"
#include "core/devicelink/ImageBinding.h"
#include "core/devicelink/ImageOwnership.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/ReportedChanges.h"
#include "core/devicelink/ResetTracker.h"
#include "core/hub/Globals.h"
#include "core/platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace
{
// The owner's state, one value per job; the rules between them are below, under the lock.
struct State {
    std::mutex lock;
    ImageBinding binding;
    ReadBook book;
    StateQuestions questions;
    ReportedChanges changes;
    FirmwareHold hold;
    ResetTracker resets;
    ImageOwnership owner;
    quint64 pairedRead = 0; // the read a report of a mouse paired to the receiver asked
};

State &state()
{
    static State s;
    return s;
}

qint64 busyNow(const State &s, qint64 now)
{
    return s.book.busyAt(now);
}

void askDeviceStateLocked(State &s, SettingsImage::DeviceState what);

// The bound mouse's image and state are read once it answers, as a lost read is. A
// device in the middle of a firmware run is neither asked nor written to: what its
// reports would have asked is owed so, and read once the run has ended.
void oweFullReadLocked(State &s)
{
    if (s.binding.mouseBound())
        s.book.readOwed = true;
}

// The bound device is gone (pulled out, asleep, out of range) and never answers what it
// was asked before: its reads are dropped, not kept as lost, where each would have the
// answer to a later read taken for its own. Its image and state are owed instead.
void dropUnanswerableReadsLocked(State &s)
{
    s.book.dropAll();
    oweFullReadLocked(s);
}

// Callers hold the lock. The library answers later, on its own thread. A library
// that has let the device go answers nothing: an answer it was already handing over
// as it let go must not ask again, or the read would be owed for ever.
quint64 askFullReadLocked(State &s)
{
    if (s.binding.released)
        return 0;
    if (s.hold.held()) {
        oweFullReadLocked(s);
        return 0;
    }
    // A mouse whose profile is not known yet is asked for it first. Its answer comes
    // ahead of the image, so the image is known as that profile's; a press of the
    // profile button after the mouse answered the read is reported after the image,
    // and then counts as a switch, not as the image's own profile.
    if (s.binding.mouseProfile < 0)
        askDeviceStateLocked(s, SettingsImage::DeviceState::Profile);
    // The reset's own read was lost: this one brings the cleared image instead.
    const bool resetReadLost = s.resets.armed && !s.book.listed(s.resets.ticket);
    const ReadTicket ticket = s.book.ask(Clock::nowMs());
    if (resetReadLost)
        s.resets.ticket = ticket.id;
    s.book.readOwed = false;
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
    if (s.book.currentReads(Clock::nowMs()) < 2 || (s.resets.armed && !s.book.listed(s.resets.ticket)))
        askFullReadLocked(s);
}

void askDeviceStateLocked(State &s, SettingsImage::DeviceState what)
{
    if (s.binding.released)
        return;
    // The image read once the run ends answers the parts, and asks the rest after it.
    if (s.hold.held()) {
        oweFullReadLocked(s);
        return;
    }
    // The same question, asked since our last write and the mouse's last profile turn
    // and not given up, is still on its way. The mouse's reports come in the order it
    // makes them, so its answer comes after whatever made us ask again and answers that
    // too: asking again would only multiply the answers, and the image sent back after
    // each, under a flood.
    const qint64 now = Clock::nowMs();
    const qint64 busy = busyNow(s, now);
    if (s.questions.onItsWay(what, now, busy, s.book.writes, s.binding.profileTurns, s.book.answeredRead))
        return;
    s.questions.asked(what, now, busy, s.book.writes, s.binding.profileTurns, s.book.nextTicket);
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

void disarmResetLocked(State &s)
{
    s.resets.disarm();
    resetKeyDefaultsPending = false;
    resetReadPending = false;
}

// The device a user's write is meant for is the one the library talks to.
bool boundIsOpened(const State &s)
{
    return !s.binding.bound
        || (!s.binding.pairing && ImageBinding::sameDevice(s.binding.device, OpenedDevice::snapshot()));
}

// The image was read from the bound device since it was bound.
bool imageOfBinding(const State &s)
{
    return s.owner.ofBinding(s.binding.bound, s.binding.id);
}

// The image is the bound mouse's, of the profile it has now, and nothing cleared it since.
bool imageCurrent(const State &s)
{
    return !s.owner.otherProfile && !s.resets.awaitingRead && imageOfBinding(s);
}

bool deviceAnswers(const State &s)
{
    return UsbFinderC_GetDeviceOnLine(
        s.binding.bound ? s.binding.device.path.toUtf8().constData() : devicePath.constData());
}

// Our clear of the bound mouse awaits its report.
bool clearAwaitedLocked(const State &s)
{
    return s.resets.clearAwaited(s.binding.id);
}

// Reads unanswered past the limit are lost, and a read is owed (ReadBook). A reset stays
// armed over a lost read: the read asked again brings its image. Our clear's report is
// lost likewise: the mouse may have cleared itself without saying so, and its image is
// owed. A change left to reads of which none is on its way now is owed its own re-read.
void dropLostReadsLocked(State &s)
{
    const qint64 now = Clock::nowMs();
    s.book.giveUpOverdue(now);
    s.changes.readsLeft(s.book.reads);
    if (s.resets.clearReportLost(s.binding.id, now, busyNow(s, now))) {
        s.resets.clearSent = false;
        if (s.binding.mouseBound())
            s.book.readOwed = true;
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
    if (s.questions.takeAnswer(what, s.book.writes, s.binding.profileTurns)) {
        s.changes.partAnswered(what);
        return true;
    }
    askDeviceStateLocked(s, what);
    return false;
}

// A pass of the worker is asked for or under way: if it attaches it asks a full read, so a
// read owed is left to it, and the two are one read however late the worker thread gets
// to it. One that ends without attaching leaves the read owed to the online check.
bool passAsksTheReadLocked(const State &s)
{
    return s.book.passesUnderWay > 0;
}

// The mouse was out of reach, or its read was lost, and may have changed meanwhile (its
// own buttons, another computer): the image held is not written back over it. Its read
// is asked at once (or by the pass under way), so the user's next try finds the mouse's
// own image.
bool refusedForOwedReadLocked(State &s)
{
    if (!s.book.readOwed)
        return false;
    if (s.book.reads.empty() && !clearAwaitedLocked(s) && !passAsksTheReadLocked(s))
        askFullReadLocked(s);
    return true;
}

// The image as it stands to its own device, when it is that mouse's for its profile.
bool sendLocked(State &s)
{
    return !s.hold.held() && imageCurrent(s) && !s.changes.changeUnread()
        && ProtocolDataUpdate(&flashDataMap);
}

bool patchLocked(State &s, const std::function<void(FlashDataMap &)> &change)
{
    if (!imageCurrent(s))
        return false;
    change(flashDataMap);
    ++s.book.generation;
    return true;
}

// A change of the mouse's profile: reads asked before answer with the old one.
void setMouseProfileLocked(State &s, int profile, bool switchedByUs)
{
    const bool changed = s.binding.mouseProfile >= 0 ? profile != s.binding.mouseProfile : switchedByUs;
    if (changed) {
        ++s.book.generation;
        ++s.binding.profileTurns;
    }
    s.binding.mouseProfile = profile;
    if (s.owner.imageProfile < 0 && !changed) {
        // The image was read before the mouse first named its profile.
        s.owner.imageProfile = profile;
        return;
    }
    s.owner.profileLeft(profile, flashDataMap, s.binding.id, s.resets.awaitingRead);
}

// The image is of another profile than the mouse's: its own is owed, and read at the
// next check. The mouse's report of a switch is not waited for; it may be lost.
void oweProfileReadLocked(State &s)
{
    if (s.owner.otherProfile && s.book.reads.empty() && s.binding.mouseBound())
        s.book.readOwed = true;
}

// The binding ends with these reads unanswered: they are kept with its device, whose
// late answers to them are then known as such if it is bound again in time.
void keepReadsOfBindingLeftLocked(State &s, const std::deque<ReadTicket> &unanswered)
{
    if (!s.binding.bound || s.binding.pairing)
        return;
    s.book.keepLeft(s.binding.device, unanswered, Clock::nowMs());
}

// Reads in flight and the image belong to the device bound before.
void newBindingLocked(State &s)
{
    s.binding.next();
    ++s.book.generation;
    s.owner.otherProfile = false;
    s.owner.leftProfiles.clear();
    s.book.readOwed = false;
    s.owner.sendBackOwed = false;
    s.pairedRead = 0;
    s.hold.pairingCheckOwed = false;
    s.book.lost.clear();
    s.questions.forgetAll();
    s.changes.forget();
    if (s.resets.armed)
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
    if (!s.binding.mouseBound() || !ImageBinding::sameDevice(s.binding.device, bound)) {
        // The same mouse bound again, straight away or after other devices, may still
        // answer, ahead of the reads asked now, the reads asked before it was let go: they
        // stay given up as lost, so their answer is not taken for a newer read's.
        keepReadsOfBindingLeftLocked(s, s.book.lost);
        // The window follows the mouse to another path (its cable) without letting the
        // device go: the library's handle to the old path closes here. Kept for this
        // binding, each read would have the answer to a later one taken for its own, and
        // every later change cost one read more; they go with the old path.
        if (s.binding.mouseBound() && s.binding.device.path != bound.path) {
            keepReadsOfBindingLeftLocked(s, s.book.reads);
            s.book.reads.clear();
        }
        newBindingLocked(s);
        s.book.lost = s.book.takeLeftBy(bound, Clock::nowMs());
    }
    s.binding.bound = true;
    s.binding.pairing = false;
    s.binding.released = false;
    s.binding.device = bound;
    return UsbServerC_Start(path.constData(), path.constData(), callback);
}

bool SettingsImage::bindForPairing(const QByteArray &path, DeviceEventCallback callback)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    keepReadsOfBindingLeftLocked(s, s.book.lost);
    newBindingLocked(s);
    s.binding.bound = true;
    s.binding.pairing = true;
    s.binding.released = false;
    s.binding.device = DeviceAllInfo();
    s.binding.device.path = QString::fromUtf8(path);
    return UsbServerC_Start(path.constData(), path.constData(), callback);
}

void SettingsImage::release()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    UsbServer_Exit();
    s.binding.released = true;
    // Nothing is asked or owed once the device is let go; reads unanswered are given up
    // as lost, for the device bound again (bind).
    s.book.giveUpAll();
    s.book.readOwed = false;
    s.owner.sendBackOwed = false;
    s.hold.pairingCheckOwed = false;
    s.questions.forgetAll();
    s.changes.forget();
    ++s.book.generation;
    if (s.resets.armed)
        disarmResetLocked(s);
}

quint64 SettingsImage::bindingId()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.binding.id;
}

quint64 SettingsImage::profileId()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.binding.profileTurns;
}

bool SettingsImage::released()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.binding.released;
}

DeviceAllInfo SettingsImage::boundDevice()
{
    State &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.binding.bound)
            return s.binding.device;
    }
    return OpenedDevice::snapshot();
}

bool SettingsImage::rebindAfterPairing(const QByteArray &path, DeviceEventCallback callback)
{
    State &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.owner.owned = false;
        ++s.book.generation;
    }
    const bool started = bind(path, OpenedDevice::snapshot(), callback);
    // A mouse away (asleep, or not paired after all) owes the read: the pairing's binding
    // dropped the one owed before it. So does one while a pass of the worker is under way,
    // which asks it.
    const bool online = UsbFinderC_GetDeviceOnLine(path.constData());
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (online && passAsksTheReadLocked(s)) {
            oweFullReadLocked(s);
            return started;
        }
    }
    requestFullRead(online);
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
    return !s.hold.pairingCheckOwed && answeredLocked(s, what) && patchLocked(s, change);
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
    if (s.changes.writeCarriesUnreadChange(change, shownPart))
        return SendResult::Refused;
    const FlashDataMap before = flashDataMap;
    change(flashDataMap);
    if (!ProtocolDataUpdate(&flashDataMap)) {
        flashDataMap = before;
        return SendResult::Failed;
    }
    ++s.book.generation;
    ++s.book.writes;
    // Every part the mouse said it changed was set whole by the user (or the write was
    // refused): the mouse holds what the image holds there now.
    s.changes.forget();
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
    return !s.book.readOwed && sendLocked(s);
}

void SettingsImage::sendOnceProfileNamed()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.owner.sendBackOwed = true;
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
    ++s.book.generation;
    ++s.book.writes;
    // The whole image is the user's now: nothing the mouse held before stays.
    s.changes.forget();
    return SendResult::Sent;
}

bool SettingsImage::switchProfile(int profile)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s) || s.hold.pairingCheckOwed || !UsbServer_SetCurrentConfig(uint8_t(profile & 0xFF)))
        return false;
    ++s.book.writes;
    setMouseProfileLocked(s, profile & 0xFF, true);
    oweProfileReadLocked(s);
    return true;
}

bool SettingsImage::clearDeviceSettings()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s) || s.hold.pairingCheckOwed || !UsbServer_SetClearSetting())
        return false;
    // A write from now on would put the cleared settings back.
    ++s.book.generation;
    ++s.book.writes;
    s.resets.awaitingRead = true;
    const qint64 now = Clock::nowMs();
    s.resets.clearSentOver(s.binding.id, now, busyNow(s, now));
    s.binding.mouseProfile = -1;
    ++s.binding.profileTurns;
    // Every profile goes back to the factory values.
    s.owner.leftProfiles.clear();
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
    s.book.readOwed = true;
}

void SettingsImage::holdForFirmwareRun(bool running)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.hold.firmwareRun = running;
    // The run may change the mouse or its receiver: their image and state are read anew.
    if (!running)
        oweFullReadLocked(s);
}

bool SettingsImage::oweForFirmwareRun()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // A mouse paired during the run is asked nothing either until its model is known.
    const bool held = s.hold.held();
    if (held)
        oweFullReadLocked(s);
    return held;
}

bool SettingsImage::holdPairingForFirmwareRun()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.hold.firmwareRun)
        return false;
    if (s.binding.mouseBound()) {
        s.hold.pairingCheckOwed = true;
        oweFullReadLocked(s);
    }
    return true;
}

bool SettingsImage::pairingCheckOwed()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.hold.checkDue();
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
    s.questions.dropPartQuestions();
}

void SettingsImage::askAgainForLostReads()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    dropLostReadsLocked(s);
    // A mouse asleep or out of range sends nothing it was asked before, not even once it
    // is back; its read is asked once it answers again. Not while the library's thread is
    // held in our callback: an answer sent before the mouse went may be waiting behind it.
    const bool readsOnTheirWay = s.book.onTheirWay();
    if ((readsOnTheirWay || s.questions.partQuestionsOnTheirWay()) && s.binding.mouseBound()
        && !s.book.inCallback() && boundIsOpened(s) && !deviceAnswers(s)) {
        if (readsOnTheirWay)
            dropUnanswerableReadsLocked(s);
        s.questions.dropPartQuestions();
    }
    // While our clear awaits its report the mouse may not have cleared itself yet: its
    // image then would be the settings the clear removed.
    if (s.book.readOwed && s.book.reads.empty() && s.binding.bound && !clearAwaitedLocked(s)
        && !passAsksTheReadLocked(s) && boundIsOpened(s) && deviceAnswers(s))
        askFullReadLocked(s);
    // A full read on its way, or owed to a pass that asks it, asks for the state again
    // when it arrives.
    const bool readComing = !s.book.reads.empty() || (s.book.readOwed && passAsksTheReadLocked(s));
    if (readComing || !s.binding.bound || !boundIsOpened(s) || !deviceAnswers(s))
        return;
    const qint64 now = Clock::nowMs();
    const qint64 busy = busyNow(s, now);
    for (int i = 0; i < StateQuestions::KindCount; ++i) {
        if (s.questions.overdue(DeviceState(i), now, busy))
            askDeviceStateLocked(s, DeviceState(i));
    }
}

void SettingsImage::passUnderWay(bool underWay)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Never below nought: reset() may have forgotten a pass that was under way.
    s.book.passesUnderWay = underWay ? s.book.passesUnderWay + 1 : std::max(0, s.book.passesUnderWay - 1);
}

bool SettingsImage::mouseChangedSettings()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.binding.mouseBound()
        && s.changes.settingsReported(s.book, Clock::nowMs(), boundIsOpened(s) && !s.hold.held());
}

bool SettingsImage::settingsChangeLostItsRead()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    dropLostReadsLocked(s);
    return s.changes.takeRereadHandedBack();
}

bool SettingsImage::settingsChangeNeedsItsOwnRead()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return !s.binding.mouseBound() || s.changes.rereadStillNeeded(s.book);
}

void SettingsImage::mouseChangedPart(DeviceState what)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    askDeviceStateLocked(s, what);
    if (StateQuestions::imagePart(what) && s.binding.mouseBound())
        s.changes.partReported(what, s.book);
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
    return !s.book.reads.empty() || s.book.readOwed || s.questions.anyOwed();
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
    const bool lateAnswer = !s.book.lost.empty();
    const ReadTicket late = lateAnswer ? s.book.lost.front() : ReadTicket {};
    if (lateAnswer)
        s.book.lost.pop_front();
    if (s.book.reads.empty()) {
        // Nobody waits for it: which device, profile or change it answers is unknown.
        if (forOpened && !imageCurrent(s))
            askAgainForStaleAnswerLocked(s);
        return result;
    }
    const ReadTicket ticket = s.book.reads.front();
    s.book.reads.pop_front();
    s.book.answeredRead = std::max(s.book.answeredRead, lateAnswer ? late.id : ticket.id);
    if (lateAnswer) {
        // The read taken here may answer yet, ahead of the reads asked after it.
        s.book.lost.push_back(ticket);
        // What the mouse held before a later change, maybe: read again.
        if (late.generation != s.book.generation && forOpened) {
            askAgainForStaleAnswerLocked(s);
            return result;
        }
    }

    if (ticket.generation != s.book.generation || !forOpened) {
        // Older than the image, or of another device: taking it would undo a change the
        // device already has, or show and write back another mouse's settings.
        if (!forOpened) {
            if (s.resets.armed && ticket.id == s.resets.ticket)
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
    if (s.hold.held()) {
        oweFullReadLocked(s);
        return result;
    }

    result.accepted = true;
    result.device = s.binding.bound ? s.binding.device : OpenedDevice::snapshot();
    if (s.resets.armed) {
        result.afterReset = ticket.id == s.resets.ticket && result.device.path == s.resets.path;
        result.resetDefaultsOwed = result.afterReset && s.resets.defaultsOwed;
        if (!result.afterReset)
            disarmResetLocked(s); // another read came first: the reset's read is lost
        s.resets.disarm();
    }
    flashDataMap = image;
    s.questions.answeredByImage(lateAnswer ? late.id : ticket.id);
    s.changes.answeredByImage(lateAnswer ? late.id : ticket.id);
    s.owner.take(s.binding.id, s.binding.mouseProfile);
    s.resets.awaitingRead = false;
    // Reports keep their order: the report of a clear sent over an earlier binding that
    // has not come before this binding's own image never comes, and a reset reported
    // from now on is a new one.
    if (s.resets.clearSent && s.resets.clearBinding != s.binding.id)
        s.resets.clearSent = false;
    return result;
}

SettingsImage::ResetMouse SettingsImage::armFactoryReset()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    ResetMouse mouse;
    mouse.duringFirmwareRun = s.hold.firmwareRun;
    // The report of a clear sent over an earlier binding comes, if at all, while that
    // binding was being let go: one that never came must not take a later reset's
    // report for its own, as late as a lost read's answer may still come.
    const qint64 now = Clock::nowMs();
    const bool clearOfEarlierBinding = s.resets.clearOfEarlierBinding(s.binding.id, now, busyNow(s, now));
    s.resets.clearSent = false;
    if (clearOfEarlierBinding)
        return mouse;
    mouse.known = true;
    mouse.opened = boundIsOpened(s);
    mouse.device = s.binding.bound ? s.binding.device : OpenedDevice::snapshot();
    mouse.windowsMouse = !s.binding.pairing;
    // The report again while the read the last one asked is still on its way and nothing
    // changed since: the mouse reports in order, so that read's answer comes after this
    // report and brings the cleared image already.
    const std::deque<ReadTicket> &reads = s.book.reads;
    if (mouse.opened && s.resets.armed && s.resets.path == mouse.device.path && !reads.empty()
        && reads.back().id == s.resets.ticket && reads.back().generation == s.book.generation
        && !ReadBook::pastAnswerLimit(reads.back().askedMs, reads.back().busyAtAsk, now, busyNow(s, now))) {
        mouse.repeat = true;
        return mouse;
    }
    // The device has just cleared itself: reads asked before are stale.
    ++s.book.generation;
    s.resets.awaitingRead = true;
    s.owner.leftProfiles.clear();
    // Nothing of a mouse that is not the opened one is shown or cleared here.
    if (!mouse.opened)
        return mouse;
    resetKeyDefaultsPending = true;
    resetReadPending = true;
    s.resets.armed = true;
    s.resets.path = mouse.device.path;
    s.resets.defaultsOwed = s.hold.firmwareRun;
    s.resets.ticket = askFullReadLocked(s);
    return mouse;
}

void SettingsImage::forgetDevice()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Reads in flight stay listed, so their answers are known as the old device's.
    ++s.book.generation;
    if (s.resets.armed)
        disarmResetLocked(s);
}

bool SettingsImage::receiverPairedMouse(bool readIt, const std::function<void()> &beforeAsking)
{
    State &s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    // The model check of a pairing held over a firmware run is this one.
    s.hold.pairingCheckOwed = false;
    if (!s.binding.mouseBound())
        return false;
    // The report again while the read and the profile question the last one asked are
    // still on their way and nothing changed since: their answers come after this report,
    // so they are of the mouse paired now.
    const qint64 now = Clock::nowMs();
    const std::deque<ReadTicket> &reads = s.book.reads;
    if (readIt && s.pairedRead != 0 && s.binding.mouseProfile < 0 && !reads.empty()
        && reads.back().id == s.pairedRead && reads.back().generation == s.book.generation
        && !ReadBook::pastAnswerLimit(reads.back().askedMs, reads.back().busyAtAsk, now, busyNow(s, now)))
        return true;
    newBindingLocked(s);
    if (beforeAsking) {
        const quint64 binding = s.binding.id;
        // Out of the lock: what it clears goes to the pages, which read the image.
        guard.unlock();
        beforeAsking();
        guard.lock();
        // Bound again meanwhile (the report once more, another device, a pairing of
        // ours) or let go: that binding asks for its own.
        if (s.binding.id != binding || !s.binding.mouseBound())
            return true;
    }
    // A pass of the worker asks it, for the mouse paired now.
    if (readIt && passAsksTheReadLocked(s)) {
        oweFullReadLocked(s);
        return true;
    }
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
    if (!s.owner.sendBackOwed)
        return;
    s.owner.sendBackOwed = false;
    // The mouse has said it changed since the image was taken (its stage or rate asked,
    // a read asked or owed), and the answer has not come: going back, the image would
    // undo that change. The answer, once taken, goes back itself.
    if (!s.book.reads.empty() || s.book.readOwed || s.questions.owed(DeviceState::CurrentStage)
        || s.questions.owed(DeviceState::ReportRate))
        return;
    // A switch reported first has made the image another profile's.
    sendLocked(s);
}

QVector<FlashDataMap> SettingsImage::otherProfileImages()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.owner.otherProfileImages(s.binding.mouseProfile);
}

bool SettingsImage::holdsOtherProfile()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().owner.otherProfile;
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
    return s.binding.bound && boundIsOpened(s) && imageOfBinding(s);
}

bool SettingsImage::awaitsResetRead()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.resets.awaitingRead;
}

SettingsImage::CacheImage SettingsImage::imageForCache(FlashDataMap *image)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!boundIsOpened(s) || !imageOfBinding(s))
        return CacheImage::NotOwn;
    if (s.resets.awaitingRead)
        return CacheImage::Cleared;
    if (s.owner.otherProfile)
        return CacheImage::NotOwn;
    *image = flashDataMap;
    return CacheImage::Own;
}

SettingsImage::CallbackScope::CallbackScope()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.book.callbackStarted(Clock::nowMs());
}

SettingsImage::CallbackScope::~CallbackScope()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.book.callbackEnded(Clock::nowMs());
}

void SettingsImage::reset()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memset(&flashDataMap, 0, sizeof(flashDataMap));
    s.book.reads.clear();
    s.book.lost.clear();
    s.book.leftReads.clear();
    s.book.readOwed = false;
    s.book.passesUnderWay = 0;
    s.resets.armed = false;
    s.resets.defaultsOwed = false;
    s.resets.awaitingRead = false;
    s.resets.clearSent = false;
    s.binding.bound = false;
    s.binding.pairing = false;
    s.binding.released = false;
    s.binding.device = DeviceAllInfo();
    s.binding.next();
    s.owner.owned = false;
    s.owner.imageProfile = -1;
    s.owner.otherProfile = false;
    s.owner.leftProfiles.clear();
    s.owner.sendBackOwed = false;
    s.hold = FirmwareHold();
    s.questions.forgetAll();
    s.changes.forget();
}
