#pragma once

#include <QComboBox>

// The combo box of every form: paints its closed state with the text centred like a
// button caption, and remembers the index it showed at the user's last press, so a
// change the device refuses can be put back.
class MyConmboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit MyConmboBox(QWidget *parent = nullptr);

    // The current index at the last mouse press; keyboard and wheel changes leave it.
    int previousIndex = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
