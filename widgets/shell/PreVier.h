#pragma once

#include <QString>
#include <QWidget>

namespace Ui
{
class PreVier;
}

// The home page of the configuration window: a read-only summary of the opened mouse.
// Every value arrives as a hub signal from the page that owns the setting.
class PreVier : public QWidget
{
    Q_OBJECT
public:
    explicit PreVier(QWidget *parent = nullptr);
    ~PreVier() override;

private slots:
    void SlotAllLanguage(int index);
    void SlotAddSensor(int Value);
    void SlotAddReport(int Value);
    void SlotAddLOD(QString Value);
    void SlotAddConfig(QString Value);
    void SlotAddMotion(int Value);
    void SlotAddMouseVer(QString Value);
    void SlotAddDongleVer(QString Value);
    void SlotAddBatteryVis(bool In);
    void SlotDebnunce(QString Vlue);
    void SlotAddVer(int type, QString Ver);
    void SlotAddUpdate(int type, bool Ver);
    void SlotMouseIndex(int index);
    void SlotDeviceOpened();

private:
    Ui::PreVier *ui;
    QString pictureDir;
};
