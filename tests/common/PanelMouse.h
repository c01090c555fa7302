#pragma once

#include "hidusb/FlashDataMap.h"

#include <QByteArray>
#include <functional>

// One simulated mouse behind a receiver, opened the way the configuration window opens
// it, for tests of the option panels: what a panel's write leaves in the mouse's flash
// and in the application's settings image.
class PanelMouse
{
public:
    // Empties the simulation, adds the mouse and its receiver and binds the library.
    bool start();
    // Before each test: the mouse online and holding its image changed by `patch`, the
    // application's image the same, input enabled, the call counts cleared.
    bool prepare(const std::function<void(FlashDataMap &)> &patch);

    void setOnline(bool online);
    // What the mouse's flash holds now (a zeroed image when it cannot be read).
    FlashDataMap stored() const;
    // Images sent to the device since prepare().
    static int sends();

    QByteArray mouseId = QByteArrayLiteral("m1");
    QByteArray receiverPath;
};
