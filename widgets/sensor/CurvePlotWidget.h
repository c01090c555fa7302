#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QVector>
#include <QWidget>

// A curve through a few points over X 0..7000 and Y 0..70: dashed grid, axes with
// ticks and titles, a smooth curve with the area under it filled, the points, and a
// read-out of the point under the pointer. With `editable` set, points are dragged
// with the left button. Nearness is measured in data units, not pixels.
class CurvePlotWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CurvePlotWidget(QWidget *parent = nullptr);

    // Non-zero allows dragging points; the owner sets it directly.
    int editable = 0;

    const QVector<QPointF> &curvePoints() const { return points; }
    void setCurvePoints(const QVector<QPointF> &newPoints);
    int hoveredPoint() const { return hoverIndex; }
    int draggedPoint() const { return dragIndex; }

    // Widget position to data units and back, over the plot area inside the margin.
    QPointF toData(const QPointF &widgetPoint) const;
    QPointF toWidget(const QPointF &dataPoint) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void generateDemoPoints();
    QPainterPath curvePath() const;
    void drawReadout(QPainter &painter, int index, const QString &text, int flags);

    QVector<QPointF> points;
    int dragIndex = -1;
    int hoverIndex = -1;
    double xMin = 0.0;
    double xMax = 7000.0;
    double yMin = 0.0;
    double yMax = 70.0;
    QVector<double> xTicks { 0, 500, 1000, 2000, 3000, 4000, 5000, 6000, 7000 };
    QVector<double> yTicks { 0, 5, 10, 20, 30, 40, 50, 60, 70 };
    int margin = 80;
};
