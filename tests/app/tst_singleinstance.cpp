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
    // The child's working folder; empty: the test's.
    QString workingFolder;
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
        // A notice with no language to read from the data folder takes the system's: the
        // same whatever the machine running the tests speaks.
        env.insert("LANG", "C.UTF-8");
        for (const char *variable : { "LANGUAGE", "LC_ALL", "LC_MESSAGES" })
            env.remove(variable);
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
        env = withShim(env);
        env.insert("VARNDEL_TEST_NO_LOCKS", real.join(':'));
        env.insert("VARNDEL_TEST_NO_LOCKS_ERROR", error);
        return env;
    }

    // A copy whose every close() of a descriptor not open (one closed twice) is told on
    // its error output (the test's shim, preloaded).
    QProcessEnvironment closesChecked(QProcessEnvironment env) const
    {
        env = withShim(env);
        env.insert("VARNDEL_TEST_CLOSED_TWICE", "1");
        return env;
    }
    static constexpr const char ClosedTwice[] = "closed a descriptor not open";

    // The shim also puts the system temporary folder's folder of the user's own in the
    // test's shared temporary folder: a copy of the user's may use the real one.
    QProcessEnvironment withShim(QProcessEnvironment env) const
    {
        env.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/libnolock_shim.so");
        env.insert("VARNDEL_TEST_SHARED_TMP", home->filePath("shared-tmp"));
#ifdef VARNDEL_SANITIZED_BUILD
        // A shim preloaded comes before AddressSanitizer's runtime where that is a library
        // of its own (gcc's); the shim has no code of ours for it to check.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
#endif
        return env;
    }

    // Where the lock of a data folder that takes no locks lives, as the README names it:
    // the runtime folder, or without one (or with a relative one) a folder of the user's
    // own in the system's temporary folder, whatever TMPDIR says; for the test's copies
    // that folder in the shared temporary folder (the shim's).
    QString fallbackFolder(bool runtimeFolder) const
    {
        return runtimeFolder ? home->filePath("runtime")
                             : home->filePath(QString("shared-tmp/varndel-driver-%1").arg(::geteuid()));
    }
    // The folder of the user's own as the program names it.
    static QString privateFolderNamed()
    {
        return QString("/tmp/varndel-driver-%1").arg(::geteuid());
    }

    // The lock a data folder that takes no locks is kept by, in that folder, named as the
    // README names it: by the data folder's device (in hex) and inode.
    static QString fallbackLock(const QString &folder, const QString &dataFolder)
    {
        struct stat info;
        if (::stat(QFile::encodeName(dataFolder).constData(), &info) != 0)
            return QString();
        return folder
            + QString("/varndel-driver-%1-%2.lock")
                  .arg(QString::number(quint64(info.st_dev), 16), QString::number(quint64(info.st_ino)));
    }

    // What of the guard's (a lock file, a folder of the user's own) stands in a folder of
    // the test's home that must hold none.
    QStringList guardsNamesIn(const char *folder) const
    {
        return QDir(home->filePath(folder))
            .entryList({ "*lock*", "varndel*" }, QDir::AllEntries | QDir::Hidden);
    }

    static QString app() { return QCoreApplication::applicationDirPath() + "/VarndelDriver"; }
    static QString probe() { return QCoreApplication::applicationDirPath() + "/singleinstance_probe"; }

    std::unique_ptr<QProcess> start(
        const QString &program, const QProcessEnvironment &env, const Launch &how = {})
    {
        std::unique_ptr<QProcess> process
            = how.plainUser ? std::make_unique<PlainUserProcess>() : std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        if (!how.workingFolder.isEmpty())
            process->setWorkingDirectory(how.workingFolder);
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
        auto check = start("true", environment(), { true, home->path(), {}, {} });
        return childEnded(*check, 30000) && check->exitStatus() == QProcess::NormalExit
            && check->exitCode() == 0;
    }

    // A notice's text of the home section as it ships in a language ("en", "zh-CN", "zh-TW").
    static QString shippedHomeText(const QString &language, const QString &key)
    {
        QFile texts(QCoreApplication::applicationDirPath() + "/Language/" + language + ".json");
        if (!texts.open(QIODevice::ReadOnly))
            return QString();
        return QJsonDocument::fromJson(texts.readAll())["mouse"]["home"][key].toString();
    }

    // What the notice a copy showed says, from its error output; empty when it showed none.
    static QString shownNotice(const QString &error)
    {
        const int at = error.indexOf("modal: ExeIsRun: ");
        return at < 0 ? QString() : error.mid(at + 17).section('\n', 0, 0);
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
        const QByteArray error = second->readAllStandardError();
        QVERIFY2(error.contains("modal: ExeIsRun"), "the already-running notice was not shown");
        QVERIFY2(!error.contains(ClosedTwice), error.constData());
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

    // Stops the process if it is asleep (between two tries of a lock, not waiting in flock):
    // true, and it stays stopped; false, and it runs on.
    static bool stoppedAsleep(QProcess &process)
    {
        // An ended process has none: kill(0) would stop the test's own process group.
        const pid_t pid = pid_t(process.processId());
        if (pid <= 0 || process.state() != QProcess::Running)
            return false;
        const QString proc = QString("/proc/%1/").arg(pid);
        ::kill(pid, SIGSTOP);
        for (int looked = 0; looked < 1000 && FileBytes::read(proc + "stat").split(' ').value(2) != "T";
             ++looked)
            QThread::usleep(1000);
        const long number = FileBytes::read(proc + "syscall").split(' ').value(0).toLong();
        if (number == SYS_nanosleep || number == SYS_clock_nanosleep)
            return true;
        ::kill(pid, SIGCONT);
        return false;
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

    // Locks the test holds, let go with the test however it ends.
    struct HeldLocks {
        std::vector<int> fds;
        void letGo()
        {
            for (int fd : fds)
                ::close(fd);
            fds.clear();
        }
        ~HeldLocks() { letGo(); }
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
        for (const char *folder : { "runtime", "tmp", "shared-tmp" })
            QVERIFY(QDir().mkpath(home->filePath(folder)));
    }

    void cleanup()
    {
        // Writable again, so the temporary home can go.
        for (const QString &folder : QStringList { "runtime", "data", "data/" + AppName, "tmp", "other",
                 "other/" + AppName, "config/Software/" + AppName, "shared-tmp",
                 QString("shared-tmp/varndel-driver-%1").arg(::geteuid()) })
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
        // Each folder has the lock file of its own role only.
        QVERIFY2(!QFileInfo::exists(lockFile(configFolder())),
            "the config folder got the data folder's lock file");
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
            auto first = start(probe(), environment(), { true, {}, { "--start-child" }, {} });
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
        // The application also tries (its notice) where its start differs: the same
        // environment, a read-only mount, the folder changed under the first, root's
        // override; elsewhere the probe's answer (the same locks, the same paths) is enough.
        QTest::addColumn<bool>("application");
        const QList<QPair<const char *, QString>> environments { { "the same environment", "same" },
            { "no runtime folder", "no runtime" }, { "another runtime folder", "other runtime" },
            { "another temporary folder", "other tmp" },
            { "its data home a link to the first's", "linked data home" },
            { "its data folder a link to the first's", "linked data folder" },
            { "its data home mounted read-only", "read-only" } };
        for (const char *folder : { "readable", "mode 0300" }) {
            for (const auto &row : environments)
                QTest::addRow("%s, a data folder %s", row.first, qPrintable(folder))
                    << row.second << folder << false
                    << (row.second == "read-only" || (row.second == "same" && folder == QString("readable")));
        }
        QTest::newRow("a data folder made mode 0300 while the first runs")
            << "same"
            << "mode 0300 later" << false << true;
        QTest::newRow("the first with root's override, a data folder of mode 0300")
            << "same"
            << "mode 0300" << true << true;
        // The second locks the folder, which the first could not open, then meets the
        // first's lock on the lock file: it lets go of each descriptor once.
        QTest::newRow("a data folder of mode 0300 made readable while the first runs")
            << "same"
            << "mode 0300, readable later" << false << true;
    }
    void twoCopiesOnOneDataFolderNeverBothRun()
    {
        QFETCH(QString, second);
        QFETCH(QString, folder);
        QFETCH(bool, firstWithOverride);
        QFETCH(bool, application);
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
        if (folder.startsWith("mode 0300") && folder != "mode 0300 later")
            spoilTheDataFolder("mode 0300", dataFolder());

        auto holder = start(probe(), environment(), { !firstWithOverride, {}, {}, {} });
        QCOMPARE(answer(*holder), QByteArray("claimed"));
        if (folder == "mode 0300 later")
            spoilTheDataFolder("mode 0300", dataFolder());
        if (folder == "mode 0300, readable later")
            QVERIFY(
                QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env = closesChecked(env);
        auto probeCopy = start(probe(), env, how);
        QCOMPARE(answer(*probeCopy), QByteArray("running"));
        ends(*probeCopy, ProbeRefused);
        const QByteArray error = probeCopy->readAllStandardError();
        QVERIFY2(!error.contains(ClosedTwice), error.constData());
        if (application)
            secondAppCopyStepsAside(env, how);
        QCOMPARE(lockHolder(lockFile(dataFolder())), holder->processId());
        const bool firstOpenedTheFolder
            = folder == "readable" || folder == "mode 0300 later" || firstWithOverride;
        QCOMPARE(lockHolder(dataFolder()), firstOpenedTheFolder ? holder->processId() : 0);
        ends(*holder, ProbeHeld);
    }

    // Copies on separate data folders (the headless run.sh beside an open copy) run side by
    // side, also where their data folders cannot be read and their lock files hold the lock,
    // and where they take no locks and their locks in the runtime folder keep them apart.
    void copiesOnSeparateDataFoldersRunSideBySide_data()
    {
        QTest::addColumn<QString>("spoiled"); // how the data folders cannot be read; empty: they can
        QTest::newRow("data folders that can be read") << "";
        QTest::newRow("data folders of mode 0300") << "mode 0300";
        QTest::newRow("data folders side by side that take no locks") << "no locks";
    }
    void copiesOnSeparateDataFoldersRunSideBySide()
    {
        QFETCH(QString, spoiled);
        const QString othersFolder = home->filePath("other/" + AppName);
        QProcessEnvironment env = environment();
        if (spoiled == "no locks") {
            QVERIFY(QDir().mkpath(dataFolder()) && QDir().mkpath(othersFolder));
            env = withoutLocks(env, { dataFolder(), othersFolder });
        } else if (!spoiled.isEmpty()) {
            spoilTheDataFolder(spoiled, dataFolder());
            spoilTheDataFolder(spoiled, othersFolder);
        }
        QProcessEnvironment other = env;
        other.insert("XDG_DATA_HOME", home->filePath("other"));
        auto first = start(probe(), env);
        QCOMPARE(answer(*first), QByteArray("claimed"));
        auto second = start(probe(), other);
        QCOMPARE(answer(*second), QByteArray("claimed"));
        const auto lockOf = [&](const QString &folder) {
            return spoiled == "no locks" ? fallbackLock(fallbackFolder(true), folder) : lockFile(folder);
        };
        QCOMPARE(lockHolder(lockOf(dataFolder())), first->processId());
        QCOMPARE(lockHolder(lockOf(othersFolder)), second->processId());
        ends(*second, ProbeHeld);
        // The application too, where its start differs from the probe's.
        if (spoiled != "no locks")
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
        QTest::newRow("its path too long") << "too long"
                                           << "en"
                                           << "NoLockPlace"
                                           << "LockCauseTooLong";
        // Where the data folder takes no locks, the runtime folder is where none can be had.
        QTest::newRow("it takes no locks, nor does the runtime folder") << "no locks anywhere"
                                                                        << "zh-CN"
                                                                        << "NoLockInRuntime"
                                                                        << "LockCauseNoLocks";
        QTest::newRow("it takes no locks, the runtime folder read-only") << "no locks, runtime read-only"
                                                                         << "en"
                                                                         << "NoLockInRuntime"
                                                                         << "LockCauseDenied";
        QTest::newRow("it takes no locks, the runtime folder below a missing folder")
            << "no locks, runtime below a missing folder"
            << "zh-CN"
            << "NoLockInRuntime"
            << "LockCauseMissing";
        QTest::newRow("it takes no locks, a folder at the lock file's name in the runtime folder")
            << "no locks, a folder at the lock file's name"
            << "zh-CN"
            << "NoLockInRuntime"
            << "LockCauseNotAFile";
        // Without a runtime folder, the temporary folder's folder of the user's own is used
        // only while it is theirs alone: a folder, not a link, their own, open to no one else.
        // Its notice names the way out, a runtime folder of the user's own.
        QTest::newRow("no runtime folder, its folder in the temporary folder open to others")
            << "no locks, private folder open to others"
            << "en"
            << "NoLockInPrivateFolder"
            << "LockCauseOpenToOthers";
        // A member of its group could replace the lock file.
        QTest::newRow("no runtime folder, its folder in the temporary folder open to its group alone")
            << "no locks, private folder open to its group"
            << "zh-CN"
            << "NoLockInPrivateFolder"
            << "LockCauseOpenToOthers";
        // Root's override would let the copy in: it must not go there all the same.
        QTest::newRow("no runtime folder, its folder in the temporary folder another user's, root's override")
            << "no locks, private folder another user's, override"
            << "zh-TW"
            << "NoLockInPrivateFolder"
            << "LockCauseAnotherUsers";
        QTest::newRow("no runtime folder, its folder in the temporary folder another user's")
            << "no locks, private folder another user's"
            << "en"
            << "NoLockInPrivateFolder"
            << "LockCauseAnotherUsers";
        // Made by a plain mkdir, the copy gets in; the folder is another's before it is open.
        QTest::newRow("no runtime folder, its folder in the temporary folder another user's, open to others")
            << "no locks, private folder another user's, open to others"
            << "zh-TW"
            << "NoLockInPrivateFolder"
            << "LockCauseAnotherUsers";
        QTest::newRow("no runtime folder, a link at its folder's name in the temporary folder")
            << "no locks, private folder a link"
            << "en"
            << "NoLockInPrivateFolder"
            << "LockCauseFolderLink";
        QTest::newRow("no runtime folder, a file at its folder's name in the temporary folder")
            << "no locks, private folder a file"
            << "en"
            << "NoLockInPrivateFolder"
            << "LockCauseNotAFolder";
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
        const bool inPrivateFolder = how.startsWith("no locks, private folder");
        // The folder the notice names.
        QString folder = inPrivateFolder ? privateFolderNamed()
            : noLocks                    ? home->filePath("runtime")
                                         : dataFolder();
        if (how == "read-only") {
            if (!canMountReadOnly())
                QSKIP("this machine lets the test mount no folder read-only");
            QVERIFY(QDir().mkpath(home->filePath("data")));
            launch.readOnly = home->filePath("data");
        } else if (how == "too long") {
            env.insert("XDG_DATA_HOME", home->filePath(QString(300, 'n')));
            folder = home->filePath(QString(300, 'n') + "/" + AppName);
        } else if (noLocks) {
            QVERIFY(QDir().mkpath(dataFolder()));
            if (how == "no locks anywhere") {
                env = withoutLocks(env, { dataFolder(), home->filePath("runtime") });
            } else {
                env = withoutLocks(env, { dataFolder() });
                if (how == "no locks, runtime read-only")
                    QVERIFY(
                        QFile::setPermissions(home->filePath("runtime"), QFile::ReadOwner | QFile::ExeOwner));
                if (how == "no locks, runtime below a missing folder") {
                    folder = home->filePath("gone/runtime");
                    env.insert("XDG_RUNTIME_DIR", folder);
                }
                if (how == "no locks, a folder at the lock file's name")
                    QVERIFY(QDir().mkdir(fallbackLock(fallbackFolder(true), dataFolder())));
            }
        }
        const QString privateFolder = fallbackFolder(false);
        if (inPrivateFolder) {
            env.remove("XDG_RUNTIME_DIR");
            if (how.endsWith("a file")) {
                QVERIFY(FileBytes::put(privateFolder, "a file of the user's"));
            } else if (how.endsWith("a link")) {
                QVERIFY(QDir().mkdir(home->filePath("tmp/elsewhere")));
                QVERIFY(QFile::setPermissions(
                    home->filePath("tmp/elsewhere"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
                QVERIFY(QFile::link(home->filePath("tmp/elsewhere"), privateFolder));
            } else {
                // 0755 as a plain mkdir makes it, 0770, or 0700.
                const QFile::Permissions opened = how.endsWith("open to others")
                    ? QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther
                    : how.endsWith("open to its group")
                    ? QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                    : QFile::Permissions();
                QVERIFY(QDir().mkdir(privateFolder));
                QVERIFY(QFile::setPermissions(
                    privateFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | opened));
                if (how.contains("another user's")) {
                    if (::geteuid() != 0)
                        QSKIP("only root can give a folder to another user");
                    QCOMPARE(::chown(QFile::encodeName(privateFolder).constData(), 65534, 65534), 0);
                    // With root's override the copy gets in and finds it another's; without,
                    // it is refused entry.
                    launch.plainUser = !how.endsWith("override");
                }
            }
        }
        if (language != "en")
            QVERIFY(FileBytes::put(dataFolder() + "/Macro.ini",
                "[Language]\nLanguage=" + QByteArray(language == "zh-CN" ? "1" : "2") + "\n"));
        if (!noLocks && how != "read-only" && how != "too long")
            spoilTheDataFolder(how, dataFolder());

        auto probeRun = start(probe(), env, launch);
        QCOMPARE(answer(*probeRun), QByteArray("unavailable"));
        ends(*probeRun, ProbeRefused);

        // Started from the menu nobody reads the error output: a notice says why too.
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto copy = start(app(), env, launch);
        ends(*copy, AppNoLockPlace);
        const QString error = QString::fromUtf8(copy->readAllStandardError());
        QVERIFY2(error.contains("single-instance lock") && error.contains(folder),
            qPrintable("no message says why: " + error));
        const QString reason = shippedHomeText(language, notice);
        const QString causeText = shippedHomeText(language, cause);
        QVERIFY(reason.contains("%1") && (cause.isEmpty() || !causeText.isEmpty()));
        // The folder may be shortened in its middle to fit; its last name shows whole.
        const QString text
            = cause.isEmpty() ? reason.section("%2", 0, 0) : QString(reason).replace("%2", causeText);
        const QString shown = shownNotice(error);
        QVERIFY2(!shown.isEmpty(), qPrintable("no notice: " + error));
        // Where the temporary folder's folder of the user's own is refused, the way out is
        // told: a runtime folder of the user's own (the error output too).
        QCOMPARE(shown.contains("XDG_RUNTIME_DIR"), inPrivateFolder);
        QCOMPARE(error.contains("Set XDG_RUNTIME_DIR"), inPrivateFolder);
        const QString before = text.section("%1", 0, 0);
        const QString shownFolder
            = shown.mid(before.size()).section(reason.section("%1", 1).section("%2", 0, 0), 0, 0);
        const bool folderShown = shownFolder == folder
            || (shownFolder.count(QChar(0x2026)) == 1
                && folder.startsWith(shownFolder.section(QChar(0x2026), 0, 0))
                && folder.endsWith(shownFolder.section(QChar(0x2026), 1)));
        // Where the folder's path is long (the temporary folder's) the notice shortens it
        // in its middle; its last name shows whole.
        QVERIFY2(shown.startsWith(before) && (cause.isEmpty() || shown.endsWith(text.section("%1", 1)))
                && folderShown && shown.contains(QFileInfo(folder).fileName()),
            qPrintable(shown + " is not " + text + " naming " + folder));
        // Nothing was made in a folder that is not the user's alone, nor where a link leads.
        if (inPrivateFolder)
            QCOMPARE(QDir(privateFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList());
        if (!noLocks) {
            for (const char *folder : { "runtime", "tmp", "shared-tmp" })
                QCOMPARE(guardsNamesIn(folder), QStringList());
        }
        // Nor is a missing folder above the runtime folder made.
        QVERIFY(!QFileInfo::exists(home->filePath("gone")));
    }

    // A notice the program shows at its start is in the language chosen in the data folder,
    // English where none was chosen, as the program itself speaks. Only where the data folder
    // cannot be made or opened and no choice can be read there, it is in the one the system's
    // locale asks for, as Qt reads it: Chinese of the traditional script (Taiwan, Hong Kong,
    // Macao), other Chinese, or English for any other.
    void startNoticesSpeakTheChosenOrTheSystemsLanguage_data()
    {
        QTest::addColumn<QString>("how"); // what keeps the copy from starting
        QTest::addColumn<QStringList>("locale"); // the locale's variables, NAME=value
        QTest::addColumn<QString>("stored"); // the language Macro.ini holds; empty: no file
        QTest::addColumn<QString>("language"); // the notice's
        const struct {
            const char *name;
            QStringList locale;
            const char *language;
        } locales[] = {
            { "zh_CN", { "LANG=zh_CN.UTF-8" }, "zh-CN" },
            { "zh_SG", { "LANG=zh_SG.UTF-8" }, "zh-CN" },
            { "zh_TW", { "LANG=zh_TW.UTF-8" }, "zh-TW" },
            { "zh_HK", { "LANG=zh_HK.UTF-8" }, "zh-TW" },
            { "zh_MO", { "LANG=zh_MO.UTF-8" }, "zh-TW" },
            { "en_US", { "LANG=en_US.UTF-8" }, "en" },
            { "fr_FR", { "LANG=fr_FR.UTF-8" }, "en" },
            { "LC_ALL over LANG", { "LC_ALL=zh_TW.UTF-8", "LANG=zh_CN.UTF-8" }, "zh-TW" },
            { "LC_MESSAGES over LANG", { "LC_MESSAGES=zh_CN.UTF-8", "LANG=en_US.UTF-8" }, "zh-CN" },
            { "LC_ALL over LC_MESSAGES", { "LC_ALL=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8" }, "en" },
            { "LANGUAGE's first language the program has", { "LANGUAGE=fr_FR:zh_HK", "LANG=fr_FR.UTF-8" },
                "zh-TW" },
            { "LANGUAGE's English before its Chinese", { "LANGUAGE=en_GB:zh_CN", "LANG=zh_CN.UTF-8" }, "en" },
        };
        for (const auto &row : locales)
            QTest::addRow("the data folder cannot be made, %s", row.name)
                << "cannot be made" << row.locale << QString() << QString(row.language);
        // The data folder can be searched: the language chosen there is read.
        QTest::newRow("the data folder search only, English chosen, zh_CN")
            << "cannot be opened" << QStringList { "LANG=zh_CN.UTF-8" } << "0"
            << "en";
        QTest::newRow("the data folder search only, none chosen, zh_TW")
            << "cannot be opened" << QStringList { "LANG=zh_TW.UTF-8" } << QString() << "zh-TW";
        // The other notices of a start, on a data folder that can be read: in the program's
        // own language, English where none was chosen, whatever the system's.
        QTest::newRow("another copy runs, none chosen, zh_CN")
            << "another runs" << QStringList { "LANG=zh_CN.UTF-8" } << QString() << "en";
        QTest::newRow("another copy runs, Traditional chosen, zh_CN")
            << "another runs" << QStringList { "LANG=zh_CN.UTF-8" } << "2"
            << "zh-TW";
        QTest::newRow("no locks anywhere, none chosen, zh_HK")
            << "no locks anywhere" << QStringList { "LANG=zh_HK.UTF-8" } << QString() << "en";
    }
    void startNoticesSpeakTheChosenOrTheSystemsLanguage()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, locale);
        QFETCH(QString, stored);
        QFETCH(QString, language);
        QProcessEnvironment env = environment();
        for (const QString &variable : locale)
            env.insert(variable.section('=', 0, 0), variable.section('=', 1));
        if (!stored.isEmpty())
            QVERIFY(FileBytes::put(
                dataFolder() + "/Macro.ini", "[Language]\nLanguage=" + stored.toLatin1() + "\n"));
        QString key = "NoLockPlace";
        std::unique_ptr<QProcess> holder;
        if (how == "another runs") {
            key = "OnRun";
            holder = start(probe(), environment());
            QCOMPARE(answer(*holder), QByteArray("claimed"));
        } else if (how == "no locks anywhere") {
            key = "NoLockInRuntime";
            QVERIFY(QDir().mkpath(dataFolder()));
            env = withoutLocks(env, { dataFolder(), home->filePath("runtime") });
        } else {
            spoilTheDataFolder(how, dataFolder());
        }
        env.insert("VARNDEL_AUTO_ANSWER", "accept");
        auto copy = start(app(), env);
        ends(*copy, holder ? AppEnded : AppNoLockPlace);
        const QString shown = shownNotice(QString::fromUtf8(copy->readAllStandardError()));
        // Its words up to the folder it names.
        const QString words = shippedHomeText(language, key).section("%1", 0, 0);
        QVERIFY(!words.isEmpty());
        QVERIFY2(shown.startsWith(words), qPrintable("\"" + shown + "\" is not in " + language));
        if (holder)
            ends(*holder, ProbeHeld);
    }

    // A data folder whose file system takes no locks still runs one copy: copies on it meet
    // on a lock in the runtime folder named by the folder's device and inode, whatever link
    // they reach it by; without a runtime folder, or with a relative one, in a folder of the
    // user's own (mode 0700) in the system's temporary folder, whatever TMPDIR says: unset in
    // one copy, a missing folder, a relative one from two working folders, or two others.
    // Nothing is made in a folder TMPDIR names, at the root or below the working folder.
    // The data folder itself holds none of it. The application's run sweeps and shows the
    // notice; the probe's rows take the same locks for each other cause and place.
    void aDataFolderThatTakesNoLocksKeepsCopiesApart_data()
    {
        QTest::addColumn<QString>("error"); // flock's
        QTest::addColumn<QString>("runtimeFolder"); // XDG_RUNTIME_DIR: "set", "unset" or "relative"
        QTest::addColumn<QString>("temporaryFolders"); // TMPDIR in the first copy and the others
        QTest::addColumn<bool>("application"); // the copies the application, else the probe
        QTest::newRow("no locks available") << "ENOLCK"
                                            << "set"
                                            << "the test's" << true;
        QTest::newRow("locks not supported") << "EOPNOTSUPP"
                                             << "set"
                                             << "the test's" << false;
        QTest::newRow("no flock at all") << "ENOSYS"
                                         << "set"
                                         << "the test's" << false;
        QTest::newRow("no locks available, no runtime folder") << "ENOLCK"
                                                               << "unset"
                                                               << "the test's" << false;
        QTest::newRow("no locks available, a relative runtime folder") << "ENOLCK"
                                                                       << "relative"
                                                                       << "the test's" << false;
        QTest::newRow("no runtime folder, TMPDIR unset in the first copy")
            << "ENOLCK"
            << "unset"
            << "unset, then the test's" << false;
        QTest::newRow("no runtime folder, TMPDIR a missing folder") << "ENOLCK"
                                                                    << "unset"
                                                                    << "missing" << true;
        QTest::newRow("no runtime folder, a relative TMPDIR from two working folders") << "ENOLCK"
                                                                                       << "unset"
                                                                                       << "relative" << false;
        QTest::newRow("no runtime folder, two other TMPDIRs") << "ENOLCK"
                                                              << "unset"
                                                              << "two others" << false;
    }
    void aDataFolderThatTakesNoLocksKeepsCopiesApart()
    {
        QFETCH(QString, error);
        QFETCH(QString, runtimeFolder);
        QFETCH(QString, temporaryFolders);
        QFETCH(bool, application);
        QVERIFY(QDir().mkpath(dataFolder()));
        QProcessEnvironment env = withoutLocks(environment(), { dataFolder() }, error);
        // A relative value names, from the copies' working folder, a runtime folder they must not take.
        Launch how;
        if (runtimeFolder == "unset")
            env.remove("XDG_RUNTIME_DIR");
        if (runtimeFolder == "relative") {
            env.insert("XDG_RUNTIME_DIR", "runtime");
            how.workingFolder = home->path();
        }
        // The first copy's and the others' temporary folders; a relative one names a folder
        // there is in each working folder.
        QProcessEnvironment firstEnv = env;
        Launch firstHow = how;
        if (temporaryFolders == "unset, then the test's")
            firstEnv.remove("TMPDIR");
        if (temporaryFolders == "missing") {
            env.insert("TMPDIR", home->filePath("missing"));
            firstEnv = env;
        }
        if (temporaryFolders == "relative") {
            for (const char *folder : { "first/tmp", "second/tmp" })
                QVERIFY(QDir().mkpath(home->filePath(folder)));
            env.insert("TMPDIR", "tmp");
            firstEnv = env;
            firstHow.workingFolder = home->filePath("first");
            how.workingFolder = home->filePath("second");
        }
        if (temporaryFolders == "two others") {
            for (const char *folder : { "first/tmp", "second/tmp" })
                QVERIFY(QDir().mkpath(home->filePath(folder)));
            firstEnv.insert("TMPDIR", home->filePath("first/tmp"));
            env.insert("TMPDIR", home->filePath("second/tmp"));
        }
        const QString lock = fallbackLock(fallbackFolder(runtimeFolder == "set"), dataFolder());
        const QString leftover = dataFolder() + "/" + WholeFile::temporaryName("Macro.ini");
        QVERIFY(FileBytes::put(leftover, "bytes"));

        auto first = start(application ? app() : probe(), firstEnv, firstHow);
        QVERIFY(first->waitForStarted());
        if (application)
            WAIT_VERIFY2_WITH_TIMEOUT(lockHolder(lock) == first->processId(),
                qPrintable("the copy on a data folder without locks does not hold " + lock), 30000);
        else
            QCOMPARE(answer(*first), QByteArray("claimed"));
        QVERIFY2(lockHolder(lock) == first->processId(),
            qPrintable("the copy on a data folder without locks does not hold " + lock));
        QCOMPARE(
            QDir(home->filePath("runtime")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            runtimeFolder == "set" ? QStringList { QFileInfo(lock).fileName() } : QStringList());
        if (runtimeFolder != "set") {
            struct stat info;
            QCOMPARE(::lstat(QFile::encodeName(fallbackFolder(false)).constData(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
            QCOMPARE(info.st_uid, ::geteuid());
        }
        if (application)
            WAIT_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(leftover),
                "the copy holding the lock did not sweep its data folder", 15000);
        QCOMPARE(lockHolders(dataFolder()), QList<qint64>());
        QVERIFY(FileBytes::put(leftover, "bytes"));

        QProcessEnvironment linked = env;
        QVERIFY(QDir().mkpath(home->filePath("other")));
        QVERIFY(QFile::link(dataFolder(), home->filePath("other/" + AppName)));
        linked.insert("XDG_DATA_HOME", home->filePath("other"));
        for (const QProcessEnvironment &second : { env, linked }) {
            auto probeCopy = start(probe(), second, how);
            QCOMPARE(answer(*probeCopy), QByteArray("running"));
            ends(*probeCopy, ProbeRefused);
            if (application)
                secondAppCopyStepsAside(second, how);
        }
        QVERIFY2(QFileInfo::exists(leftover), "a copy that stepped aside swept the running copy's folder");
        QCOMPARE(first->state(), QProcess::Running);

        kill(*first);
        if (application) {
            appCopyRuns(linked, how);
        } else {
            auto next = start(probe(), linked, how);
            QCOMPARE(answer(*next), QByteArray("claimed"));
            ends(*next, ProbeHeld);
        }
        // No lock of the guard's where TMPDIR points, nor below the working folders; a
        // missing TMPDIR is not made.
        for (const char *folder : { "tmp", "first/tmp", "second/tmp" })
            QCOMPARE(guardsNamesIn(folder), QStringList());
        for (const char *folder : { "first", "second" })
            QCOMPARE(QDir(home->filePath(folder))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QFileInfo::exists(home->filePath(folder)) ? QStringList { "tmp" } : QStringList());
        QVERIFY2(!QFileInfo::exists(home->filePath("missing")), "a missing TMPDIR was made");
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
        const Launch starting { !unreadable, {}, {}, {} };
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
        WAIT_VERIFY2_WITH_TIMEOUT(
            stoppedAsleep(*copy), "the copy did not try again for the config folder", 20000);
        ::close(held);
        ::kill(pid_t(copy->processId()), SIGCONT);
        QCOMPARE(answer(*copy), QByteArray("config shared"));
        QCOMPARE(lockHolders(configLockFile(configFolder())), QList<qint64>({ copy->processId() }));
        // The config role holds none of the places a copy on this folder as its data folder takes.
        QCOMPARE(lockHolders(configFolder()), QList<qint64>());
        ends(*copy, ProbeHeld);
    }

    // A copy sweeping its config folder holds that folder's places exclusively, with its
    // config lock file held exclusively the while. A copy starting on the folder as its data
    // folder then tries again for a moment, without waiting in flock, and runs once the
    // sweep lets go; a sweep (or a copy stopped in it) that outlasts the moment leaves it
    // told another copy runs.
    void aSweepOfItsDataFolderAsAConfigFolderIsWaitedOut_data()
    {
        QTest::addColumn<bool>("letGo"); // the sweep ends within the moment
        QTest::newRow("the sweep ends within the moment") << true;
        QTest::newRow("the sweep outlasts the moment") << false;
    }
    void aSweepOfItsDataFolderAsAConfigFolderIsWaitedOut()
    {
        QFETCH(bool, letGo);
        const QProcessEnvironment env = onTheConfigFolder("inside", false);
        QVERIFY(!env.isEmpty());
        // The places a sweep holds, as it holds them.
        HeldLocks sweep;
        for (const QString &path :
            { configLockFile(configFolder()), configFolder(), lockFile(configFolder()) }) {
            if (path != configFolder())
                QVERIFY(FileBytes::put(path, QByteArray()));
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            sweep.fds.push_back(fd);
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        if (letGo) {
            auto copy = start(probe(), env);
            QVERIFY(copy->waitForStarted());
            // Caught asleep between two tries, the sweep ends; its next try takes the folder.
            WAIT_VERIFY2_WITH_TIMEOUT(
                stoppedAsleep(*copy), "the copy on the folder being swept did not try again for it", 20000);
            sweep.letGo();
            ::kill(pid_t(copy->processId()), SIGCONT);
            QCOMPARE(answer(*copy), QByteArray("claimed"));
            QCOMPARE(lockHolder(configFolder()), copy->processId());
            QCOMPARE(lockHolder(lockFile(configFolder())), copy->processId());
            ends(*copy, ProbeHeld);
        } else {
            secondAppCopyStepsAside(env);
        }
    }

    // A config folder the user can write and search but not read: a copy alone there holds
    // it alone, though it can lock only its config lock file (no other copy has made the
    // data role's lock file there, so none holds it as its data folder), and makes nothing
    // else there.
    void aConfigFolderThatCannotBeReadIsHeldAlone()
    {
        QVERIFY(QDir().mkpath(configFolder()));
        QVERIFY(QFile::setPermissions(configFolder(), QFile::WriteOwner | QFile::ExeOwner));
        auto copy = start(probe(), environment());
        QCOMPARE(answer(*copy), QByteArray("claimed"));
        QCOMPARE(answer(*copy), QByteArray("config alone"));
        ends(*copy, ProbeHeld);
        QVERIFY(
            QFile::setPermissions(configFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(QDir(configFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { SingleInstance::ConfigLockFileName });
    }

    // A copy left holding the config folder's lock file exclusively (stopped in its sweep,
    // or any other process) does not keep a start from showing its window: the shared lock
    // is tried again for a moment only, and the folder is not swept.
    void aConfigLockHeldForEverStopsNoStart()
    {
        QVERIFY(QDir().mkpath(configFolder()));
        QVERIFY(FileBytes::put(configLockFile(configFolder()), QByteArray()));
        const QString inFlight = configFolder() + "/" + WholeFile::temporaryName("Mouse Drive Test.conf");
        QVERIFY(FileBytes::put(inFlight, "bytes"));
        const int held
            = ::open(QFile::encodeName(configLockFile(configFolder())).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        appCopyRuns(environment());
        ::close(held);
        QVERIFY2(QFileInfo::exists(inFlight), "a start swept a config folder another held");
    }

    // The sweep does not enter another copy's own folder below this copy's folders (marked
    // by its lock file), where a write of that copy's may be under way: its data folder
    // inside this copy's config folder, or its config folder inside this copy's data folder.
    // This copy's own leftovers there go, the user's look-alike files stay.
    void theSweepKeepsOutOfANestedCopysFolder_data()
    {
        QTest::addColumn<QString>("nested"); // which of the other copy's folders is nested
        QTest::newRow("its data folder inside this copy's config folder") << "data";
        QTest::newRow("its config folder inside this copy's data folder") << "config";
    }
    void theSweepKeepsOutOfANestedCopysFolder()
    {
        QFETCH(QString, nested);
        QProcessEnvironment others = environment();
        QString root;
        QString othersFolder;
        if (nested == "data") {
            root = configFolder();
            others.insert("XDG_DATA_HOME", root + "/nested");
            others.insert("XDG_CONFIG_HOME", home->filePath("ownconfig"));
            othersFolder = root + "/nested/" + AppName;
        } else {
            root = dataFolder();
            others.insert("XDG_DATA_HOME", home->filePath("other"));
            others.insert("XDG_CONFIG_HOME", root + "/nested");
            othersFolder = root + "/nested/Software/" + AppName;
        }
        auto other = start(probe(), others);
        QCOMPARE(answer(*other), QByteArray("claimed"));
        QCOMPARE(answer(*other), QByteArray("config alone"));
        const QString othersWrite = othersFolder + "/usersetting/" + WholeFile::temporaryName("Config.ini");
        const QString ownLeftover = root + "/nested/" + WholeFile::temporaryName("Macro.ini");
        const QStringList usersFiles { othersFolder + "/Macro.ini.backup",
            root + "/nested/Macro.ini.backup" };
        for (const QString &path : usersFiles + QStringList { othersWrite, ownLeftover })
            QVERIFY(FileBytes::put(path, "bytes"));

        appCopyRuns(environment());
        QVERIFY2(QFileInfo::exists(othersWrite), "the sweep entered the other copy's folder");
        QVERIFY2(!QFileInfo::exists(ownLeftover), "the sweep left what a cut write of its own left");
        for (const QString &path : usersFiles)
            QCOMPARE(FileBytes::read(path), QByteArray("bytes"));
        ends(*other, ProbeHeld);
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

        // The copy beside it (the probe: its locks are the application's) runs, and would
        // not sweep there.
        QProcessEnvironment other = environment();
        other.insert("XDG_DATA_HOME", home->filePath("other"));
        auto beside = start(probe(), other);
        QCOMPARE(answer(*beside), QByteArray("claimed"));
        QCOMPARE(answer(*beside), QByteArray("config shared"));
        ends(*beside, ProbeHeld);
        QVERIFY2(QFileInfo::exists(leftover), "a start beside it swept the first copy's folder");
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
        // The running copy on another data folder: the probe, which holds the config folder
        // as the application does (the application's own hold is shown where it sweeps).
        QProcessEnvironment others = environment();
        others.insert("XDG_DATA_HOME", home->filePath("other"));
        auto running = start(probe(), others);
        QCOMPARE(answer(*running), QByteArray("claimed"));
        QCOMPARE(answer(*running), QByteArray("config alone"));
        QCOMPARE(lockHolders(configLockFile(configFolder())), QList<qint64>({ running->processId() }));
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
