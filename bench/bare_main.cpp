#include "Probe.h"

#include <QApplication>
#include <QWidget>

// The yardstick: a bare window of the main window's size, nothing else.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1020, 700);
    Probe::onFirstPaint(
        [](QWidget *painted) { Probe::afterPaint(painted, [painted] { painted->close(); }); });
    window.show();
    return app.exec();
}
