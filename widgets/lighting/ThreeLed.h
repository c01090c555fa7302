#pragma once

#include <QFrame>
#include <QString>

class QComboBox;

namespace Ui
{
class ThreeLed;
}

// The panel of receivers with three status LEDs: what each LED shows (0 off, 1 signal
// quality, 2 battery, 3 report rate), sent to the receiver as its 3-byte record, with a
// legend of the colours. The lighting page fills the boxes through the setters.
class ThreeLed : public QFrame
{
    Q_OBJECT
public:
    explicit ThreeLed(QWidget *parent = nullptr);
    ~ThreeLed() override;

    // Select an entry silently; none writes to the receiver.
    void SetLed1Mode(int entry);
    void SetLed2Mode(int entry);
    void SetLed3Mode(int entry);

private slots:
    void SlotAllLanguage(int index);
    void on_LightMod_3_currentIndexChanged(int index);
    void on_LightMod_4_currentIndexChanged(int index);
    void on_LightMod_5_currentIndexChanged(int index);

private:
    void ApplySkin();
    void EntryChosen(int led, QComboBox *box, int &lastConfirmed, int index);
    Ui::ThreeLed *ui;
    QString picturePath;
};
