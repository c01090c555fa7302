/*
 * Finds where the text of a label or check box ends and moves an icon just past it.
 */
#include "widgets/common/InfoIcon.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>

void placeInfoIcon(QWidget *icon, const QWidget *title, int gap)
{
    // Polishing applies a style sheet's font before the text is measured.
    title->ensurePolished();
    const QFontMetrics fm(title->font());
    int textEnd = 0;
    if (auto *label = qobject_cast<const QLabel *>(title)) {
        const int margin = label->margin();
        const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        const QSize size(fm.horizontalAdvance(label->text()), fm.height());
        // QRect::right() is left + width - 1, so the added 1 gives the first pixel past the text.
        textEnd = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, room).right() + 1;
    } else if (auto *box = qobject_cast<const QCheckBox *>(title)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
        textEnd = room.left() + fm.horizontalAdvance(box->text());
    } else {
        // A title of another type leaves the icon where it is.
        return;
    }
    icon->move(title->x() + textEnd + gap, title->y() + (title->height() - icon->height()) / 2);
}
