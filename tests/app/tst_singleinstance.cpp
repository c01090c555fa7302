// The one-copy guard and the config folder's sharing, tried with real processes: the
// application itself and a bare probe that takes the same locks. Every child's end is
// checked: a copy that should run holds on until the test ends it, one that should step
// aside ends as it should.
#include "ChildRun.h"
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
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <memory>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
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

// How a child is started: as a user meets file permissions, or with root's override of
// them (as root only); and, when named, with a folder mounted read-only for it alone.
struct Launch {
    bool plainUser = true;
    QString readOnly;
    QStringList arguments;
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

    // The test's home as the kernel names it, for what reads paths back from descriptors.
    QString realHome(const QString &below) const
    {
        return QFileInfo(home->path()).canonicalFilePath() + "/" + below;
    }

    // A copy on which flock fails in and below these folders, as on a file system that
    // takes no locks, with this error (the test's shim, preloaded).
    QProcessEnvironment withoutLocks(
        QProcessEnvironment env, const QStringList &folders, const QString &error = "ENOLCK") const
    {
        QStringList real;
        for (const QString &folder : folders)
            real << realHome(QDir(home->path()).relativeFilePath(folder));
        env.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libnolock_shim.so");
        env.insert("VARNDEL_TEST_NO_LOCKS", real.join(':'));
        env.insert("VARNDEL_TEST_NO_LOCKS_ERROR", error);
#ifdef VARNDEL_SANITIZED_BUILD
        // A shim preloaded comes before AddressSanitizer's runtime where that is a library
        // of its own (gcc's); the shim has no code of ours for it to check.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
#endif
        return env;
    }

    // The lock a data folder that takes no locks is kept by, in that folder.
    static QString fallbackLock(const QString &folder, const QString &dataFolder)
    {
        struct stat info;
        if (::stat(QFile::encodeName(dataFolder).constData(), &info) != 0)
            return QString();
        return folder + "/" + SingleInstance::fallbackLockName(info.st_dev, info.st_ino);
    }

    static QString app() { return QCoreApplication::applicationDirPath() + "/VarndelDriver"; }
    static QString probe() { return QCoreApplication::applicationDirPath() + "/singleinstance_probe"; }

    std::unique_ptr<QProcess> start(
        const QString &program, const QProcessEnvironment &env, const Launch &how = {})
    {
        std::unique_ptr<QProcess> process
            = how.plainUser ? std::make_unique<PlainUserProcess>() : std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        if (how.readOnly.isEmpty()) {
            process->start(program, how.arguments);
        } else {
            // A mount of its own, so the folder is read-only for this child alone; the
            // program runs in its place (the same process id).
            process->start("unshare",
                QStringList { "-m", "sh", "-c", R"(mount --bind -o ro "$1" "$1" && shift && exec "$@")", "sh",
                    how.readOnly, program }
                    + how.arguments);
        }
        return process;
    }

    // Whether this test may mount a folder read-only for a child (as root, where the
    // machine lets it make a mount namespace).
    bool canMountReadOnly()
    {
        auto check = start("true", environment(), { true, home->path(), {} });
        return childEnded(*check, 30000) && check->exitStatus() == QProcess::NormalExit
            && check->exitCode() == 0;
    }

    // The probe's next line: "claimed", "running" or "unavailable", then "config alone" or
    // "config shared", then "child <id>"; empty when none came in time.
    static QByteArray answer(QProcess &process)
    {
        for (int waited = 0; !process.canReadLine() && waited < 200; ++waited)
            process.waitForReadyRead(100);
        return process.readLine().trimmed();
    }

    // The process ends by itself (a probe once its input closes) with this exit code.
    static void ends(QProcess &process, int exitCode)
    {
        process.closeWriteChannel();
        QVERIFY2(childEnded(process, 30000), qPrintable(process.program() + " did not end"));
        // The error output is read only for the message: the caller may still look for a notice there.
        if (process.exitStatus() != QProcess::NormalExit)
            QFAIL(qPrintable(process.program() + " crashed: " + process.readAllStandardError()));
        QCOMPARE(process.exitCode(), exitCode);
    }

    // A second application copy: it shows the already-running notice and ends.
    void secondAppCopyStepsAside(const QProcessEnvironment &base, const Launch &how = {})
    {
        QProcessEnvironment env = base;
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto second = start(app(), env, how);
        ends(*second, AppEnded);
        QVERIFY2(second->readAllStandardError().contains("modal: ExeIsRun"),
            "the already-running notice was not shown");
    }

    // An application copy that shows its window (a screenshot of it) and ends.
    void appCopyRuns(const QProcessEnvironment &base, const Launch &how = {})
    {
        QProcessEnvironment env = base;
        const QString shot = home->filePath("window.png");
        QFile::remove(shot);
        env.insert("VARNDEL_SCREENSHOT", shot);
        env.insert("VARNDEL_QUIT_AFTER_SCREENSHOT", "1");
        auto copy = start(app(), env, how);
        ends(*copy, AppEnded);
        QVERIFY2(!copy->readAllStandardError().contains("modal: ExeIsRun"), "the copy stepped aside");
        QVERIFY2(QFile::exists(shot), "the copy showed no window");
    }

    // Starts the program, which stays: *copy once it has shown its window (or ended).
    void appCopyShowsItsWindow(
        const QProcessEnvironment &base, const char *failure, std::unique_ptr<QProcess> *copy)
    {
        QProcessEnvironment env = base;
        const QString shot = home->filePath("first.png");
        env.insert("VARNDEL_SCREENSHOT", shot);
        *copy = start(app(), env);
        QProcess &started = **copy;
        QVERIFY(started.waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(
            QFileInfo::exists(shot) || started.state() == QProcess::NotRunning, failure, 30000);
    }

    // The processes holding an flock on the file or folder, from the kernel's lock table.
    static QList<qint64> lockHolders(const QString &path)
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        // The device too: the other tests of a busy machine hold locks on other file
        // systems, where the same inode number names another file.
        const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
            + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
            + QByteArray::number(qulonglong(info.st_ino));
        auto read = [&file] {
            QList<qint64> holders;
            QFile locks("/proc/locks");
            if (!locks.open(QIODevice::ReadOnly))
                return holders;
            for (const QByteArray &line : locks.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                // A waiter's line reads "1: -> FLOCK ...": it holds nothing.
                if (fields.size() > 5 && fields.at(1) == "FLOCK" && fields.at(5) == file
                    && !holders.contains(fields.at(4).toLongLong()))
                    holders << fields.at(4).toLongLong();
            }
            std::sort(holders.begin(), holders.end());
            return holders;
        };
        // The kernel walks its lock lists while other processes lock and unlock: a read
        // may list a lock twice (each holder is counted once) or miss one. Two reads that
        // agree are taken.
        QList<qint64> holders = read();
        for (int tries = 0; tries < 20; ++tries) {
            const QList<qint64> again = read();
            if (again == holders)
                break;
            holders = again;
        }
        return holders;
    }

    // The one process holding the lock; 0 when none.
    static qint64 lockHolder(const QString &path)
    {
        const QList<qint64> holders = lockHolders(path);
        return holders.size() == 1 ? holders.first() : 0;
    }

    QString dataFolder() const { return home->filePath("data/" + AppName); }
    QString configFolder() const { return home->filePath("config/Software/" + AppName); }
    static QString lockFile(const QString &folder) { return folder + "/" + SingleInstance::LockFileName; }
    static QString configLockFile(const QString &folder)
    {
        return folder + "/" + SingleInstance::ConfigLockFileName;
    }

    static void kill(QProcess &process)
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        // Long: on a busy machine the other process can be held for seconds.
        QVERIFY2(childEnded(process, 20000), "a killed copy did not end");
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

    // The ways a data folder cannot be read, or cannot be at all.
    void spoilTheDataFolder(const QString &how, const QString &folder)
    {
        if (how == "cannot be made") {
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QVERIFY(QFile::setPermissions(QFileInfo(folder).path(), QFile::ReadOwner | QFile::ExeOwner));
        } else if (how == "cannot be opened") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        } else if (how == "mode 0300") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::WriteOwner | QFile::ExeOwner));
        } else {
            QVERIFY(FileBytes::put(folder, "a file of the user's"));
        }
    }

    // A program a probe started, ended with the test however the test ends.
    struct OutlivingChild {
        qint64 pid = 0;
        ~OutlivingChild()
        {
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
    };

    // The environment of a copy whose data folder is the config folder of copies started
    // with environment(): its data home inside their config home, or its data folder a link
    // to their config folder; with its own config home elsewhere, when asked.
    QProcessEnvironment onTheConfigFolder(const QString &how, bool ownConfigHome)
    {
        QProcessEnvironment env = environment();
        if (!QDir().mkpath(configFolder()))
            return {};
        if (how == "inside") {
            env.insert("XDG_DATA_HOME", home->filePath("config/Software"));
        } else {
            if (!QDir().mkpath(home->filePath("linked"))
                || !QFile::link(configFolder(), home->filePath("linked/" + AppName)))
                return {};
            env.insert("XDG_DATA_HOME", home->filePath("linked"));
        }
        if (ownConfigHome)
            env.insert("XDG_CONFIG_HOME", home->filePath("ownconfig"));
        return env;
    }

    static void foldersMeet_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ownConfigHome"); // the copy on the config folder has a config home of its own
        QTest::newRow("the data home inside the config home") << "inside" << false;
        QTest::newRow("the data folder a link to the config folder") << "link" << false;
        QTest::newRow("the data home inside another config home") << "inside" << true;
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
        for (const QString &folder : QStringList { "runtime", "data", "data/" + AppName, "tmp", "other",
                 "other/" + AppName, "config/Software/" + AppName })
            QFile::setPermissions(
                home->filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A copy sweeps what cut writes left once it holds the lock; a second copy steps aside
    // before its sweep, so a temporary file of the first copy's write under way stays. A
    // file of the user's stays either way, and so does the lock file.
    void secondCopyShowsTheNoticeAndEnds()
    {
        const QStringList leftovers { dataFolder() + "/" + WholeFile::temporaryName("Macro.ini"),
            configFolder() + "/" + AppName + "/" + WholeFile::temporaryName("Mouse Drive Test.conf") };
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
        QCOMPARE(lockHolder(lockFile(dataFolder())), first->processId());

        // Killed, the first copy leaves nothing behind: the next start shows its window, and
        // sweeps what the cut write left.
        kill(*first);
        appCopyRuns(environment());
        for (const QString &path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable("a lone copy did not sweep " + path));
        QCOMPARE(FileBytes::read(usersCopy), QByteArray("bytes"));
        for (const QString &lock : { lockFile(dataFolder()), configLockFile(configFolder()) })
            QVERIFY2(QFileInfo(lock).isFile(), qPrintable("the sweep removed the lock file " + lock));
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
            WAIT_VERIFY2_WITH_TIMEOUT(lockHolder(dataFolder()) == winner.processId(),
                "the other copy does not hold the lock", 15000);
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
            QCOMPARE(answer(*next), QByteArray("config alone"));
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

    // A program a copy starts (the desktop's mouse settings) and that outlives it keeps
    // none of its locks: the next copy on the same data folder runs, and finds the config
    // folder free to sweep.
    void aProgramItStartsKeepsNoLock_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("a data folder that holds the lock") << "";
        QTest::newRow("a data folder of mode 0300") << "mode 0300";
    }
    void aProgramItStartsKeepsNoLock()
    {
        QFETCH(QString, folder);
        if (!folder.isEmpty())
            spoilTheDataFolder(folder, dataFolder());
        OutlivingChild child;
        {
            auto first = start(probe(), environment(), { true, {}, { "--start-child" } });
            QCOMPARE(answer(*first), QByteArray("claimed"));
            QCOMPARE(answer(*first), QByteArray("config alone"));
            const QByteArray started = answer(*first);
            QVERIFY2(started.startsWith("child "), started.constData());
            child.pid = started.mid(6).toLongLong();
            ends(*first, ProbeHeld);
        }
        QVERIFY2(::kill(pid_t(child.pid), 0) == 0, "the started program did not outlive the copy");

        auto next = start(probe(), environment());
        QCOMPARE(answer(*next), QByteArray("claimed"));
        QCOMPARE(answer(*next), QByteArray("config alone"));
        ends(*next, ProbeHeld);
    }

    // The lock is the data folder's, whatever else of the environment differs between two
    // copies on it, and whichever of its places each copy can open: the second, a probe or
    // the application, steps aside.
    void twoCopiesOnOneDataFolderNeverBothRun_data()
    {
        QTest::addColumn<QString>("second"); // how the second copy's environment differs
        QTest::addColumn<QString>("folder"); // the data folder when the second starts
        QTest::addColumn<bool>("firstWithOverride"); // the first with root's override of permissions
        const QList<QPair<const char *, QString>> environments { { "the same environment", "same" },
            { "no runtime folder", "no runtime" }, { "another runtime folder", "other runtime" },
            { "another temporary folder", "other tmp" },
            { "its data home a link to the first's", "linked data home" },
            { "its data folder a link to the first's", "linked data folder" },
            { "its data home mounted read-only", "read-only" } };
        for (const char *folder : { "readable", "mode 0300" }) {
            for (const auto &row : environments)
                QTest::addRow("%s, a data folder %s", row.first, qPrintable(folder))
                    << row.second << folder << false;
        }
        QTest::newRow("a data folder made mode 0300 while the first runs") << "same"
                                                                           << "mode 0300 later" << false;
        QTest::newRow("the first with root's override, a data folder of mode 0300") << "same"
                                                                                    << "mode 0300" << true;
    }
    void twoCopiesOnOneDataFolderNeverBothRun()
    {
        QFETCH(QString, second);
        QFETCH(QString, folder);
        QFETCH(bool, firstWithOverride);
        if (firstWithOverride && ::geteuid() != 0)
            QSKIP("only root has the override of file permissions");
        Launch how;
        if (second == "read-only") {
            if (!canMountReadOnly())
                QSKIP("this machine lets the test mount no folder read-only");
            how.readOnly = home->filePath("data");
        }
        QProcessEnvironment env = environment();
        if (second == "no runtime")
            env.remove("XDG_RUNTIME_DIR");
        if (second == "other runtime" || second == "other tmp") {
            const char *variable = second == "other runtime" ? "XDG_RUNTIME_DIR" : "TMPDIR";
            QVERIFY(QDir().mkpath(home->filePath("other")));
            env.insert(variable, home->filePath("other"));
        }
        QVERIFY(QDir().mkpath(dataFolder()));
        if (second == "linked data home") {
            QVERIFY(QFile::link(home->filePath("data"), home->filePath("linked")));
            env.insert("XDG_DATA_HOME", home->filePath("linked"));
        }
        if (second == "linked data folder") {
            QVERIFY(QDir().mkpath(home->filePath("other")));
            QVERIFY(QFile::link(dataFolder(), home->filePath("other/" + AppName)));
            env.insert("XDG_DATA_HOME", home->filePath("other"));
        }
        if (folder == "mode 0300")
            spoilTheDataFolder(folder, dataFolder());

        auto holder = start(probe(), environment(), { !firstWithOverride, {}, {} });
        QCOMPARE(answer(*holder), QByteArray("claimed"));
        if (folder == "mode 0300 later")
            spoilTheDataFolder("mode 0300", dataFolder());
        auto probeCopy = start(probe(), env, how);
        QCOMPARE(answer(*probeCopy), QByteArray("running"));
        ends(*probeCopy, ProbeRefused);
        secondAppCopyStepsAside(env, how);
        QCOMPARE(lockHolder(lockFile(dataFolder())), holder->processId());
        if (folder != "mode 0300" || firstWithOverride)
            QCOMPARE(lockHolder(dataFolder()), holder->processId());
        ends(*holder, ProbeHeld);
    }

    // Copies on separate data folders (the headless run.sh beside an open copy) run side by
    // side, also where their data folders cannot be read and their lock files hold the lock.
    void copiesOnSeparateDataFoldersRunSideBySide_data()
    {
        QTest::addColumn<QString>("spoiled"); // how the data folders cannot be read; empty: they can
        QTest::newRow("data folders that can be read") << "";
        QTest::newRow("data folders of mode 0300") << "mode 0300";
    }
    void copiesOnSeparateDataFoldersRunSideBySide()
    {
        QFETCH(QString, spoiled);
        QProcessEnvironment other = environment();
        other.insert("XDG_DATA_HOME", home->filePath("other"));
        const QString othersFolder = home->filePath("other/" + AppName);
        if (!spoiled.isEmpty()) {
            spoilTheDataFolder(spoiled, dataFolder());
            spoilTheDataFolder(spoiled, othersFolder);
        }
        auto first = start(probe(), environment());
        QCOMPARE(answer(*first), QByteArray("claimed"));
        auto second = start(probe(), other);
        QCOMPARE(answer(*second), QByteArray("claimed"));
        QCOMPARE(lockHolder(lockFile(dataFolder())), first->processId());
        QCOMPARE(lockHolder(lockFile(othersFolder)), second->processId());
        ends(*second, ProbeHeld);
        appCopyRuns(other);
        ends(*first, ProbeHeld);
    }

    // Where the data folder cannot be read, three copies started at once still give one
    // that runs: the lock is taken on the lock file inside it, made there or left by an
    // earlier start. The application's second copy shows the notice and ends.
    void aDataFolderThatCannotBeReadHoldsTheLockInItsLockFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("mode 0300") << "mode 0300";
        QTest::newRow("search only, its lock file made before") << "cannot be opened";
    }
    void aDataFolderThatCannotBeReadHoldsTheLockInItsLockFile()
    {
        QFETCH(QString, how);
        if (how == "cannot be opened")
            QVERIFY(FileBytes::put(lockFile(dataFolder()), QByteArray()));
        spoilTheDataFolder(how, dataFolder());
        for (int round = 0; round < 5 && !QTest::currentTestFailed(); ++round)
            threeAtOnce(environment(),
                [&](qint64 claimer) { QCOMPARE(lockHolder(lockFile(dataFolder())), claimer); });
        if (QTest::currentTestFailed())
            return;

        auto first = start(app(), environment());
        QVERIFY(first->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(
            lockHolder(lockFile(dataFolder())) == first->processId(), "the first copy took no lock", 15000);
        secondAppCopyStepsAside(environment());
        QCOMPARE(first->state(), QProcess::Running);
        kill(*first);
    }

    // What stands at the lock file's name and is not a file of ours is left alone: a link
    // is not followed, so the file it names is neither made nor locked, and a pipe is
    // neither waited on nor locked. The data folder itself still holds the lock; one that
    // cannot be read leaves no place for it.
    void somethingElseAtTheLockFilesNameIsLeftAlone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("folderReadable");
        for (const char *what : { "a link to a file", "a link to nowhere", "a pipe" }) {
            QTest::addRow("%s", what) << QString(what) << true;
            QTest::addRow("%s, a data folder of mode 0300", what) << QString(what) << false;
        }
    }
    void somethingElseAtTheLockFilesNameIsLeftAlone()
    {
        QFETCH(QString, what);
        QFETCH(bool, folderReadable);
        QVERIFY(QDir().mkpath(dataFolder()));
        const QString target = home->filePath("elsewhere");
        if (what == "a link to a file")
            QVERIFY(FileBytes::put(target, "someone's file"));
        if (what == "a pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(lockFile(dataFolder())).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, lockFile(dataFolder())));
        if (!folderReadable)
            spoilTheDataFolder("mode 0300", dataFolder());
        auto holder = start(probe(), environment());
        QCOMPARE(answer(*holder), folderReadable ? QByteArray("claimed") : QByteArray("unavailable"));
        if (folderReadable)
            QCOMPARE(lockHolder(dataFolder()), holder->processId());
        QCOMPARE(lockHolder(lockFile(dataFolder())), qint64(0));
        QCOMPARE(QFileInfo::exists(target), what == "a link to a file");
        if (what == "a link to a file")
            QCOMPARE(FileBytes::read(target), QByteArray("someone's file"));
        if (what != "a pipe")
            QVERIFY(QFileInfo(lockFile(dataFolder())).isSymLink());
        ends(*holder, folderReadable ? ProbeHeld : ProbeRefused);
    }

    // No place can hold the lock: no copy runs, and the application says why, naming the
    // folder and the cause. Writable runtime and temporary folders take no part where the
    // data folder takes locks: a lock there would not be met by a copy with other ones.
    void noPlaceForTheLockRefusesToStart_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("language"); // the notice's: the one chosen before, or the first
        QTest::addColumn<QString>("notice"); // the text's key
        QTest::addColumn<QString>("cause"); // the cause's key
        QTest::newRow("it cannot be made") << "cannot be made"
                                           << "en"
                                           << "NoLockPlace"
                                           << "LockCauseDenied";
        QTest::newRow("it is missing on a read-only mount") << "read-only"
                                                            << "en"
                                                            << "NoLockPlace"
                                                            << "LockCauseReadOnly";
        // The language chosen before, Traditional Chinese, read from the folder it can search.
        QTest::newRow("it cannot be opened") << "cannot be opened"
                                             << "zh-TW"
                                             << "NoLockPlace"
                                             << "LockCauseDenied";
        QTest::newRow("a file at its name") << "a file"
                                            << "en"
                                            << "NoLockPlace"
                                            << "LockCauseNotAFolder";
        // Where the data folder takes no locks, the runtime folder is where none can be had.
        QTest::newRow("it takes no locks, nor does the runtime folder") << "no locks anywhere"
                                                                        << "zh-CN"
                                                                        << "NoLockInRuntime"
                                                                        << "LockCauseNoLocks";
        QTest::newRow("it takes no locks, the runtime folder read-only") << "no locks, runtime read-only"
                                                                         << "en"
                                                                         << "NoLockInRuntime"
                                                                         << "LockCauseDenied";
    }
    void noPlaceForTheLockRefusesToStart()
    {
        QFETCH(QString, how);
        QFETCH(QString, language);
        QFETCH(QString, notice);
        QFETCH(QString, cause);
        Launch launch;
        QProcessEnvironment env = environment();
        const bool noLocks = how.startsWith("no locks");
        if (how == "read-only") {
            if (!canMountReadOnly())
                QSKIP("this machine lets the test mount no folder read-only");
            QVERIFY(QDir().mkpath(home->filePath("data")));
            launch.readOnly = home->filePath("data");
        } else if (noLocks) {
            QVERIFY(QDir().mkpath(dataFolder()));
            if (how == "no locks anywhere") {
                env = withoutLocks(env, { dataFolder(), home->filePath("runtime") });
            } else {
                env = withoutLocks(env, { dataFolder() });
                QVERIFY(QFile::setPermissions(home->filePath("runtime"), QFile::ReadOwner | QFile::ExeOwner));
            }
        }
        if (language != "en")
            QVERIFY(FileBytes::put(dataFolder() + "/Macro.ini",
                "[Language]\nLanguage=" + QByteArray(language == "zh-CN" ? "1" : "2") + "\n"));
        if (!noLocks && how != "read-only")
            spoilTheDataFolder(how, dataFolder());

        auto probeRun = start(probe(), env, launch);
        QCOMPARE(answer(*probeRun), QByteArray("unavailable"));
        ends(*probeRun, ProbeRefused);

        // Started from the menu nobody reads the error output: a notice says why too.
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto copy = start(app(), env, launch);
        ends(*copy, AppNoLockPlace);
        const QString error = QString::fromUtf8(copy->readAllStandardError());
        const QString folder = noLocks ? home->filePath("runtime") : dataFolder();
        QVERIFY2(error.contains("single-instance lock") && error.contains(folder),
            qPrintable("no message says why: " + error));
        QFile texts(QCoreApplication::applicationDirPath() + "/Language/" + language + ".json");
        QVERIFY(texts.open(QIODevice::ReadOnly));
        const QJsonValue shipped = QJsonDocument::fromJson(texts.readAll())["mouse"]["home"];
        const QString reason = shipped[notice].toString();
        const QString causeText = shipped[cause].toString();
        QVERIFY(reason.contains("%1") && !causeText.isEmpty());
        // The folder may be shortened in its middle to fit; its last name shows whole.
        const QString text = QString(reason).replace("%2", causeText);
        const int at = error.indexOf("modal: ExeIsRun: ");
        QVERIFY2(at >= 0, qPrintable("no notice: " + error));
        const QString shown = error.mid(at + 17).section('\n', 0, 0);
        QVERIFY2(shown.startsWith(text.section("%1", 0, 0)) && shown.endsWith(text.section("%1", 1))
                && shown.contains(QFileInfo(folder).fileName()),
            qPrintable(shown + " is not " + text + " naming " + folder));
        if (!noLocks) {
            for (const char *folder : { "runtime", "tmp" })
                QCOMPARE(
                    QDir(home->filePath(folder)).entryList({ "*lock*" }, QDir::AllEntries | QDir::Hidden),
                    QStringList());
        }
    }

    // A data folder whose file system takes no locks still runs one copy: copies on it meet
    // on a lock in the runtime folder (without one, the temporary folder) named by the
    // folder's device and inode, whatever link they reach it by. The folder itself holds
    // none of it.
    void aDataFolderThatTakesNoLocksKeepsCopiesApart_data()
    {
        QTest::addColumn<QString>("error"); // flock's
        QTest::addColumn<bool>("runtimeFolder"); // XDG_RUNTIME_DIR set
        QTest::newRow("no locks available") << "ENOLCK" << true;
        QTest::newRow("locks not supported") << "EOPNOTSUPP" << true;
        QTest::newRow("no flock at all") << "ENOSYS" << true;
        QTest::newRow("no locks available, no runtime folder") << "ENOLCK" << false;
    }
    void aDataFolderThatTakesNoLocksKeepsCopiesApart()
    {
        QFETCH(QString, error);
        QFETCH(bool, runtimeFolder);
        QVERIFY(QDir().mkpath(dataFolder()));
        QProcessEnvironment env = withoutLocks(environment(), { dataFolder() }, error);
        if (!runtimeFolder)
            env.remove("XDG_RUNTIME_DIR");
        const QString lock = fallbackLock(home->filePath(runtimeFolder ? "runtime" : "tmp"), dataFolder());
        const QString leftover = dataFolder() + "/" + WholeFile::temporaryName("Macro.ini");
        QVERIFY(FileBytes::put(leftover, "bytes"));

        auto first = start(app(), env);
        QVERIFY(first->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(lockHolder(lock) == first->processId(),
            "the copy on a data folder without locks holds no lock in the runtime folder", 30000);
        WAIT_VERIFY2_WITH_TIMEOUT(
            !QFileInfo::exists(leftover), "the copy holding the lock did not sweep its data folder", 15000);
        QCOMPARE(lockHolders(dataFolder()), QList<qint64>());
        QVERIFY(FileBytes::put(leftover, "bytes"));

        QProcessEnvironment linked = env;
        QVERIFY(QDir().mkpath(home->filePath("other")));
        QVERIFY(QFile::link(dataFolder(), home->filePath("other/" + AppName)));
        linked.insert("XDG_DATA_HOME", home->filePath("other"));
        for (const QProcessEnvironment &second : { env, linked }) {
            auto probeCopy = start(probe(), second);
            QCOMPARE(answer(*probeCopy), QByteArray("running"));
            ends(*probeCopy, ProbeRefused);
            secondAppCopyStepsAside(second);
        }
        QVERIFY2(QFileInfo::exists(leftover), "a copy that stepped aside swept the running copy's folder");
        QCOMPARE(first->state(), QProcess::Running);

        kill(*first);
        appCopyRuns(linked);
    }

    // Copies on separate data folders may share a config folder: a start sweeps what cut
    // writes left there only when no other copy holds it, so a write of the other copy's
    // under way keeps its temporary file; its own data folder is swept all the same. The
    // copies meet also where only one of them can read the config folder.
    void aSharedConfigFolderIsSweptOnlyByALoneCopy_data()
    {
        QTest::addColumn<bool>("unreadable"); // the config folder mode 0300, the starting copy root
        QTest::newRow("two copies of one user") << false;
        QTest::newRow("a config folder of mode 0300, the starting copy with root's override") << true;
    }
    void aSharedConfigFolderIsSweptOnlyByALoneCopy()
    {
        QFETCH(bool, unreadable);
        if (unreadable && ::geteuid() != 0)
            QSKIP("only root has the override of file permissions");
        const Launch starting { !unreadable, {}, {} };
        if (unreadable) {
            QVERIFY(QDir().mkpath(configFolder() + "/" + AppName));
            QVERIFY(QFile::setPermissions(configFolder(), QFile::WriteOwner | QFile::ExeOwner));
        }
        QProcessEnvironment other = environment();
        other.insert("XDG_DATA_HOME", home->filePath("other"));
        const QString inFlight
            = configFolder() + "/" + AppName + "/" + WholeFile::temporaryName("Mouse Drive Test.conf");
        const QString othersLeftover
            = home->filePath("other/" + AppName + "/" + WholeFile::temporaryName("Macro.ini"));

        auto first = start(app(), environment());
        QVERIFY(first->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(lockHolders(configLockFile(configFolder())).contains(first->processId()),
            "the first copy does not hold the config folder", 15000);
        for (const QString &path : { inFlight, othersLeftover })
            QVERIFY(FileBytes::put(path, "bytes"));

        appCopyRuns(other, starting);
        QVERIFY2(QFileInfo::exists(inFlight), "a write of the running copy lost its temporary file");
        QVERIFY2(!QFileInfo::exists(othersLeftover), "the other copy did not sweep its own data folder");
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(lockHolders(configLockFile(configFolder())), QList<qint64>({ first->processId() }));

        // Alone, a copy sweeps it.
        kill(*first);
        appCopyRuns(other, starting);
        QVERIFY2(!QFileInfo::exists(inFlight), "a lone copy did not sweep the config folder");
    }

    // A config folder that takes no locks cannot tell whether another copy writes there: a
    // start does not sweep it, so the temporary file of a running copy's write stays; nor
    // does a copy whose data folder it is (kept apart by the runtime folder's lock).
    void aConfigFolderThatTakesNoLocksIsNotSwept_data()
    {
        QTest::addColumn<QString>("dataHome"); // the starting copy's
        QTest::newRow("a copy on another data folder") << "other";
        QTest::newRow("a copy whose data folder it is") << "config/Software";
    }
    void aConfigFolderThatTakesNoLocksIsNotSwept()
    {
        QFETCH(QString, dataHome);
        const QString inFlight
            = configFolder() + "/" + AppName + "/" + WholeFile::temporaryName("Mouse Drive Test.conf");
        auto first = start(probe(), withoutLocks(environment(), { configFolder() }));
        QCOMPARE(answer(*first), QByteArray("claimed"));
        QCOMPARE(answer(*first), QByteArray("config shared"));
        QVERIFY(FileBytes::put(inFlight, "bytes"));

        QProcessEnvironment other = withoutLocks(environment(), { configFolder() });
        other.insert("XDG_DATA_HOME", home->filePath(dataHome));
        appCopyRuns(other);
        QVERIFY2(QFileInfo::exists(inFlight), "a write of the running copy lost its temporary file");
        ends(*first, ProbeHeld);
    }

    // A copy that meets another's exclusive lock on the config folder (that copy's sweep)
    // tries again for its shared one for a moment, without waiting in flock: once the
    // other lets go, it holds the folder, so a copy started later does not sweep there.
    void aSweepUnderWayIsWaitedOutForTheSharedLock()
    {
        QVERIFY(QDir().mkpath(configFolder()));
        QVERIFY(FileBytes::put(configLockFile(configFolder()), QByteArray()));
        const int held
            = ::open(QFile::encodeName(configLockFile(configFolder())).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        auto copy = start(probe(), environment());
        QCOMPARE(answer(*copy), QByteArray("claimed"));
        // Caught stopped between two tries, asleep (nothing of it waits in flock), the
        // other copy lets go; its next try, however late, takes the folder.
        const pid_t pid = pid_t(copy->processId());
        const QString proc = QString("/proc/%1/").arg(pid);
        auto stoppedAsleep = [&] {
            ::kill(pid, SIGSTOP);
            for (int looked = 0; looked < 1000 && FileBytes::read(proc + "stat").split(' ').value(2) != "T";
                 ++looked)
                QThread::usleep(1000);
            const long number = FileBytes::read(proc + "syscall").split(' ').value(0).toLong();
            if (number == SYS_nanosleep || number == SYS_clock_nanosleep)
                return true;
            ::kill(pid, SIGCONT);
            return false;
        };
        WAIT_VERIFY2_WITH_TIMEOUT(stoppedAsleep(), "the copy did not try again for the config folder", 20000);
        ::close(held);
        ::kill(pid, SIGCONT);
        QCOMPARE(answer(*copy), QByteArray("config shared"));
        QCOMPARE(lockHolders(configLockFile(configFolder())), QList<qint64>({ copy->processId() }));
        // The config role holds none of the places a copy on this folder as its data folder takes.
        QCOMPARE(lockHolders(configFolder()), QList<qint64>());
        ends(*copy, ProbeHeld);
    }

    // A data folder that is the config folder (the data home inside the config home, or a
    // link to it) is its holder's alone: the copy shows its window and sweeps it. A copy on
    // another data folder that shares the config folder starts beside it without sweeping
    // there, and a second copy on the same folder steps aside. No start waits on a lock.
    void aDataFolderThatIsTheConfigFolderStarts_data()
    {
        foldersMeet_data();
    }
    void aDataFolderThatIsTheConfigFolderStarts()
    {
        QFETCH(QString, how);
        QFETCH(bool, ownConfigHome);
        const QProcessEnvironment env = onTheConfigFolder(how, ownConfigHome);
        QVERIFY(!env.isEmpty());
        const QString leftover = configFolder() + "/" + WholeFile::temporaryName("Mouse Drive Test.conf");
        QVERIFY(FileBytes::put(leftover, "bytes"));

        std::unique_ptr<QProcess> first;
        appCopyShowsItsWindow(
            env, "the copy whose data folder is the config folder showed no window", &first);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(lockHolder(configFolder()), first->processId());
        QVERIFY2(!QFileInfo::exists(leftover), "the copy alone in its folder did not sweep it");
        // As a write of the first copy under way leaves it.
        QVERIFY(FileBytes::put(leftover, "bytes"));

        QProcessEnvironment other = environment();
        other.insert("XDG_DATA_HOME", home->filePath("other"));
        appCopyRuns(other);
        QVERIFY2(QFileInfo::exists(leftover), "the copy beside it swept the first copy's folder");
        secondAppCopyStepsAside(env);
        QCOMPARE(first->state(), QProcess::Running);
        kill(*first);

        // Alone there, also for the config folder's part.
        auto next = start(probe(), env);
        QCOMPARE(answer(*next), QByteArray("claimed"));
        QCOMPARE(answer(*next), QByteArray("config alone"));
        ends(*next, ProbeHeld);
    }

    // The other order: a copy on another data folder holds the config folder, then a copy
    // whose data folder it is starts. Their locks do not meet, so it shows its window; it
    // does not sweep the folder while the running copy may write there, and a second copy
    // on the same data folder steps aside. Once the first copy has ended, a start sweeps it.
    void aCopyOnARunningCopysConfigFolderStarts_data()
    {
        foldersMeet_data();
    }
    void aCopyOnARunningCopysConfigFolderStarts()
    {
        QFETCH(QString, how);
        QFETCH(bool, ownConfigHome);
        const QProcessEnvironment env = onTheConfigFolder(how, ownConfigHome);
        QVERIFY(!env.isEmpty());
        QProcessEnvironment others = environment();
        others.insert("XDG_DATA_HOME", home->filePath("other"));
        auto running = start(app(), others);
        QVERIFY(running->waitForStarted());
        WAIT_VERIFY2_WITH_TIMEOUT(lockHolders(configLockFile(configFolder())).contains(running->processId()),
            "the copy on another data folder does not hold the config folder", 30000);
        // As a write of the running copy under way leaves it.
        const QString inFlight
            = configFolder() + "/" + AppName + "/" + WholeFile::temporaryName("Mouse Drive Test.conf");
        QVERIFY(FileBytes::put(inFlight, "bytes"));

        std::unique_ptr<QProcess> first;
        appCopyShowsItsWindow(env,
            "the copy whose data folder is the running copy's config folder showed no window", &first);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(
            !first->readAllStandardError().contains("modal: ExeIsRun"), "the copy was told another runs");
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(lockHolder(configFolder()), first->processId());
        QVERIFY2(QFileInfo::exists(inFlight), "a write of the running copy lost its temporary file");
        secondAppCopyStepsAside(env);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(running->state(), QProcess::Running);

        kill(*running);
        kill(*first);
        appCopyRuns(env);
        QVERIFY2(!QFileInfo::exists(inFlight), "a copy alone on its data folder did not sweep it");
    }

    // A config folder reached through a link below the config home leads to the user's own
    // files elsewhere, where the registry writes nothing: a start makes, locks and sweeps
    // nothing there.
    void aConfigFolderThroughALinkIsLeftAlone_data()
    {
        QTest::addColumn<QString>("link"); // below the config home
        QTest::newRow("Software a link") << "Software";
        QTest::newRow("the program's folder a link") << "Software/" + AppName;
    }
    void aConfigFolderThroughALinkIsLeftAlone()
    {
        QFETCH(QString, link);
        const QString outside = home->filePath("outside");
        const QString below = link == "Software" ? "/" + AppName + "/" + AppName : "/" + AppName;
        QVERIFY(FileBytes::put(
            outside + below + "/" + WholeFile::temporaryName("Mouse Drive Test.conf"), "bytes"));
        const QMap<QString, QByteArray> before = FileBytes::tree(outside);
        QVERIFY(QDir().mkpath(QFileInfo(home->filePath("config/" + link)).path()));
        QVERIFY(QFile::link(outside, home->filePath("config/" + link)));

        appCopyRuns(environment());
        const QMap<QString, QByteArray> after = FileBytes::tree(outside);
        QCOMPARE(QStringList(after.keys()).join(", "), QStringList(before.keys()).join(", "));
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
