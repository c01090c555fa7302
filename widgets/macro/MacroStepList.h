#pragma once

#include "core/macro/MacroFile.h"

#include <QString>

class QListWidget;
class QListWidgetItem;

// The macro page's step list: each row a step, a key press or release or a delay
// ("<ms>ms"), with its kind's icon; a release is an item of type 1, the rest type 0.
// Recording appends, editing places steps by the selected row.
class MacroStepList
{
public:
    MacroStepList(QListWidget *list, const QString &pictureDir);

    // A delay step's row: its text counts milliseconds.
    static bool isDelay(const QListWidgetItem *item);

    MacroSteps steps() const;
    QListWidgetItem *makeItem(const MacroStep &step) const;

    // At the end: a key step becomes the selected row, a delay the row before it.
    void appendKey(const QString &name, bool down);
    void appendDelay(double ms);

    // By the selected row, each with the 10 ms delay that separates it.
    void insertKey(const QString &name, bool down);
    void insertClick(const QString &name);
    // A delay replaces the selected delay or the one before the selected key.
    void insertDelay(double ms);
    // Removes the selected step with its delay (three steps or fewer: all of them);
    // false when nothing was selected to remove.
    bool deleteSelected();

    // Steps named by a mouse button's old name take its new one, silently.
    void renameButtons(const QString (&oldNames)[5], const QString (&newNames)[5]);

private:
    QListWidgetItem *newItem(const QString &text, int type) const;
    void insertAt(int row, QListWidgetItem *item);

    QListWidget *list;
    QString pictureDir;
};
