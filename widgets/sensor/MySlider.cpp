#include "widgets/sensor/MySlider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

MySlider::MySlider(QWidget *parent)
    : QSlider(parent)
{
}

void MySlider::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    // The press jumps to the point below, so it must not page on while held (its release
    // may also never come, when the press raised a notice meanwhile).
    setRepeatAction(SliderNoAction);
    // A page step the device refused has locked the slider on the DPI the mouse holds.
    if (isEnabled() && width() > 0) {
        // Along x whatever the orientation: the editor only uses it lying down.
        const double share = double(event->x()) / double(width());
        setValue(int(minimum() + share * (maximum() - minimum())));
    }
    if (QWidget *parent = parentWidget()) {
        QEvent click { QEvent::Type(ClickEventType) };
        QCoreApplication::sendEvent(parent, &click);
    }
}
