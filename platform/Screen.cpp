#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace
{
int pinnedWidth = 0;
int pinnedDpi = 0;

int widthOfPrimary()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(screen->geometry().width() * screen->devicePixelRatio()) : 0;
}
} // namespace

int Screen::primaryWidth()
{
    if (pinnedWidth > 0)
        return pinnedWidth;
    if (QGuiApplication::instance())
        return widthOfPrimary();
    // Before the application object exists the screen can only be asked through a
    // short-lived one; the real application is created after the scale is set.
    int argc = 1;
    char name[] = "probe";
    char *argv[] = { name, nullptr };
    QGuiApplication probe(argc, argv);
    return widthOfPrimary();
}

int Screen::logicalDpiX()
{
    if (pinnedDpi > 0)
        return pinnedDpi;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

void Screen::pin(int width, int dpiX)
{
    pinnedWidth = width;
    pinnedDpi = dpiX;
}

void Screen::unpin()
{
    pinnedWidth = 0;
    pinnedDpi = 0;
}
