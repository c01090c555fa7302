// The device's answers read outside the event callback: identity and attributes while
// devices are listed and identified, the online record with the receiver's address,
// the versions, the receiver records the dispatcher reads on their event, and the raw
// replies of the clock sync. The devices are the default scenario's; what they answer
// is the input, in call order.
#include "FuzzBackend.h"
#include "FuzzSupport.h"
#include "core/devicelink/ClockSync.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    FuzzBackend &backend = FuzzBackend::install();
    backend.setAnswers(FuzzSupport::bytes(data, size));
    ResetGlobals();
    SettingsImage::reset();

    const DeviceIdLists ids = ReadDeviceIdLists();
    workerDeviceList.clear();
    EnumerateDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
    selectionDeviceList.clear();
    EnumerateSelectionDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
    for (DeviceAllInfo info : selectionDeviceList) {
        IdentifySelectionDevice(info);
        const QByteArray path = info.path.toLatin1();
        IdentifyDevice(info, path.constData());
    }

    // The dispatcher bound to the first device, reading the receiver record on its event.
    const QByteArray path = SimulationControl::devicePaths().value(0);
    DeviceAllInfo device;
    device.path = QString::fromLatin1(path);
    device.cidMid = 0x0117;
    device.online = true;
    OpenedDevice::select(device);
    OpenedDevice::setLibraryPath(path);
    const uint8_t header[5] = { 0xA5, DeviceEvent::ReceiverRecord, 0, 0, 0 };
    const uint8_t payload[16] = {};
    DeviceDataCallback(header, 5, payload, int(sizeof payload));
    const uint8_t versionHeader[5] = { 0xA5, DeviceEvent::Version, 0, 0, 0 };
    DeviceDataCallback(versionHeader, 5, payload, int(sizeof payload));

    ClockSync::FixLocalTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    const QByteArray packet = ClockSync::BuildPacket(ClockSync::LocalNow());
    const QByteArray reply = ClockSync::SendPacket(packet);
    // Only a reply that passes the check comes back, echoing the request's start.
    if (!reply.isEmpty() && (!ClockSync::IsReplyValid(reply) || reply.left(7) != packet.left(7)))
        std::abort();
    return 0;
}
