// A leak the program makes in a timer's slot, a queued call or a window's event handler
// has the event loop beneath it: glib's dispatch and, for a window's event, the platform
// plugin's. The leak suppressions, which keep Qt's and the system's own leaks out of the
// reports, must not match those frames: the sanitizer build reports such a leak with the
// fast stacks the tests record and with the whole ones the fuzz runs record, on the
// platform the tests use and on the one the program meets on a desktop.
#include "ChildRun.h"
#include "OwnXServer.h"
#include "core/platform/PlatformChoices.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr char ChildVariable[] = "VARNDEL_LOOPLEAK_CHILD";

namespace Child
{
    // Blocks no one can reach any more: a leak, even if a register still names one of them.
    Q_NEVER_INLINE void leakBlocks()
    {
        for (int i = 0; i < 32; ++i) {
            void *volatile block = std::malloc(48);
            (void)block;
        }
    }

    // Whether an OpenGL vendor library (Mesa's or another's) is loaded in this process.
    bool openGlDriverLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return false;
        const QByteArray all = maps.readAll();
        return all.contains("/libGLX_") || all.contains("/libEGL_");
    }

    // A window that leaks in the handler of its first exposure, an event the platform
    // plugin delivers, and ends the event loop.
    class ExposeLeak : public QWindow
    {
    protected:
        void exposeEvent(QExposeEvent *) override
        {
            if (!isExposed() || m_leaked)
                return;
            m_leaked = true;
            leakBlocks();
            QCoreApplication::quit();
        }

    private:
        bool m_leaked = false;
    };

    // "timer", "queued", "exposed" or "nothing": where the program leaks before the event
    // loop ends.
    int run(int argc, char *argv[], const QByteArray &how)
    {
        // Started as the program starts: on X11 without the OpenGL drivers, whose own
        // leaks would be reported once the driver is unloaded, past any suppression.
        PlatformChoices choices;
        QApplication app(argc, argv);
        // A window shown and painted, so that what Qt and the system keep for it (the
        // screen, fonts, the platform's window) is there to be suppressed.
        QLabel label(QStringLiteral("Leak check"));
        label.show();
        if (!QTest::qWaitForWindowExposed(&label, 20000)) {
            std::fputs("the window was never shown\n", stderr);
            return 2;
        }
        label.repaint();
        choices.firstWindowShown();
        if (openGlDriverLoaded()) {
            std::fputs("an OpenGL driver was loaded, which the program does not load\n", stderr);
            return 3;
        }
        if (how == "exposed") {
            ExposeLeak window;
            window.resize(100, 100);
            window.show();
            return app.exec();
        }
        const bool leak = how != "nothing";
        const auto end = [leak] {
            if (leak)
                leakBlocks();
            QCoreApplication::quit();
        };
        if (how == "queued")
            QMetaObject::invokeMethod(&app, end, Qt::QueuedConnection);
        else
            QTimer::singleShot(1, &app, end);
        return app.exec();
    }
} // namespace Child
} // namespace

class TestLoopLeak : public QObject
{
    Q_OBJECT

private slots:
    void leakUnderTheEventLoopIsReported_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<bool>("wholeStacks");
        for (const QString &platform : { QStringLiteral("offscreen"), QStringLiteral("xcb") })
            for (const bool whole : { false, true })
                for (const char *how : { "nothing", "timer", "queued", "exposed" }) {
                    const QString name
                        = QStringLiteral("%1, %2, %3 stacks")
                              .arg(platform, QLatin1String(how), QLatin1String(whole ? "whole" : "fast"));
                    QTest::newRow(qPrintable(name)) << platform << QByteArray(how) << whole;
                }
    }
    void leakUnderTheEventLoopIsReported()
    {
#if !defined(VARNDEL_ASAN_BUILD)
        QSKIP("this build has no leak check");
#else
        QFETCH(QString, platform);
        QFETCH(QByteArray, how);
        QFETCH(bool, wholeStacks);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QString::fromLatin1(how));
        // The fuzz runs' whole stacks (fast_unwind_on_malloc=0) run through every frame of
        // the loop; the fast ones stop in the first library built without frame pointers.
        env.insert("ASAN_OPTIONS",
            QStringLiteral("detect_leaks=1:exitcode=66:fast_unwind_on_malloc=%1").arg(wholeStacks ? 0 : 1));
        env.insert("LSAN_OPTIONS",
            QStringLiteral("suppressions=%1:print_suppressions=0:exitcode=66")
                .arg(QLatin1String(VARNDEL_LSAN_SUPPRESSIONS)));
        env.insert("QT_QPA_PLATFORM", platform);
        // The program's own choice of OpenGL integration, whatever this shell chose.
        env.remove("QT_XCB_GL_INTEGRATION");
        std::unique_ptr<OwnXServer> server;
        if (platform == QLatin1String("xcb")) {
            if (QStandardPaths::findExecutable("Xvfb").isEmpty())
                QSKIP("Xvfb is not installed");
            server.reset(new OwnXServer);
            QVERIFY2(!server->display.isEmpty(), "the X server did not start");
            env.insert("DISPLAY", server->display);
        }
        const ChildRun child = runThisProgram(env, 120000);
        // A report is longer than a check's message may be: the whole of it goes to the
        // error output when a check fails.
        const auto showReport = qScopeGuard([&child] {
            if (QTest::currentTestFailed())
                std::fprintf(stderr, "The child's error output:\n%s\n", child.errors.constData());
        });
        QVERIFY2(child.ended, "the child did not end");
        const bool leaked = how != "nothing";
        // The code the sanitizers end a process they reported in with (the tests' options).
        const int exitCode = leaked ? 66 : 0;
        QVERIFY2(child.exitCode == exitCode,
            qPrintable(QStringLiteral("exit code %1 (signal %2), not %3")
                           .arg(child.exitCode)
                           .arg(child.signal)
                           .arg(exitCode)));
        if (!leaked) {
            QVERIFY2(!child.errors.contains("Sanitizer"), "a sanitizer reported where nothing leaked");
            return;
        }
        QVERIFY2(
            child.errors.contains("ERROR: LeakSanitizer: detected memory leaks"), "no leak was reported");
        QVERIFY2(child.errors.contains("in leakBlocks"), "the deliberate leak is not among those reported");
        // The whole stack shows the loop the leak was made under, so the report is one
        // that a suppression of glib's or the plugin's own leaks by library would hide.
        if (wholeStacks) {
            QVERIFY2(
                child.errors.contains("in g_main_context_dispatch"), "the leak's stack has no glib dispatch");
            if (how == "exposed") {
                const QByteArray plugin
                    = platform == QLatin1String("xcb") ? "/libQt5XcbQpa.so" : "/libqoffscreen.so";
                QVERIFY2(
                    child.errors.contains(plugin), "the leak's stack has no frame of the platform plugin");
            }
        }
#endif
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return Child::run(argc, argv, qgetenv(ChildVariable));
    QCoreApplication app(argc, argv);
    TestLoopLeak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loopleak.moc"
