#pragma once

#include <QToolButton>

// The button of a device tile, named "btn" + the device's index in the list. It tells
// when the pointer enters it; the list refreshes that device's entry and look.
class mytoolButtonEnter : public QToolButton
{
    Q_OBJECT
public:
    explicit mytoolButtonEnter(QWidget *parent = nullptr);

signals:
    void pointerEntered();

protected:
    void enterEvent(QEvent *event) override;
};
