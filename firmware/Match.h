#pragma once

#include <QDialog>

// The receiver pairing dialog. For now only what the top window and the selection
// page call of it.
class Match : public QDialog
{
    Q_OBJECT
public:
    explicit Match(QWidget *parent = nullptr);
    // Chooses the device to pair and resets the dialog before it is shown.
    void PreparePairing();
};
