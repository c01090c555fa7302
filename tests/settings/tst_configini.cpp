#include "settings/ConfigIni.h"
#include "settings/MacroIni.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <future>

class TestConfigIni : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString fixture;

    static QString b64(const char *text) { return QString::fromLatin1(QByteArray(text).toBase64()); }

private slots:
    void initTestCase()
    {
        fixture = dir.filePath(QStringLiteral("Config.ini"));
        QFile f(fixture);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write("[Option]\n");
        f.write("CID=" + QByteArray("17").toBase64() + "\n");
        f.write("VID=" + QByteArray("7A11").toBase64() + ", " + QByteArray("7B22").toBase64() + "\n");
        f.write("LabelColor=1, 2, 3\n");
        f.write("DeviceId=" + QByteArray("5").toBase64() + "\n");
        f.write("[Drive1]\n");
        f.write("Sensor=" + QByteArray("1 7\n").toBase64() + "\n");
        f.write("MM=" + QByteArray("VX-7 Pro").toBase64() + "\n");
        f.write("ShortColor=1, 2\n");
        f.write("[Drive2]\n");
        f.write("Sensor=" + QByteArray("3950").toBase64() + "\n");
    }

    void readsByKey_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("encoded CID") << "Option"
                                     << "CID"
                                     << "17";
        QTest::newRow("blank and line feed dropped") << "Drive1"
                                                     << "Sensor"
                                                     << "17";
        QTest::newRow("encoded in any group") << "Drive2"
                                              << "Sensor"
                                              << "3950";
        QTest::newRow("model name loses its blanks") << "Drive1"
                                                     << "MM"
                                                     << "VX-7Pro";
        QTest::newRow("plain key stays as stored, even if it looks like Base64") << "Option"
                                                                                 << "DeviceId" << b64("5");
        QTest::newRow("missing key") << "Option"
                                     << "Nothing"
                                     << "";
        QTest::newRow("missing group") << "Drive9"
                                       << "MID"
                                       << "";
    }
    void readsByKey()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        ConfigIni store(fixture);
        QCOMPARE(store.ReadValue(group, key), expected);
    }

    void readsListsItemByItem()
    {
        ConfigIni store(fixture);
        QCOMPARE(store.ReadList("Option", "VID"), QStringList({ "7A11", "7B22" }));
        QCOMPARE(store.ReadList("Option", "LabelColor"), QStringList({ "1", "2", "3" }));
        QCOMPARE(store.ReadList("Option", "Missing"), QStringList());
    }

    void missingFileReadsEmpty()
    {
        ConfigIni store(dir.filePath("absent.ini"));
        QCOMPARE(store.ReadValue("Option", "CID"), QString());
        QCOMPARE(store.ReadList("Option", "VID"), QStringList());
        QCOMPARE(ConfigTable::readInt("Option", "NoSuchKey"), 0);
    }

    void shortColourListFallsBack()
    {
        QCOMPARE(ConfigTable::optionColor("NoSuchColour"), QString("rgb(255,255,255)"));
        // The shipped table has every colour as a full triple.
        QVERIFY(ConfigTable::optionColor("LabelColor").startsWith("rgb("));
        QVERIFY(ConfigTable::optionColor("LabelColor") != QString("rgb(255,255,255)"));
    }

    void concurrentFirstUseMakesOneStore()
    {
        auto a = std::async(std::launch::async, [] { return ConfigIni::Instance(); });
        auto b = std::async(std::launch::async, [] { return ConfigIni::Instance(); });
        ConfigIni *first = a.get();
        QCOMPARE(b.get(), first);
        QCOMPARE(ConfigIni::Instance(), first);
        // Reads from several threads at once see the same values.
        auto r1 = std::async(
            std::launch::async, [] { return ConfigIni::Instance()->ReadValue("Option", "CID"); });
        auto r2 = std::async(
            std::launch::async, [] { return ConfigIni::Instance()->ReadValue("Option", "CID"); });
        QCOMPARE(r1.get(), QString("23"));
        QCOMPARE(r2.get(), QString("23"));
    }

    void macroIniLanguageFallsBackToEnglish_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << QString() << 0;
        QTest::newRow("traditional") << "2" << 2;
        QTest::newRow("too large") << "3" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("not a number") << "zh" << 0;
    }
    void macroIniLanguageFallsBackToEnglish()
    {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        MacroIni::Instance()->WriteValue("Language", "Language", stored);
        QCOMPARE(storedLanguageIndex(), expected);
    }

    void macroIniWritesReachTheFileAtOnce_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("auto start") << "AutoStart"
                                    << "Enable"
                                    << "1" << QByteArray("[AutoStart]\nEnable=1\n");
        QTest::newRow("language replaced") << "Language"
                                           << "Language"
                                           << "2" << QByteArray("[Language]\nLanguage=2\n");
        QTest::newRow("utf-8 text") << "Update"
                                    << "Skip" << QString::fromUtf8("\xe6\x9b\xb4\xe6\x96\xb0")
                                    << QByteArray("[Update]\nSkip=\xe6\x9b\xb4\xe6\x96\xb0\n");
    }

    // Another process reads the file's bytes right after the write: nothing waits in a
    // cache of this process, which may end with exit().
    void macroIniWritesReachTheFileAtOnce()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QByteArray, line);
        MacroIni::Instance()->WriteValue("Language", "Language", "1");
        MacroIni::Instance()->WriteValue(group, key, text);

        QProcess cat;
        cat.start("cat", { qEnvironmentVariable("XDG_DATA_HOME") + "/VARNDEL Driver/Macro.ini" });
        QVERIFY2(cat.waitForFinished(5000), "cat did not finish");
        QCOMPARE(cat.exitCode(), 0);
        const QByteArray bytes = cat.readAllStandardOutput();
        QVERIFY2(bytes.contains(line), bytes.constData());
    }
};

QTEST_GUILESS_MAIN(TestConfigIni)
#include "tst_configini.moc"
