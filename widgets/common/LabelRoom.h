#pragma once

#include <QRect>

class QLabel;

// The part of a label its text is laid out in, as its paint event takes it: its contents
// less its margin and its indent (an indent of -1 on a framed label is half an "x").
QRect labelTextRoom(const QLabel *label);
