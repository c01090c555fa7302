#pragma once

#include "hidusb/FlashDataMap.h"

#include <QWidget>

// The advanced settings page: sleep time, 20K-fps mode, long-range mode, angle tuning.
class Advanced : public QWidget
{
    Q_OBJECT
public:
    explicit Advanced(QWidget *parent = nullptr);
    ~Advanced() override;

public slots:
    void SlotUpDataSenSorUISensor(FlashDataMap DataMap);
    void SlotUpDataSenSorUIB(FlashDataMap DataMap);
    void SlotLongRangeMode(bool Select);
    void SlotForm();
    void SlotFormB();
    void SlotFormReset();
    void Slot20KOpen(bool Open);
    // Lays the page out again; the configuration window asks for it before showing it.
    void SetPos(int index);
    void SlotAllLanguage(int index);
};
