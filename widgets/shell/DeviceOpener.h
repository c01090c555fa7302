#pragma once

#include "core/hub/DeviceAllInfo.h"

#include <QPointer>

class QDialog;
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
    // A device was plugged in or pulled out while a click runs (the list is built again
    // after it): the re-pair question closes unanswered when its device is gone.
    void DeviceListChanged();

private:
    enum class GateResult { EndClick, Continue };
    // The firmware gate before an entry is opened: may pair, ask to re-pair or warn.
    GateResult RunFirmwareGate(const DeviceAllInfo &entry);
    void RunPairing(const DeviceAllInfo &entry);
    void OpenDevice(const DeviceAllInfo &entry);

    QWidget *m_page;
    // The re-pair question while it waits, and the device it asks about.
    QPointer<QDialog> m_question;
    DeviceAllInfo m_questionEntry;
};
