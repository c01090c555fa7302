#pragma once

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

    // Puts the dialog back to its start state before it is shown again.
    void ResetUi();
    // Marks the run as started automatically with the image kind; the flashing
    // itself belongs to the repair run.
    void StartUpgrade(int type);

    bool autoStarted = false;
    int imageType = 0;

    // The dialog's own image search: like the settings page's, but only an equal version
    // text is passed over. The image found is kept in repairImageList.
    static bool CheckBinUpdate(uchar type, QString version, QString model, int cid, uchar mid);
};

// The image the repair run flashes: at most one entry, the last one found.
extern QList<QByteArray> repairImageList;
