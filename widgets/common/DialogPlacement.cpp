/*
 * Moves a dialog over the middle of another widget, reckoned in global coordinates.
 */
#include "widgets/common/DialogPlacement.h"

#include <QWidget>

void placeDialogOver(QWidget *dialog, const QWidget *over, int dx, int dy, const QSize &assumedSize)
{
    if (!dialog || !over)
        return;
    const QSize own = assumedSize.isValid() ? assumedSize : dialog->size();
    const QPoint corner = over->mapToGlobal(QPoint(0, 0));
    // 400 wide over 301: -99 / 2 gives -49.
    dialog->move(corner.x() + (over->width() - own.width()) / 2 + dx,
        corner.y() + (over->height() - own.height()) / 2 + dy);
}
