#include "firmware/UpDateRepair.h"

#include "firmware/FirmwareImageSearch.h"

QList<QByteArray> repairImageList;

UpDateRepair::UpDateRepair(QWidget *parent)
    : QDialog(parent)
{
}

void UpDateRepair::ResetUi()
{
    // Nothing to put back while the dialog has no controls of its own.
}

void UpDateRepair::StartUpgrade(int type)
{
    autoStarted = true;
    imageType = type;
}

bool UpDateRepair::CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid)
{
    repairImageList.clear();
    QByteArray image;
    const bool found = FirmwareImageSearch::Find(
        type, version, model, uint8_t(cid), mid, FirmwareImageSearch::TextOnly, &image);
    if (!image.isEmpty())
        repairImageList.append(image);
    return found;
}
