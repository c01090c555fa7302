/*
 * Turns Qt's enter event into a signal other objects can connect to.
 */
#include "widgets/shell/mytoolButtonEnter.h"

mytoolButtonEnter::mytoolButtonEnter(QWidget *parent)
    : QToolButton(parent)
{
}

void mytoolButtonEnter::enterEvent(QEvent * /*event*/)
{
    emit pointerEntered();
}
