/*
 * Guards dongleRGB with one mutex, and changes a receiver's status-LED option by reading its
 * record, replacing byte 0 and sending it back.
 */
#include "core/devicelink/ReceiverRecord.h"

#include "core/hub/Globals.h"
#include "hidusb/HIDUsb.h"

#include <mutex>

namespace
{
std::mutex &lock()
{
    static std::mutex m;
    return m;
}
} // namespace

bool ReceiverRecord::exchange(const std::function<bool(DongleRGB &)> &exchange)
{
    std::lock_guard<std::mutex> guard(lock());
    // The mutex is not recursive: an exchange that calls snapshot() or forget() would hang.
    return exchange(dongleRGB);
}

DongleRGB ReceiverRecord::snapshot()
{
    std::lock_guard<std::mutex> guard(lock());
    return dongleRGB;
}

void ReceiverRecord::forget()
{
    std::lock_guard<std::mutex> guard(lock());
    dongleRGB = {};
}

ReceiverRecord::OptionWrite ReceiverRecord::writeOption(
    const QByteArray &path, uint8_t option, DongleRGB &record)
{
    DongleRGB own {};
    if (!UsbFinderC_Get4KDongleRGBValue(path.constData(), &own))
        return OptionWrite::Unread;
    record = own;
    record.bytes[0] = option;
    if (UsbFinderC_Set4KDongleRGB(path.constData(), &record))
        return OptionWrite::Taken;
    // After a refusal the receiver is taken to hold what was just read.
    record = own;
    return OptionWrite::Refused;
}
