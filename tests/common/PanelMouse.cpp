/*
 * Sets up a simulated mouse and gives the application's globals the same image, so a test can tell
 * a panel's write from the starting state. start() must come before prepare(), which takes the
 * device path from it.
 */
#include "PanelMouse.h"

#include "core/hub/Globals.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

bool PanelMouse::start()
{
    SimulationControl::reset();
    SimulationControl::addMouse(QString::fromLatin1(mouseId), 1, true);
    receiverPath = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, mouseId, 4, 1);
    return UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr);
}

bool PanelMouse::prepare(const std::function<void(FlashDataMap &)> &patch)
{
    devicePath = receiverPath;
    SimulationControl::setOnline(mouseId, true);
    FlashDataMap image;
    if (!SimulationControl::storedImage(mouseId, &image))
        return false;
    // Patches what the mouse holds now, so changes left by an earlier test stay unless start() ran
    // again.
    patch(image);
    if (!SimulationControl::setStoredImage(mouseId, image))
        return false;
    flashDataMap = image;
    uiInputEnabled = true;
    // Cleared last, so sends() leaves out calls made by this setup.
    SimulationControl::resetCallCounts();
    return true;
}

void PanelMouse::setOnline(bool online)
{
    SimulationControl::setOnline(mouseId, online);
}

FlashDataMap PanelMouse::stored() const
{
    FlashDataMap image;
    if (!SimulationControl::storedImage(mouseId, &image))
        image = FlashDataMap();
    return image;
}

int PanelMouse::sends()
{
    return SimulationControl::callCount("ProtocolDataUpdate");
}
