// The desktop autostart entry: where it goes and how its Exec= line is quoted.
#include "core/platform/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Drives AutoStart through the real environment and file system: HOME and XDG_CONFIG_HOME point
// into one temporary directory, and the entries written there are read back. The directory lives
// as long as the test object, so what one row leaves on disk is there for the next.
class TestAutoStart : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    // Runs before each data row, which also undoes the XDG_CONFIG_HOME that configHome() sets.
    void init()
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/cfg").toUtf8());
    }

    // TryExec= names the program as it is (string escapes only), Exec= as an argument.
    void execLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tryExec");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/app"
                               << "/usr/bin/app"
                               << "/usr/bin/app";
        // The quote takes one backslash as part of a quoted argument, and that backslash is
        // doubled as a desktop-file string, so a"b is written a\\"b between the outer quotes. %
        // becomes %%, since a single one would start a field code.
        QTest::newRow("blank, quote and percent") << "/opt/my app/a\"b%c/app"
                                                  << "/opt/my app/a\"b%c/app"
                                                  << "\"/opt/my app/a\\\\\"b%%c/app\"";
        // The one backslash in the path gives two in TryExec= but four in Exec=: doubled once for
        // the argument quoting and again for the string.
        QTest::newRow("dollar, backquote, backslash") << "/opt/x$y`z\\w"
                                                      << "/opt/x$y`z\\\\w"
                                                      << "\"/opt/x\\\\$y\\\\`z\\\\\\\\w\"";
        QTest::newRow("percent alone") << "/opt/100%/app"
                                       << "/opt/100%/app"
                                       << "/opt/100%%/app";
    }
    void execLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, tryExec);
        QFETCH(QString, exec);
        // On the first row neither cfg nor autostart exists, so enable() has to create the folders
        // as well.
        QVERIFY(AutoStart::enable("app", path));
        QFile file(home.path() + "/cfg/autostart/app.desktop");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
            "[Desktop Entry]\nType=Application\nName=app\nTryExec=" + tryExec + "\nExec=" + exec + "\n");
        file.close();
        QVERIFY(AutoStart::disable("app"));
        QVERIFY(!file.exists());
        // Disabling an entry that is already gone counts as success.
        QVERIFY(AutoStart::disable("app"));
    }

    // The autostart folder is often a link into the user's dotfiles: the entry goes where
    // it points. A link at the entry itself is never written through.
    void linkedAutostart_data()
    {
        QTest::addColumn<bool>("folderLinked"); // else the entry is the link
        QTest::newRow("the autostart folder a link") << true;
        QTest::newRow("the entry a link") << false;
    }
    void linkedAutostart()
    {
        QFETCH(bool, folderLinked);
        QTemporaryDir dotfiles;
        const QString autostart = home.path() + "/cfg/autostart";
        const QString theirs = dotfiles.filePath("theirs.desktop");
        QDir(autostart).removeRecursively(); // left by the tests before
        QVERIFY(QDir().mkpath(home.path() + "/cfg"));
        if (folderLinked) {
            QVERIFY(QFile::link(dotfiles.path(), autostart));
        } else {
            QVERIFY(QDir().mkpath(autostart));
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("theirs");
            file.close();
            QVERIFY(QFile::link(theirs, autostart + "/app.desktop"));
        }
        // Success is expected exactly when the folder is the link. With a linked entry enable()
        // has to refuse, and theirs.desktop is read below to show that it kept its text.
        QCOMPARE(AutoStart::enable("app", "/usr/bin/app"), folderLinked);
        if (folderLinked) {
            QFile entry(dotfiles.filePath("app.desktop"));
            QVERIFY(entry.open(QIODevice::ReadOnly));
            QVERIFY(entry.readAll().contains("\nExec=/usr/bin/app\n"));
            QVERIFY(AutoStart::disable("app"));
            QVERIFY(!entry.exists());
            QVERIFY(QFileInfo(autostart).isSymLink());
        } else {
            QFile file(theirs);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("theirs"));
        }
        QFile::remove(autostart + "/app.desktop");
        // Takes the folder away when it is a link and fails on a real directory, which the next
        // line removes. The link has to go first, or removeRecursively() would empty the directory
        // it points to.
        QFile::remove(autostart);
        QDir(autostart).removeRecursively();
    }

    // XDG_CONFIG_HOME counts only as an absolute path; when it is empty or relative the entry goes
    // to .config below HOME. configHome() replaces ABS by the cfg folder below home.
    void configHome_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("folder"); // below home
        QTest::newRow("absolute") << QByteArray("ABS") << "/cfg";
        QTest::newRow("empty") << QByteArray("") << "/.config";
        QTest::newRow("relative") << QByteArray("rel/cfg") << "/.config";
    }
    void configHome()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, folder);
        qputenv("XDG_CONFIG_HOME", xdg == "ABS" ? (home.path() + "/cfg").toUtf8() : xdg);
        QCOMPARE(AutoStart::entryPath("app"), home.path() + folder + "/autostart/app.desktop");
    }
};

QTEST_MAIN(TestAutoStart)
#include "tst_autostart.moc"
