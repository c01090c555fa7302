/*
 * Works out the rectangle a label lays its text in and tests whether a given text stays inside it,
 * the test starting from that same rectangle.
 */
#include "widgets/common/LabelRoom.h"

#include <QLabel>
#include <QStyle>

QRect labelTextRoom(const QLabel *label)
{
    const int margin = label->margin();
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int indent = label->indent();
    // With a frame, an "x" 8 pixels wide and a margin of 2, the indent is 8 / 2 - 2 = 2; a margin
    // of 4 leaves none.
    if (indent < 0 && label->frameWidth())
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

bool textFitsLabel(const QLabel *label, const QString &text)
{
    const QRect room = labelTextRoom(label);
    const int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))
        | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    // The room only guides alignment and wrapping: a text too long for it gives a box larger than
    // the room.
    const QRect box = label->fontMetrics().boundingRect(room, flags, text);
    return box.width() <= room.width() && box.height() <= room.height();
}
