/*
 * Paints a cached picture, stretched to the widget and turned about its centre, then renders the
 * visible direct children through the same turned painter. setImagePath and setAngle change the
 * state that paintEvent and sizeHint read.
 */
#include "widgets/sensor/RotatableWidget.h"

#include "widgets/common/PictureCache.h"

#include <QPainter>
#include <QtMath>

RotatableWidget::RotatableWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void RotatableWidget::setImagePath(const QString &path)
{
    imagePath = path;
    picture = path.isEmpty() ? QPixmap() : PictureCache::instance().pixmap(path);
    // Dropped by hand, because paintEvent compares sizes only and would go on drawing the old
    // picture at an unchanged size.
    scaledPicture = QPixmap();
    update();
}

void RotatableWidget::setAngle(int degrees)
{
    int a = degrees % 360;
    if (a < 0)
        a += 360;
    m_angle = a;
    updateGeometry();
    repaint();
}

QSize RotatableWidget::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    const int w = base.width();
    const int h = base.height();
    if (m_angle % 180 == 0)
        return QSize(w, h);
    if (m_angle % 90 == 0)
        return QSize(h, w);
    // 100 by 60 at 30 degrees gives 117 by 102; the right angles above need no sine or cosine and
    // just keep or swap the sides.
    const double t = qDegreesToRadians(double(m_angle));
    const double c = qAbs(qCos(t));
    const double s = qAbs(qSin(t));
    return QSize(qRound(w * c + h * s), qRound(w * s + h * c));
}

QSize RotatableWidget::minimumSizeHint() const
{
    return sizeHint();
}

void RotatableWidget::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int halfW = width() / 2;
    const int halfH = height() / 2;
    // Moves the origin to the centre, turns, and moves it back, so the drawing below keeps plain
    // widget coordinates.
    painter.translate(halfW, halfH);
    painter.rotate(m_angle);
    painter.translate(-double(halfW), -double(halfH));

    if (!picture.isNull()) {
        if (scaledPicture.size() != size())
            scaledPicture = picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(rect(), scaledPicture);
    }

    const auto children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (!child->isVisible())
            continue;
        painter.save();
        painter.translate(child->pos());
        child->render(&painter, QPoint(0, 0), QRegion(),
            QWidget::RenderFlags(QWidget::DrawWindowBackground | QWidget::DrawChildren));
        painter.restore();
    }
}
