#pragma once

#include <QColor>
#include <QPixmap>
#include <QToolButton>

// A DPI stage's colour swatch: a rounded bar of the stage colour with the frame picture
// centred over it. Painted here rather than through a style sheet, so that a new colour
// only repaints the bar instead of restyling the button and looking up its picture.
class StageSwatch : public QToolButton
{
public:
    explicit StageSwatch(QWidget *parent = nullptr);

    // An invalid colour fills the bar black.
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    void setFrame(const QPixmap &frame);

    // "r,g,b" with each part 0..255, as the stage colours are kept; anything else is
    // an invalid colour.
    static QColor colourFromTriple(const QString &triple);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    QPixmap m_frame;
};
