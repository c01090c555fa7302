#pragma once

#include <QLineEdit>

// The key field of the combination-key dialog: the keyboard hook fills it, so typed
// keys (editing keys and shortcuts included) change nothing and go nowhere else.
class MyLineEdit : public QLineEdit
{
public:
    explicit MyLineEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};
