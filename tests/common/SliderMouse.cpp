/*
 * Finds where a style draws a slider's handle and sends the mouse events of a drag or a held
 * groove press, so that a test can work a slider as a user does.
 */
#include "SliderMouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

QPoint handleCentre(QSlider *slider, int value)
{
    // Filled by hand, as QSlider's own initStyleOption() is protected. Both position fields take
    // `value`, so the handle can be placed for a value the slider does not have.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    if (option.orientation == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    option.pageStep = slider->pageStep();
    option.singleStep = slider->singleStep();
    option.subControls = QStyle::SC_All;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

QPoint handleCentre(QSlider *slider)
{
    return handleCentre(slider, slider->sliderPosition());
}

void moveHeld(QWidget *widget, const QPoint &pos)
{
    // A move has no button of its own; the held one goes in the second button argument.
    QMouseEvent move(
        QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void pressGrooveAndHold(QSlider *slider)
{
    // Two pixels inside the right end, or the top end of an upright slider.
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
