#include "app/Globals.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

// Starts the real application binary, as a user would, twice.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        return env;
    }

    static QString app() { return QCoreApplication::applicationDirPath() + "/VarndelDriver"; }

    static bool segmentHeld()
    {
        QSharedMemory probe(SingleInstance::userKey(AppName));
        if (!probe.attach(QSharedMemory::ReadOnly))
            return false;
        probe.detach();
        return true;
    }

private slots:
    void secondCopyShowsTheNoticeAndEnds()
    {
        QVERIFY(!segmentHeld());
        QProcess first;
        first.setProcessEnvironment(environment());
        first.start(app(), QStringList());
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(segmentHeld(), 15000);

        QProcess second;
        QProcessEnvironment env = environment();
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        second.setProcessEnvironment(env);
        second.start(app(), QStringList());
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.readAllStandardError().contains("modal: ExeIsRun"),
            "the already-running notice was shown");
        QCOMPARE(first.state(), QProcess::Running);

        // A killed first copy leaves its segment behind; the next start must run normally.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(5000));

        QProcess third;
        env = environment();
        const QString shot = home.filePath("window.png");
        env.insert("VARNDEL_SCREENSHOT", shot);
        env.insert("VARNDEL_QUIT_AFTER_SCREENSHOT", "1");
        third.setProcessEnvironment(env);
        third.start(app(), QStringList());
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(!third.readAllStandardError().contains("modal: ExeIsRun"));
        QVERIFY(QFile::exists(shot));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
