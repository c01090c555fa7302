// The install of the build tree and its Debian package: the installed program finds
// the files it reads beside itself, the desktop entry is valid, and uninstalling takes
// away what was installed and nothing of the user's data.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace
{
const QString BuildDir = QStringLiteral(VARNDEL_BUILD_DIR);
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
    if (!p.waitForStarted(5000)) {
        r.output = program + " did not start";
        return r;
    }
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(5000);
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
    const QString path = BuildDir + QStringLiteral("/install_manifest.txt");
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

// Starts a program offscreen with folders of its own under home; it saves a picture
// of its window and quits.
QImage windowOf(const QString &program, const QString &home, QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const char *sub : { "data", "config", "runtime", "tmp" })
        QDir().mkpath(home + "/" + sub);
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("TMPDIR", home + "/tmp");
    env.remove("VARNDEL_SIM_SCENARIO");
    const QString shot = home + "/window.png";
    env.insert("VARNDEL_SCREENSHOT", shot);
    env.insert("VARNDEL_QUIT_AFTER_SCREENSHOT", "1");
    env.insert("VARNDEL_AUTO_ANSWER", "accept");
    const Result r = run(program, {}, 30000, env);
    QImage image;
    if (r.code != 0 || !image.load(shot))
        *error = QStringLiteral("%1: no picture, exit code %2: %3").arg(program).arg(r.code).arg(r.output);
    return image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // cmake --install into a prefix, the installed program started through its link,
    // then the uninstall of the same tree.
    void installRunsAndUninstalls()
    {
        QTemporaryDir scratch;
        const QString prefix = scratch.path() + "/usr";
        const QString ownManifest = scratch.path() + "/install_manifest.txt";
        {
            const KeepUsersManifest kept;
            const Result installed
                = run(QStringLiteral(CMAKE_COMMAND_PATH), { "--install", BuildDir, "--prefix", prefix });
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

    // The Debian package holds the same install under /usr, declares what it needs, and
    // goes away whole when removed.
    void debianPackage()
    {
        QTemporaryDir scratch;
        const KeepUsersManifest kept;
        const Result packed = run(QStringLiteral(CPACK_COMMAND_PATH),
            { "-G", "DEB", "--config", BuildDir + "/CPackConfig.cmake", "-B", scratch.path() }, 120000);
        QVERIFY2(packed.code == 0, qPrintable(packed.output));
        const QStringList debs = QDir(scratch.path()).entryList({ "*.deb" }, QDir::Files);
        QCOMPARE(debs.size(), 1);
        const QString deb = scratch.path() + "/" + debs.first();

        const Result info = run("dpkg-deb", { "--field", deb, "Package", "Depends" });
        QVERIFY2(info.code == 0, qPrintable(info.output));
        QVERIFY2(info.output.contains("Package: varndel-driver"), qPrintable(info.output));
        // The libraries, and the fonts the program draws its forms with.
        for (const QString library :
            { "libqt5widgets5", "libqt5gui5", "libqt5core5a", "libc6", "fonts-wqy-microhei", "fonts-liberation2" })
            QVERIFY2(info.output.contains(QRegularExpression("Depends:.*\\b" + library + "\\b")),
                qPrintable("no dependency on " + library + ": " + info.output));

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
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
