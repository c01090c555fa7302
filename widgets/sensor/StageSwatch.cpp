/*
 * Draws a tool button as a filled bar with a picture on top. The setters store a value and ask for
 * a repaint only when it changed; paintEvent then works from the two stored members alone.
 */
#include "widgets/sensor/StageSwatch.h"

#include <QPainter>
#include <QStyle>

StageSwatch::StageSwatch(QWidget *parent)
    : QToolButton(parent)
{
}

void StageSwatch::setColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void StageSwatch::setFrame(const QPixmap &frame)
{
    // The key identifies the pixmap's data without comparing pixels: a copy counts as the same
    // frame, a picture loaded anew as another.
    if (frame.cacheKey() == m_frame.cacheKey())
        return;
    m_frame = frame;
    update();
}

QColor StageSwatch::colourFromTriple(const QString &triple)
{
    const QStringList parts = triple.split(QLatin1Char(','));
    if (parts.size() != 3)
        return QColor();
    int rgb[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts.at(i).trimmed().toInt(&ok, 10);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return QColor();
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// The base class's painting is not called, so the button's own text, icon and style do not appear.
void StageSwatch::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colour.isValid() ? m_colour : QColor(Qt::black));
    if (!m_frame.isNull()) {
        const QSize size = m_frame.size() / m_frame.devicePixelRatio();
        const QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, rect());
        // A frame larger than the button is cropped evenly: 100 wide on an 80 wide bar, it is
        // placed at x -10, so drawing starts 10 logical pixels into the picture, 20 of its own
        // pixels at ratio 2.
        const QRect shown = placed.intersected(rect());
        painter.drawPixmap(shown.topLeft(), m_frame,
            QRect((shown.topLeft() - placed.topLeft()) * m_frame.devicePixelRatio(),
                shown.size() * m_frame.devicePixelRatio()));
    }
}
