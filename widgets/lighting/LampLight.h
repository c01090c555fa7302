#pragma once

#include "hidusb/FlashDataMap.h"
#include "widgets/common/PageFill.h"

#include <QString>
#include <QWidget>

class QButtonGroup;

namespace Ui
{
class LampLight;
}

// The lighting page. It shows the DPI indicator panel and, for models 4 and 5, the
// receiver's status-LED panel; it also builds, fills and resets the mouse lighting,
// receiver light-bar and three-LED panels, which it never shows. It writes nothing
// itself: each panel sends the user's changes.
class LampLight : public QWidget
{
    Q_OBJECT
public:
    explicit LampLight(QWidget *parent = nullptr);
    ~LampLight() override;

protected:
    // A wheel turn that no control took stops here, short of the window.
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_LightSpinBox_2_valueChanged(int arg1);
    void on_SpeedSpinBox_2_valueChanged(int arg1);
    void on_LightMod_editTextChanged(const QString &arg1);
    void on_LightMod_activated(int index);

public slots:
    void SlotUpDataLightUILight(FlashDataMap DataMap);
    void SlotUpDataLightUIA(FlashDataMap DataMap);
    void SlotFormResetLight();
    void SlotUpDataDPILed(FlashDataMap DataMap);
    void SlotAllLanguage(int index);
    void SlotRGBValue(DongleRGB *Rgb);
    void SlotForm();
    void SlotFormB();

private slots:
    void on_verticalScrollBar_valueChanged(int value);

private:
    void fillFromImage(const FlashDataMap &image, PageFillSource source);
    void fillDpiIndicator(const FlashDataMap &image);
    // Shows the status-LED panel for models 4 and 5 through their receiver and hides it
    // for the others.
    void showStatusLedByModel();
    void hideStatusLedWhereNone();
    void showReceiverStatusLed(int fallbackIndex);
    Ui::LampLight *ui;
    QString picturePath;
    QButtonGroup *buttonGroup;
};
