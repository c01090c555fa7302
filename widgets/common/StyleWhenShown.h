#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Styles a widget that is hidden at start when it is first shown, before its first
// frame: the pictures its style sheets name are decoded (and held) only if it ever
// shows. Owned by the widget.
class StyleWhenShown : public QObject
{
public:
    StyleWhenShown(QWidget *widget, std::function<void()> style);
    // The usual case: one sheet for the widget itself.
    static void setStyleSheet(QWidget *widget, const QString &sheet);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_style;
};
