// The settings stores on files that once crashed or froze the application: each
// reads as missing, with its fallback, at once, and a write afterwards either keeps
// the values we do not change or leaves a file that is not ours alone.
#include "HostileFiles.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Registry.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/MacroIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace
{
enum class Store { MacroIni, ConfigIni, Registry };
enum Content { HugeList = 100, HugePolygon = 101 }; // besides the HostileFiles kinds
} // namespace

class TestHostileStores : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    static QString macroIniPath() { return AppDataDir() + QStringLiteral("/Macro.ini"); }
    static QString registryPath() { return openFirmwareRegistry()->fileName(); }

    static bool put(const QString &path, int content, const QByteArray &group, const QByteArray &key)
    {
        if (content < HugeList)
            return HostileFiles::make(path, HostileFiles::Kind(content));
        QFile::remove(path);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QByteArray value
            = content == HugeList ? HostileFiles::hugeListVariant() : HostileFiles::hugePolygonVariant();
        file.write("[" + group + "]\nkept=1\n" + key + "=" + value + "\n");
        return true;
    }

    static void addRows()
    {
        QTest::addColumn<int>("content");
        QTest::newRow("huge list variant") << int(HugeList);
        QTest::newRow("huge polygon variant") << int(HugePolygon);
        for (const HostileFiles::Kind kind : HostileFiles::all())
            QTest::newRow(HostileFiles::name(kind)) << int(kind);
    }

private slots:
    void macroIni_data() { addRows(); }
    void macroIni()
    {
        QFETCH(int, content);
        QVERIFY(put(macroIniPath(), content, "Language", "Language"));
        QCOMPARE(MacroIni::Instance()->ReadValue("Language", "Language"), QString());
        QCOMPARE(storedLanguageIndex(), 0);
        MacroIni::Instance()->WriteValue("AutoStart", "Enable", "1");
        if (content >= HugeList) {
            QCOMPARE(MacroIni::Instance()->ReadValue("AutoStart", "Enable"), QStringLiteral("1"));
            QCOMPARE(MacroIni::Instance()->ReadValue("Language", "kept"), QStringLiteral("1"));
        } else if (content != int(HostileFiles::Kind::Sparse)) {
            QVERIFY2(!QFileInfo(macroIniPath()).isFile(), "a FIFO or a device is not replaced through its link");
        }
        QFile::remove(macroIniPath());
    }

    void configIni_data() { addRows(); }
    void configIni()
    {
        QFETCH(int, content);
        const QString path = dir.filePath(QStringLiteral("Config.ini"));
        QVERIFY(put(path, content, "Option", "DeviceTotal"));
        ConfigIni store(path);
        ConfigIni::ReplaceInstance(&store);
        QCOMPARE(ConfigTable::deviceTotal(), 0);
        QCOMPARE(ConfigTable::listedDrives(), QVector<int>());
        QCOMPARE(ConfigTable::colorTriple(ConfigTable::SkinColor::Label), QStringLiteral("255,255,255"));
        ConfigIni::ReplaceInstance(nullptr);
    }

    void firmwareRecords_data() { addRows(); }
    void firmwareRecords()
    {
        QFETCH(int, content);
        QVERIFY(put(registryPath(), content, "General", "UpdateFailInfo"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QString());
        const bool written = FirmwareRegistry::WriteMouseVersion(0, QStringLiteral("v2.03"));
        // Taken or refused, the version the mouse reported is the model's for the run.
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QStringLiteral("v2.03"));
        if (content >= HugeList) {
            QVERIFY(written);
            QCOMPARE(openFirmwareRegistry()->value("kept"), QStringLiteral("1"));
        }
        // A version the key takes again ends the run's memory of a refused one, so the
        // next row reads its own file.
        QFile::remove(registryPath());
        QDir(registryPath()).removeRecursively();
        QVERIFY(FirmwareRegistry::WriteMouseVersion(0, QString()));
        QFile::remove(registryPath());
    }
};

QTEST_GUILESS_MAIN(TestHostileStores)
#include "tst_hostilestores.moc"
