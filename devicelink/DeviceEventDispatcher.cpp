/*
 * Turns a full settings image from the device into flashDataMap and announces it to the pages.
 * Events with another type, status, sub type or length are dropped without a trace. The image and
 * its cache name are stored before the signals go out, so a slot already reads the new data.
 */
#include "devicelink/DeviceEventDispatcher.h"

#include "app/Globals.h"
#include "app/PostMsg.h"
#include "devicelink/DeviceInfoFile.h"
#include "hidusb/HIDUsb.h"

#include <cstring>

namespace {
const int FullImageEvent = 8;
const int FullImageLength = 6912;

// A null or short header reads as 0, so a missing type byte cannot equal FullImageEvent and the
// event is dropped.
uint8_t headerByte(const uint8_t *header, int headerLength, int index)
{
    return header && index < headerLength ? header[index] : 0;
}
} // namespace

void DeviceDataCallback(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    const uint8_t type = headerByte(header, headerLength, 1);
    const uint8_t status = headerByte(header, headerLength, 3);
    const uint8_t subType = headerByte(header, headerLength, 4);
    if (type != FullImageEvent || status != 0 || subType != 0 || payloadLength != FullImageLength || !payload)
        return;

    std::memset(&flashDataMap, 0, sizeof(flashDataMap));
    ProtocolDataParser(payload, &flashDataMap);
    deviceCacheNameRead = DeviceInfoFile::CacheName(currentDevice);
    lightPageRefreshed = sensorPageRefreshed = keyPageRefreshed = false;

    PostMsg *hub = PostMsg::Instance();
    emit hub->SigUpDataLightUIButton(flashDataMap);
    emit hub->SigUpDataLightLight(flashDataMap);
    emit hub->SigUpDataLightSensor(flashDataMap);
    emit hub->SigForm();

    deviceDataReady = true;
    workerRunRequest = false;
}
