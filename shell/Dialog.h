#pragma once

#include <QWidget>

// The configuration window: page 1 of the top window, with the seven feature pages.
class Dialog : public QWidget
{
    Q_OBJECT
public:
    explicit Dialog(QWidget *parent = nullptr);
};
