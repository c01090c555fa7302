#pragma once

#include "widgets/shell/DialogMain.h"

#include <QObject>
#include <QStackedWidget>

// The top window as start-up builds it, against the simulated receiver, for its test
// programs: each test starts with the default scenario, fresh globals and a shown
// window whose configuration window is built. The test classes derive from it; QTest
// runs its initTestCase, init and cleanup for them.
class TopWindowFixture : public QObject
{
    Q_OBJECT

protected:
    DialogMain *window = nullptr;

    QStackedWidget *stack() const { return window->findChild<QStackedWidget *>("stackedWidgetMain"); }
    static int calls(const char *function);

private slots:
    void initTestCase();
    void init();
    void cleanup();
};
