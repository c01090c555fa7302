// The install of the build tree and the Debian package of the release tree: the
// installed program finds the files it reads beside itself, the desktop entry is valid
// and names the window's class, the package passes Debian's checks and carries no
// sanitizer runtime, and uninstalling takes away what was installed and nothing of the
// user's data.
#include "AppVersion.h"
#include "ChildRun.h"
#include "core/platform/AutoStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace
{
const QString BuildDir = QStringLiteral(VARNDEL_BUILD_DIR);
// The release tree the package is made from and users install; empty in the sanitizer
// builds, which make none and install their own tree.
const QString PackageTree = QStringLiteral(VARNDEL_PACKAGE_TREE);
const QString InstalledTree = PackageTree.isEmpty() ? BuildDir : PackageTree;
const QString ProgramDir = QStringLiteral("/lib/varndel-driver");

struct Result {
    int code = -1;
    QString output;
};

Result run(const QString &program, const QStringList &args, int limitMs = 60000,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Result r;
    // Long: on a busy machine the other process can be held for seconds.
    if (!p.waitForStarted(30000)) {
        r.output = program + " did not start";
        return r;
    }
    if (!childEnded(p, limitMs)) {
        killChild(p);
        r.output = program + " did not end in time";
        return r;
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// The files the program reads beside itself, as the build tree holds them.
QStringList filesBesideTheProgram()
{
    QStringList files { QStringLiteral("driver_sensor.h") };
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString folder : { "usersetting", "Language", "Picture" }) {
        QDirIterator it(bin.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << bin.relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file and link below a folder, relative to it.
QStringList filesBelow(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    found.sort();
    return found;
}

// An install writes its list to the build tree's install_manifest.txt, which the
// user's own uninstall reads: the user's list is put back when the test is done.
struct KeepUsersManifest {
    const QString path = InstalledTree + QStringLiteral("/install_manifest.txt");
    const bool existed = QFileInfo::exists(path);
    const QByteArray bytes = contents(path);
    ~KeepUsersManifest()
    {
        QFile::remove(path);
        QFile file(path);
        if (existed && file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

// The environment of a program run with data, settings, runtime and temp folders of its
// own under home, which saves a picture of its window and quits.
QProcessEnvironment ownFolders(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : { "data", "config", "runtime", "tmp" })
        QDir().mkpath(home + "/" + sub);
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("TMPDIR", home + "/tmp");
    env.remove("VARNDEL_SIM_SCENARIO");
    env.insert("VARNDEL_SCREENSHOT", home + "/window.png");
    env.insert("VARNDEL_QUIT_AFTER_SCREENSHOT", "1");
    env.insert("VARNDEL_AUTO_ANSWER", "accept");
    return env;
}

// Starts a program offscreen with folders of its own under home and returns the picture
// of its window.
QImage windowOf(const QString &program, const QString &home, QString *error)
{
    QProcessEnvironment env = ownFolders(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Long: on a busy machine the other process can be held for seconds.
    const Result r = run(program, {}, 120000, env);
    QImage image;
    if (r.code != 0 || !image.load(home + "/window.png"))
        *error = QStringLiteral("%1: no picture, exit code %2: %3").arg(program).arg(r.code).arg(r.output);
    return image.convertToFormat(QImage::Format_RGB32);
}

// A key of a desktop entry's [Desktop Entry] group, as the desktop reads it.
QString entryValue(const QString &entry, const QString &key)
{
    const QRegularExpression line("^" + QRegularExpression::escape(key) + "=(.*)$",
        QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(contents(entry))).captured(1);
}
} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // cmake --install of the release tree into a prefix, the installed program started
    // through its link and showing the build tree's window, then the uninstall.
    void installRunsAndUninstalls()
    {
        QTemporaryDir scratch;
        const QString prefix = scratch.path() + "/usr";
        const QString ownManifest = scratch.path() + "/install_manifest.txt";
        {
            const KeepUsersManifest kept;
            const Result installed
                = run(QStringLiteral(CMAKE_COMMAND_PATH), { "--install", InstalledTree, "--prefix", prefix });
            QVERIFY2(installed.code == 0, qPrintable(installed.output));
            QVERIFY(QFile::copy(kept.path, ownManifest));
        }

        // The program folder holds every file the program reads beside itself, unchanged.
        for (const QString &file : filesBesideTheProgram()) {
            const QString copy = prefix + ProgramDir + "/" + file;
            QVERIFY2(QFileInfo::exists(copy), qPrintable(copy + " is not installed"));
            QVERIFY2(contents(copy) == contents(QCoreApplication::applicationDirPath() + "/" + file),
                qPrintable(copy + " differs from the build tree's"));
        }
        const QFileInfo link(prefix + "/bin/varndel-driver");
        QVERIFY2(link.isSymLink(), "bin/varndel-driver is not a link");
        QCOMPARE(link.symLinkTarget(), QFileInfo(prefix + ProgramDir + "/VarndelDriver").absoluteFilePath());
        for (const QString icon : { "scalable/apps/varndel-driver.svg", "48x48/apps/varndel-driver.png",
                 "256x256/apps/varndel-driver.png" }) {
            const QString path = prefix + "/share/icons/hicolor/" + icon;
            QVERIFY2(QFileInfo::exists(path), qPrintable(path + " is not installed"));
        }
        const QImage icon(prefix + "/share/icons/hicolor/256x256/apps/varndel-driver.png");
        QCOMPARE(icon.size(), QSize(256, 256));

        const QString entry = prefix + "/share/applications/varndel-driver.desktop";
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (package desktop-file-utils)");
        const Result valid = run(validator, { entry });
        QVERIFY2(valid.code == 0 && valid.output.trimmed().isEmpty(), qPrintable(valid.output));
        const QString entryText = QString::fromUtf8(contents(entry));
        QVERIFY(entryText.contains("\nExec=varndel-driver\n"));
        QVERIFY(entryText.contains("\nIcon=varndel-driver\n"));

        // Started through its link, the installed program shows the window the build
        // tree's shows: same skin, texts and devices, so it found its files.
        QString error;
        const QImage fromBuild
            = windowOf(QCoreApplication::applicationDirPath() + "/VarndelDriver", scratch.path() + "/home-build", &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString home = scratch.path() + "/home-installed";
        const QImage fromInstall = windowOf(link.filePath(), home, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(fromInstall.size(), QSize(1020, 700));
        QVERIFY2(fromInstall == fromBuild, "the installed program's window differs from the build tree's");
        const QString userData = home + "/data/VARNDEL Driver";
        QVERIFY(QFileInfo::exists(userData + "/Macro.ini"));

        const Result removed = run(QStringLiteral(CMAKE_COMMAND_PATH),
            { "-P", QStringLiteral(VARNDEL_SOURCE_DIR "/install/uninstall.cmake"), ownManifest });
        QVERIFY2(removed.code == 0, qPrintable(removed.output));
        QCOMPARE(filesBelow(prefix), QStringList());
        QVERIFY(!QFileInfo::exists(prefix + ProgramDir));
        QVERIFY2(QFileInfo::exists(userData + "/Macro.ini"), "the uninstall took the user's data");
    }

    // The Debian package, made once from the release tree for the tests below.
    void initTestCase()
    {
        if (PackageTree.isEmpty())
            return;
        QVERIFY(packed.isValid());
        const Result made = run(QStringLiteral(CPACK_COMMAND_PATH),
            { "-G", "DEB", "--config", PackageTree + "/CPackConfig.cmake", "-B", packed.path() }, 120000);
        QVERIFY2(made.code == 0, qPrintable(made.output));
        const QStringList debs = QDir(packed.path()).entryList({ "*.deb" }, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb = packed.path() + "/" + debs.first();
    }

    // The Debian package holds the same install under /usr, declares what it needs and
    // nothing of the tests' checks, and goes away whole when removed.
    void debianPackage()
    {
        if (deb.isEmpty())
            QSKIP("this build makes no package (the sanitizer builds)");
        QTemporaryDir scratch;
        const Result fields = run("dpkg-deb", { "--field", deb, "Version" });
        // One version: the one the settings page shows.
        QCOMPARE(fields.output.trimmed(), QStringLiteral(VARNDEL_VERSION));
        const Result info = run("dpkg-deb", { "--field", deb, "Package", "Depends" });
        QVERIFY2(info.code == 0, qPrintable(info.output));
        QVERIFY2(info.output.contains("Package: varndel-driver"), qPrintable(info.output));
        // The libraries, and the fonts the program draws its forms with.
        for (const QString library :
            { "libqt5widgets5", "libqt5gui5", "libqt5core5a", "libc6", "fonts-wqy-microhei", "fonts-liberation2" })
            QVERIFY2(info.output.contains(QRegularExpression("Depends:.*\\b" + library + "\\b")),
                qPrintable("no dependency on " + library + ": " + info.output));
        // The arithmetic checks stay in the builds the tests use.
        QVERIFY2(!info.output.contains(QRegularExpression("\\blib(ub|a|t|l|hwa)san\\d")),
            qPrintable("the package needs a sanitizer runtime: " + info.output));

        const Result listing = run("dpkg-deb", { "--contents", deb });
        QVERIFY2(listing.code == 0, qPrintable(listing.output));
        QVERIFY(listing.output.contains("./usr/bin/varndel-driver -> ../lib/varndel-driver/VarndelDriver"));
        for (const QString &file : filesBesideTheProgram() + QStringList { "VarndelDriver", "libHIDUsb.so" })
            QVERIFY2(listing.output.contains(" ./usr/lib/varndel-driver/" + file + "\n"),
                qPrintable(file + " is not in the package"));
        QVERIFY(listing.output.contains(" ./usr/share/applications/varndel-driver.desktop\n"));
        for (const QString &line : listing.output.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(line.contains(" ./usr/") || line.endsWith(" ./"), qPrintable("outside /usr: " + line));

        // Installed into a scratch root and removed again (dpkg's own database there).
        if (geteuid() != 0)
            QSKIP("installing into a scratch root needs root");
        const QString root = scratch.path() + "/root";
        for (const char *folder : { "/var/lib/dpkg/info", "/var/lib/dpkg/updates", "/var/log" })
            QVERIFY(QDir().mkpath(root + folder));
        for (const char *file : { "/var/lib/dpkg/status", "/var/lib/dpkg/available" }) {
            QFile f(root + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir().mkpath(root + "/home/user/.local/share/VARNDEL Driver"));
        QFile userFile(root + "/home/user/.local/share/VARNDEL Driver/Macro.ini");
        QVERIFY(userFile.open(QIODevice::WriteOnly));
        userFile.close();

        const Result added = run("dpkg", { "--root=" + root, "--force-depends", "--force-script-chrootless",
                                              "--log=" + scratch.path() + "/dpkg.log", "-i", deb });
        QVERIFY2(added.code == 0, qPrintable(added.output));
        QVERIFY(QFileInfo(root + "/usr/bin/varndel-driver").isSymLink());
        QVERIFY(QFileInfo::exists(root + "/usr/lib/varndel-driver/usersetting/Config.ini"));
        QVERIFY(QFileInfo::exists(root + "/usr/share/icons/hicolor/scalable/apps/varndel-driver.svg"));
        // Start with the system switched on in the installed program: the user's entry
        // names it, and TryExec lets the desktop skip the entry once it is gone.
        const QString program = root + "/usr/lib/varndel-driver/VarndelDriver";
        QVERIFY(AutoStart::enable("VarndelDriver", program));
        const QString autostart = AutoStart::entryPath("VarndelDriver");
        QCOMPARE(entryValue(autostart, "TryExec"), program);
        QVERIFY(QFileInfo(program).isExecutable());

        const Result gone = run("dpkg", { "--root=" + root, "--force-script-chrootless",
                                             "--log=" + scratch.path() + "/dpkg.log", "--purge", "varndel-driver" });
        QVERIFY2(gone.code == 0, qPrintable(gone.output));
        QStringList left;
        for (const QString &file : filesBelow(root)) {
            if (!file.startsWith("var/lib/dpkg/"))
                left << file;
        }
        QCOMPARE(left, QStringList { "home/user/.local/share/VARNDEL Driver/Macro.ini" });
        QVERIFY(!QFileInfo::exists(root + "/usr/lib/varndel-driver"));
        QVERIFY2(!QFileInfo::exists(entryValue(autostart, "TryExec")),
            "the autostart entry still names a program after the removal");
    }

    // Debian's own package checker finds no error, nor the warnings the package once had.
    void lintianFindsNoError()
    {
        if (deb.isEmpty())
            QSKIP("this build makes no package (the sanitizer builds)");
        QString lintian = QStandardPaths::findExecutable("lintian");
        if (lintian.isEmpty()) {
            // Installed for this test only; the build needs it nowhere else.
            if (geteuid() != 0)
                QSKIP("lintian is missing, and installing it needs root (apt-get install lintian)");
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DEBIAN_FRONTEND", "noninteractive");
            const QStringList install { "-o", "DPkg::Lock::Timeout=120", "install", "-y", "-qq",
                "--no-install-recommends", "lintian" };
            Result got = run("apt-get", install, 240000, env);
            if (got.code != 0) {
                run("apt-get", { "-o", "DPkg::Lock::Timeout=120", "update", "-qq" }, 120000, env);
                got = run("apt-get", install, 240000, env);
            }
            lintian = QStandardPaths::findExecutable("lintian");
            if (lintian.isEmpty())
                QSKIP(qPrintable("lintian could not be installed: " + got.output.right(2000)));
        }
        const Result checked = run(lintian, { "--tag-display-limit", "0", deb }, 240000);
        QVERIFY2(checked.code >= 0, qPrintable(checked.output));
        QStringList faults;
        for (const QString &line : checked.output.split('\n', Qt::SkipEmptyParts)) {
            if (line.startsWith("E: ") || line.contains("extended-description-line-too-long")
                || line.contains("no-manual-page"))
                faults << line;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The packaged program, started as the menu starts it (through its link), names its
    // window with the class the menu entry names, so that docks group the two.
    void windowClassIsTheMenuEntrys()
    {
        if (deb.isEmpty())
            QSKIP("this build makes no package (the sanitizer builds)");
        if (QStandardPaths::findExecutable("xvfb-run").isEmpty()
            || QStandardPaths::findExecutable("xwininfo").isEmpty())
            QSKIP("xvfb-run or xwininfo is missing (packages xvfb and x11-utils)");
        QTemporaryDir scratch;
        const QString root = scratch.path() + "/root";
        const Result unpacked = run("dpkg-deb", { "-x", deb, root });
        QVERIFY2(unpacked.code == 0, qPrintable(unpacked.output));
        const QString wanted = entryValue(root + "/usr/share/applications/varndel-driver.desktop", "StartupWMClass");
        QVERIFY(!wanted.isEmpty());

        // The window tree once a window has a class, while the program still runs.
        const QString script = QStringLiteral(
            "\"$0\" & program=$!\n"
            "for i in $(seq 300); do\n"
            "    tree=$(xwininfo -root -tree)\n"
            "    case \"$tree\" in *'(\"'*) break;; esac\n"
            "    sleep 0.1\n"
            "done\n"
            "sleep 0.5; xwininfo -root -tree; wait $program\n");
        QProcessEnvironment env = ownFolders(scratch.path() + "/home");
        env.remove("QT_QPA_PLATFORM");
        const Result shown = run("xvfb-run", { "-a", "-s", "-screen 0 1920x1080x24 -nolisten tcp", "sh", "-c",
                                                  script, root + "/usr/bin/varndel-driver" },
            60000, env);
        QVERIFY2(shown.code == 0, qPrintable(shown.output));
        QSet<QString> classes;
        const QRegularExpression wmClass("\\(\"[^\"]*\" \"([^\"]*)\"\\)");
        for (auto it = wmClass.globalMatch(shown.output); it.hasNext();)
            classes << it.next().captured(1);
        QVERIFY2(!classes.isEmpty(), qPrintable("no window with a class: " + shown.output));
        const QStringList named = classes.values();
        QVERIFY2(classes == QSet<QString> { wanted },
            qPrintable("the windows' classes are " + named.join(", ") + ", the menu entry names " + wanted));
    }

private:
    QTemporaryDir packed;
    QString deb;
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
