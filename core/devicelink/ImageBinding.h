#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QtGlobal>

// Which device the library is bound to, and which profile that mouse named last. The
// settings image asks, takes and writes back only for a mouse bound as such: not for a
// receiver bound for a pairing, nor once the window has let the device go.
class ImageBinding
{
public:
    // Paths equal, and the receiver addresses where both are known: a cable port may hand
    // its path to another mouse.
    static bool sameDevice(const DeviceAllInfo &a, const DeviceAllInfo &b);

    // A mouse is bound through bind() and not let go since.
    bool mouseBound() const { return bound && !pairing && !released; }
    // The next binding: what was fixed for the device and profile before is not for it.
    void next();

    // Unknown until the first bind() (tests that bind the library themselves keep the
    // checks of the image alone).
    bool bound = false;
    bool pairing = false; // bound for a pairing: no mouse's image goes to or comes from it
    bool released = false; // the library's binding ended until the next bind()
    DeviceAllInfo device;
    quint64 id = 0; // changes with every other device bound
    int mouseProfile = -1; // as the bound mouse named it last; -1 unknown
    quint64 profileTurns = 0; // changes with every other profile, clear or binding
};
