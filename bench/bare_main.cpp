#include "Probe.h"

#include "core/platform/PlatformChoices.h"
#include "core/platform/Screen.h"
#include "widgets/common/ProcessFrame.h"

#include <QApplication>
#include <QWidget>
#include <memory>

// The yardstick: a bare window of the main window's size, nothing else. As Qt starts it
// by default, or (VARNDEL_BENCH_CHOICES=app) with the platform choices the application
// makes and its window font scaled as the application scales its own.
int main(int argc, char *argv[])
{
    const bool asApplication = qgetenv("VARNDEL_BENCH_CHOICES") == "app";
    std::unique_ptr<PlatformChoices> choices;
    if (asApplication)
        choices = std::make_unique<PlatformChoices>();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1020, 700);
    if (asApplication)
        ScaleWidgetFonts(&window, ProcessFrame::fontScaleFactor(Screen::logicalDpiX()));
    Probe::onFirstPaint(
        [](QWidget *painted) { Probe::afterPaint(painted, [painted] { painted->close(); }); });
    window.show();
    if (choices)
        choices->firstWindowShown();
    return app.exec();
}
