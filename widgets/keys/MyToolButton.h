#pragma once

#include <QToolButton>

// A function-panel entry that answers on the press: a left press checks it and emits
// clicked(false) at once, a left double click checks it and emits clicked(true).
// The base class never sees the press, so the release adds no second click.
class MyToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit MyToolButton(QWidget *parent = nullptr);

signals:
    // Declared for the forms; the double click arrives as clicked(true) instead.
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
