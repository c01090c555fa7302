#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <cstdint>

// One discovered mouse or receiver.
struct DeviceAllInfo {
    QString path;
    QString vid = QStringLiteral("0");
    QString pid = QStringLiteral("0");
    uint16_t cidMid = 0; // low byte CID, high byte MID
    uint8_t mode = 0;
    int driveIndex = 0;
    bool online = false;
    bool wired = false;
    QString usbVersion;
    QString mouseVersion;
    QList<uint8_t> receiverAddress;

    int mid() const { return cidMid >> 8; }
    int cid() const { return cidMid & 0xFF; }
};

Q_DECLARE_METATYPE(DeviceAllInfo)
