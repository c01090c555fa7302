/*
 * Draws a pie sector whose radius changes while its rim is dragged. resizeEvent sets the centre
 * and a starting radius, which the painting and the hit test use; a press near the rim starts a
 * drag, moves change the radius, and the release ends it.
 */
#include "widgets/sensor/PieChartWidget.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

PieChartWidget::PieChartWidget(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(300, 300);
}

void PieChartWidget::resizeEvent(QResizeEvent * /*event*/)
{
    centre = QRectF(rect()).center();
    // A quarter of the shorter side, but at least 20: 300 by 300 gives 75. A resize thus replaces
    // a dragged radius.
    radius = qMax(qMin(width(), height()) * 0.25, 20.0);
}

void PieChartWidget::mousePressEvent(QMouseEvent *event)
{
    if (qAbs(QLineF(centre, event->localPos()).length() - radius) < 5) {
        dragging = true;
        lastPos = event->localPos();
        setCursor(Qt::SizeAllCursor);
    }
}

void PieChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Keeps the circle 5 pixels inside the shorter side, so 300 gives 145; the outer qMax keeps
    // the upper bound from falling below 20.
    const double limit = qMin(width(), height()) / 2 - 5;
    const double r = qBound(20.0, QLineF(centre, event->localPos()).length(), qMax(20.0, limit));
    if (!qFuzzyCompare(r, radius)) {
        radius = r;
        update();
    }
    lastPos = event->localPos();
}

void PieChartWidget::mouseReleaseEvent(QMouseEvent * /*event*/)
{
    dragging = false;
    setCursor(Qt::ArrowCursor);
}

void PieChartWidget::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, QColor(50, 150, 255));
    gradient.setColorAt(1, QColor(0, 80, 200));
    painter.setBrush(gradient);
    painter.setPen(QPen(Qt::black, 2));
    // QPainter counts angles in sixteenths of a degree, so 120 degrees become 1920.
    painter.drawPie(square, startAngle * 16, spanAngle * 16);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(centre, 5, 5);

    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    for (int a : { startAngle, startAngle + spanAngle }) {
        const double t = qDegreesToRadians(double(a));
        painter.drawLine(centre, centre + radius * QPointF(qCos(t), qSin(t)));
    }
}
