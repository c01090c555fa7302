#include "core/platform/Screen.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#if defined(VARNDEL_HAVE_XCB)
#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#endif

namespace
{
int pinnedWidth = 0;
int pinnedDpi = 0;

// The width the offscreen and minimal platforms give their one screen.
const int VirtualScreenWidth = 800;

int widthOfPrimary()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(screen->geometry().width() * screen->devicePixelRatio()) : 0;
}

#if defined(VARNDEL_HAVE_XCB)
// Kept open until the application has its own: an X server with no client left
// resets itself, and the application's connection would wait for that.
xcb_connection_t *earlyConnection = nullptr;

// The primary output's width as the X server reports it, as Qt's own X11 platform
// would: the primary output's mode, else the whole X screen.
int widthFromXServer()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return 0;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    int width = it.rem ? it.data->width_in_pixels : 0;

    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (it.rem && randr && randr->present) {
        xcb_randr_get_output_primary_reply_t *primary = xcb_randr_get_output_primary_reply(
            connection, xcb_randr_get_output_primary(connection, it.data->root), nullptr);
        xcb_randr_output_t output = primary ? primary->output : 0;
        std::free(primary);
        xcb_randr_get_output_info_reply_t *info = output
            ? xcb_randr_get_output_info_reply(
                connection, xcb_randr_get_output_info(connection, output, XCB_CURRENT_TIME), nullptr)
            : nullptr;
        xcb_randr_crtc_t crtc = info ? info->crtc : 0;
        std::free(info);
        xcb_randr_get_crtc_info_reply_t *mode = crtc
            ? xcb_randr_get_crtc_info_reply(
                connection, xcb_randr_get_crtc_info(connection, crtc, XCB_CURRENT_TIME), nullptr)
            : nullptr;
        if (mode && mode->width > 0)
            width = mode->width;
        std::free(mode);
    }
    if (earlyConnection)
        xcb_disconnect(earlyConnection);
    earlyConnection = connection;
    return width;
}
#endif

// Before the application object exists: ask what the platform Qt will load would
// report, without a second application object (which costs tens of milliseconds and
// slows the real one's start).
int widthBeforeApplication()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM").split(':').value(0).trimmed();
    if (platform == "offscreen" || platform == "minimal")
        return VirtualScreenWidth;
#if defined(VARNDEL_HAVE_XCB)
    if ((platform.isEmpty() || platform == "xcb") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        return widthFromXServer();
#endif
    // Unknown: no scale factor is set, the application runs at its natural size.
    return 0;
}
} // namespace

int Screen::primaryWidth()
{
    if (pinnedWidth > 0)
        return pinnedWidth;
    if (QGuiApplication::instance())
        return widthOfPrimary();
    return widthBeforeApplication();
}

void Screen::releaseServerConnection()
{
#if defined(VARNDEL_HAVE_XCB)
    if (earlyConnection)
        xcb_disconnect(earlyConnection);
    earlyConnection = nullptr;
#endif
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
