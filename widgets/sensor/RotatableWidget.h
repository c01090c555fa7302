#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// A picture drawn scaled to the widget and turned about its centre by whole degrees,
// with its visible children turned along. The angle-tune panel turns one of these.
class RotatableWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RotatableWidget(QWidget *parent = nullptr);

    // The picture is decoded here, once per path, not at every paint.
    void setImagePath(const QString &path);
    // Stores degrees as 0..359 (-30 is 330) and repaints at once.
    void setAngle(int degrees);
    int angle() const { return m_angle; }

    // The bounding box of the base hint turned by the angle.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_angle = 0;
    QString imagePath;
    QPixmap picture;
    // The picture at the widget's size, rescaled only when the size changes.
    QPixmap scaledPicture;
};
