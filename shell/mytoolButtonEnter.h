#pragma once

#include <QToolButton>

// The button of a device tile, named "btn" + the device's index in the list. The
// pointer entering it refreshes that device's entry and look.
class mytoolButtonEnter : public QToolButton
{
    Q_OBJECT
public:
    explicit mytoolButtonEnter(QWidget *parent = nullptr);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
