// The one-copy guard, tried with real processes: the application itself and a bare
// probe that takes the same lock. Every child's end is checked: a copy that should run
// holds on until the test ends it, one that should step aside ends as it should.
#include "FileBytes.h"
#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "core/platform/SingleInstance.h"
#include "io/WholeFileLeftovers.h"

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

    // The probe's exit codes: it held the lock until told to end, or did not take it.
    static constexpr int ProbeHeld = 0;
    static constexpr int ProbeRefused = 3;
    // The application: ended on its own after a screenshot or the notice of a second copy,
    // or refused for want of a place for the lock.
    static constexpr int AppEnded = 0;
    static constexpr int AppNoLockPlace = 1;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home->path());
        env.insert("XDG_DATA_HOME", home->filePath("data"));
        env.insert("XDG_CONFIG_HOME", home->filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home->filePath("runtime"));
        env.insert("TMPDIR", home->filePath("tmp"));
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

    // The probe's answer: "claimed", "running" or "unavailable"; empty when none came in time.
    static QByteArray answer(QProcess &process)
    {
        for (int waited = 0; !process.canReadLine() && waited < 100; ++waited)
            process.waitForReadyRead(100);
        return process.readLine().trimmed();
    }

    // The process ends by itself (a probe once its input closes) with this exit code.
    static void ends(QProcess &process, int exitCode)
    {
        process.closeWriteChannel();
        // waitForFinished() answers false for a process already reaped.
        if (process.state() != QProcess::NotRunning)
            QVERIFY2(process.waitForFinished(30000), qPrintable(process.program() + " did not end"));
        // The error output is read only for the message: the caller may still look for a notice there.
        if (process.exitStatus() != QProcess::NormalExit)
            QFAIL(qPrintable(process.program() + " crashed: " + process.readAllStandardError()));
        QCOMPARE(process.exitCode(), exitCode);
    }

    // A second application copy: it shows the already-running notice and ends.
    void secondAppCopyStepsAside(const QProcessEnvironment &base)
    {
        QProcessEnvironment env = base;
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto second = start(app(), env);
        ends(*second, AppEnded);
        QVERIFY2(second->readAllStandardError().contains("modal: ExeIsRun"),
            "the already-running notice was not shown");
    }

    // An application copy that shows its window (a screenshot of it) and ends.
    void appCopyRuns(const QProcessEnvironment &base)
    {
        QProcessEnvironment env = base;
        const QString shot = home->filePath("window.png");
        QFile::remove(shot);
        env.insert("VARNDEL_SCREENSHOT", shot);
        env.insert("VARNDEL_QUIT_AFTER_SCREENSHOT", "1");
        auto copy = start(app(), env);
        ends(*copy, AppEnded);
        QVERIFY2(!copy->readAllStandardError().contains("modal: ExeIsRun"), "the copy stepped aside");
        QVERIFY2(QFile::exists(shot), "the copy showed no window");
    }

    // The process holding an flock on the file or folder, from the kernel's lock table; 0
    // when none.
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

    QString dataFolder() const { return home->filePath("data/" + AppName); }

    // The places a copy started with env tries for its lock, first choice first.
    static QStringList placesFor(const QProcessEnvironment &env)
    {
        const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
        const auto take = [](const QProcessEnvironment &from, const QString &name) {
            if (from.contains(name))
                qputenv(qPrintable(name), from.value(name).toLocal8Bit());
            else
                qunsetenv(qPrintable(name));
        };
        const QStringList names { "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "HOME" };
        for (const QString &name : names)
            take(env, name);
        const QStringList places = SingleInstance::lockPlaces(AppName);
        for (const QString &name : names)
            take(own, name);
        return places;
    }

    static void kill(QProcess &process)
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        // Long: on a busy machine the other process can be held for seconds.
        QVERIFY2(process.waitForFinished(20000), "a killed copy did not end");
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    }

    // Three probes started at once: one claims the lock, two find it held. `whileHeld`
    // gets the claimer's process id before all three end.
    void threeAtOnce(const QProcessEnvironment &env, const std::function<void(qint64)> &whileHeld = {})
    {
        std::vector<std::unique_ptr<QProcess>> probes;
        for (int i = 0; i < 3; ++i)
            probes.push_back(start(probe(), env));
        QByteArrayList answers;
        for (auto &p : probes)
            answers << answer(*p);
        QCOMPARE(answers.count("claimed"), 1);
        QCOMPARE(answers.count("running"), 2);
        if (whileHeld)
            whileHeld(probes.at(answers.indexOf("claimed"))->processId());
        for (int i = 0; i < 3; ++i)
            ends(*probes.at(i), answers.at(i) == "claimed" ? ProbeHeld : ProbeRefused);
    }

    // The ways a data folder cannot hold the lock.
    void spoilTheDataFolder(const QString &how, const QString &folder)
    {
        if (how == "cannot be made") {
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QVERIFY(QFile::setPermissions(QFileInfo(folder).path(), QFile::ReadOwner | QFile::ExeOwner));
        } else if (how == "cannot be opened") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        } else {
            QVERIFY(FileBytes::put(folder, "a file of the user's"));
        }
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        for (const char *folder : { "runtime", "tmp" })
            QVERIFY(QDir().mkpath(home->filePath(folder)));
    }

    void cleanup()
    {
        // Writable again, so the temporary home can go.
        for (const QString &folder :
            QStringList { "runtime", "data", "data/" + AppName, "tmp", "other", "other/" + AppName })
            QFile::setPermissions(
                home->filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A copy sweeps what cut writes left once it holds the lock; a second copy steps aside
    // before its sweep, so a temporary file of the first copy's write under way stays. A
    // file of the user's stays either way.
    void secondCopyShowsTheNoticeAndEnds()
    {
        const QStringList leftovers { dataFolder() + "/" + WholeFile::temporaryName("Macro.ini"),
            home->filePath("config/Software/" + AppName + "/" + WholeFile::temporaryName("Mouse Drive Test.conf")) };
        const QString usersCopy = dataFolder() + "/Macro.ini.backup";
        for (const QString &path : leftovers + QStringList { usersCopy })
            QVERIFY(FileBytes::put(path, "bytes"));
        auto first = start(app(), environment());
        QVERIFY(first->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(
            lockHolder(dataFolder()) == first->processId(), "the first copy took no lock", 15000);
        WAIT_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(leftovers.at(0)) && !QFileInfo::exists(leftovers.at(1)),
            "the first copy did not sweep what a cut write left", 15000);
        // As a write of the first copy under way leaves them.
        for (const QString &path : leftovers)
            QVERIFY(FileBytes::put(path, "bytes"));

        secondAppCopyStepsAside(environment());
        for (const QString &path : leftovers)
            QVERIFY2(QFileInfo::exists(path), qPrintable("the second copy removed " + path));
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(lockHolder(dataFolder()), first->processId());

        // Killed, the first copy leaves nothing behind: the next start shows its window, and
        // sweeps what the cut write left.
        kill(*first);
        appCopyRuns(environment());
        for (const QString &path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable("a lone copy did not sweep " + path));
        QCOMPARE(FileBytes::read(usersCopy), QByteArray("bytes"));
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
            ends(*copies[loser], AppEnded);
            QVERIFY2(copies[loser]->readAllStandardError().contains("modal: ExeIsRun"),
                "the copy that ended showed no notice");
            WAIT_VERIFY2_WITH_TIMEOUT(
                lockHolder(dataFolder()) == winner.processId(), "the other copy does not hold the lock", 15000);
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
            ends(*next, ProbeHeld);
        }
    }

    void manyStartsAtOnceOneHoldsTheLock()
    {
        for (int round = 0; round < 40 && !QTest::currentTestFailed(); ++round)
            threeAtOnce(environment());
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
            ends(*next, ProbeHeld);
        }
    }

    // The lock is the data folder's, whatever else of the environment differs between two
    // copies on it: the second, a probe or the application, steps aside.
    void twoCopiesOnOneDataFolderNeverBothRun_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("the same environment") << "same";
        QTest::newRow("no runtime folder") << "no runtime";
        QTest::newRow("another runtime folder") << "other runtime";
        QTest::newRow("another temporary folder") << "other tmp";
        QTest::newRow("its data home a link to the first's") << "linked data home";
        QTest::newRow("its data folder a link to the first's") << "linked data folder";
        QTest::newRow("a link at each of its lock files") << "linked lock files";
    }
    void twoCopiesOnOneDataFolderNeverBothRun()
    {
        QFETCH(QString, second);
        QProcessEnvironment env = environment();
        if (second == "no runtime")
            env.remove("XDG_RUNTIME_DIR");
        if (second == "other runtime" || second == "other tmp") {
            const char *variable = second == "other runtime" ? "XDG_RUNTIME_DIR" : "TMPDIR";
            QVERIFY(QDir().mkpath(home->filePath("other")));
            env.insert(variable, home->filePath("other"));
        }
        if (second == "linked data home") {
            QVERIFY(QDir().mkpath(home->filePath("data")));
            QVERIFY(QFile::link(home->filePath("data"), home->filePath("linked")));
            env.insert("XDG_DATA_HOME", home->filePath("linked"));
        }
        if (second == "linked data folder") {
            QVERIFY(QDir().mkpath(dataFolder()));
            QVERIFY(QDir().mkpath(home->filePath("other")));
            QVERIFY(QFile::link(dataFolder(), home->filePath("other/" + AppName)));
            env.insert("XDG_DATA_HOME", home->filePath("other"));
        }
        if (second == "linked lock files") {
            const QString elsewhere = home->filePath("elsewhere");
            QVERIFY(FileBytes::put(elsewhere, "someone's file"));
            QVERIFY(QFile::link(elsewhere, home->filePath("runtime/" + AppName + ".lock")));
            for (const QString &lockFile : placesFor(env).mid(1))
                QVERIFY(QFile::link(elsewhere, lockFile));
        }

        auto holder = start(probe(), environment());
        QCOMPARE(answer(*holder), QByteArray("claimed"));
        auto probeCopy = start(probe(), env);
        QCOMPARE(answer(*probeCopy), QByteArray("running"));
        ends(*probeCopy, ProbeRefused);
        secondAppCopyStepsAside(env);
        QCOMPARE(lockHolder(dataFolder()), holder->processId());
        ends(*holder, ProbeHeld);
    }

    // Copies on separate data folders (the headless run.sh beside an open copy) run side by
    // side, also where their data folders cannot hold the lock and lock files stand in.
    void copiesOnSeparateDataFoldersRunSideBySide_data()
    {
        QTest::addColumn<QString>("spoiled"); // how the data folders cannot hold the lock; empty: they can
        QTest::newRow("data folders that hold the lock") << "";
        QTest::newRow("data folders that cannot be opened") << "cannot be opened";
    }
    void copiesOnSeparateDataFoldersRunSideBySide()
    {
        QFETCH(QString, spoiled);
        QProcessEnvironment other = environment();
        other.insert("XDG_DATA_HOME", home->filePath("other"));
        if (!spoiled.isEmpty()) {
            spoilTheDataFolder(spoiled, dataFolder());
            spoilTheDataFolder(spoiled, home->filePath("other/" + AppName));
        }
        auto first = start(probe(), environment());
        QCOMPARE(answer(*first), QByteArray("claimed"));
        auto second = start(probe(), other);
        QCOMPARE(answer(*second), QByteArray("claimed"));
        if (!spoiled.isEmpty()) {
            QCOMPARE(lockHolder(placesFor(environment()).at(1)), first->processId());
            QCOMPARE(lockHolder(placesFor(other).at(1)), second->processId());
        }
        ends(*second, ProbeHeld);
        appCopyRuns(other);
        ends(*first, ProbeHeld);
    }

    // Where the data folder cannot hold the lock, three copies started at once still give
    // one that runs: the lock is taken in a lock file in the runtime folder, the same for
    // each. The application's second copy shows the notice and ends.
    void aDataFolderThatCannotHoldTheLock_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("it cannot be made") << "cannot be made";
        QTest::newRow("it cannot be opened") << "cannot be opened";
        QTest::newRow("a file at its name") << "a file";
    }
    void aDataFolderThatCannotHoldTheLock()
    {
        QFETCH(QString, how);
        spoilTheDataFolder(how, dataFolder());
        const QString fallback = placesFor(environment()).at(1);
        QVERIFY2(fallback.startsWith(home->filePath("runtime/")), qPrintable(fallback));
        for (int round = 0; round < 5 && !QTest::currentTestFailed(); ++round)
            threeAtOnce(environment(), [&](qint64 claimer) { QCOMPARE(lockHolder(fallback), claimer); });
        if (QTest::currentTestFailed())
            return;

        auto first = start(app(), environment());
        QVERIFY(first->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(
            lockHolder(fallback) == first->processId(), "the first copy took no lock", 15000);
        secondAppCopyStepsAside(environment());
        QCOMPARE(first->state(), QProcess::Running);
        kill(*first);
    }

    // A link at a lock file's name leads elsewhere: it is not followed, so the file it
    // names is neither made nor locked, and the lock is taken in the next place.
    void aLinkAtALockFileIsNotFollowed_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("a link to a file") << true;
        QTest::newRow("a link to nowhere") << false;
    }
    void aLinkAtALockFileIsNotFollowed()
    {
        QFETCH(bool, targetExists);
        spoilTheDataFolder("cannot be opened", dataFolder());
        const QStringList places = placesFor(environment());
        const QString target = home->filePath("elsewhere");
        if (targetExists)
            QVERIFY(FileBytes::put(target, "someone's file"));
        QVERIFY(QFile::link(target, places.at(1)));
        auto holder = start(probe(), environment());
        QCOMPARE(answer(*holder), QByteArray("claimed"));
        QCOMPARE(lockHolder(places.at(2)), holder->processId());
        QCOMPARE(QFileInfo::exists(target), targetExists);
        QCOMPARE(lockHolder(target), qint64(0));
        if (targetExists)
            QCOMPARE(FileBytes::read(target), QByteArray("someone's file"));
        QVERIFY(QFileInfo(places.at(1)).isSymLink());
        ends(*holder, ProbeHeld);
    }

    // No place can hold the lock (a data folder that cannot be opened, read-only runtime
    // and temporary folders): no copy runs, and the application says why.
    void noPlaceForTheLockRefusesToStart()
    {
        // The language chosen before: Traditional Chinese.
        QVERIFY(FileBytes::put(dataFolder() + "/Macro.ini", "[Language]\nLanguage=2\n"));
        spoilTheDataFolder("cannot be opened", dataFolder());
        for (const QString &folder : QStringList { "runtime", "tmp" })
            QVERIFY(QFile::setPermissions(home->filePath(folder), QFile::ReadOwner | QFile::ExeOwner));

        auto probeRun = start(probe(), environment());
        QCOMPARE(answer(*probeRun), QByteArray("unavailable"));
        ends(*probeRun, ProbeRefused);

        // Started from the menu nobody reads the error output: a notice says why too.
        QProcessEnvironment env = environment();
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto copy = start(app(), env);
        ends(*copy, AppNoLockPlace);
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
