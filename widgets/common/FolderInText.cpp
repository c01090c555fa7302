#include "widgets/common/FolderInText.h"

#include "widgets/common/LabelRoom.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QVector>
#include <algorithm>

namespace
{
bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QDir::separator();
}

// Where the last folder name's separator stands; 0 for a folder of one name.
int lastNameAt(const QString &folder)
{
    int at = folder.size();
    while (at > 0 && isSeparator(folder.at(at - 1)))
        --at;
    while (at > 0 && !isSeparator(folder.at(at - 1)))
        --at;
    return qMax(0, at - 1);
}

// The folder as the label holds it. Line breaking takes no break between a separator
// and a dot ("alexander/.local/" is one piece), and a piece wider than a line would
// keep the folder from showing whole however many lines it had. A zero width space
// after each separator lets it wrap there, drawing nothing.
QString breakable(const QString &folder)
{
    QString shown;
    shown.reserve(folder.size() + folder.size() / 4);
    for (const QChar c : folder) {
        shown += c;
        if (isSeparator(c))
            shown += FolderBreak;
    }
    return shown;
}
} // namespace

void setTextWithFolder(QLabel *label, const QString &text, const QString &folder)
{
    // Measured in the font the label draws with, which polishing may still set.
    label->ensurePolished();
    const QRect room = labelTextRoom(label);
    const QFontMetrics metrics = label->fontMetrics();
    auto fits = [&](const QString &shown) { return textFitsLabel(label, text.arg(breakable(shown))); };

    // Cut on whole characters only: a surrogate pair or a mark cut apart draws as garbage.
    QVector<int> bounds { 0 };
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, folder);
    while (characters.toNextBoundary() > 0)
        bounds.append(characters.position());
    const int count = bounds.size() - 1;
    if (count < 2 || fits(folder)) {
        label->setText(text.arg(breakable(folder)));
        return;
    }
    auto cut = [&](int starts, int ends) {
        return folder.left(bounds.at(starts)) + QChar(0x2026) + folder.mid(bounds.at(count - ends));
    };
    const int lastName
        = count - int(std::lower_bound(bounds.cbegin(), bounds.cend(), lastNameAt(folder)) - bounds.cbegin());

    // Half of what is kept at each end, the end at least the last name.
    auto endOf = [&](int kept) { return qMin(kept, qMax(lastName, (kept + 1) / 2)); };

    // Wrapped lines make fitting no steady function of the length (a longer folder may
    // move to a line with more room), so each length is tried, the longest first. Above
    // what the room's lines could hold side by side none can fit: the search starts there.
    const int lines = qMax(1, (room.height() - metrics.height()) / metrics.lineSpacing() + 1);
    const qint64 capacity = qint64(lines + 1) * room.width();
    int low = 0;
    for (int high = count - 1; low < high;) {
        const int kept = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(cut(kept - endOf(kept), endOf(kept))) <= capacity)
            low = kept;
        else
            high = kept - 1;
    }
    int starts = 0;
    int ends = qMin(lastName, count - 1);
    for (int kept = low; kept > 0; --kept) {
        if (fits(cut(kept - endOf(kept), endOf(kept)))) {
            starts = kept - endOf(kept);
            ends = endOf(kept);
            break;
        }
    }
    // Then each end takes what still fits, as wrapping may leave room for one end only.
    for (bool grew = true; grew && starts + ends + 1 < count;) {
        grew = false;
        if (fits(cut(starts, ends + 1))) {
            ++ends;
            grew = true;
        } else if (fits(cut(starts + 1, ends))) {
            ++starts;
            grew = true;
        }
    }
    label->setText(text.arg(breakable(cut(starts, ends))));
}

int setTextWithFolderGrowing(QLabel *label, const QString &text, const QString &folder,
    const std::function<void(int pixels)> &growDown)
{
    label->ensurePolished();
    const QSize first = label->size();
    const int line = label->fontMetrics().lineSpacing();
    const QString whole = text.arg(folder);
    const int around = text.arg(QString()).size();
    // Judged on the message as it shows, in the room each added line gives.
    int added = 0;
    for (;; ++added) {
        setTextWithFolder(label, text, folder);
        const QString shown = QString(label->text()).remove(FolderBreak);
        const bool told = shown == whole
            || (folder.size() > WholeFolderCharacters && shown.size() - around >= WholeFolderCharacters);
        // Nothing clipped either: a last name longer than the room shows whole, and needs lines.
        if ((told && textFitsLabel(label, label->text())) || added == MostAddedLines)
            break;
        label->resize(first.width(), first.height() + (added + 1) * line);
    }
    // A folder name no line can hold (it wraps only after its separators) is not
    // shown whole by any height: the notice takes the fewest lines that show what the
    // most show.
    if (added == MostAddedLines) {
        const QString best = label->text();
        for (added = 0; added < MostAddedLines; ++added) {
            label->resize(first.width(), first.height() + added * line);
            setTextWithFolder(label, text, folder);
            if (label->text() == best && textFitsLabel(label, best))
                break;
        }
    }
    if (added == 0) {
        label->resize(first);
        return 0;
    }
    label->resize(first);
    growDown(added * line);
    setTextWithFolder(label, text, folder);
    return added * line;
}
