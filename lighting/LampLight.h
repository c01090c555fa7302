#pragma once

#include "app/PageFill.h"
#include "hidusb/FlashDataMap.h"

#include <QWidget>

// The lighting page: DPI indicator, mouse light, receiver light bar and status LEDs.
class LampLight : public QWidget
{
    Q_OBJECT
public:
    explicit LampLight(QWidget *parent = nullptr);
    ~LampLight() override;

public slots:
    void SlotUpDataLightUILight(FlashDataMap DataMap);
    void SlotUpDataLightUIA(FlashDataMap DataMap);
    void SlotUpDataDPILed(FlashDataMap DataMap);
    void SlotRGBValue(DongleRGB *Rgb);
    void SlotForm();
    void SlotFormB();
    void SlotFormResetLight();
    void SlotAllLanguage(int index);

private:
    void fillFromImage(const FlashDataMap &image, PageFillSource source);
};
