#pragma once

#include <QFrame>
#include <QString>

class QButtonGroup;
class QToolButton;

namespace Ui
{
class SensorRate;
}

// The row of report-rate buttons, 125 to 8000 Hz; exactly one shows the mouse's rate.
// A click writes the rate's code to byte 0 of the settings image, then tells the home
// page the rate (SigAddReport) and the sensor page whether a fast rate, 2000 Hz and
// above, is in force (SigHideModel). A refused click shows the confirmed rate again.
class SensorRate : public QFrame
{
    Q_OBJECT
public:
    explicit SensorRate(QWidget *parent = nullptr);
    ~SensorRate() override;

    // Shows the rate the device reports (index 0..6, 125 to 8000 Hz) and announces it
    // to the home page, also on a hidden button. Other indexes change nothing.
    void SetRate(int index);
    // Which fast rates the receiver offers: 0 none, 1 2000 and 4000 Hz, 2 2000 Hz,
    // 3 all three. Other levels change nothing.
    void SetRateCapability(int level);
    void SetText(QString text);

private slots:
    void on_Button125HZ_clicked(bool checked);
    void on_Button250HZ_clicked(bool checked);
    void on_Button500HZ_clicked(bool checked);
    void on_Button1000HZ_clicked(bool checked);
    void on_Button2000HZ_clicked(bool checked);
    void on_Button4000HZ_clicked(bool checked);
    void on_Button8000HZ_clicked(bool checked);

private:
    void rateClicked(int index, bool checked);
    QToolButton *button(int index) const;

    Ui::SensorRate *ui;
    QString picturePath;
    QButtonGroup *buttonGroup = nullptr;
    // The rate last confirmed by the device or a successful write; -1 until the first.
    int rateIndex = -1;
};
