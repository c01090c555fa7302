#pragma once

#include "core/hub/DeviceAllInfo.h"
#include "widgets/shell/DeviceTiles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

class DeviceOpener;
class DialogChange;

namespace Ui
{
class DialogChange;
}

// The one selection page, and what it keeps for discovery and its notices.
extern DialogChange *selectionPage;
extern QString pleaseConnectText;
extern QString repairDeviceText;
extern QString deviceOfflineText;
extern QString pairTipsText;
extern QString newVersionTipsText; // also shown by the top window's Space shortcut

// The product-id lists of Config.ini as the last discovery run read them.
extern QStringList usbPidList;
extern QStringList wirelessPidList;
extern QStringList wireless2PidList;
extern QStringList wireless4PidList;
extern QStringList wireless8PidList;
extern QVector<QString> deviceProductIds;

// The hot-plug callback of the device list: refreshes the repair hint, enumerates the
// devices and rebuilds the tiles.
void DeviceListUsbChangedCallback();

// The device-selection page: page 0 of the top window, one tile per device.
class DialogChange : public QWidget
{
    Q_OBJECT
public:
    explicit DialogChange(QWidget *parent = nullptr);
    ~DialogChange() override;

    // Turns selectionDeviceList into tiles, three to a page.
    static void BuildDeviceTiles();
    // A hot-plug run put off until the running click returns: the click's question
    // about a device pulled out closes now.
    static void DeviceListChangedDuringClick();
    // Re-reads the online state and receiver address of entry i; true when the address
    // is not all zero.
    static bool RefreshDeviceEntry(int i);
    // Re-reads entry i and gives tile i its online, offline or unknown look.
    static bool RefreshDeviceTile(int i);
    // The device index in a tile widget's object name ("btn3" is 3; no number is 0).
    static int TileIndexOf(const QObject *tileWidget);

    // Shows the repair button and hint while a failed upgrade is on record.
    void ShowRepairHint(bool show);

public slots:
    void WindowClosedA();
    void WindowMinA();
    void SlotSameLanguageA(int index);
    void SlotUpDateButton(bool IsHide);
    void SlotEnterKey();
    void slotButtonClicked();
    void SlotAllLanguage(int index);

private slots:
    void on_MinButton_clicked();
    void on_CloseButton_clicked();
    void on_RightButton_clicked();
    void on_LeftButton_clicked();
    void on_Repair_clicked();
    void on_comboBox_activated(int index);
    void on_CloseButton_2_clicked();
    void on_NewHong_clicked();
    void on_NoApear_clicked(bool checked);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplySkin();

    Ui::DialogChange *ui;
    std::unique_ptr<DeviceTiles> m_tiles;
    std::unique_ptr<DeviceOpener> m_opener;
};
