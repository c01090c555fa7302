#pragma once

#include "PanelMouse.h"

#include <QString>
#include <QStringList>
#include <functional>

class HubRecorder;
class QWidget;

// What the sensor panel tests share: the simulated mouse, a recorder of what the panels
// tell other pages, and the window a panel sits in. A test class derives from QObject
// first and from this second.
class SensorPanelFixture
{
protected:
    // Once per test case: the mouse behind its receiver, and the recorder listening.
    bool startMouse();
    // Before each test: the mouse holding its image changed by `patch`, and a new empty
    // window of the given size for the panel (deleted by the test's cleanup).
    bool openWindow(const std::function<void(FlashDataMap &)> &patch, int width, int height);
    // Shows the window with its panel; true once it is on screen.
    bool showWindow();

    PanelMouse mouse;
    HubRecorder *hub = nullptr;
    QWidget *window = nullptr;
};

// The pictures a style sheet names in url(...), as "<folder>/<file>"; the paths that do
// not exist go to `missing`.
QStringList sheetPictures(const QString &sheet, QStringList *missing);
