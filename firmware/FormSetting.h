#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include "firmware/FirmwareChecks.h"
#include "firmware/UpDateRepair.h"
#include "hidusb/FlashDataMap.h"

// The settings page: firmware versions and upgrade, pairing, language, start with the
// system, factory reset.
class FormSetting : public QWidget
{
    Q_OBJECT
public:
    explicit FormSetting(QWidget *parent = nullptr);
    ~FormSetting() override;

    // The page's names for findUpgradeImage, hasOtherImage and
    // hasOtherImageForCurrentDevice (firmware/FirmwareChecks.h).
    static bool CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    static bool ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    static bool CheckBinUpdateByType(int type, QString version, int rateCode);

public slots:
    // 0: show the opened device's versions and update marks; 6: clear the versions.
    void SetVer(int index);
    // The receiver version and whether bin holds other firmware for it ("true").
    void SlotLabelTextB(QString TextA, QString Text);
    void SlotRGBValue(DongleRGB *Rgb);
    void SlotLongRangeMode(bool Select);
    void SlotForm();
    void SlotAllLanguage(int index);
    void SlotFormResetForm();

private:
    // Versions of the receiver and the mouse as the opened device and its neighbours
    // give them, and the class of the receiver (0 for none).
    void VersionTexts(QString *receiverText, QString *mouseText) const;
    int ReceiverClass() const;
};
