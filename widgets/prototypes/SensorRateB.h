#pragma once

#include <QFrame>
#include <QString>

class QButtonGroup;

namespace Ui
{
class SensorRateB;
}

// The report rate as seven exclusive check boxes, 125 Hz to 8000 Hz. A click on a box
// writes its rate code; when the device took it, SigHideModel says whether the rate is
// a high one. A refused write leaves the clicked box checked.
class SensorRateB : public QFrame
{
    Q_OBJECT
public:
    explicit SensorRateB(QWidget *parent = nullptr);
    ~SensorRateB() override;

    // Checks box 0 (125 Hz) to 6 (8000 Hz); another index changes nothing.
    void SetRate(int index);
    // Which of the 2000, 4000 and 8000 Hz boxes the receiver offers: level 0 none, 1
    // the first two, 2 only 2000 Hz, 3 all three; another level changes nothing.
    void SetRateCapability(int level);
    void SetText(const QString &text);

private slots:
    void on_Button125HZ_clicked(bool checked);
    void on_Button250HZ_clicked(bool checked);
    void on_Button500HZ_clicked(bool checked);
    void on_Button1000HZ_clicked(bool checked);
    void on_Button2000HZ_clicked(bool checked);
    void on_Button4000HZ_clicked(bool checked);
    void on_Button8000HZ_clicked(bool checked);

private:
    void choose(int index, bool checked);

    Ui::SensorRateB *ui;
    QString pictureDir;
    QButtonGroup *buttonGroup = nullptr;
};
