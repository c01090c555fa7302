#include "widgets/keys/MyLineEdit.h"

MyLineEdit::MyLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

// Accepted without handling: neither the line edit nor its parent sees the key.
void MyLineEdit::keyPressEvent(QKeyEvent * /*event*/)
{
}

void MyLineEdit::keyReleaseEvent(QKeyEvent * /*event*/)
{
}
