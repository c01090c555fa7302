/*
 * Edits the list widget that shows a macro's steps and converts its rows to and from MacroStep.
 * The rows themselves are the only store: a row's text tells a delay from a key, and its item type
 * tells a press from a release. The insert and delete methods choose their place from the selected
 * row so that keys and delays keep alternating. New items are built by makeItem() and belong to
 * the list once inserted.
 */
#include "widgets/macro/MacroStepList.h"

#include "core/macro/MacroExportFile.h"

#include <QIcon>
#include <QListWidget>
#include <QSignalBlocker>

namespace
{
// Rounds to whole milliseconds: 12.6 becomes "13ms".
QString delayText(double ms)
{
    return QString::number(ms, 'f', 0) + QStringLiteral("ms");
}
} // namespace

// A null item is no delay, so the result of item() can be passed unchecked.
bool MacroStepList::isDelay(const QListWidgetItem *item)
{
    return item && MacroStep { item->text() }.isDelay();
}

MacroStepList::MacroStepList(QListWidget *list, const QString &pictureDir)
    : list(list)
    , pictureDir(pictureDir)
{
}

MacroSteps MacroStepList::steps() const
{
    MacroSteps steps;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem *item = list->item(row);
        steps.append({ item->text(), item->type() == 0 ? MacroStep::Press : MacroStep::Release });
    }
    return steps;
}

// The item is made without a list, so the caller owns it until it is inserted. Delays get type 0,
// as presses do.
QListWidgetItem *MacroStepList::makeItem(const MacroStep &step) const
{
    const MacroExportFile::StepKind kind = MacroExportFile::kindOf(step);
    const int type = kind == MacroExportFile::StepKind::Release ? 1 : 0;
    return new QListWidgetItem(
        QIcon(pictureDir + MacroExportFile::pictureName(kind)), step.text, nullptr, type);
}

QListWidgetItem *MacroStepList::newItem(const QString &text, int type) const
{
    return makeItem({ text, type });
}

void MacroStepList::insertAt(int row, QListWidgetItem *item)
{
    // A row beyond the end means the end.
    list->insertItem(qBound(0, row, list->count()), item);
}

void MacroStepList::appendKey(const QString &name, bool down)
{
    const int n = list->count();
    list->insertItem(n, newItem(name, down ? MacroStep::Press : MacroStep::Release));
    list->setCurrentRow(n);
}

void MacroStepList::appendDelay(double ms)
{
    const int n = list->count();
    list->insertItem(n, newItem(delayText(ms), MacroStep::Press));
    // The selection goes to the row before the delay; in a list that was empty this is -1, which
    // selects nothing.
    list->setCurrentRow(n - 1);
}

// Chooses both rows from the selection. A selected key in the middle is followed by its own delay,
// so the new pair goes after that: with row 2 of five selected, the key lands in row 4 and its
// delay in row 5. After a selected delay the key follows directly, and after the last row the
// delay comes first to part the two keys.
void MacroStepList::insertKey(const QString &name, bool down)
{
    const int n = list->count();
    const int r = list->currentRow();
    int keyRow;
    int delayRow;
    if (r == 0) {
        keyRow = 2;
        delayRow = 3;
    } else if (r < 0) {
        keyRow = n;
        delayRow = n + 1;
    } else if (r == n - 1) {
        delayRow = n;
        keyRow = n + 1;
    } else if (isDelay(list->item(r))) {
        keyRow = r + 1;
        delayRow = r + 2;
    } else {
        keyRow = r + 2;
        delayRow = r + 3;
    }
    QListWidgetItem *key = newItem(name, down ? MacroStep::Press : MacroStep::Release);
    QListWidgetItem *delay = newItem(QStringLiteral("10ms"), MacroStep::Press);
    // The lower row goes in first, because the higher one is counted with it already in place.
    if (keyRow < delayRow) {
        insertAt(keyRow, key);
        insertAt(delayRow, delay);
    } else {
        insertAt(delayRow, delay);
        insertAt(keyRow, key);
    }
}

// Inserts a press and a release with delays around them. The run starts with a delay when it
// follows a key and with the press when it follows a delay, so no two delays meet. In an empty
// list it is just press, delay, release.
void MacroStepList::insertClick(const QString &name)
{
    const int n = list->count();
    const int r = list->currentRow();
    auto press = [&] { return newItem(name, MacroStep::Press); };
    auto release = [&] { return newItem(name, MacroStep::Release); };
    auto delay = [&] { return newItem(QStringLiteral("10ms"), MacroStep::Press); };
    QList<QListWidgetItem *> rows;
    int first;
    if (r == 0) {
        first = 2;
        rows = { press(), delay(), release(), delay() };
    } else if (r < 0 && n == 0) {
        first = 0;
        rows = { press(), delay(), release() };
    } else if (r < 0 || r == n - 1) {
        first = n;
        rows = { delay(), press(), delay(), release() };
    } else if (isDelay(list->item(r))) {
        first = r + 1;
        rows = { press(), delay(), release(), delay() };
    } else {
        first = r + 1;
        rows = { delay(), press(), delay(), release() };
    }
    for (int i = 0; i < rows.size(); ++i)
        insertAt(first + i, rows.at(i));
}

void MacroStepList::insertDelay(double ms)
{
    const int r = list->currentRow();
    QListWidgetItem *delay = newItem(delayText(ms), MacroStep::Press);
    if (r < 0) {
        list->addItem(delay);
        return;
    }
    // A delay is not placed before the first step; the item was never given to the list and must
    // be freed here.
    if (r == 0) {
        delete delay;
        return;
    }
    auto replace = [this, delay](int row) {
        delete list->takeItem(row);
        list->insertItem(row, delay);
        list->setCurrentRow(row);
    };
    if (isDelay(list->item(r))) {
        replace(r);
    } else if (isDelay(list->item(r - 1))) {
        // Row r - 1 exists, since r is at least 1 here. In A, 10ms, A with the last row selected,
        // a delay of 50 replaces row 1 and selects it.
        replace(r - 1);
    } else {
        list->insertItem(r, delay);
        list->setCurrentRow(r);
    }
}

// Up to three rows are cleared even with nothing selected. Otherwise a pair goes: the last row
// with the one before it, a delay with the key before it, any other key with the row after it.
bool MacroStepList::deleteSelected()
{
    const int n = list->count();
    if (n <= 3) {
        list->clear();
        return true;
    }
    const int r = list->currentRow();
    if (r < 0 || !list->currentItem())
        return false;
    int first;
    int count = 2;
    if (r == n - 1) {
        first = n - 2;
    } else if (isDelay(list->item(r))) {
        first = r == 0 ? 0 : r - 1;
        count = r == 0 ? 1 : 2;
    } else {
        first = r;
    }
    // The rows below move up after each removal, so the same index is taken again. Deleting the
    // last of five rows removes 3 and 4, and the selection falls to row 2.
    for (int i = 0; i < count; ++i)
        delete list->takeItem(first);
    list->setCurrentRow(qMin(first, list->count() - 1));
    return true;
}

void MacroStepList::renameButtons(const QString (&oldNames)[5], const QString (&newNames)[5])
{
    const QSignalBlocker block(list);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *step = list->item(row);
        for (int i = 0; i < 5; ++i) {
            if (!oldNames[i].isEmpty() && step->text() == oldNames[i]) {
                step->setText(newNames[i]);
                // Without this break a swap of two names could rename the same row twice, back to
                // its old name.
                break;
            }
        }
    }
}
