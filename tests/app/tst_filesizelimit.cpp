// A file size limit (`ulimit -f`, a service's limit) met by the real executable: a write
// past it is refused as on a full disk, never the end of the program. The program is
// started on an X server of its own under a limit smaller than the mouse's flash, with
// SIGXFSZ at its default action (the kernel's answer to such a write is then to end the
// process), and the mouse is opened with a click, which writes the flash. A program the
// window starts gets the signal back at its default.
#include "ChildRun.h"
#include "OwnXServer.h"
#include "WaitUntil.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileSizeLimit.h"
#include "core/platform/MouseSettingsLauncher.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/FlashDataMap.h"
#include "hidusb/FlashWriter.h"
#include "hidusb/SimulationControl.h"
#include "io/WholeFileLeftovers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace
{
// The one tile stands in the middle of the device list, the window in the middle of the
// 1920 x 1080 screen.
const QPoint TheOneTile(960, 540);

// The program under a file size limit of its own, with SIGXFSZ at its default action and
// not blocked, whatever this test inherited: an ignored or blocked signal passes across
// exec and would hide what the program does itself. No shell stands in between.
class LimitedProgram : public QProcess
{
public:
    explicit LimitedProgram(rlim_t limit)
        : m_limit(limit)
    {
    }
    ~LimitedProgram() override { killChild(*this); }

protected:
    // In the child, between fork and exec.
    void setupChildProcess() override
    {
        struct sigaction byDefault;
        std::memset(&byDefault, 0, sizeof byDefault);
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(SIGXFSZ, &byDefault, nullptr);
        sigset_t fileSize;
        sigemptyset(&fileSize);
        sigaddset(&fileSize, SIGXFSZ);
        ::sigprocmask(SIG_UNBLOCK, &fileSize, nullptr);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = m_limit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlim_t m_limit;
};

// The soft file size limit a running process has; -1 when none or unreadable.
qint64 fileSizeLimitOf(qint64 pid)
{
    rlimit limit {};
    if (::prlimit(pid_t(pid), RLIMIT_FSIZE, nullptr, &limit) != 0)
        return -1;
    return limit.rlim_cur == RLIM_INFINITY ? -1 : qint64(limit.rlim_cur);
}

// The writer's temporary files below the folder.
QStringList leftoversBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (WholeFile::isLeftoverName(it.fileName()))
            found << it.filePath();
    }
    return found;
}
} // namespace

class TestFileSizeLimit : public QObject
{
    Q_OBJECT

    // How large the mouse's flash file is when written whole, as the device library
    // writes it here for the same mouse.
    qint64 wholeFlashBytes = 0;
    // The first words of the notice that promises the save once the folder takes it.
    QString refusalTold;

    // One run of the program under the limit; the error, or an empty string.
    QString runUnderLimit(rlim_t limitBytes)
    {
        QTemporaryDir home;
        const QString flash = home.path() + "/data/VARNDEL Driver/Simulation/mouse1.flash";
        const OwnXServer server;
        if (server.display.isEmpty())
            return "the X server did not start";
        LimitedProgram app(limitBytes);
        app.setProcessEnvironment(server.programEnvironment(home.path()));
        QByteArray errors;
        QObject::connect(
            &app, &QProcess::readyReadStandardError, [&] { errors += app.readAllStandardError(); });
        const auto ended = [&] {
            // After a crash QProcess gives the signal as the exit code.
            return QString("the program ended (%1): %2")
                .arg(app.exitStatus() == QProcess::CrashExit
                        ? QString::fromLocal8Bit(::strsignal(app.exitCode()))
                        : QString("exit code %1").arg(app.exitCode()))
                .arg(QString::fromLocal8Bit(errors));
        };
        const auto notices = [&] { return errors.count("modal: UpDateWarning:"); };
        app.start(QCoreApplication::applicationDirPath() + "/VarndelDriver", QStringList());
        // Long: on a busy machine the other process can be held for seconds.
        if (!app.waitForStarted(30000))
            return "the program did not start";
        if (fileSizeLimitOf(app.processId()) != qint64(limitBytes))
            return QString("the program runs with a file size limit of %1")
                .arg(fileSizeLimitOf(app.processId()));

        // The list may not show yet: a click that finds no tile is made again, a few
        // seconds later, so that one that opened the device is not followed by another.
        QElapsedTimer opening;
        opening.start();
        while (!errors.contains("modal: UpDataParam") && app.state() == QProcess::Running
            && opening.elapsed() < 60000) {
            if (!server.click(TheOneTile))
                return "the X server took no click";
            QElapsedTimer sinceClick;
            sinceClick.start();
            while (!errors.contains("modal: UpDataParam") && app.state() == QProcess::Running
                && sinceClick.elapsed() < 5000)
                QTest::qWait(50);
        }
        if (app.state() != QProcess::Running)
            return ended();
        if (!errors.contains("modal: UpDataParam"))
            return "the click never opened the mouse: " + QString::fromLocal8Bit(errors);

        // The opening's flash meets the limit: told, and the program goes on.
        if (!WaitUntil::holds([&] { return notices() > 0 || app.state() != QProcess::Running; }, 20000))
            return "the refused flash was never told: " + QString::fromLocal8Bit(errors);
        if (app.state() != QProcess::Running)
            return ended();
        const QString notice = QString::fromUtf8(errors.mid(errors.indexOf("modal: UpDateWarning:")));
        if (!notice.contains(refusalTold))
            return "the notice does not promise the save: " + notice;
        // Through a few retries: still refused, still running, told no more, and nothing
        // half written stays (a retry's temporary file lives only while it is written).
        QTest::qWait(3 * FlashWriter::RetryMs);
        if (app.state() != QProcess::Running)
            return ended();
        if (QFile::exists(flash))
            return "a flash larger than the limit was written";
        if (!WaitUntil::holds([&] { return leftoversBelow(home.path()).isEmpty(); }, 20000))
            return "a refused write left " + leftoversBelow(home.path()).join(", ");

        // The limit lifted while the program runs: the held change is written whole.
        rlimit lifted {};
        if (::prlimit(pid_t(app.processId()), RLIMIT_FSIZE, nullptr, &lifted) != 0)
            return "the limit could not be read";
        lifted.rlim_cur = lifted.rlim_max;
        if (::prlimit(pid_t(app.processId()), RLIMIT_FSIZE, &lifted, nullptr) != 0)
            return "the limit could not be lifted";
        if (!WaitUntil::holds([&] { return QFileInfo(flash).size() == wholeFlashBytes; }, 20000))
            return QString("the held flash was not written whole once the limit allowed: %1 bytes of %2")
                .arg(QFileInfo(flash).size())
                .arg(wholeFlashBytes);

        // A logout ends it as its close does.
        app.terminate();
        if (!childEnded(app, 30000))
            return "the program did not end on SIGTERM";
        if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
            return ended();
        errors += app.readAllStandardError();
        if (notices() != 1)
            return QString("the refusal was told %1 times: %2")
                .arg(notices())
                .arg(QString::fromLocal8Bit(errors));
        if (!leftoversBelow(home.path()).isEmpty())
            return "the run left " + leftoversBelow(home.path()).join(", ");
        if (QFileInfo(flash).size() != wholeFlashBytes)
            return "the flash was not left whole";
        return QString();
    }

private slots:
    void initTestCase()
    {
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        refusalTold = languageText(LanguageTables::infoTips, QStringLiteral("DialogStorageRefused"), 0)
                          .section(QStringLiteral("%1"), 0, 0);
        QVERIFY(!refusalTold.isEmpty());
        SimulationControl::loadDefaultScenario();
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage("mouse1", &image));
        QVERIFY(SimulationControl::setStoredImage("mouse1", image));
        wholeFlashBytes = QFileInfo(SimulationControl::flashFolder() + QStringLiteral("mouse1.flash")).size();
        QVERIFY2(wholeFlashBytes > 4096, "the mouse's flash would fit under the limits tried");
    }

    // No file may grow at all (the registry, the caches and the flash all meet the limit),
    // or the flash is cut part way.
    void theFlashIsHeldUntilTheLimitAllows_data()
    {
        QTest::addColumn<qint64>("limitBytes");
        QTest::newRow("no file may grow") << qint64(0);
        QTest::newRow("the flash cut part way") << qint64(4096);
    }
    void theFlashIsHeldUntilTheLimitAllows()
    {
        QFETCH(qint64, limitBytes);
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is not installed");
#if defined(VARNDEL_TSAN_BUILD)
        // ThreadSanitizer's runtime writes a file of its own before main, which no limit of
        // 0 lets through: the process ends before the program's first line.
        if (limitBytes == 0)
            QSKIP("ThreadSanitizer's start writes a file before the program runs");
#endif
        // Other X servers starting and ending on this machine at the same moment can take
        // a display away; such a run is repeated, anything else is an answer.
        QString error;
        for (int attempt = 0; attempt < 3; ++attempt) {
            error = runUnderLimit(rlim_t(limitBytes));
            if (!error.contains("could not connect to display"))
                break;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // A program the window starts (the desktop's mouse settings, started through the
    // same call as the settings page's button) gets SIGXFSZ at its default, as any
    // program expects: the signal caught here goes back to its default across exec, where
    // one ignored would stay ignored in the program, its writes past a limit failing in
    // ways it never met. The program is a script that reports its ignored signals.
    void programsStartedGetTheSignalAtItsDefault()
    {
        QTemporaryDir scratch;
        const QString report = scratch.filePath(QStringLiteral("status"));
        const QString program = scratch.filePath(QStringLiteral("mouse-settings"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\ngrep '^SigIgn:' /proc/self/status > '%1.part' && mv '%1.part' '%1'\n")
                .arg(report)
                .toLocal8Bit());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        struct sigaction before;
        ::sigaction(SIGXFSZ, nullptr, &before);
        const auto restore = qScopeGuard([&] {
            ::sigaction(SIGXFSZ, &before, nullptr);
            MouseSettingsLauncher::setFinder(nullptr);
        });
        // As the program's start sets it.
        FileSizeLimit::meetAsRefusal();
        MouseSettingsLauncher::setFinder([&](const QString &) { return program; });
        QVERIFY2(MouseSettingsLauncher::launch(), "the mouse settings did not start");
        QVERIFY2(WaitUntil::holds([&] { return QFile::exists(report); }, 20000),
            "the started program never reported its signals");

        QFile status(report);
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray line = status.readAll().trimmed();
        bool read = false;
        const quint64 ignored = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(&read, 16);
        QVERIFY2(read, line.constData());
        QVERIFY2(!(ignored & (quint64(1) << (SIGXFSZ - 1))),
            qPrintable("the started program ignores SIGXFSZ: " + QString::fromLatin1(line)));
    }
};

QTEST_GUILESS_MAIN(TestFileSizeLimit)
#include "tst_filesizelimit.moc"
