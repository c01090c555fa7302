#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

class UpDateRepair;

// The settings page: firmware versions and upgrade, pairing, language, start with the
// system, factory reset.
class FormSetting : public QWidget
{
    Q_OBJECT
public:
    explicit FormSetting(QWidget *parent = nullptr);

    // True when bin holds an image of this type, CID, MID and model whose version differs
    // from version; that image is then the only entry of upgradeImageList.
    static bool CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    // The same answer, keeping no image; false for an empty version.
    static bool ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
    // Looks the model up for the current device: MM for type 210, the receiver model of
    // rate code 1, 2, 4 or 8 for type 211. Any other rate code gives false.
    static bool CheckBinUpdateByType(int type, QString version, int rateCode);
};

// The image the settings page flashes next: at most one entry, the last one found.
extern QList<QByteArray> upgradeImageList;
// Config.ini [Option] "CID" as a number, refreshed by CheckBinUpdateByType.
extern int configCid;
// The one repair dialog, created by the settings page and kept for the whole run.
extern UpDateRepair *repairDialog;
