/*
 * Tells device records apart and starts each new binding.
 */
#include "core/devicelink/ImageBinding.h"

bool ImageBinding::sameDevice(const DeviceAllInfo &a, const DeviceAllInfo &b)
{
    if (a.path != b.path)
        return false;
    return a.receiverAddress.isEmpty() || b.receiverAddress.isEmpty()
        || a.receiverAddress == b.receiverAddress;
}

void ImageBinding::next()
{
    ++id;
    // Moves on even if the next mouse names the same profile.
    ++profileTurns;
    mouseProfile = -1;
}
