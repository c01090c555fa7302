#pragma once

#include <cstdint>

// Receives every device event from the library's thread; registered with UsbServerC_Start.
void DeviceDataCallback(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength);
