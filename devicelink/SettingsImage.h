#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>
#include <functional>

// The one owner of the global settings image flashDataMap. Every change and every
// stable copy goes through here under one lock, from whichever thread: the settings
// writers and the import on the GUI thread, the device-event dispatcher on the
// library thread. No signal is emitted and no slot is waited for while the lock is
// held, so a page slot may call a writer while the library thread waits on it.
//
// Full reads are remembered in the order asked. A full image that answers a read
// asked before a later change of the image (a write, a partial report, a profile
// switch, a factory reset) is stale: it is dropped and the image read again.
class SettingsImage
{
public:
    // A copy no other thread changes halfway.
    static FlashDataMap snapshot();

    // Changes the image; the change is newer than every full read asked for so far.
    static void patch(const std::function<void(FlashDataMap &)> &change);

    enum class SendResult { Sent, Failed, OtherProfile };
    // Changes the image and sends it whole. A refused send puts every byte back; while
    // the image belongs to a profile the mouse has left, nothing is changed or sent.
    static SendResult patchAndSend(const std::function<void(FlashDataMap &)> &change);
    // Sends the image as it stands; false when refused or of another profile.
    static bool send();
    // Sends image whole and, once the device took it, makes it the image.
    static bool replaceAndSend(const FlashDataMap &image);

    // Asks the device for the whole image (UsbServer_ReadAllFlashData). An offline
    // device gives no answer: its read is not waited for.
    static void requestFullRead(bool online = true);

    struct FullImage {
        bool accepted = false;
        // The answer to the read of a factory reset of this very mouse.
        bool afterReset = false;
    };
    // A decoded full image from the device bound to devicePath. A stale one leaves the
    // image alone and asks again; a current one replaces the image.
    static FullImage takeFullImage(const FlashDataMap &image, const QString &devicePath);

    // Event 9 of devicePath: arms resetKeyDefaultsPending and resetReadPending for the
    // answer to the read asked now, and asks for it.
    static void armFactoryReset(const QString &devicePath);
    // Another device was opened: its reads and a reset of the old one no longer apply.
    static void forgetDevice();

    // The mouse names its active profile (event 14). A profile other than the one the
    // image was read from makes the image stale until the next full read.
    static void noteProfile(int profile);
    static bool holdsOtherProfile();

    // A read unanswered this long is lost.
    static constexpr qint64 ReadAnswerLimitMs = 3000;

    // Empties the image and forgets reads, resets and profiles.
    static void reset();
};
