#pragma once

#include "hidusb/FlashDataMap.h"

#include <QString>

class KeyFunctionPanel;
class KeyRows;
class QWidget;
class SensorTable;

namespace Ui
{
class Buttoninterface;
}

// The key page's assignments: what each entry of the function panel writes to the
// selected key, and the two bind operations. A row and its mirror change only when
// the device took the write.
class KeyAssignments
{
public:
    KeyAssignments(QWidget *page, Ui::Buttoninterface *ui, KeyRows &rows, KeyFunctionPanel &panel,
        const SensorTable &sensorDefines, const QString &sensorId);

    // Connects the entries without a slot of their own on the page.
    void connectEntries();
    // Shared by every assignment: writes the function to the selected key (with the
    // record when one is given), relabels on success and closes the panel.
    void assign(bool checked, bool clear, int kind, int p1, int p2, const QString &label,
        const KeyEventsRecord *record = nullptr);
    void assignDpiLock(bool checked, int dpi);
    // See Buttoninterface::BindKeyCombination and BindConsumerKey.
    void bindCombination(int key, const QString &text);
    void bindConsumer(int key, int selector);

private:
    QWidget *page;
    Ui::Buttoninterface *ui;
    KeyRows &rows;
    KeyFunctionPanel &panel;
    const SensorTable &sensorDefines;
    const QString &sensorId;
};
