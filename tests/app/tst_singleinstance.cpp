// The one-copy guard, tried with real processes: the application itself and a bare
// probe that takes the same lock.
#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "core/platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <linux/capability.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
// A child that meets file permissions as a user does, even when the test runs as root
// (as under CI): the overrides of file permissions leave its bounding, inheritable and
// ambient sets, so its exec gives them back to no one.
class PlainUserProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        if (::geteuid() != 0)
            return;
        ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        for (int cap : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[2] {};
        if (::syscall(SYS_capget, &header, data) == 0) {
            data[0].inheritable = 0;
            data[1].inheritable = 0;
            ::syscall(SYS_capset, &header, data);
        }
    }
};
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home->path());
        env.insert("XDG_DATA_HOME", home->filePath("data"));
        env.insert("XDG_CONFIG_HOME", home->filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home->filePath("runtime"));
        return env;
    }

    static QString app() { return QCoreApplication::applicationDirPath() + "/VarndelDriver"; }
    static QString probe() { return QCoreApplication::applicationDirPath() + "/singleinstance_probe"; }

    std::unique_ptr<QProcess> start(const QString &program, const QProcessEnvironment &env)
    {
        std::unique_ptr<QProcess> process = std::make_unique<PlainUserProcess>();
        process->setProcessEnvironment(env);
        process->start(program, QStringList());
        return process;
    }

    // The probe's answer: "claimed" or "running"; empty when none came in time.
    static QByteArray answer(QProcess &process)
    {
        for (int waited = 0; !process.canReadLine() && waited < 100; ++waited)
            process.waitForReadyRead(100);
        return process.readLine().trimmed();
    }

    // The process holding an flock on the file, from the kernel's lock table; 0 when none.
    static qint64 lockHolder(const QString &path)
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return 0;
        QFile locks("/proc/locks");
        if (!locks.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray inode = ':' + QByteArray::number(qulonglong(info.st_ino));
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 5 && fields.at(1) == "FLOCK" && fields.at(5).endsWith(inode))
                return fields.at(4).toLongLong();
        }
        return 0;
    }

    QString lockFile() const { return home->filePath("runtime/" + AppName + ".lock"); }

    static void kill(QProcess &process)
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY2(process.waitForFinished(5000), "a killed copy did not end");
    }

    // Three probes started at once: one claims the lock, two find it held. `whileHeld`
    // gets the claimer's process id before all three end.
    void threeAtOnce(const std::function<void(qint64)> &whileHeld = {})
    {
        std::vector<std::unique_ptr<QProcess>> probes;
        for (int i = 0; i < 3; ++i)
            probes.push_back(start(probe(), environment()));
        QByteArrayList answers;
        for (auto &p : probes)
            answers << answer(*p);
        QCOMPARE(answers.count("claimed"), 1);
        QCOMPARE(answers.count("running"), 2);
        if (whileHeld)
            whileHeld(probes.at(answers.indexOf("claimed"))->processId());
        for (auto &p : probes) {
            p->closeWriteChannel();
            QVERIFY(p->waitForFinished(5000));
        }
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(home->filePath("runtime")));
    }

    void cleanup()
    {
        // Writable again, so the temporary home can go.
        for (const QString &folder : QStringList { "runtime", "data", "data/" + AppName, "tmp" })
            QFile::setPermissions(
                home->filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void secondCopyShowsTheNoticeAndEnds()
    {
        auto first = start(app(), environment());
        QVERIFY(first->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(
            lockHolder(lockFile()) == first->processId(), "the first copy took no lock", 15000);

        QProcessEnvironment env = environment();
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto second = start(app(), env);
        QVERIFY2(second->waitForFinished(15000), "the second copy did not end");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(second->readAllStandardError().contains("modal: ExeIsRun"),
            "the already-running notice was not shown");
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(lockHolder(lockFile()), first->processId());

        // Killed, the first copy leaves nothing behind: the next start shows its window.
        kill(*first);
        env = environment();
        const QString shot = home->filePath("window.png");
        env.insert("VARNDEL_SCREENSHOT", shot);
        env.insert("VARNDEL_QUIT_AFTER_SCREENSHOT", "1");
        auto third = start(app(), env);
        QVERIFY2(third->waitForFinished(30000), "the copy after a killed one did not end");
        QCOMPARE(third->exitCode(), 0);
        QVERIFY(!third->readAllStandardError().contains("modal: ExeIsRun"));
        QVERIFY2(QFile::exists(shot), "the copy after a killed one showed no window");
    }

    // Started at the same moment, one copy shows its window and the other the notice.
    void twoCopiesAtOnceGiveOneWindow()
    {
        QProcessEnvironment env = environment();
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        for (int round = 0; round < 4; ++round) {
            std::unique_ptr<QProcess> copies[2] = { start(app(), env), start(app(), env) };
            QVERIFY(copies[0]->waitForStarted() && copies[1]->waitForStarted());
            int loser = -1;
            WAIT_VERIFY2_WITH_TIMEOUT((loser = copies[0]->state() == QProcess::NotRunning  ? 0
                                              : copies[1]->state() == QProcess::NotRunning ? 1
                                                                                           : -1)
                    >= 0,
                "neither copy stepped aside", 15000);
            QProcess &winner = *copies[1 - loser];
            QCOMPARE(copies[loser]->exitCode(), 0);
            QVERIFY2(copies[loser]->readAllStandardError().contains("modal: ExeIsRun"),
                "the copy that ended showed no notice");
            WAIT_VERIFY2_WITH_TIMEOUT(
                lockHolder(lockFile()) == winner.processId(), "the other copy does not hold the lock", 15000);
            QCOMPARE(winner.state(), QProcess::Running);
            kill(winner);
        }
    }

    // SIGKILL at any instant of a start, the guard's own steps included.
    void copyKilledDuringItsStartNeverBlocks()
    {
        for (int delay : { 0, 2, 5, 10, 20, 40, 80, 160, 320 }) {
            auto copy = start(app(), environment());
            QVERIFY(copy->waitForStarted());
            QThread::msleep(ulong(delay));
            kill(*copy);
            auto next = start(probe(), environment());
            QCOMPARE(answer(*next), QByteArray("claimed"));
            next->closeWriteChannel();
            QVERIFY(next->waitForFinished(5000));
        }
    }

    void manyStartsAtOnceOneHoldsTheLock()
    {
        for (int round = 0; round < 40 && !QTest::currentTestFailed(); ++round)
            threeAtOnce();
    }

    void probeKilledAtAnyInstantNeverBlocks()
    {
        QRandomGenerator random(13);
        for (int round = 0; round < 40; ++round) {
            auto victim = start(probe(), environment());
            QVERIFY(victim->waitForStarted());
            QThread::usleep(random.bounded(20000));
            kill(*victim);
            auto next = start(probe(), environment());
            QCOMPARE(answer(*next), QByteArray("claimed"));
            next->closeWriteChannel();
            QVERIFY(next->waitForFinished(5000));
        }
    }

    // Without a runtime folder the lock lives in the data folder.
    void lockFallsBackToTheDataFolder()
    {
        QProcessEnvironment bare = environment();
        bare.remove("XDG_RUNTIME_DIR");
        auto holder = start(probe(), bare);
        QCOMPARE(answer(*holder), QByteArray("claimed"));
        const QString fallback = home->filePath("data/" + AppName + "/" + AppName + ".lock");
        QCOMPARE(lockHolder(fallback), holder->processId());

        auto second = start(probe(), bare);
        QCOMPARE(answer(*second), QByteArray("running"));
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitCode(), 3);
        holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(5000));
    }

    // Where the runtime folder cannot hold the lock, three copies started at once still
    // give one that runs: the lock is taken in the next place, the same for each.
    void aRuntimeFolderThatCannotHoldTheLock_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("folderAtTheName");
        QTest::newRow("read-only runtime folder") << true << false;
        QTest::newRow("a folder at the lock's name") << false << true;
    }
    void aRuntimeFolderThatCannotHoldTheLock()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, folderAtTheName);
        if (folderAtTheName)
            QVERIFY(QDir().mkpath(lockFile()));
        if (readOnly)
            QVERIFY(QFile::setPermissions(home->filePath("runtime"), QFile::ReadOwner | QFile::ExeOwner));
        const QString fallback = home->filePath("data/" + AppName + "/" + AppName + ".lock");
        for (int round = 0; round < 5 && !QTest::currentTestFailed(); ++round)
            threeAtOnce([&](qint64 claimer) { QCOMPARE(lockHolder(fallback), claimer); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!QFileInfo(lockFile()).isFile(), "a lock file was made in the read-only folder");

        // The application itself: a second copy shows the notice and ends.
        auto first = start(app(), environment());
        QVERIFY(first->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(
            lockHolder(fallback) == first->processId(), "the first copy took no lock", 15000);
        QProcessEnvironment env = environment();
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto second = start(app(), env);
        QVERIFY2(second->waitForFinished(15000), "the second copy did not end");
        QVERIFY2(second->readAllStandardError().contains("modal: ExeIsRun"), "the second copy ran");
        kill(*first);
    }

    // A link at the lock file's name leads elsewhere: it is not followed, so the file it
    // names is neither made nor locked, and the lock is taken in the next place.
    void aLinkAtTheLockIsNotFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("a link to a file") << true;
        QTest::newRow("a link to nowhere") << false;
    }
    void aLinkAtTheLockIsNotFollowed()
    {
        QFETCH(bool, targetExists);
        const QString target = home->filePath("elsewhere");
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("someone's file");
        }
        QVERIFY(QFile::link(target, lockFile()));
        auto holder = start(probe(), environment());
        QCOMPARE(answer(*holder), QByteArray("claimed"));
        const QString fallback = home->filePath("data/" + AppName + "/" + AppName + ".lock");
        QCOMPARE(lockHolder(fallback), holder->processId());
        QCOMPARE(QFileInfo::exists(target), targetExists);
        QCOMPARE(lockHolder(target), qint64(0));
        if (targetExists) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("someone's file"));
        }
        QVERIFY(QFileInfo(lockFile()).isSymLink());
        holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(5000));
    }

    // No folder can hold the lock (runtime, data and temporary folders read-only): no copy
    // runs, and the application says why.
    void noPlaceForTheLockRefusesToStart()
    {
        for (const char *folder : { "data", "tmp" })
            QVERIFY(QDir().mkpath(home->filePath(folder)));
        // The language chosen before: Traditional Chinese.
        QVERIFY(QDir().mkpath(home->filePath("data/" + AppName)));
        {
            QFile macroIni(home->filePath("data/" + AppName + "/Macro.ini"));
            QVERIFY(macroIni.open(QIODevice::WriteOnly));
            macroIni.write("[Language]\nLanguage=2\n");
        }
        QProcessEnvironment env = environment();
        env.insert("TMPDIR", home->filePath("tmp"));
        for (const QString &folder : QStringList { "runtime", "data", "data/" + AppName, "tmp" })
            QVERIFY(QFile::setPermissions(home->filePath(folder), QFile::ReadOwner | QFile::ExeOwner));

        auto probeRun = start(probe(), env);
        QCOMPARE(answer(*probeRun), QByteArray("unavailable"));
        QVERIFY(probeRun->waitForFinished(5000));

        // Started from the menu nobody reads the error output: a notice says why too.
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto copy = start(app(), env);
        QVERIFY2(copy->waitForFinished(15000), "the copy without a lock did not end");
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 1);
        const QString error = QString::fromUtf8(copy->readAllStandardError());
        QVERIFY2(error.contains("single-instance lock"), "no message says why");
        QFile texts(QCoreApplication::applicationDirPath() + "/Language/zh-TW.json");
        QVERIFY(texts.open(QIODevice::ReadOnly));
        const QString reason
            = QJsonDocument::fromJson(texts.readAll())["mouse"]["home"]["NoLockPlace"].toString();
        QVERIFY(!reason.isEmpty());
        QVERIFY2(error.contains("modal: ExeIsRun: " + reason), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
