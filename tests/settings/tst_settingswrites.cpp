// The writers of the user's settings and records: Macro.ini, the registry key of the
// firmware records, Level.ini and the autostart entry. A write that does not reach the
// disk whole fails and leaves the old file byte for byte; none is made through a link
// in the program's folders; a file that cannot be read is not replaced by a write.
#include "FileBytes.h"
#include "FullDisk.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/platform/AppName.h"
#include "core/platform/AppPaths.h"
#include "core/platform/AutoStart.h"
#include "core/platform/Registry.h"
#include "core/settings/LevelFile.h"
#include "core/settings/MacroIni.h"
#include "hidusb/SimulationControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace
{
struct Writer {
    QString path;
    QString root; // the data or config folder the file lies in
    QByteArray old; // a file the write changes
    std::function<bool()> write;
};

Writer writer(const QString &name)
{
    if (name == "Macro.ini")
        return { AppDataDir() + "/Macro.ini", AppDataDir(),
            "[AutoStart]\nEnable=1\n\n[Language]\nLanguage=2\n",
            [] { return MacroIni::Instance()->WriteValue("Language", "Language", "1"); } };
    if (name == "registry key")
        return { openFirmwareRegistry()->fileName(), ConfigHome(),
            "[General]\nMouseVer234=v1.05\nUpdateFailInfo=\"211,4,23,4\"\n",
            [] { return FirmwareRegistry::WriteUpdateFailInfo(210, 0, 23, 4); } };
    if (name == "Level.ini") {
        const QString path = AppDataDir() + "/usersetting/SensorPage/Level.ini";
        return { path, AppDataDir(), "3", [path] { return LevelFile::write(path, 5, AppDataDir()); } };
    }
    return { AutoStart::entryPath("app"), QFileInfo(AutoStart::entryPath("app")).path(),
        "[Desktop Entry]\nType=Application\nName=app\nExec=/old\n",
        [] { return AutoStart::enable("app", "/opt/new/app"); } };
}

const QStringList WriterNames { "Macro.ini", "registry key", "Level.ini", "autostart entry" };

using FileBytes::put;
const auto contents = FileBytes::read;
} // namespace

class TestSettingsWrites : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (const QString &name : WriterNames)
            QFile::remove(writer(name).path);
    }

    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : WriterNames)
            QTest::newRow(qPrintable(name)) << name;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(QString, name);
        const Writer w = writer(name);
        QVERIFY(put(w.path, w.old));
        bool written = true;
        {
            FullDisk full;
            written = w.write();
        }
        QVERIFY2(!written, "a write the disk did not take was reported as done");
        QCOMPARE(contents(w.path), w.old);
        QCOMPARE(QDir(QFileInfo(w.path).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QFileInfo(w.path).fileName() });
        // With room the same write goes through and changes the file.
        QVERIFY(w.write());
        QVERIFY(contents(w.path) != w.old);
    }

    // A link at the file, or at the folder below the data or config folder that holds
    // it, points elsewhere: what it points to stays, and the write fails.
    void linksAreNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("atFolder");
        for (const QString &name : WriterNames) {
            QTest::addRow("%s, link at the file", qPrintable(name)) << name << false;
            // Macro.ini lies in the data folder itself, the autostart entry in the
            // desktop's own folder, which may be a link the user made.
            if (name != "Macro.ini" && name != "autostart entry")
                QTest::addRow("%s, link at its folder", qPrintable(name)) << name << true;
        }
    }
    void linksAreNotWrittenThrough()
    {
        QFETCH(QString, name);
        QFETCH(bool, atFolder);
        const Writer w = writer(name);
        QTemporaryDir outside;
        const QString relative = QDir(w.root).relativeFilePath(w.path);
        const QString linked = atFolder ? w.root + "/" + relative.section('/', 0, 0) : w.path;
        // The file as reached through the link.
        const QString target = outside.filePath(atFolder ? relative.section('/', 1) : QString("target"));
        QVERIFY(put(target, w.old));
        QDir().mkpath(QFileInfo(linked).path());
        if (QFileInfo(linked).isSymLink() || !QFileInfo(linked).isDir())
            QFile::remove(linked);
        else
            QVERIFY(QDir(linked).removeRecursively());
        QVERIFY(QFile::link(atFolder ? outside.path() : target, linked));
        const bool written = w.write();
        QVERIFY(QFileInfo(linked).isSymLink());
        QVERIFY(QFile::remove(linked));
        QVERIFY2(!written, "a write through a link was reported as done");
        QCOMPARE(contents(target), w.old);
    }

    // A mark an editor put before the first group: the group and its keys read, and a
    // write keeps them in it. A file past the reader's bound is not replaced by the key
    // written.
    void macroIniLayouts()
    {
        const QString path = AppDataDir() + "/Macro.ini";
        QVERIFY(put(path, "\xEF\xBB\xBF[Language]\nLanguage=2\n\n[AutoStart]\nEnable=1\n"));
        MacroIni *ini = MacroIni::Instance();
        QCOMPARE(ini->ReadValue("Language", "Language"), QString("2"));
        QCOMPARE(storedLanguageIndex(), 2);
        QVERIFY(ini->WriteValue("FindNew", "IsShow", "1"));
        QCOMPARE(contents(path),
            QByteArray("[Language]\nLanguage=2\n\n[AutoStart]\nEnable=1\n\n[FindNew]\nIsShow=1\n"));

        QByteArray large = "[Language]\nLanguage=2\n[Padding]\nx=";
        large += QByteArray(71734 - large.size() - 1, 'a') + "\n";
        QCOMPARE(large.size(), 71734);
        QVERIFY(put(path, large));
        QCOMPARE(ini->ReadValue("Language", "Language"), QString());
        QVERIFY2(!ini->WriteValue("FindNew", "IsShow", "1"), "a file it could not read was replaced");
        QCOMPARE(contents(path), large);
    }

    // A relative XDG home names no folder of the user's: the default stands for it, for
    // the program and the simulated device library alike.
    void relativeHomesAreIgnored()
    {
        const QByteArray data = qgetenv("XDG_DATA_HOME");
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", "relative/data");
        qputenv("XDG_CONFIG_HOME", "relative/config");
        const QString dataDir = AppDataDir();
        const QString configHome = ConfigHome();
        const QString key = openFirmwareRegistry()->fileName();
        const QString entry = AutoStart::entryPath("app");
        const QString flash = SimulationControl::flashFolder();
        qputenv("XDG_DATA_HOME", data);
        qputenv("XDG_CONFIG_HOME", config);
        const QString home = QDir::homePath();
        QCOMPARE(dataDir, home + "/.local/share/" + AppName);
        QCOMPARE(configHome, home + "/.config");
        QCOMPARE(key, home + "/.config/Software/" + AppName + "/" + AppName + "/Mouse Drive Test.conf");
        QCOMPARE(entry, home + "/.config/autostart/app.desktop");
        QCOMPARE(flash, home + "/.local/share/" + AppName + "/Simulation/");
    }
};

QTEST_GUILESS_MAIN(TestSettingsWrites)
#include "tst_settingswrites.moc"
