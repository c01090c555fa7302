#pragma once

#include "FlashDataMap.h"
#include "io/IniText.h"

#include <QString>
#include <QStringList>

// What the simulated devices know about their models: the shipped device table
// usersetting/Config.ini beside the executable, read on its own because the
// library cannot use the application's stores.
class SimDeviceTable
{
public:
    SimDeviceTable();
    explicit SimDeviceTable(const QString &path);

    QString value(const QString &group, const QString &key) const;
    QStringList list(const QString &group, const QString &key) const;

    uint8_t cid() const;
    uint8_t mid(int drive) const;
    QString vendorId() const;
    QString productId(const QString &key) const; // USB_PID, Wireless4_PID, ...
    QString receiverPidKey(int receiverClass) const;
    QString mouseModel(int drive) const;
    QString receiverModel(int drive, int receiverClass) const;
    int driveCount() const;
    // The status-LED option 1..3 a receiver of model Drive<drive> leaves the factory
    // with (the one a factory reset writes back); -1 when the model names none.
    int statusLedDefault(int drive) const;
    // The long-range mode (0 off, 1 on) a receiver of model Drive<drive> leaves the
    // factory with; -1 when the model names none.
    int longRangeDefault(int drive) const;

    // The settings a new mouse of model Drive<drive> leaves the factory with.
    FlashDataMap factoryImage(int drive) const;

private:
    // Read once: a mouse's factory image alone looks up some fifty values.
    IniText m_ini;
};
