/*
 * Runs a private Xvfb and acts on it from outside the tested program: it clicks, grabs pixels and
 * lists windows over XCB. The constructor learns the display's name, which the other methods
 * depend on; it stays empty when the server never names one, and they then return false, a null
 * image or an empty list. Each of these calls opens its own connection and closes it before
 * returning, so no X state is kept between them.
 */
#include "OwnXServer.h"

#include "ChildRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#if defined(VARNDEL_HAVE_XCB)
#include <cstdlib>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace
{
// The XTEST extension's FakeInput request, as the protocol lays it out; the library fills
// in the extension's opcode and the length.
struct FakeInput {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint8_t type; // a core event: motion, button press or release
    uint8_t detail; // the button
    // The padding fields are never set, but they keep the fields after them at the protocol's
    // offsets.
    uint16_t pad0;
    uint32_t time; // 0: now
    uint32_t root;
    uint32_t pad1[2];
    int16_t rootX;
    int16_t rootY;
    uint32_t pad2;
    uint16_t pad3;
    uint8_t pad4;
    uint8_t deviceId;
};
// X counts a request's length in units of 4 bytes, so this one is 9 units long.
static_assert(sizeof(FakeInput) == 36, "the protocol's FakeInput request is 36 bytes");

// Not const: xcb stores an id of its own in it on first use. The presence check and the requests
// have to pass this same object.
xcb_extension_t xtest = { "XTEST", 0 };
const uint8_t FakeInputOpcode = 2;

// Queues one event without waiting for the server. The caller first checks that the extension is
// present, since xcb shuts down a connection that asks for a missing one, and makes a round trip
// afterwards.
void fakeInput(
    xcb_connection_t *connection, xcb_window_t root, uint8_t type, uint8_t detail, const QPoint &at)
{
    FakeInput request {};
    request.type = type;
    request.detail = detail;
    request.root = root;
    request.rootX = int16_t(at.x());
    request.rootY = int16_t(at.y());
    // xcb_send_request writes its header into the two parts before the ones it is given.
    iovec parts[4] {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    xcb_protocol_request_t kind {};
    // The second part is the padding up to a multiple of 4 bytes; it stays empty, as 36 needs
    // none.
    kind.count = 2;
    kind.ext = &xtest;
    kind.opcode = FakeInputOpcode;
    kind.isvoid = 1;
    xcb_send_request(connection, 0, parts + 2, &kind);
}
} // namespace
#endif

OwnXServer::OwnXServer(int dpi)
{
    // With -displayfd the server picks a free display itself and writes its number to standard
    // output (1), so servers running side by side do not collide.
    m_process.start("Xvfb",
        { "-displayfd", "1", "-screen", "0", "1920x1080x24", "-dpi", QString::number(dpi), "-nolisten",
            "tcp" });
    // As long as a program's start waits: on a busy machine the server can be held for
    // many seconds before it names its display.
    QElapsedTimer waited;
    waited.start();
    // Also ends as soon as the process does, so a missing or failing Xvfb does not cost the full
    // 30 s.
    while (!m_process.canReadLine() && waited.elapsed() < 30000 && m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(100);
    // The line "99" gives the display ":99".
    const QByteArray number = m_process.readLine().trimmed();
    if (!number.isEmpty())
        display = ":" + QString::fromLatin1(number);
}

OwnXServer::~OwnXServer()
{
    // Asked to end first, so that the server can remove its lock file and socket; killed only when
    // that does not work in time.
    m_process.terminate();
    if (!childEnded(m_process, 5000))
        killChild(m_process);
}

QProcessEnvironment OwnXServer::programEnvironment(const QString &home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Left in, the tester's own session could send the program to another platform or display, or
    // override the scale that follows from the server's dpi.
    for (const char *name :
        { "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
            "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "WAYLAND_DISPLAY", "XAUTHORITY" })
        env.remove(name);
    env.insert("DISPLAY", display);
    // Makes `home` too when it is missing, which TMPDIR needs below.
    QDir().mkpath(home + "/runtime");
    // The runtime folder has to belong to its user alone (mode 0700); Qt warns about wider
    // permissions.
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("TMPDIR", home);
    env.insert("VARNDEL_AUTO_ANSWER", "accept");
    return env;
}

bool OwnXServer::click(const QPoint &at) const
{
#if defined(VARNDEL_HAVE_XCB)
    if (display.isEmpty())
        return false;
    xcb_connection_t *connection = xcb_connect(qPrintable(display), nullptr);
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object is disconnected on every path.
    bool taken = !xcb_connection_has_error(connection);
    const xcb_query_extension_reply_t *extension
        = taken ? xcb_get_extension_data(connection, &xtest) : nullptr;
    taken = extension && extension->present;
    if (taken) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The pointer is moved first, because a button event takes effect where the pointer
        // stands. Detail 0 makes the position absolute, not relative.
        fakeInput(connection, root, XCB_MOTION_NOTIFY, 0, at);
        // Detail 1 is the left button.
        fakeInput(connection, root, XCB_BUTTON_PRESS, 1, at);
        fakeInput(connection, root, XCB_BUTTON_RELEASE, 1, at);
        // A round trip: the server has handled the requests before the connection goes.
        xcb_get_input_focus_reply_t *reply
            = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        taken = reply != nullptr && !xcb_connection_has_error(connection);
        std::free(reply);
    }
    xcb_disconnect(connection);
    return taken;
#else
    Q_UNUSED(at);
    return false;
#endif
}

QImage OwnXServer::grab(const QRect &area) const
{
    QImage image;
#if defined(VARNDEL_HAVE_XCB)
    if (display.isEmpty() || area.isEmpty())
        return image;
    xcb_connection_t *connection = xcb_connect(qPrintable(display), nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // An area reaching past the screen's edge is answered with an error: the reply is null and
        // so is the image returned.
        xcb_get_image_reply_t *reply = xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(area.x()),
                int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        // The server's 24-bit screen comes as 32 bits a pixel, blue first: Qt's RGB32.
        const int bytes = reply ? xcb_get_image_data_length(reply) : 0;
        // An area of 10 by 20 pixels must come as 800 bytes; another depth or size leaves the
        // image null. The QImage only borrows the reply's memory, so copy() has to come before the
        // free below.
        if (reply && reply->depth == 24 && bytes == area.width() * area.height() * 4)
            image = QImage(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                QImage::Format_RGB32)
                        .copy();
        std::free(reply);
    }
    xcb_disconnect(connection);
#else
    Q_UNUSED(area);
#endif
    return image;
}

QVector<QRect> OwnXServer::shownWindows() const
{
    QVector<QRect> shown;
#if defined(VARNDEL_HAVE_XCB)
    if (display.isEmpty())
        return shown;
    xcb_connection_t *connection = xcb_connect(qPrintable(display), nullptr);
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // Only the root's direct children are asked for, so their positions are screen
        // coordinates.
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        const int count = tree ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t *children = tree ? xcb_query_tree_children(tree) : nullptr;
        // The children of the root come bottom first.
        for (int i = 0; i < count; ++i) {
            // A window can go between the tree query and these two; its replies are then null and
            // it is skipped.
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            xcb_get_geometry_reply_t *geometry
                = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr);
            // Windows that exist but are not mapped are left out. The list keeps the stacking
            // order, so its last entry is the topmost.
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                shown << QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
#endif
    return shown;
}
