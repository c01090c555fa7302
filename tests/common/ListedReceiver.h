#pragma once

#include <QByteArray>

// Adds a mouse "m" behind a receiver to the simulation and opens the receiver as
// discovery lists it, the way the configuration window opens it: the current device,
// the device path and the main page set. The receiver's path goes to `receiver`.
// Fails the running test when discovery does not list exactly that one device.
void openListedReceiver(QByteArray *receiver);
