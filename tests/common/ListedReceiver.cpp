/*
 * Puts a simulated mouse and its receiver through discovery, then sets the globals by hand, with
 * no window made.
 */
#include "ListedReceiver.h"

#include "core/devicelink/DeviceRecords.h"
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"

#include <QTest>

void openListedReceiver(QByteArray *receiver)
{
    SimulationControl::addMouse("m", 1, true);
    *receiver = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, "m", 4, 1);
    const DeviceIdLists ids = ReadDeviceIdLists();
    EnumerateSelectionDevices(ids.vendorIds, ids.productIds, ids.interfaceId, ids.deviceId);
    // A failed check returns here, before the globals below are set.
    QCOMPARE(selectionDeviceList.size(), 1);
    currentDevice = selectionDeviceList.first();
    devicePath = *receiver;
    mainPageActive = 1;
}
