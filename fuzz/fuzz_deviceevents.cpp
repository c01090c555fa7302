// The device-event dispatcher's payloads: the first byte picks the event kind, the
// second the report's sub-type and status, the rest is the payload, any length.
// The dispatcher is bound to the simulated receiver as the worker leaves it, with
// no page listening and the library's answers going nowhere.
#include "FuzzSupport.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    static bool scenarioLoaded = false;
    if (!scenarioLoaded) {
        SimulationControl::loadDefaultScenario();
        scenarioLoaded = true;
    }
    ResetGlobals();
    SettingsImage::reset();
    const QByteArray path = SimulationControl::devicePaths().value(0);
    DeviceAllInfo device;
    device.path = QString::fromLatin1(path);
    device.cidMid = 0x0117;
    device.driveIndex = 0;
    device.online = true;
    OpenedDevice::select(device);
    OpenedDevice::setLibraryPath(path);

    if (size < 2)
        return 0;
    static const uint8_t kinds[] = { DeviceEvent::Battery, DeviceEvent::Report, DeviceEvent::SettingsCleared,
        DeviceEvent::StatusChanged, DeviceEvent::Profile, DeviceEvent::Version, DeviceEvent::ReceiverRecord,
        DeviceEvent::LongRange };
    static const uint8_t subTypes[] = { DeviceEvent::ReportRateOrImage, DeviceEvent::CurrentStage,
        DeviceEvent::DpiIndicator, DeviceEvent::LightBar };
    // Mostly the known kinds; a byte above them is taken as the kind itself.
    const uint8_t kind = data[0] < sizeof(kinds) ? kinds[data[0]] : data[0];
    const uint8_t subType = subTypes[data[1] & 3];
    const uint8_t status = data[1] >> 7;
    const uint8_t header[5] = { 0xA5, kind, 0, status, subType };
    // A header cut short is read as zeros past its end.
    const int headerLength = (data[1] & 0x40) ? (data[1] >> 2) % 5 : 5;
    DeviceDataCallback(header, headerLength, data + 2, int(size - 2));
    return 0;
}
