#include "firmware/UpDateRepair.h"

UpDateRepair *repairDialog = nullptr;

UpDateRepair::UpDateRepair(QWidget *parent)
    : QDialog(parent)
{
}

UpDateRepair::~UpDateRepair()
{
    if (this == repairDialog)
        repairDialogShown = false;
}

void UpDateRepair::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Only the one repair dialog of the settings page counts, not a dialog run for a
    // single upgrade.
    if (this == repairDialog)
        repairDialogShown = isVisible();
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
    return findRepairImage(type, version, model, cid, mid);
}
