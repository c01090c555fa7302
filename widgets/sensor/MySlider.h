#pragma once

#include <QSlider>

// The DPI slider of the stage editor: a press jumps straight to the pressed point
// instead of a page step towards it, and does not repeat while held, then tells the
// parent with an event of type ClickEventType.
class MySlider : public QSlider
{
public:
    static constexpr int ClickEventType = 1001;

    explicit MySlider(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
