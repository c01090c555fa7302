#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class AngleMove;
}

// The angle tuning of the advanced page, -30 to +30 degrees: a slider, a picture that
// turns with it and the value in degrees. The angle is written once, when the slider
// is let go; a refused write returns to the last angle the mouse holds
// (lastAngleTune) and locks the slider until the page fills it again.
class AngleMove : public QFrame
{
    Q_OBJECT
public:
    explicit AngleMove(QWidget *parent = nullptr);
    ~AngleMove() override;

    // Sets the slider only; label and picture stay.
    void SetAngleSilent(int angle);
    void SetAngleEnabled(bool on);
    void SetAngleText(QString text);
    void SetPreviewAngle(int angle);

    static QString angleText(int angle);

private slots:
    void SlotAllLanguage(int index);
    void on_AngleSet_sliderMoved(int position);
    void on_AngleSet_valueChanged(int value);

private:
    Ui::AngleMove *ui;
};
