/*
 * Runs a styling function once, at the widget's first show event, from an event filter that then
 * retires.
 */
#include "widgets/common/StyleWhenShown.h"

#include <QEvent>
#include <QWidget>

StyleWhenShown::StyleWhenShown(QWidget *widget, std::function<void()> style)
    : QObject(widget)
    , m_style(std::move(style))
{
    widget->installEventFilter(this);
}

void StyleWhenShown::setStyleSheet(QWidget *widget, const QString &sheet)
{
    new StyleWhenShown(widget, [widget, sheet] { widget->setStyleSheet(sheet); });
}

bool StyleWhenShown::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == parent()) {
        // Removed before the styling runs, so a show event it causes cannot start it again.
        watched->removeEventFilter(this);
        m_style();
        // Deferred, as this object's own function is still running.
        deleteLater();
    }
    return false;
}
