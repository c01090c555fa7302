#include "widgets/common/FolderInText.h"

#include <QFontMetrics>
#include <QLabel>

namespace
{
// Laid out as the label draws it: wrapped at words, or anywhere in a word wider than a line.
bool fits(const QLabel *label, const QRect &room, const QString &text)
{
    const int flags = int(label->alignment()) | Qt::TextWordWrap;
    const QRect box = label->fontMetrics().boundingRect(room, flags, text);
    return box.width() <= room.width() && box.height() <= room.height();
}
} // namespace

void setTextWithFolder(QLabel *label, const QString &text, const QString &folder)
{
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const QFontMetrics metrics = label->fontMetrics();
    QString shown = text.arg(folder);
    if (!fits(label, room, shown)) {
        // The widest shortening that still fits; the narrowest where none does.
        int low = 0;
        int high = metrics.horizontalAdvance(folder);
        while (low < high) {
            const int width = (low + high + 1) / 2;
            if (fits(label, room, text.arg(metrics.elidedText(folder, Qt::ElideMiddle, width))))
                low = width;
            else
                high = width - 1;
        }
        shown = text.arg(metrics.elidedText(folder, Qt::ElideMiddle, low));
    }
    label->setText(shown);
}
