#pragma once

#include <QFrame>
#include <QString>

namespace Ui
{
class StopCloseTimeB;
}

// The sleep time of the mouse in eleven steps from 10 seconds to 40 minutes, on a
// slider (positions 1..11) with the step's number and unit beside it. The unit texts
// come from the language's step texts through SetItemText.
class StopCloseTimeB : public QFrame
{
    Q_OBJECT
public:
    static constexpr int StepCount = 11;

    explicit StopCloseTimeB(QWidget *parent = nullptr);
    ~StopCloseTimeB() override;

    // Shows step index 0..10 (position minus one); writes nothing. Another index
    // changes nothing.
    void SetIndex(int index);
    // Index 0 ("10" + unit) gives the seconds unit, index 5 ("15" + unit) the minutes
    // unit; other indexes change nothing.
    void SetItemText(int index, const QString &text);
    // The number shown for a position 1..11; 0 outside the table.
    static int ShownValue(int position);
    // The device code (10-second units) of a position 1..11; 0 outside the table.
    static int CodeOfPosition(int position);

private slots:
    void on_StopClose_sliderMoved(int position);
    void on_StopClose_valueChanged(int value);

private:
    void showPosition(int position);

    Ui::StopCloseTimeB *ui;
    QString pictureDir;
    QString secondsSuffix;
    QString minutesSuffix;
};
