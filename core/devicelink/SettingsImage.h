#pragma once

#include "core/devicelink/ReadBook.h"
#include "core/devicelink/StateQuestions.h"
#include "core/hub/DeviceAllInfo.h"
#include "hidusb/FlashDataMap.h"
#include "hidusb/HIDUsb.h"

#include <QString>
#include <QVector>
#include <functional>

// The one owner of the global settings image flashDataMap. Every change and every
// stable copy goes through here under one lock, from whichever thread: the settings
// writers and the import on the GUI thread, the device-event dispatcher on the
// library thread. No signal is emitted and no slot is waited for while the lock is
// held, so a page slot may call a writer while the library thread waits on it.
//
// An image belongs to the device and the profile it was read from. The owner knows
// which device the library is bound to (bind), which profile that mouse named last,
// and whose image it holds; it accepts, writes back and lets writers change an image
// only when all three agree and the bound device is the opened one. Everything else
// is refused, so a write never lands on another mouse or profile.
//
// Full reads are remembered in the order asked, each with the binding and the
// generation of the image at the time. A full image that answers a read asked before
// a later change (a write, a partial report, a profile switch, a factory reset,
// another binding) is stale: it is dropped and the image read again. An answer that
// no read is waiting for is dropped too. A read given up as lost may still answer
// late, ahead of the reads asked after it: an answer is taken for a newer read only
// when nothing changed since the lost one was asked, and read again otherwise.
//
// The state is kept in one value per job (ImageBinding, ReadBook, StateQuestions,
// ReportedChanges, FirmwareHold, ResetTracker, ImageOwnership), each testable alone; the
// rules that join them, the device library and the lock are here.
class SettingsImage
{
public:
    // A copy no other thread changes halfway.
    static FlashDataMap snapshot();

    // Binds the library to device at path (UsbServerC_Start). Reads and the image of
    // another device, or of this one before a release, no longer count once it is bound.
    // Reads on their way through another path bound until now, with no release between (the
    // mouse followed to its cable), are dropped: the handle they went through is closed.
    // Reads the device left unanswered when it was let go, also with other devices bound
    // since, count as lost: the device may still answer them, and such an answer is not
    // taken for a read asked now.
    static bool bind(const QByteArray &path, const DeviceAllInfo &device, DeviceEventCallback callback);
    // The device the library is bound to; the opened device while nothing was bound
    // through bind().
    static DeviceAllInfo boundDevice();
    // Changes whenever another device is bound: what was fixed under one binding is not
    // for the device of the next.
    static quint64 bindingId();
    // Changes whenever the bound mouse takes another profile, clears its settings or
    // another device is bound: what was fixed for the keys of one profile is not for the
    // keys of the next.
    static quint64 profileId();
    // The window has let the bound device go (release()) and bound none since.
    static bool released();
    // Ends the library's binding (UsbServer_Exit) as the window leaves the device: the
    // reads and questions on their way can no longer be answered, so none is awaited or
    // asked again.
    static void release();
    // Binds the library to the receiver at path for a pairing, with the pairing's own
    // callback. The receiver may talk to another mouse afterwards: from now on no image
    // is taken, written back or written to until a device is bound again (bind,
    // rebindAfterPairing).
    static bool bindForPairing(const QByteArray &path, DeviceEventCallback callback);
    // Binds the opened device again after a pairing: the receiver may talk to another
    // mouse now, so the image is no longer taken as its own and is read anew (owed while a
    // pass of the worker is under way, which asks it: passUnderWay).
    static bool rebindAfterPairing(const QByteArray &path, DeviceEventCallback callback);

    // A change reported by the bound device; false when the image is not that
    // device's (nothing is changed then). Newer than every full read asked so far.
    static bool patch(const std::function<void(FlashDataMap &)> &change);

    // Refused: the image is not the opened device's, or not of the profile the mouse
    // has now (its own image is on the way), or the mouse said it changed what the write
    // would send back (mouseChangedSettings, mouseChangedPart) and that is not read yet.
    enum class SendResult { Sent, Failed, Offline, Refused };
    // A user's write to the opened device: changes the image and sends it whole. A
    // refused or failed send puts every byte back.
    static SendResult patchAndSend(const std::function<void(FlashDataMap &)> &change);
    // Sends the image as it stands to its own device; false when refused, also while
    // the mouse's read is owed (it may have changed out of our sight).
    static bool send();
    // Sends a full image just taken back to the mouse once it has named its profile
    // since (noteProfile): a press of its profile button while the image was on its
    // way is reported after the image, and the image must not go to the new profile.
    // Nor while a read, or the stage or rate the mouse said it changed, is unanswered.
    static void sendOnceProfileNamed();
    // Sends image whole to the opened device and, once the device took it, makes it
    // the image.
    static SendResult replaceAndSend(const FlashDataMap &image);

    // Switches the opened mouse to profile (UsbServer_SetCurrentConfig); false when the
    // library is bound to another device or the mouse refused. On success the image is
    // of another profile until the new profile's image arrives.
    static bool switchProfile(int profile);
    // Clears the opened mouse's settings (UsbServer_SetClearSetting); false when the
    // library is bound to another device or the mouse refused. On success the image is
    // no longer the mouse's until the reset's read arrives.
    static bool clearDeviceSettings();

    // Asks the device for the whole image (UsbServer_ReadAllFlashData). An offline
    // device gives no answer: its read is not waited for, but owed, and asked again
    // once the device answers.
    static void requestFullRead(bool online = true);

    // A firmware run flashes the opened mouse or its receiver from now on (true) or has
    // ended (false). While it runs nothing is asked of the mouse and no image goes back to
    // it, whatever its reports would ask: the questions are owed as one full read, asked
    // once the run has ended, as a lost read is. The run's end owes that read in any case:
    // the run may have changed the mouse or its receiver.
    static void holdForFirmwareRun(bool running);
    // True while a firmware run flashes, or a mouse paired during it waits for its model
    // check: a report that would ask the device asks nothing, and the full read owed for
    // the run's end asks it instead.
    static bool oweForFirmwareRun();
    // The bound receiver reports a mouse paired to it (event 6) while a firmware run
    // flashes: true, and the report's model check (the receiver's identity answer) is owed
    // with the run's full read. Until it is made (pairingCheckOwed, then
    // receiverPairedMouse) nothing is asked of the mouse behind the receiver, no image is
    // taken from it or written to it, and no profile or clear goes to it: it may be a
    // mouse of another model. False outside a run.
    static bool holdPairingForFirmwareRun();
    // A pairing reported during a run waits for its model check, and no run flashes now.
    static bool pairingCheckOwed();

    // The bound mouse may have changed out of reach (pulled out, or a firmware run):
    // its image and state are owed, and read once it answers, as a lost read is.
    static void oweFullRead();
    // The bound device was pulled out: it answers nothing it was asked before. Its reads
    // on their way are dropped, not kept as lost for when it is back, where each would
    // have the answers to later reads taken for the read before their own; its full
    // read is owed. Its questions about parts of the image go the same way, still owed.
    static void deviceWentAway();

    // A read the opened mouse never answered (a lost report) is asked again, at once or
    // once the mouse answers again: otherwise the pages would go on showing what they
    // had (the device cache, the settings before a factory reset) while the image
    // refuses every write, or miss a change made on the mouse. Called now and then;
    // nothing is asked while another read is on its way, a pass of the worker is under
    // way (passUnderWay), the mouse is off line or our clear awaits its report. The same
    // for the device state asked after an image. Reads and questions about parts of the
    // image on their way to a mouse found off line are dropped: it never answers them.
    // The questions stay owed.
    static void askAgainForLostReads();
    // A pass of the worker is asked for or under way (true), or has ended (false). A pass
    // that attaches asks a full read, whenever the worker thread gets to it: until the pass
    // ends, a read owed is left to it (the online check, the reset's wait and a refused
    // write ask none, and a mouse paired meanwhile, by the receiver's report or by a pairing
    // of ours, owes its read), so the two are one read.
    // A pass that ends without attaching leaves it owed, asked by the next online check.
    static void passUnderWay(bool underWay);

    // What the pages show beside the image, read after each full image (the battery,
    // the firmware version and the active profile), and the parts of the image the
    // mouse says it changed by itself. Each question is asked again, like a full read,
    // when its answer is lost; a full image answers the parts of the image.
    using DeviceState = StateQuestions::Kind;
    static void askDeviceState(DeviceState what);
    // patchAndSend for a write built on a part of the image as the window shows it (the
    // current stage a stage count moves into its last place, or sends again): refused
    // while the mouse said it changed that part and it is not read yet, also when the
    // write sets it whole, since the value it sets comes from the part before the change.
    static SendResult patchAndSend(const std::function<void(FlashDataMap &)> &change, DeviceState shownPart);
    // The battery, the version and the profile, after a full image.
    static void askDeviceState();
    // The bound mouse reports that its settings changed out of our sight (its own buttons,
    // another computer): until a full image that brings the change is taken (the mouse
    // reports in order, so the answer to a read on its way now or asked later was made after
    // the change; not a late answer taken in the name of a read given up before), the image
    // is what it held before, and no write or send-back goes out from it. The re-read is the
    // caller's, unless this returns true: a full read on its way, with none given up ahead
    // of it, is answered after the report, and brings the change.
    static bool mouseChangedSettings();
    // The re-read of a settings change put off by the re-read throttle is still the only
    // read that would bring it, and the caller asks it now: false when an image has brought
    // it already (the profile's read the profile button owes, asked after the report) or a
    // read asked after the report is on its way, which the re-read is then left to. A read
    // owed is asked by the re-read pass as its own (see passUnderWay), so it needs no
    // exception here. True for a mouse not bound, whose change nothing keeps, and for a
    // change whose reads it was left to were lost (settingsChangeLostItsRead).
    static bool settingsChangeNeedsItsOwnRead();
    // Once for a settings change whose re-read was left to reads on their way (by
    // mouseChangedSettings or settingsChangeNeedsItsOwnRead) none of which is on its way
    // any more, the change still unread: given up as lost (the reads past the answer limit
    // are given up here), dropped for a mouse away, or answered in the name of a read older
    // than the change. The change is then owed its own re-read, with its wait: a read asked
    // silently meanwhile (by the online check, for the read owed) does not stand in for it.
    static bool settingsChangeLostItsRead();
    // The same for one part of the image (its stage or rate button, its lights), which is
    // asked for at once: a write that does not set that part whole is refused until the
    // part's next answer or a full image that brings the change is taken. Other state is
    // only asked for.
    static void mouseChangedPart(DeviceState what);
    // The bound device's report of one of them, asked for or not. False for the answer
    // about a part of the image asked before a later write of ours or another profile:
    // the mouse answered with what it had before, so the answer is not taken and is
    // asked again. The answers name no question: one is taken for the oldest question of
    // its kind not answered yet, so a question given up and asked again after a write is
    // not answered by what the mouse said to the question given up.
    static bool deviceStateAnswered(DeviceState what);
    // deviceStateAnswered, then patch for an answer taken, under one hold of the image:
    // a write between the two would be undone by the older answer.
    static bool patchAnswer(DeviceState what, const std::function<void(FlashDataMap &)> &change);
    // A full read or a device state question is on its way, or owed after a loss.
    static bool awaitsAnswers();

    struct FullImage {
        bool accepted = false;
        // The answer to the read of a factory reset of this very mouse.
        bool afterReset = false;
        // That reset was reported during a firmware run: the receiver's factory options
        // were not written then and go now.
        bool resetDefaultsOwed = false;
        // The device the image came from.
        DeviceAllInfo device;
    };
    // A decoded full image from the bound device. A stale one, one of a device that is
    // not the opened one, or one answered during a firmware run (then owed) leaves the
    // image alone; a current one replaces it.
    static FullImage takeFullImage(const FlashDataMap &image);

    struct ResetMouse {
        bool known = false; // false: the clear went to a device bound before
        bool opened = false; // the reset mouse is the opened device
        // The opened mouse reported its clear again while the read its last report asked
        // is still on its way: nothing more is asked, written or shown for it.
        bool repeat = false;
        // Reported while a firmware run flashes the mouse or its receiver: nothing may be
        // written to them now. The opened mouse's defaults go with the reset's read, asked
        // once the run has ended.
        bool duringFirmwareRun = false;
        // The reset mouse is the one the window bound as its opened mouse (not a receiver
        // bound for a pairing), shown still or let go since: the window's leaving may have
        // saved its settings as the model's cache.
        bool windowsMouse = false;
        DeviceAllInfo device;
    };
    // Event 9. It is the bound mouse's unless the clear command went to a device bound
    // before, whose late report this is. For the opened mouse it arms
    // resetKeyDefaultsPending and resetReadPending for the answer to the read asked now,
    // and asks for it.
    static ResetMouse armFactoryReset();
    // Another device was opened: its reads and a reset of the old one no longer apply.
    static void forgetDevice();
    // The bound receiver reports a mouse paired to it (event 6) outside a pairing of
    // ours: one the pairing dialog left running when it closed. The mouse behind it may
    // be another now, so the image, its reads and what was asked of the old mouse are
    // dropped as for a new binding, and the image is read again unless readIt is false
    // (a mouse of another model, which the window leaves); while a pass of the worker is
    // under way that read is owed, the pass's own (passUnderWay). A pairing held over a
    // firmware run waits for nothing more once this is called. False when no mouse of ours
    // is bound.
    // beforeAsking runs once the old mouse is let go and before the new one is asked
    // anything, outside the lock (not for a repeat of the report, whose questions are on
    // their way): what it clears of the old mouse cannot land on the new one's answers.
    static bool receiverPairedMouse(bool readIt, const std::function<void()> &beforeAsking = {});

    // The bound mouse names its active profile (event 14; -1: it keeps no profiles). A
    // profile other than the one the image was read from makes the image stale until
    // the next full read; the same one lets a full image owed back go.
    static void noteProfile(int profile);
    static bool holdsOtherProfile();
    // The image last held of each other profile of the bound mouse, with what was written
    // to it, for the profiles it has left since it was bound (a clear forgets them all):
    // what their keys hold as far as the window has seen.
    static QVector<FlashDataMap> otherProfileImages();
    // The image is the opened device's, read since it was bound (of any profile); an
    // export writes it as that device's settings once it is of the profile the mouse has.
    static bool holdsOpenedDevice();
    // The same, once a device is bound and its image read: false while nothing is bound,
    // when holdsOpenedDevice() says yes to any image.
    static bool holdsReadOfOpenedDevice();
    // A clear of the mouse's settings (ours or its own) has not been followed by a full
    // image yet: whatever the pages show was read before it.
    static bool awaitsResetRead();

    // What the model's device cache may take of the image. Own: the image (copied into
    // *image) is the opened mouse's, read since it was bound, of the profile the mouse has
    // now, and nothing cleared it since. Cleared: that mouse has reset itself and its new
    // image is not read yet, so it holds none of the settings the image has. NotOwn: the
    // image is another device's, read before this binding, or of a profile the mouse has
    // left.
    enum class CacheImage { Own, Cleared, NotOwn };
    static CacheImage imageForCache(FlashDataMap *image);

    // A read unanswered this long (at full length: TimeScale) is lost. Time the application
    // held the library's thread in a callback does not count: the answer could not be
    // delivered then.
    static constexpr qint64 ReadAnswerLimitMs = ReadBook::AnswerLimitMs;

    // Marks the device-event callback's run on the library thread.
    class CallbackScope
    {
    public:
        CallbackScope();
        ~CallbackScope();
        CallbackScope(const CallbackScope &) = delete;
        CallbackScope &operator=(const CallbackScope &) = delete;
    };

    // Empties the image and forgets reads, resets, profiles and the binding.
    static void reset();
};
