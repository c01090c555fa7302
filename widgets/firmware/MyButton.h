#pragma once

#include <QPushButton>

// A flat text button of the settings page that shows the pointing hand while hovered.
class MyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit MyButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
