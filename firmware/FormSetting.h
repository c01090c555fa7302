#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include "devicelink/FlashDataMap.h"

class UpDateRepair;

// The settings page: firmware versions and upgrade, pairing, language, start with the
// system, factory reset.
class FormSetting : public QWidget
{
    Q_OBJECT
public:
    explicit FormSetting(QWidget *parent = nullptr);
    ~FormSetting() override;

    // True when bin holds an image of this type, CID, MID and model whose version differs
    // from version; that image is then the only entry of upgradeImageList.
    static bool CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    // The same answer, keeping no image; false for an empty version.
    static bool ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    // Looks the model up for the current device: MM for type 210, the receiver model of
    // rate code 1, 2, 4 or 8 for type 211. Any other rate code gives false.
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

// The image the settings page flashes next: at most one entry, the last one found.
extern QList<QByteArray> upgradeImageList;
// Config.ini [Option] "CID" as a number, refreshed by CheckBinUpdateByType.
extern int configCid;
// The one repair dialog, created by the settings page and kept for the whole run.
extern UpDateRepair *repairDialog;
