/*
 * Keeps the points in data units and converts them to pixels for painting, and the pointer
 * position back to data units for the mouse. The mouse handlers only change points, dragIndex and
 * hoverIndex and then ask for a repaint; paintEvent draws everything from that state. Both indexes
 * are positions in points, with -1 for none, so they must be reset whenever the list is replaced.
 * Dragged points stay in the widget, where the owner reads them with curvePoints().
 */
#include "widgets/sensor/CurvePlotWidget.h"

#include "core/hub/Globals.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QtMath>

namespace
{
// Both limits are in data units, with X and Y simply added up: a pointer 40 off in X and 20 off in
// Y is at sqrt(2000), about 44.7, and grabs the point. As X spans 7000 and Y only 70, the reach is
// narrow across and tall up and down.
const double GrabDistance = 50.0;
const double HoverDistance = 60.0;

double distance(const QPointF &a, const QPointF &b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return qSqrt(dx * dx + dy * dy);
}

// The demo points of every plot come from one sequence with a fixed seed, so each run
// draws the same curves.
QRandomGenerator &demoGenerator()
{
    static QRandomGenerator generator(1);
    return generator;
}
} // namespace

CurvePlotWidget::CurvePlotWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, move events come only while a button is held, and hovering would go
    // unnoticed.
    setAttribute(Qt::WA_MouseTracking);
    generateDemoPoints();
}

void CurvePlotWidget::setCurvePoints(const QVector<QPointF> &newPoints)
{
    points = newPoints;
    // The old indexes may lie past the end of the new list, and painting uses them unchecked.
    dragIndex = -1;
    hoverIndex = -1;
    update();
}

void CurvePlotWidget::generateDemoPoints()
{
    points.clear();
    // Eight points spread evenly, X at 0, 1000 and so on up to 7000; bounded(50) gives 0 to 49, so
    // Y lies between 10 and 59.
    for (int i = 0; i < 8; ++i)
        points.append(QPointF(xMin + i * (xMax - xMin) / 7, 10 + demoGenerator().bounded(50)));
}

// Y is turned over, as pixels count downwards. In a widget of 860 by 300 the margin of 80 leaves
// 700 by 140 pixels, so the data point (3500, 35) lands on (430, 150).
QPointF CurvePlotWidget::toWidget(const QPointF &p) const
{
    const int m = margin;
    const double px = (p.x() - xMin) * (width() - 2 * m) / (xMax - xMin) + m;
    const double py = (height() - m) - (p.y() - yMin) * (height() - 2 * m) / (yMax - yMin);
    return QPointF(px, py);
}

// The exact inverse of toWidget, without clamping: a position in the margin gives values outside
// the axis ranges, which is why a drag bounds them itself.
QPointF CurvePlotWidget::toData(const QPointF &p) const
{
    const int m = margin;
    const double x = (xMax - xMin) * (p.x() - m) / (width() - 2 * m) + xMin;
    const double y = yMax - (yMax - yMin) * (p.y() - m) / (height() - 2 * m);
    return QPointF(x, y);
}

QPainterPath CurvePlotWidget::curvePath() const
{
    QPainterPath path;
    const int n = points.size();
    if (n < 2)
        return path;
    QVector<QPointF> p;
    p.reserve(n);
    for (const QPointF &point : points)
        p.append(toWidget(point));
    path.moveTo(p[0]);
    // A uniform Catmull-Rom spline through every point, the ends repeated.
    for (int i = 0; i < n - 1; ++i) {
        const QPointF q0 = i == 0 ? p[0] : p[i - 1];
        const QPointF q3 = i + 2 < n ? p[i + 2] : p[n - 1];
        // The control points on both sides of an inner point use the same difference of its
        // neighbours, so the curve passes through without a kink. For pixel X of 100, 200 and 300
        // the first segment has q0 = 100 and q3 = 300, giving controls at about 116.7 and 166.7.
        // Two points alone give a straight line.
        const QPointF c1 = p[i] + (p[i + 1] - q0) / 6;
        const QPointF c2 = p[i + 1] - (q3 - p[i]) / 6;
        path.cubicTo(c1, c2, p[i + 1]);
    }
    return path;
}

void CurvePlotWidget::mousePressEvent(QMouseEvent *event)
{
    if (editable && event->button() == Qt::LeftButton) {
        const QPointF at = toData(event->localPos());
        for (int i = 0; i < points.size(); ++i) {
            // The first point in list order within reach is taken, even if a later one is nearer.
            if (distance(points[i], at) < GrabDistance) {
                dragIndex = i;
                setCursor(Qt::ClosedHandCursor);
                update();
                return;
            }
        }
    }
    dragIndex = -1;
    setCursor(Qt::ArrowCursor);
    QWidget::mousePressEvent(event);
}

void CurvePlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = toData(event->localPos());
    if (editable && dragIndex != -1) {
        // Bounded so a point cannot leave the axes. Its place in the list stays the same, so the
        // curve joins the points in list order whatever their X.
        points[dragIndex] = QPointF(qBound(xMin, at.x(), xMax), qBound(yMin, at.y(), yMax));
        update();
        return;
    }
    for (int i = 0; i < points.size(); ++i) {
        if (distance(points[i], at) < HoverDistance) {
            hoverIndex = i;
            update();
            return;
        }
    }
    if (hoverIndex != -1) {
        hoverIndex = -1;
        update();
    }
    setCursor(Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void CurvePlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragIndex != -1) {
        dragIndex = -1;
        setCursor(Qt::ArrowCursor);
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void CurvePlotWidget::resizeEvent(QResizeEvent * /*event*/)
{
    update();
}

void CurvePlotWidget::drawReadout(QPainter &painter, int index, const QString &text, int flags)
{
    const QPointF at = toWidget(points[index]);
    painter.save();
    // Comes to 160 by 90 pixels, centred over the point and ending 10 above it, just clear of the
    // dot with its radius of 8: for a point at (430, 150) it starts at (350, 50).
    const QRect box
        = QRect(0, 0, 120, 50).translated(int(at.x() - 60), int(at.y() - 80)).adjusted(-20, -20, 20, 20);
    painter.setPen(Qt::white);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawRoundedRect(box, 3, 3);
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.drawText(box, flags, text);
    painter.restore();
}

void CurvePlotWidget::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPen gridPen(QColor(255, 255, 255, 100), 1, Qt::DashLine);
    painter.setPen(gridPen);
    for (double tick : xTicks)
        painter.drawLine(toWidget(QPointF(tick, yMax)), toWidget(QPointF(tick, yMin)));
    for (double tick : yTicks)
        painter.drawLine(toWidget(QPointF(xMin, tick)), toWidget(QPointF(xMax, tick)));

    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(toWidget(QPointF(xMin, yMin)), toWidget(QPointF(xMax, yMin)));
    painter.drawLine(toWidget(QPointF(xMin, yMin)), toWidget(QPointF(xMin, yMax)));
    painter.setPen(QPen(Qt::white, 1));
    QFont tickFont = painter.font();
    tickFont.setPointSize(8);
    painter.setFont(tickFont);
    for (double tick : xTicks) {
        const QPointF p = toWidget(QPointF(tick, yMin));
        painter.drawLine(p, p + QPointF(0, 5));
        painter.drawText(QPoint(int(p.x() - 15), int(p.y() + 20)), QString::number(int(tick)));
    }
    for (double tick : yTicks) {
        const QPointF p = toWidget(QPointF(xMin, tick));
        painter.drawLine(p, p - QPointF(5, 0));
        painter.drawText(QPoint(int(p.x() - 30), int(p.y() + 5)), QString::number(int(tick)));
    }

    const QPointF xEnd = toWidget(QPointF(xMax, yMin));
    painter.drawText(QPoint(int(xEnd.x() * 0.5), int(xEnd.y() + 40)), curveAxisTitleX);
    const QPointF yEnd = toWidget(QPointF(xMin, yMax));
    painter.save();
    // The turn by 270 degrees makes the text run upwards. The top of the Y axis is at pixel (80,
    // 80) for any widget size, so the origin is (80, 40) and the text position (-160, -40), which
    // puts its start at pixel (40, 200).
    painter.translate(int(yEnd.x()), int(yEnd.y() * 0.5));
    painter.rotate(270);
    painter.drawText(QPoint(int(yEnd.x() - 240), int(yEnd.y() * 0.5 - 80)), curveAxisTitleY);
    painter.restore();

    if (points.size() >= 2) {
        const QPainterPath curve = curvePath();
        // The fill needs a closed copy reaching down to the X axis; the curve itself stays open so
        // that its outline gets no side or bottom lines.
        QPainterPath area = curve;
        area.lineTo(toWidget(QPointF(points.last().x(), yMin)));
        area.lineTo(toWidget(QPointF(points.first().x(), yMin)));
        area.closeSubpath();
        painter.fillPath(area, QColor(255, 192, 203, 100));
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(curve);
    }

    for (int i = 0; i < points.size(); ++i) {
        painter.setPen(i == dragIndex ? QPen(Qt::red, 2) : QPen(Qt::black, 1));
        painter.setBrush(Qt::yellow);
        painter.drawEllipse(toWidget(points[i]).toPoint(), 8, 8);
    }

    if (dragIndex != -1) {
        const QPointF &p = points[dragIndex];
        drawReadout(painter, dragIndex,
            QStringLiteral("X: %1, Y: %2").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1), Qt::AlignCenter);
    }
    if (hoverIndex != -1) {
        const QPointF &p = points[hoverIndex];
        drawReadout(painter, hoverIndex,
            QStringLiteral("X: %1\nY: %2").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1),
            Qt::AlignLeft | Qt::AlignCenter);
    }
}
