#pragma once

#include "hidusb/FlashDataMap.h"

#include <QDialog>
#include <QString>

class QButtonGroup;

namespace Ui
{
class LedInfo;
}

// What the receiver's status LED tells, one exclusive row per option 1 to 3. The
// settings page builds it and keeps it hidden; it follows every receiver record read
// from a wireless mouse of mode 1 whose model has a status LED, and sends nothing.
class LedInfo : public QDialog
{
    Q_OBJECT
public:
    explicit LedInfo(QWidget *parent = nullptr);
    ~LedInfo() override;

public slots:
    void SlotRGBValue(DongleRGB *Rgb);
    void SlotAllLanguage(int index);
    void on_CloseButton_clicked();

private:
    Ui::LedInfo *ui;
    QString pictureDir;
    QButtonGroup *group;
};
