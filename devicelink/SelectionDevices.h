#pragma once

// Placeholder until the device library's enumeration lands.
#include "devicelink/DeviceAllInfo.h"

#include <QStringList>
#include <QVector>

void EnumerateSelectionDevices(const QStringList &vendorIds, const QVector<QString> &productIds, int interfaceId,
                               int deviceId);
bool IdentifySelectionDevice(DeviceAllInfo &record);
