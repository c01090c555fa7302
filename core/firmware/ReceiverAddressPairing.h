#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QList>
#include <array>
#include <cstdint>

// Pairing by a receiver's address: the address an online receiver of a device list
// reports goes, as a receiver id, to every mouse of the list on the cable. The repair
// dialog and the settings page each hold one, with their own list and receiver class;
// nothing in the application calls them.
class ReceiverAddressPairing
{
public:
    // The class code in a receiver id: class 1 → 0, 2 and 4 → 1, 8 → 4; any other
    // class is taken as class 1.
    static uint8_t ClassCode(int receiverClass);

    // Asks each receiver of `devices` whether its mouse is online, with its address; an
    // online one's address goes to every mouse on the cable. The last receiver's answer.
    bool PairByReceiverAddress(const QList<DeviceAllInfo> &devices, int receiverClass);
    // The address of the last online answer again, to every mouse on the cable; nothing
    // when the last answer was not online.
    void ResendReceiverAddress(const QList<DeviceAllInfo> &devices, int receiverClass);

    bool receiverAddressOnline = false;

private:
    void SendToWiredMice(const QList<DeviceAllInfo> &devices, int receiverClass) const;

    // Bytes 7, 8 and 9 of the last online answer; empty until there is one.
    bool addressHeld = false;
    std::array<uint8_t, 3> receiverAddressBytes {};
};
