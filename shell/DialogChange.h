#pragma once

#include <QString>
#include <QWidget>

// Texts of the selection page that other code shows.
extern QString newVersionTipsText;

// The hot-plug callback of the device list: rebuilds the device tiles.
void DeviceListUsbChangedCallback();

// The device-selection page: page 0 of the top window, one tile per device.
class DialogChange : public QWidget
{
    Q_OBJECT
public:
    explicit DialogChange(QWidget *parent = nullptr);
};
