#pragma once

#include <QRect>

class QLabel;
class QString;

// The part of a label its text is laid out in, as its paint event takes it: its contents
// less its margin and its indent (an indent of -1 on a framed label is half an "x").
QRect labelTextRoom(const QLabel *label);

// Whether the text, laid out as the label lays it out (in its font and room, aligned and
// wrapped as it is), stays within that room.
bool textFitsLabel(const QLabel *label, const QString &text);
