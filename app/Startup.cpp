#include "app/Startup.h"

#include "app/CrashDumpHandler.h"
#include "app/Globals.h"
#include "app/ProcessFrame.h"
#include "dialogs/ExeIsRun.h"
#include "platform/AppPaths.h"
#include "platform/DialogSeam.h"
#include "platform/Screen.h"
#include "platform/SingleInstance.h"
#include "shell/DialogMain.h"
#include "shell/PictureCache.h"

#include <QApplication>
#include <QPixmapCache>
#include <QThreadPool>
#include <QTimer>

namespace
{
const int PictureCacheKb = 48 * 1024;
const int PoolThreadIdleMs = 100;

// run.sh without a display: save a picture of the main window, then optionally quit.
void scheduleScreenshot(QWidget *window)
{
    const QString path = qEnvironmentVariable("VARNDEL_SCREENSHOT");
    if (path.isEmpty())
        return;
    QTimer::singleShot(2500, window, [window, path]() {
        window->grab().save(path, "PNG");
        if (qEnvironmentVariableIsSet("VARNDEL_QUIT_AFTER_SCREENSHOT"))
            QCoreApplication::exit(0);
    });
}
} // namespace

int runApplication(int argc, char *argv[])
{
    // First of all: a shipped or stored file that crashes its reader must leave a report.
    CrashDumpHandler crashHandler;
    crashHandler.InstallExceptionFilter();
    ProcessFrame::prepareDataFolders();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, false);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, false);
    const QString factor = ProcessFrame::scaleFactorText(Screen::primaryWidth());
    if (!factor.isEmpty())
        qputenv("QT_SCALE_FACTOR", factor.toLatin1());
    PurgeOldFiles(AppDataDir() + QStringLiteral("/Log"));
    PurgeOldFiles(AppDataDir() + QStringLiteral("/Exception"));

    QApplication app(argc, argv);
    Screen::releaseServerConnection();
    // Every picture of the skin decoded once: the window-sized backgrounds alone
    // would overflow Qt's default cache and be decoded again on each restyle.
    QPixmapCache::setCacheLimit(PictureCacheKb);
    // Qt converts large pictures on threads of its global pool, which otherwise wait
    // 30 s for more work and are then ended one by one as the application object goes.
    QThreadPool::globalInstance()->setExpiryTimeout(PoolThreadIdleMs);
    const int dpi = Screen::logicalDpiX();

    SingleInstance guard(AppName);
    if (guard.anotherIsRunning()) {
        ExeIsRun notice(nullptr);
        runModal(&notice);
        return 0;
    }
    guard.claim();

    // The window-sized backgrounds decode while the windows are built: the device
    // list's for the first paint, the configuration window's home page for the tile
    // click. The decoder stops before the application object goes.
    const QString pictures = AppDir() + QStringLiteral("/Picture/");
    PictureCache::instance().preload({ pictures + QStringLiteral("DialogChange/MainBack.png"),
        pictures + QStringLiteral("Dialog/BackGround2.png") });
    struct StopPreload {
        ~StopPreload() { PictureCache::instance().stopPreload(); }
    } stopPreload;

    // Kept until the process ends (a static root, so not a leak): deleting the window
    // would only give back its pages' memory, which the process gives back whole, and
    // it would take longer than the rest of leaving. What its destructor ends that
    // anyone could see, StopForExit() ends.
    static DialogMain *top = nullptr;
    top = new DialogMain(nullptr);
    // The process ends with the top window, not with the last visible window: while
    // it sits in the tray, a notice that closes must not end the application.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(top, &QDialog::finished, &app, &QCoreApplication::quit);
    top->ScaleFonts(ProcessFrame::fontScaleFactor(dpi));
    top->show();
    scheduleScreenshot(top);
    const int result = app.exec();
    top->StopForExit();
    return result;
}
