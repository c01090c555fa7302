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
    // Along x whatever the orientation: the editor only uses it lying down.
    if (width() > 0) {
        const double share = double(event->x()) / double(width());
        setValue(int(minimum() + share * (maximum() - minimum())));
    }
    if (QWidget *parent = parentWidget()) {
        QEvent click { QEvent::Type(ClickEventType) };
        QCoreApplication::sendEvent(parent, &click);
    }
}
