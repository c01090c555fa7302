#pragma once

#include <QPointF>
#include <QWidget>

// One pie sector whose radius the user drags by its rim. The application holds the
// class but shows none.
class PieChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PieChartWidget(QWidget *parent = nullptr);

    double sectorRadius() const { return radius; }
    QPointF sectorCentre() const { return centre; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointF centre;
    double radius = 0.0;
    int startAngle = 0;
    int spanAngle = 120;
    bool dragging = false;
    QPointF lastPos;
};
