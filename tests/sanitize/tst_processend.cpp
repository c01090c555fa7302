// The application ends through EndProcess, with quick_exit, while its other threads
// still run. It ends with the code it gives and runs what registered with at_quick_exit;
// in the sanitizer builds a leak or a data race fails it as it fails a program that
// returns from main, even one made by such a handler, and the exit code tells.
#include "ChildRun.h"
#include "core/platform/ProcessEnd.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
constexpr char ChildVariable[] = "VARNDEL_PROCESSEND_CHILD";
// The code every sanitizer ends a process it reported in with (the tests' options).
constexpr int SanitizerExitCode = 66;

namespace Child
{
    bool leakAtEnd = false;
    // Written by the thread left running, then read by the main thread's last handler:
    // ordered by `written`, unless the race is asked for.
    int shared = 0;
    std::atomic<bool> written { false };

    // Blocks no one can reach any more: a leak, even if a register still names one of them.
    Q_NEVER_INLINE void leakBlocks()
    {
        for (int i = 0; i < 32; ++i) {
            void *volatile block = std::malloc(48);
            (void)block;
        }
    }

    void atEnd()
    {
        if (leakAtEnd)
            leakBlocks();
        std::printf("handler ran after %d\n", shared);
        std::fflush(stdout);
    }

    // "<clean|leak|race> <code>": ends through EndProcess with the code while a thread
    // still waits, a handler registered as the program's own are, once it runs.
    int run(const QByteArray &how)
    {
        const QList<QByteArray> words = how.split(' ');
        const bool race = words.value(0) == "race";
        leakAtEnd = words.value(0) == "leak";
        std::thread([race] {
            shared = 1;
            // A relaxed store puts the main thread's later read in no order after this write.
            written.store(true, race ? std::memory_order_relaxed : std::memory_order_release);
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(race ? written.load(std::memory_order_relaxed) : written.load(std::memory_order_acquire))) {
            if (std::chrono::steady_clock::now() > limit) {
                std::fputs("the thread never wrote\n", stderr);
                return 2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::at_quick_exit(atEnd);
        EndProcess(words.value(1).toInt());
    }
} // namespace Child
} // namespace

class TestProcessEnd : public QObject
{
    Q_OBJECT

private slots:
    void endReportsWhatTheSanitizersFind_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("report");
#if defined(VARNDEL_ASAN_BUILD)
        const bool leaksChecked = true;
#else
        const bool leaksChecked = false;
#endif
#if defined(VARNDEL_TSAN_BUILD)
        const bool racesChecked = true;
#else
        const bool racesChecked = false;
#endif
        QTest::newRow("clean") << QByteArray("clean 0") << true << 0 << QByteArray();
        QTest::newRow("clean, the program's own code") << QByteArray("clean 3") << true << 3 << QByteArray();
        QTest::newRow("leak") << QByteArray("leak 0") << leaksChecked << SanitizerExitCode
                              << QByteArray("ERROR: LeakSanitizer: detected memory leaks");
        QTest::newRow("race") << QByteArray("race 0") << racesChecked << SanitizerExitCode
                              << QByteArray("WARNING: ThreadSanitizer: data race");
    }
    void endReportsWhatTheSanitizersFind()
    {
        QFETCH(QByteArray, how);
        QFETCH(bool, checked);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, report);
        if (!checked)
            QSKIP("this build has no sanitizer that looks for it");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QString::fromLatin1(how));
        const ChildRun child = runThisProgram(env, 60000);
        QVERIFY2(child.ended, "the process did not end with a thread still running");
        QVERIFY2(child.out.contains("handler ran after 1"), "the at_quick_exit handler did not run");
        QVERIFY2(child.exitCode == exitCode,
            qPrintable(QStringLiteral("exit code %1 (signal %2), not %3:\n%4")
                           .arg(child.exitCode)
                           .arg(child.signal)
                           .arg(exitCode)
                           .arg(QString::fromLocal8Bit(child.errors))));
        if (report.isEmpty())
            QVERIFY2(!child.errors.contains("Sanitizer"), child.errors.constData());
        else
            QVERIFY2(child.errors.contains(report), child.errors.constData());
        // The report is the deliberate fault's, made by the handler.
        if (how.startsWith("leak"))
            QVERIFY2(child.errors.contains("leakBlocks"), child.errors.constData());
        if (how.startsWith("race"))
            QVERIFY2(child.errors.contains("atEnd"), child.errors.constData());
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return Child::run(qgetenv(ChildVariable));
    QCoreApplication app(argc, argv);
    TestProcessEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processend.moc"
