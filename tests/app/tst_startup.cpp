// The start-up steps as the application runs them: the real executable started on
// an X server of its own, with its own data, settings and runtime folders.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ChildRun.h"
#include "HostileFiles.h"
#include "OwnXServer.h"
#include "io/WholeFileLeftovers.h"

#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT

    struct Run {
        QImage shot;
        QString error;
    };

    static QString dataDir(const QString &home) { return home + "/data/VARNDEL Driver"; }

    static void writeFileAged(const QString &path, int days)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
        file.flush();
        file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
    }

    // Starts the application on a 1920 x 1080 screen of the given resolution and
    // returns the picture of its top window it saves before it quits.
    static Run start(const QString &home, int dpi, const QString &appDir = QString())
    {
        // Other X servers starting and ending on this machine at the same moment can
        // take a display away; such a run is repeated, anything else is an answer.
        Run run;
        for (int attempt = 0; attempt < 3; ++attempt) {
            run = startOnce(home, dpi, appDir);
            if (!run.error.contains("could not connect to display"))
                break;
        }
        return run;
    }

    static Run startOnce(const QString &home, int dpi, const QString &appDir)
    {
        Run run;
        const OwnXServer server(dpi);
        if (server.display.isEmpty()) {
            run.error = "the X server did not start";
            return run;
        }
        QProcessEnvironment env = server.programEnvironment(home);
        const QString shot = home + "/window.png";
        env.insert("VARNDEL_SCREENSHOT", shot);
        env.insert("VARNDEL_QUIT_AFTER_SCREENSHOT", "1");

        QFile::remove(shot);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start((appDir.isEmpty() ? QCoreApplication::applicationDirPath() : appDir) + "/VarndelDriver",
            QStringList());
        // Long: on a busy machine the other process can be held for seconds.
        if (!app.waitForStarted(30000)) {
            run.error = "the application did not start";
            return run;
        }
        // Long: on a busy machine the other process can be held for seconds.
        if (!childEnded(app, 120000)) {
            killChild(app);
            run.error = "the application did not quit after its picture";
            return run;
        }
        // A crash, or a sanitizer's report (its own exit code), fails the run even after
        // the picture was saved.
        if (app.exitStatus() != QProcess::NormalExit)
            run.error = "the application crashed with signal " + QString::number(app.exitCode()) + ": "
                + QString::fromLocal8Bit(app.readAllStandardError());
        else if (app.exitCode() != 0 || !run.shot.load(shot))
            run.error = "no picture; exit code " + QString::number(app.exitCode()) + ": "
                + QString::fromLocal8Bit(app.readAllStandardError());
        return run;
    }

    // A copy of the application's folder in which the files named (relative paths) are
    // left out for the caller to put; everything else links to the real folder. The
    // executable is a file of its own, so the application takes the copy as its folder.
    static bool mirrorAppDir(const QString &from, const QString &to, const QStringList &leftOut)
    {
        if (!QDir().mkpath(to))
            return false;
        for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            const QString name = entry.fileName();
            const QString target = to + "/" + name;
            QStringList inside;
            for (const QString &path : leftOut) {
                if (path.startsWith(name + "/"))
                    inside << path.mid(name.size() + 1);
            }
            if (leftOut.contains(name))
                continue;
            if (!inside.isEmpty()) {
                if (!mirrorAppDir(entry.filePath(), target, inside))
                    return false;
            } else if (name == "VarndelDriver") {
                if (::link(QFile::encodeName(entry.filePath()), QFile::encodeName(target)) != 0
                    && !QFile::copy(entry.filePath(), target))
                    return false;
            } else if (!QFile::link(entry.filePath(), target)) {
                return false;
            }
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is not installed");
    }

    // Files of the log and crash folders more than seven days old go at start-up.
    void oldLogsArePurged()
    {
        QTemporaryDir home;
        const QString data = dataDir(home.path());
        writeFileAged(data + "/Log/old.log", 9);
        writeFileAged(data + "/Log/recent.log", 2);
        writeFileAged(data + "/Exception/old.dmp", 30);
        writeFileAged(data + "/usersetting/old.ini", 30);

        const Run run = start(home.path(), 96);
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QVERIFY(!QFile::exists(data + "/Log/old.log"));
        QVERIFY(QFile::exists(data + "/Log/recent.log"));
        QVERIFY(!QFile::exists(data + "/Exception/old.dmp"));
        QVERIFY2(QFile::exists(data + "/usersetting/old.ini"), "only the log folders are purged");
    }

    // A write killed before its rename leaves the writer's temporary file beside its
    // target, in the data and the config folder alike: the next start removes it, and
    // nothing else (a user's copy named with a six-letter ending, or a name of the
    // writer's outside the program's folders, stays).
    void leftoversOfCutWritesGoAtStart()
    {
        QTemporaryDir home;
        const QString data = dataDir(home.path());
        const QString config = home.path() + "/config/Software/VARNDEL Driver";
        const QStringList leftovers { data + "/usersetting/MacroPage/" + WholeFile::temporaryName("Jump.ini"),
            config + "/VARNDEL Driver/" + WholeFile::temporaryName("Mouse Drive Test.conf") };
        const QStringList kept { data + "/usersetting/MacroPage/Jump.ini",
            data + "/usersetting/MacroPage/Notes.ini.bak", data + "/usersetting/MacroPage/Jump.ini.kHqZwe",
            home.path() + "/config/" + WholeFile::temporaryName("Other.conf") };
        for (const QString &path : leftovers + kept)
            writeFileAged(path, 0);

        const Run run = start(home.path(), 96);
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        for (const QString &path : leftovers)
            QVERIFY2(!QFile::exists(path), qPrintable(path + " was left"));
        for (const QString &path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path + " was removed"));
    }

    // On a screen of twice the usual resolution the window keeps its pixel size (no
    // high-DPI scaling) and its fonts are scaled back, so it looks as on a usual screen.
    void highResolutionScreenLooksAsUsual()
    {
        QTemporaryDir usualHome;
        QTemporaryDir highHome;
        const Run usual = start(usualHome.path(), 96);
        QVERIFY2(usual.error.isEmpty(), qPrintable(usual.error));
        const Run high = start(highHome.path(), 192);
        QVERIFY2(high.error.isEmpty(), qPrintable(high.error));

        QCOMPARE(usual.shot.size(), QSize(1020, 700));
        QCOMPARE(high.shot.size(), usual.shot.size());
        const QImage a = usual.shot.convertToFormat(QImage::Format_RGB32);
        const QImage b = high.shot.convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differing += a.pixel(x, y) != b.pixel(x, y);
        QVERIFY2(differing < 200, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    // Every file the application reads from outside made hostile at once (a row per
    // kind): it still starts and shows its window, none of them holds it up.
    void hostileFilesStillGiveTheWindow_data()
    {
        QTest::addColumn<int>("kind"); // a HostileFiles kind, or -1 for a huge variant in the INI files
        for (const HostileFiles::Kind kind : HostileFiles::all())
            QTest::newRow(HostileFiles::name(kind)) << int(kind);
        QTest::newRow("huge variant in the INI files") << -1;
    }
    void hostileFilesStillGiveTheWindow()
    {
        QFETCH(int, kind);
        QTemporaryDir home;
        const QString app = home.path() + "/app";
        const QString data = dataDir(home.path());
        const QString keys = home.path() + "/config/Software/VARNDEL Driver/VARNDEL Driver/";
        const QStringList iniFiles { app + "/usersetting/Config.ini", data + "/Macro.ini",
            keys + "Mouse Drive Test.conf", keys + "VARNDEL Driver.conf" };
        const QStringList appFiles { "Language/en.json", "Language/Net.xml", "driver_sensor.h",
            "Picture/DialogChange/MainBack.png", "Picture/DialogChange/Close.png", "Picture/Dialog/Logo.png",
            "bin/hostile.bin" };
        const QStringList otherFiles { data + "/usersetting/SensorPage/Level.ini",
            data + "/Device_Info/Device_CID17_MID01.bin", data + "/Simulation/mouse1.flash" };
        QStringList leftOut { "usersetting/Config.ini" };
        if (kind >= 0)
            leftOut << appFiles;
        QVERIFY(mirrorAppDir(QCoreApplication::applicationDirPath(), app, leftOut));

        if (kind < 0) {
            for (const QString &path : iniFiles) {
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("[General]\nLanguageIndex=" + HostileFiles::hugeListVariant() + "\nUpdateFailInfo="
                    + HostileFiles::hugePolygonVariant() + "\n[Option]\nDeviceTotal=" + HostileFiles::hugeListVariant()
                    + "\nVID=" + HostileFiles::hugePolygonVariant() + "\n[Language]\nLanguage="
                    + HostileFiles::hugeListVariant() + "\n");
            }
        } else {
            QStringList paths = iniFiles + otherFiles;
            for (const QString &file : appFiles)
                paths << app + "/" + file;
            for (const QString &path : paths)
                QVERIFY2(HostileFiles::make(path, HostileFiles::Kind(kind)), qPrintable(path));
        }

        const Run run = start(home.path(), 96, app);
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.shot.size(), QSize(1020, 700));
        // The skin was named from a folder of links to the sound pictures, in the temp
        // folder (the run's own): it goes with the process.
        if (kind >= 0)
            QVERIFY2(QDir(home.path()).entryList({ "VarndelPictures-*" }, QDir::Dirs).isEmpty(),
                "the folder of picture links outlived the process");
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
