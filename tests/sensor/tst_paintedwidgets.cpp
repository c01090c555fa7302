// The painted widgets of the advanced page: the turning picture, the curve plot and the
// pie sector, driven by their own events and checked by what they paint.
#include "WaitUntil.h"
#include "widgets/sensor/CurvePlotWidget.h"
#include "widgets/sensor/PieChartWidget.h"
#include "widgets/sensor/RotatableWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

namespace
{
// A mouse move with the left button held, which QTest's own move does not carry.
void dragTo(QWidget *widget, const QPoint &pos)
{
    QMouseEvent move(
        QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void hoverTo(QWidget *widget, const QPointF &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, QPointF(widget->mapToGlobal(QPoint())) + pos, Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QImage grabImage(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool savePicture(const QString &path, QColor colour)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}
} // namespace

class TestPaintedWidgets : public QObject
{
    Q_OBJECT

private slots:
    void angleIsStoredInOneTurn_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("stored");
        QTest::newRow("-30") << -30 << 330;
        QTest::newRow("360") << 360 << 0;
        QTest::newRow("-360") << -360 << 0;
        QTest::newRow("725") << 725 << 5;
        QTest::newRow("30") << 30 << 30;
        QTest::newRow("-390") << -390 << 330;
    }

    void angleIsStoredInOneTurn()
    {
        QFETCH(int, degrees);
        QFETCH(int, stored);
        RotatableWidget widget;
        widget.setAngle(degrees);
        QCOMPARE(widget.angle(), stored);
    }

    void sizeHintIsTheTurnedBox_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSize>("hint");
        QTest::newRow("0") << 0 << QSize(100, 50);
        QTest::newRow("180") << 180 << QSize(100, 50);
        QTest::newRow("90") << 90 << QSize(50, 100);
        QTest::newRow("270") << 270 << QSize(50, 100);
        QTest::newRow("45") << 45 << QSize(106, 106);
        QTest::newRow("-30") << -30 << QSize(112, 93);
    }

    // The base hint (100 x 50) comes from a layout holding one fixed spacer.
    void sizeHintIsTheTurnedBox()
    {
        QFETCH(int, angle);
        QFETCH(QSize, hint);
        RotatableWidget widget;
        auto *layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addSpacerItem(new QSpacerItem(100, 50, QSizePolicy::Fixed, QSizePolicy::Fixed));
        widget.setAngle(angle);
        QCOMPARE(widget.sizeHint(), hint);
        QCOMPARE(widget.minimumSizeHint(), hint);
    }

    // The picture is read when its path is set: a file changed later does not show,
    // and a picture turned half a turn puts its corners the other way round.
    void pictureIsDecodedOnceAndTurned()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("part.png"));
        QImage source(20, 20, QImage::Format_ARGB32);
        source.fill(Qt::red);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                source.setPixelColor(x, y, Qt::blue); // top-left quarter blue
        QVERIFY(source.save(path, "PNG"));

        RotatableWidget widget;
        widget.resize(40, 40);
        widget.setImagePath(path);
        QImage shown = grabImage(&widget);
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(34, 34), QColor(Qt::red));

        QVERIFY(savePicture(path, Qt::green));
        widget.setAngle(180);
        shown = grabImage(&widget);
        QCOMPARE(shown.pixelColor(34, 34), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::red));

        // An unreadable path draws nothing.
        widget.setImagePath(dir.filePath(QStringLiteral("missing.png")));
        QCOMPARE(grabImage(&widget).pixelColor(5, 5).alpha(), 0);
    }

    // Nearness is measured in data units: in the page's 721 x 381 plot, 60 X units are
    // under 5 pixels, while 60 Y units are almost 190.
    void hoverIsMeasuredInDataUnits_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<int>("hovered");
        QTest::newRow("on point 1, point 0 in reach too: the earlier wins") << QPointF(0, 0) << 0;
        QTest::newRow("3 px right") << QPointF(3, 0) << 1;
        QTest::newRow("6 px right") << QPointF(6, 0) << -1;
        QTest::newRow("120 px down") << QPointF(2, 120) << 1;
    }

    void hoverIsMeasuredInDataUnits()
    {
        QFETCH(QPointF, offset);
        QFETCH(int, hovered);
        CurvePlotWidget plot;
        plot.resize(721, 381);
        // Point 0 lies 40 X units (3.2 px) left of point 1.
        plot.setCurvePoints({ { 3460, 35 }, { 3500, 35 }, { 6000, 10 } });
        hoverTo(&plot, plot.toWidget(QPointF(3500, 35)) + offset);
        QCOMPARE(plot.hoveredPoint(), hovered);
        QCOMPARE(plot.draggedPoint(), -1);
    }

    // With editing on a press grabs a point within 50 data units, a drag moves it and
    // keeps it within the data ranges; with editing off a press grabs nothing.
    void dragStaysInRange()
    {
        CurvePlotWidget plot;
        plot.resize(721, 381);
        plot.setCurvePoints({ { 1000, 30 }, { 5000, 10 } });
        const QPoint onPoint = plot.toWidget(QPointF(1000, 30)).toPoint();

        QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, onPoint);
        QCOMPARE(plot.draggedPoint(), -1);
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, onPoint);

        plot.editable = 1;
        QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, onPoint + QPoint(0, 60));
        QCOMPARE(plot.draggedPoint(), 0);
        dragTo(&plot, QPoint(-200, -300));
        QCOMPARE(plot.curvePoints().at(0), QPointF(0, 70));
        dragTo(&plot, QPoint(2000, 1000));
        QCOMPARE(plot.curvePoints().at(0), QPointF(7000, 0));
        QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, QPoint(2000, 1000));
        QCOMPARE(plot.draggedPoint(), -1);
        QCOMPARE(plot.curvePoints().at(1), QPointF(5000, 10));

        // Too far in X (7 px is about 87 units): no grab.
        QTest::mousePress(
            &plot, Qt::LeftButton, Qt::NoModifier, plot.toWidget(QPointF(5000, 10)).toPoint() + QPoint(7, 0));
        QCOMPARE(plot.draggedPoint(), -1);
    }

    // Eight demo points at X 0, 1000, ..., 7000 with whole Y values from 10 to 59; the
    // curve and the area under it are painted between them.
    void demoPointsAndCurve()
    {
        CurvePlotWidget plot;
        plot.resize(721, 381);
        const QVector<QPointF> points = plot.curvePoints();
        QCOMPARE(points.size(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(points[i].x(), 1000.0 * i);
            QVERIFY(points[i].y() >= 10 && points[i].y() <= 59);
            QCOMPARE(points[i].y(), qFloor(points[i].y()) * 1.0);
        }
        plot.setCurvePoints({ { 0, 40 }, { 7000, 40 } });
        const QImage filled = grabImage(&plot);
        const QPointF below = plot.toWidget(QPointF(3250, 25));
        QVERIFY(filled.pixelColor(below.toPoint()).red() > 0);
        plot.setCurvePoints({ { 0, 40 } });
        QCOMPARE(grabImage(&plot).pixelColor(below.toPoint()).alpha(), 0);
    }

    // The sector spans 0 to 120 degrees counter-clockwise from three o'clock, filled
    // blue; its rim is dragged to change the radius, within 20 and half the side less 5.
    void pieSector()
    {
        PieChartWidget pie;
        pie.resize(300, 300);
        pie.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pie));
        QCOMPARE(pie.sectorRadius(), 75.0);
        const QPointF centre = pie.sectorCentre();
        const auto at = [&](double degrees, double r) {
            const double t = qDegreesToRadians(degrees);
            return (centre + QPointF(r * qCos(t), -r * qSin(t))).toPoint();
        };
        QImage shown = grabImage(&pie);
        const QColor inside = shown.pixelColor(at(60, 40));
        QVERIFY2(inside.blue() > 150 && inside.red() < 100, qPrintable(inside.name()));
        QVERIFY(shown.pixelColor(at(240, 40)) != inside);
        QVERIFY(shown.pixelColor(at(60, 100)) != inside);

        QTest::mousePress(&pie, Qt::LeftButton, Qt::NoModifier, at(0, 75));
        dragTo(&pie, at(0, 110));
        QTest::mouseRelease(&pie, Qt::LeftButton, Qt::NoModifier, at(0, 110));
        QVERIFY(qAbs(pie.sectorRadius() - 110) < 1.5);
        WAIT_VERIFY_WITH_TIMEOUT(grabImage(&pie).pixelColor(at(60, 100)).blue() > 150, 2000);

        QTest::mousePress(&pie, Qt::LeftButton, Qt::NoModifier, at(0, 110));
        dragTo(&pie, at(0, 400));
        QCOMPARE(pie.sectorRadius(), 145.0);
        dragTo(&pie, at(0, 2));
        QCOMPARE(pie.sectorRadius(), 20.0);
        QTest::mouseRelease(&pie, Qt::LeftButton, Qt::NoModifier, at(0, 2));
        // A press away from the rim starts no drag.
        QTest::mousePress(&pie, Qt::LeftButton, Qt::NoModifier, at(0, 60));
        dragTo(&pie, at(0, 100));
        QCOMPARE(pie.sectorRadius(), 20.0);
    }
};

QTEST_MAIN(TestPaintedWidgets)
#include "tst_paintedwidgets.moc"
