#pragma once

#include "hidusb/FlashDataMap.h"

#include <QByteArray>

#include <functional>

// The one lock of the receiver record dongleRGB. The device-event dispatcher (library
// thread) refills and sends it, the status-LED panel (GUI thread) changes and sends
// it; each holds the lock for its whole exchange with the receiver, so neither sends a
// record the other is halfway through. The slots of SigRGBValue read the record
// through its pointer while the dispatcher waits in the blocking delivery.
class ReceiverRecord
{
public:
    // Runs exchange on dongleRGB under the lock and returns its answer.
    static bool exchange(const std::function<bool(DongleRGB &)> &exchange);
    static DongleRGB snapshot();
    // Another device was opened: the record, kept from the receiver read before, is no
    // receiver's until the opened one is read (a re-announcement would show another
    // receiver's option as its own).
    static void forget();

    enum class OptionWrite { Unread, Refused, Taken };
    // Sends the status-LED option in byte 0 of the record of the receiver at path, the
    // other bytes as that receiver holds them: a record kept from before may still be
    // another receiver's. record becomes what the receiver holds afterwards; it stays
    // as it was when the receiver could not be read.
    static OptionWrite writeOption(const QByteArray &path, uint8_t option, DongleRGB &record);
};
