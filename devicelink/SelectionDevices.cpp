/*
 * Stubs: the enumeration does nothing and every record counts as identified.
 */
#include "devicelink/SelectionDevices.h"

void EnumerateSelectionDevices(const QStringList &, const QVector<QString> &, int, int) {}
bool IdentifySelectionDevice(DeviceAllInfo &) { return true; }
