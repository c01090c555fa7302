#pragma once

// The records and callback types of the device library, shared by its C functions
// and the backends behind them.

#include "FlashDataMap.h"

#include <cstdint>

// Byte 0 CID, byte 1 MID, byte 2 connection mode.
struct DeviceIdentity {
    uint8_t cid;
    uint8_t mid;
    uint8_t mode;
};

typedef void (*DeviceEventCallback)(
    const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength);
typedef void (*UsbChangedCallback)();
typedef void (*UpgradeCallback)(const uint8_t *message);

// Sizes of the records the callers hand in.
constexpr int UsbDeviceAttributesSize = 12;
constexpr int OnlineAddressRecordSize = 16;
constexpr int DongleLightBarSize = 7;
constexpr int DongleIndicatorLedSize = 3;
constexpr int DongleIdSize = 5;
constexpr int RawReportSize = 40;
static_assert(sizeof(DongleLightBar) == DongleLightBarSize, "light-bar record size");
static_assert(sizeof(DongleIndicatorLed) == DongleIndicatorLedSize, "status-LED record size");
