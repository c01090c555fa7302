#include "firmware/FormSetting.h"

#include "app/Globals.h"
#include "firmware/FirmwareImageSearch.h"
#include "firmware/UpDateRepair.h"
#include "settings/ConfigIni.h"

QList<QByteArray> upgradeImageList;
int configCid = 0;
UpDateRepair *repairDialog = nullptr;

FormSetting::FormSetting(QWidget *parent)
    : QWidget(parent)
{
    if (!repairDialog)
        repairDialog = new UpDateRepair(nullptr);
}

bool FormSetting::CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    upgradeImageList.clear();
    QByteArray image;
    const bool found = FirmwareImageSearch::Find(type, version, model, uint8_t(cid), mid,
                                                 FirmwareImageSearch::StopOnSameNumber, &image);
    // An image found before the search stopped stays selected, whatever the answer.
    if (!image.isEmpty())
        upgradeImageList.append(image);
    return found;
}

bool FormSetting::ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    if (version.isEmpty())
        return false;
    return FirmwareImageSearch::Find(type, version, model, uint8_t(cid), mid, FirmwareImageSearch::StopOnSameNumber,
                                     nullptr);
}

bool FormSetting::CheckBinUpdateByType(int type, QString version, int rateCode)
{
    const QString group = ConfigTable::driveGroup(currentDevice.driveIndex);
    configCid = ConfigTable::readInt(QStringLiteral("Option"), QStringLiteral("CID"));
    QString key;
    if (type == 210) {
        key = QStringLiteral("MM");
    } else {
        switch (rateCode) {
        case 1: key = QStringLiteral("DM"); break;
        case 2: key = QStringLiteral("D2M"); break;
        case 4: key = QStringLiteral("D4M"); break;
        case 8: key = QStringLiteral("D8M"); break;
        default: return false;
        }
    }
    const QString model = ConfigIni::Instance()->ReadValue(group, key);
    const int mid = ConfigTable::readInt(group, QStringLiteral("MID"));
    return ProbeBinUpdate(uchar(type), version, model, configCid, uchar(mid));
}
