#include "GroovePress.h"

#include <QSlider>
#include <QTest>

void pressGrooveAndHold(QSlider *slider)
{
    const QPoint beyondTheHandle = slider->orientation() == Qt::Horizontal
        ? QPoint(slider->width() - 2, slider->height() / 2)
        : QPoint(slider->width() / 2, 2);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, beyondTheHandle);
}

void waitPastTheRepeatDelay()
{
    // The repeat starts 500 ms after the press and steps every 50 ms.
    QTest::qWait(700);
}
