#pragma once

#include "core/hub/DeviceAllInfo.h"

class QWidget;

// What a click on a device tile does: the firmware gate (pairing a receiver that has
// no mouse on record, asking to re-pair, warning that the mouse needs its cable) and
// opening the device in the configuration window. Its notices sit over the page.
class DeviceOpener
{
public:
    explicit DeviceOpener(QWidget *page);

    // Runs the click on the tile of entry i of selectionDeviceList (a valid index).
    void ClickTile(int i);

private:
    enum class GateResult { EndClick, Continue };
    // The firmware gate before an entry is opened: may pair, ask to re-pair or warn.
    GateResult RunFirmwareGate(const DeviceAllInfo &entry);
    void RunPairing(const DeviceAllInfo &entry);
    void OpenDevice(const DeviceAllInfo &entry);

    QWidget *m_page;
};
