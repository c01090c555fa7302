/*
 * Answers left presses itself, so a double click reaches listeners as clicked(false) and then
 * clicked(true), each time after setChecked(true).
 */
#include "widgets/keys/MyToolButton.h"

#include <QMouseEvent>

MyToolButton::MyToolButton(QWidget *parent)
    : QToolButton(parent)
{
}

void MyToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setChecked(true);
    emit clicked(false);
}

void MyToolButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setChecked(true);
    emit clicked(true);
}
