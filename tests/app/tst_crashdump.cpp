#include "core/platform/CrashDumpHandler.h"

#include "core/platform/AppPaths.h"

#include "ChildRun.h"
#include "core/hub/Globals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
volatile bool keepRecursing = true;

// Runs off the thread's stack; the buffer keeps each frame real.
__attribute__((noinline)) int recurse(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    if (!keepRecursing)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

void raiseOrOverflow(int signal)
{
    if (signal == 0) {
        recurse(0);
        return;
    }
    raise(signal);
}

// How long a crashing child may take to end: a report that blocks never ends, and a busy
// machine can hold a process for seconds.
const int CrashLimitSeconds = 20;

// Crashes a child process with the handler installed, eight hours east of UTC whatever
// zone the machine is in, and checks that it ended with the signal's exit code (a stack
// overflow, signal 0, ends in SIGSEGV). The wait is bounded: a report that blocks (on a
// FIFO in its place, say) fails the test rather than holding it.
void crashInAChild(int signal)
{
    int status = 0;
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        setenv("TZ", "XST-8", 1);
        tzset();
        CrashDumpHandler().InstallExceptionFilter();
        raiseOrOverflow(signal);
        _exit(0);
    }
    pid_t ended = 0;
    for (int turn = 0; turn < CrashLimitSeconds * 20 && ended == 0; ++turn) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            QThread::msleep(50);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL(qPrintable(
            QStringLiteral("the crashing process did not end within %1 s").arg(CrashLimitSeconds)));
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 128 + (signal == 0 ? SIGSEGV : signal));
}
} // namespace

class TestCrashDump : public QObject
{
    Q_OBJECT
private slots:
    void fatalSignalWritesAReport_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("segmentation fault") << int(SIGSEGV) << QByteArray("SIGSEGV");
        QTest::newRow("abort") << int(SIGABRT) << QByteArray("SIGABRT");
        // Signal 0 stands for a stack overflow, which ends in SIGSEGV with no stack left.
        QTest::newRow("stack overflow") << 0 << QByteArray("SIGSEGV");
    }
    void fatalSignalWritesAReport()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        const bool overflow = signal == 0;
        const QString folder = AppDataDir() + "/Exception";
        QDir(folder).removeRecursively();
        QDir().mkpath(AppDataDir());

        // The child's local time, eight hours east of UTC, around its crash.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
        crashInAChild(signal);
        if (QTest::currentTestFailed())
            return;
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
        if (overflow)
            signal = SIGSEGV;

        const QStringList dumps = QDir(folder).entryList({ "*.dmp" }, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        QVERIFY(QRegExp("\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.dmp").exactMatch(dumps.first()));
        // Named after the local time of the crash (worked out without the C library's
        // time zone calls, which may allocate), in whole seconds.
        const QString format = QStringLiteral("yyyy_MM_dd_hh_mm_ss");
        QDateTime stamp = QDateTime::fromString(dumps.first().chopped(4), format);
        stamp.setTimeSpec(Qt::UTC);
        QVERIFY2(stamp >= before.addSecs(-1) && stamp <= after,
            qPrintable(dumps.first() + QStringLiteral(" is not the child's local time of the crash, from ")
                + before.toString(format) + QStringLiteral(" to ") + after.toString(format)));
        QFile report(folder + "/" + dumps.first());
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        QVERIFY(text.startsWith("signal " + QByteArray::number(signal) + " (" + name + ")"));
        QVERIFY(text.contains("thread "));
        QVERIFY(text.contains("backtrace:"));
    }

    // A report never takes a name already there: an earlier report of the same second
    // stays, a FIFO does not hold the exit up and a link is not written through.
    void takenNamesArePassedOver()
    {
        const QString folder = AppDataDir() + "/Exception";
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QTemporaryDir outside;
        const QString linked = outside.filePath("linked");
        {
            QFile file(linked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("outside");
        }
        // The child's local time is eight hours east of UTC; its crash comes within the
        // child's limit, however long a busy machine holds it: every second till then is taken.
        const QDateTime childNow = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
        QStringList earlier;
        for (int second = 0; second <= CrashLimitSeconds + 5; ++second) {
            const QString stamp = childNow.addSecs(second).toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
            const QString report = folder + "/" + stamp + ".dmp";
            QFile file(report);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier");
            earlier << report;
            QCOMPARE(mkfifo(QFile::encodeName(folder + "/" + stamp + "_1.dmp").constData(), 0600), 0);
            QVERIFY(QFile::link(linked, folder + "/" + stamp + "_2.dmp"));
        }

        crashInAChild(SIGSEGV);
        if (QTest::currentTestFailed())
            return;

        for (const QString &report : earlier) {
            QFile file(report);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("earlier"));
        }
        QFile outsideFile(linked);
        QVERIFY(outsideFile.open(QIODevice::ReadOnly));
        QCOMPARE(outsideFile.readAll(), QByteArray("outside"));
        const QStringList written = QDir(folder).entryList({ "*_3.dmp" }, QDir::Files);
        QCOMPARE(written.size(), 1);
        QFile report(folder + "/" + written.first());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().startsWith("signal " + QByteArray::number(SIGSEGV) + " (SIGSEGV)"));
        QDir(folder).removeRecursively();
    }

    // An Exception folder that is a link leads to the user's own folder: no report goes
    // there, and the crash still ends the process at once.
    void aLinkedFolderTakesNoReport()
    {
        const QString folder = AppDataDir() + "/Exception";
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        QVERIFY(QDir().mkpath(AppDataDir()));
        QTemporaryDir outside;
        QVERIFY(QFile::link(outside.path(), folder));
        const auto unlink = qScopeGuard([folder] { QFile::remove(folder); });

        crashInAChild(SIGSEGV);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }

    // The handler is in force before the first shipped or stored file is read. Every
    // such file is a pipe here, with a writer waiting on each: a writer's open returns
    // once the copy of the application opens that pipe (its readers open without
    // blocking and refuse a pipe at once), and a fatal signal from then on must leave
    // a report.
    void startingCopyIsCoveredFromItsFirstFileRead()
    {
        QTemporaryDir home;
        QTemporaryDir install;
        const QString app = install.filePath("VarndelDriver");
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/VarndelDriver", app));
        const QString data = home.filePath("data/" + AppName);
        QStringList pipes = { install.filePath("Language/en.json"), install.filePath("Language/zh-CN.json"),
            install.filePath("Language/zh-TW.json"), install.filePath("Language/Net.xml"),
            install.filePath("usersetting/Config.ini"), install.filePath("driver_sensor.h"),
            data + "/Macro.ini" };
        for (const QString &pipe : pipes) {
            QVERIFY(QDir().mkpath(QFileInfo(pipe).path()));
            QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        }
        QSemaphore opened;
        std::vector<int> writers(size_t(pipes.size()), -1);
        std::vector<std::thread> waiting;
        for (int i = 0; i < pipes.size(); ++i) {
            const QByteArray name = QFile::encodeName(pipes[i]);
            waiting.emplace_back([name, i, &writers, &opened] {
                writers[size_t(i)] = ::open(name.constData(), O_WRONLY);
                opened.release();
            });
        }
        // Every writer still waiting is let go at the end, whatever happened.
        const auto releaseWriters = qScopeGuard([&] {
            for (const QString &pipe : pipes) {
                // A writer's open returns once a reader has come, even one gone again.
                const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
                if (reader >= 0)
                    ::close(reader);
            }
            for (std::thread &t : waiting)
                t.join();
            for (const int fd : writers) {
                if (fd >= 0)
                    ::close(fd);
            }
        });

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.start(app, QStringList());
        QVERIFY(copy.waitForStarted());

        QVERIFY2(opened.tryAcquire(1, 15000), "the starting copy read none of its files");
        ::kill(pid_t(copy.processId()), SIGSEGV);
        QVERIFY2(childEnded(copy, 10000), "the copy did not end on SIGSEGV");
        QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy.exitCode(), 128 + SIGSEGV);
        QCOMPARE(QDir(data + "/Exception").entryList({ "*.dmp" }, QDir::Files).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCrashDump)
#include "tst_crashdump.moc"
