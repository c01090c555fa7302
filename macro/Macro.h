#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>
#include <QWidget>

// The macro editor page: macro list, step list, recording, storage per macro file.
class Macro : public QWidget
{
    Q_OBJECT
public:
    explicit Macro(QWidget *parent = nullptr);

public slots:
    void SlotButtonToMacro(FlashDataMap DataMap, int KeyNumer);
    void SlotMacroDownLoadData(QString MacroName, int index);
    // Leaving the device: stop a running recording and reset the page.
    void SlotSetMacroPage();
    void SlotAllLanguage(int index);
};
