#pragma once

#include "Settle.h"
#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <QList>

class DialogMain;
class ModalButler;
class QComboBox;

// The receiver and its two mice of the suites whose dialogs wait for the user while the
// mouse and the window go on, what they store, and the changes that may come meanwhile.
// Each change returns once the window has handled it; a failed check fails the running
// test and returns early, with `log` in its message.
namespace WhileDialogWaits
{
extern const QByteArray Receiver;
extern const QByteArray MouseId;
// A mouse of the same model, paired to the receiver in the mouse's place now and then.
extern const QByteArray OtherMouseId;
// The mouse's cable.
extern const QByteArray Cable;
const int Profiles = 4;

// A profile as the mouse stores it (0xEE where it stores nothing).
FlashDataMap storedProfile(int profile, const QByteArray &mouse = MouseId);
// What the mouse behind the receiver holds for its active profile.
FlashDataMap storedNow();
// Every profile of both mice.
QList<FlashDataMap> everyProfile();

// The one settle's rule here: the window holds what the mouse behind the receiver holds.
SettleRule settleRule();
// Everything asked has been answered and the window shows what the mouse holds.
void settle(const QByteArray &log);
// A click on the receiver's one tile, until the window shows it.
void openTheReceiver(ModalButler *butler);

// Start-up with the receiver listed, opened and settled; the offline notice answered.
void startOnTheReceiver(DialogMain **top, ModalButler *butler, const QByteArray &log);
// The first mouse paired to the receiver again, and the window told when it shows the
// receiver.
void firstMouseBack(const QByteArray &log);

// What may happen while a dialog waits. A suite meets some of them; the last three
// (after Pulled) each suite that meets them makes happen itself.
enum class Event {
    None,
    ProfileButton,
    Reread,
    Cleared,
    OtherPaired,
    Pulled,
    Asleep,
    ProfileReported,
    Cable
};
extern const char *const EventNames[];

// The event, up to Pulled, until the window has handled it: the mouse's profile button
// takes it to `profile` (and, when `profileList` is given, the list shows it), a read
// is asked for, the mouse clears itself as another computer asks it, the other mouse
// pairs to the receiver, which reports it, or the receiver is pulled out.
void happen(Event event, int profile, const QByteArray &log, const QComboBox *profileList = nullptr);

// What the events a suite made happen left standing.
struct Left {
    bool asleep = false;
    bool otherPaired = false;
    bool cabled = false;
    bool pulled = false;
};
// Undoes them in that order (the mouse woken, paired again, its cable pulled until the
// window is back on the list, the receiver plugged in) and opens the receiver again when
// the window left it.
void undo(Left &left, ModalButler *butler, const QByteArray &log);
} // namespace WhileDialogWaits
