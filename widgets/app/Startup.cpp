#include "widgets/app/Startup.h"

#include "core/app/StartupScenario.h"
#include "core/hub/Globals.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CrashDumpHandler.h"
#include "core/platform/EndSignals.h"
#include "core/platform/FileSizeLimit.h"
#include "core/platform/FontconfigWarmup.h"
#include "core/platform/PlatformChoices.h"
#include "core/platform/ProcessEnd.h"
#include "core/platform/ProgramFonts.h"
#include "core/platform/Screen.h"
#include "core/platform/SingleInstance.h"
#include "core/platform/TimeScale.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/PictureFile.h"
#include "io/WholeFileLeftovers.h"
#include "widgets/common/PictureCache.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/dialogs/ExeIsRun.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/platform/WindowMemory.h"
#include "widgets/shell/DialogMain.h"

#include <QApplication>
#include <QDir>
#include <QPixmapCache>
#include <QThreadPool>
#include <QTimer>
#include <cstring>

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
    QTimer::singleShot(TimeScale::scaled(2500), window, [window, path]() {
        window->grab().save(path, "PNG");
        if (qEnvironmentVariableIsSet("VARNDEL_QUIT_AFTER_SCREENSHOT"))
            QCoreApplication::exit(0);
    });
}

// Why no place held the lock, for the error output: the system's words, or what keeps the
// folder of the user's own in the temporary folder from use.
const char *refusalCause(const SingleInstance::Refusal &why)
{
    switch (why.fault) {
    case SingleInstance::Refusal::Fault::FolderALink:
        return "it is a link, not a folder";
    case SingleInstance::Refusal::Fault::FolderAnotherUsers:
        return "it belongs to another user";
    case SingleInstance::Refusal::Fault::FolderOpenToOthers:
        return "other users can open it";
    case SingleInstance::Refusal::Fault::None:
        break;
    }
    return std::strerror(why.error);
}
} // namespace

int runApplication(int argc, char *argv[])
{
    // First of all: a shipped or stored file that crashes its reader must leave a report.
    CrashDumpHandler crashHandler;
    crashHandler.InstallExceptionFilter();
    // Before any file is written: a write past a file size limit fails as a full disk's
    // does, rather than ending the process with its file half written.
    FileSizeLimit::meetAsRefusal();
    FontconfigWarmup fonts;
    ProcessFrame::prepareDataFolders();
    PlatformChoices platformChoices;
    const QString factor = ProcessFrame::scaleFactorText(Screen::primaryWidth());
    if (!factor.isEmpty())
        qputenv("QT_SCALE_FACTOR", factor.toLatin1());
    PurgeOldFiles(AppDataDir() + QStringLiteral("/Log"));
    PurgeOldFiles(AppDataDir() + QStringLiteral("/Exception"));

    QApplication app(argc, argv);
    reportShownDialogs();
    // The window's class and the autostart entry are named the same however the program
    // was started (the installed link is varndel-driver): the menu entry's StartupWMClass
    // names this class, so docks group the window with it.
    QCoreApplication::setApplicationName(QStringLiteral("VarndelDriver"));
    QGuiApplication::setDesktopFileName(QStringLiteral("varndel-driver"));
    Screen::releaseServerConnection();
    // Before any window, the notice of a second start included, asks for a font.
    fonts.wait();
    const QStringList missingFonts = ProgramFonts::install();
    if (!missingFonts.isEmpty())
        qWarning("Fonts the program draws with are missing: %s",
            qPrintable(missingFonts.join(QStringLiteral(", "))));
    // Before any window names a picture in its style sheet, the notice of a second
    // start included.
    PictureFile::screenSkinFolder();
    // Every picture of the skin decoded once: the window-sized backgrounds alone
    // would overflow Qt's default cache and be decoded again on each restyle.
    QPixmapCache::setCacheLimit(PictureCacheKb);
    // Qt converts large pictures on threads of its global pool, which otherwise wait
    // 30 s for more work: ended soon after their last job, they are not left for the
    // process's end to take down one by one.
    QThreadPool::globalInstance()->setExpiryTimeout(PoolThreadIdleMs);
    const int dpi = Screen::logicalDpiX();

    SingleInstance guard;
    const bool anotherCopy = guard.anotherIsRunning();
    if (guard.unavailable()) {
        // Without a lock a second copy would run on the same flash and settings files.
        const SingleInstance::Refusal &why = guard.refusal();
        qCritical("%s cannot start: %s%s cannot hold its single-instance lock: %s.%s", qPrintable(AppName),
            why.dataFolderTakesNoLocks ? "its data folder takes no locks, and " : "",
            qPrintable(QDir::toNativeSeparators(why.folder)), refusalCause(why),
            why.inPrivateFolder ? " Set XDG_RUNTIME_DIR to an absolute folder of your own to hold it there."
                                : "");
        // Started from the menu, nobody reads the error output: the reason is shown too.
        fonts.wait();
        ExeIsRun notice(nullptr);
        // A data folder that cannot be made or opened holds no language choice to read.
        if (!why.dataFolderTakesNoLocks)
            notice.UseSystemLanguageWhereNoneIsChosen();
        notice.ShowNoLockPlace(why);
        runModal(&notice);
        return 1;
    }
    if (anotherCopy) {
        fonts.wait();
        ExeIsRun notice(nullptr);
        runModal(&notice);
        return 0;
    }
    guard.claim();
    // A write cut short by a kill leaves its temporary file beside its target, under the
    // writer's own mark; nothing else is removed. Swept only where no other copy can be
    // writing one now: the data folder once this copy holds its lock and no other copy
    // holds it as its config folder, the config folder (copies on other data folders may
    // share it) only when no other copy holds it. Neither sweep enters a folder below them
    // that holds a lock file of ours: another copy's data or config folder.
    const QStringList lockFiles { SingleInstance::LockFileName, SingleInstance::ConfigLockFileName };
    guard.runAloneInDataFolder([&lockFiles] { WholeFile::removeLeftovers(AppDataDir(), lockFiles); });
    guard.shareConfigFolder([&lockFiles] { WholeFile::removeLeftovers(AppConfigDir(), lockFiles); });
    // A scenario of the simulated devices may also bring firmware images and a failed
    // upgrade on record; both must be in place before the device list first looks.
    const QString scenario = StartupScenario::fromEnvironment();
    if (!scenario.isEmpty())
        StartupScenario::apply(scenario);
    // Read while the fonts are set up for the first window, which then takes them.
    LanguageLoader::PreloadLanguageTexts(AppDir() + QStringLiteral("/Language"));

    // The device list's window-sized background decodes while the windows are built
    // (the configuration window's decodes when it is about to show, so that it is not
    // held in memory while only the device list shows).
    PictureCache::instance().preload(
        { PictureFile::skinFolder() + QStringLiteral("/DialogChange/MainBack.png") });

    // Kept until the process ends (a static root, so not a leak): deleting the window
    // would only give back its pages' memory, which the process gives back whole, and
    // it would take longer than the rest of leaving. What its destructor ends that
    // anyone could see, StopForExit() ends.
    static DialogMain *top = nullptr;
    // A logout, a hang-up or ^C leaves as the close does, its last writes included.
    EndSignals endSignals([&app] {
        if (top)
            top->close();
        app.quit();
    });
    fonts.wait();
    top = new DialogMain(nullptr);
    // The process ends with the top window, not with the last visible window: while
    // it sits in the tray, a notice that closes must not end the application.
    app.setQuitOnLastWindowClosed(false);
    // Nor does its close look through every window of the application for one still
    // open.
    top->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(top, &QDialog::finished, &app, &QCoreApplication::quit);
    top->ScaleFonts(ProcessFrame::fontScaleFactor(dpi));
    WindowMemory::prepareFirstPaint(top);
    top->show();
    platformChoices.firstWindowShown();
    scheduleScreenshot(top);
    const int result = app.exec();
    // All that anyone could see has ended once StopForExit has ended it for the windows;
    // the application object and its windows are left to the process's end, as the
    // tray's exit leaves them.
    top->StopForExit();
    EndProcess(result);
}
