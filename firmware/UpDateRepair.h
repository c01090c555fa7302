#pragma once

#include "firmware/FirmwareChecks.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

// The firmware repair and upgrade dialog.
class UpDateRepair : public QDialog
{
    Q_OBJECT
public:
    explicit UpDateRepair(QWidget *parent = nullptr);
    ~UpDateRepair() override;

    // Keeps repairDialogShown, which the hot-plug callbacks read, in step with repairDialog.
    void setVisible(bool visible) override;

    // Puts the dialog back to its start state before it is shown again.
    void ResetUi();
    // Marks the run as started automatically with the image kind; the flashing
    // itself belongs to the repair run.
    void StartUpgrade(int type);

    bool autoStarted = false;
    int imageType = 0;

    // The dialog's name for findRepairImage (firmware/FirmwareChecks.h).
    static bool CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
};

// The one repair dialog, created by the settings page and kept for the whole run.
extern UpDateRepair *repairDialog;
