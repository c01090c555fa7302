#pragma once

#include "app/PageFill.h"
#include "hidusb/FlashDataMap.h"

#include <QString>
#include <QWidget>

namespace Ui
{
class Buttoninterface;
}

// The key-assignment page. It owns the one worker of the device link.
class Buttoninterface : public QWidget
{
    Q_OBJECT
public:
    explicit Buttoninterface(QWidget *parent = nullptr);
    ~Buttoninterface() override;

public slots:
    void SlotUpDataButtonUIButton(FlashDataMap DataMap);
    void SlotUpDataButtonUIB(FlashDataMap DataMap);
    void SlotUpDataConfigUI(int ToTalItem, int SelectIndex, bool ItemEnable);
    void SlotFormResetButton();
    void SlotAllLanguage(int index);

private slots:
    void on_stackedWidget_currentChanged(int arg1);
    void on_stackedWidget_2_currentChanged(int arg1);

private:
    // fullRead: the refresh after a full read, which the wait notice watches.
    void fillFromImage(const FlashDataMap &image, PageFillSource source);

    Ui::Buttoninterface *ui;
    // Caption of the profile items, each followed by its number.
    QString profileLabelPrefix;
};
