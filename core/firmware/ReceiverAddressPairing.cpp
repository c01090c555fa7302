/*
 * Reads the address that an online receiver reports and hands it to the mice on the cable.
 * PairByReceiverAddress stores each online answer in receiverAddressBytes and sends it on at once.
 * ResendReceiverAddress reuses those stored bytes, so it sends only after a pairing call whose
 * last answer was online.
 */
#include "core/firmware/ReceiverAddressPairing.h"

#include "hidusb/HIDUsb.h"

uint8_t ReceiverAddressPairing::ClassCode(int receiverClass)
{
    switch (receiverClass) {
    case 2:
    case 4:
        return 1;
    case 8:
        return 4;
    default:
        return 0;
    }
}

bool ReceiverAddressPairing::PairByReceiverAddress(const QList<DeviceAllInfo> &devices, int receiverClass)
{
    receiverAddressOnline = false;
    for (const DeviceAllInfo &entry : devices) {
        if (entry.wired)
            continue;
        uint8_t record[OnlineAddressRecordSize] = {};
        // A named array keeps the UTF-8 text alive for as long as the call below uses its pointer.
        const QByteArray path = entry.path.toUtf8();
        receiverAddressOnline
            = UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), record, OnlineAddressRecordSize);
        if (!receiverAddressOnline)
            continue;
        // SendToWiredMice reverses these three: bytes 11 22 33 (hex) with class 4 go out as 33 22
        // 11 00 01.
        receiverAddressBytes = { record[7], record[8], record[9] };
        addressHeld = true;
        SendToWiredMice(devices, receiverClass);
    }
    return receiverAddressOnline;
}

void ReceiverAddressPairing::ResendReceiverAddress(const QList<DeviceAllInfo> &devices, int receiverClass)
{
    if (receiverAddressOnline && addressHeld)
        SendToWiredMice(devices, receiverClass);
}

void ReceiverAddressPairing::SendToWiredMice(const QList<DeviceAllInfo> &devices, int receiverClass) const
{
    // The address highest byte first, a zero, then the receiver's class code.
    const uint8_t id[5] = { receiverAddressBytes[2], receiverAddressBytes[1], receiverAddressBytes[0], 0,
        ClassCode(receiverClass) };
    for (const DeviceAllInfo &entry : devices) {
        if (!entry.wired)
            continue;
        const QByteArray path = entry.path.toUtf8();
        UsbFinderC_SetDongleIDToMouse(path.constData(), id);
    }
}
