#include "app/CrashDumpHandler.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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
    }
    void fatalSignalWritesAReport()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        const QString folder = AppDataDir() + "/Exception";
        QDir(folder).removeRecursively();
        QDir().mkpath(AppDataDir());

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            CrashDumpHandler().InstallExceptionFilter();
            raise(signal);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 128 + signal);

        const QStringList dumps = QDir(folder).entryList({ "*.dmp" }, QDir::Files);
        QCOMPARE(dumps.size(), 1);
        QVERIFY(QRegExp("\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\.dmp").exactMatch(dumps.first()));
        QFile report(folder + "/" + dumps.first());
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        QVERIFY(text.startsWith("signal " + QByteArray::number(signal) + " (" + name + ")"));
        QVERIFY(text.contains("thread "));
        QVERIFY(text.contains("backtrace:"));
    }
};

QTEST_GUILESS_MAIN(TestCrashDump)
#include "tst_crashdump.moc"
