#include "firmware/FormSetting.h"

#include "devicelink/ReceiverModes.h"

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
    const bool found = FirmwareImageSearch::Find(
        type, version, model, uint8_t(cid), mid, FirmwareImageSearch::StopOnSameNumber, &image);
    // An image found before the search stopped stays selected, whatever the answer.
    if (!image.isEmpty())
        upgradeImageList.append(image);
    return found;
}

bool FormSetting::ProbeBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    if (version.isEmpty())
        return false;
    return FirmwareImageSearch::Find(
        type, version, model, uint8_t(cid), mid, FirmwareImageSearch::StopOnSameNumber, nullptr);
}

bool FormSetting::CheckBinUpdateByType(int type, QString version, int rateCode)
{
    const QString group = ConfigTable::driveGroup(currentDevice.driveIndex);
    configCid = ConfigTable::readInt(QStringLiteral("Option"), QStringLiteral("CID"));
    const QString key = type == 210 ? QStringLiteral("MM") : receiverModelKey(rateCode);
    if (key.isEmpty())
        return false;
    const QString model = ConfigIni::Instance()->ReadValue(group, key);
    const int mid = ConfigTable::readInt(group, QStringLiteral("MID"));
    return ProbeBinUpdate(uchar(type), version, model, configCid, uchar(mid));
}
