/*
 * Checks the two settings stores by writing known text and comparing what the readers return. The
 * generic Config.ini reads use a store opened on a fixture written once in initTestCase, while the
 * typed ConfigTable readers take no store, so their test swaps its own one in as the shared
 * instance and takes it out again afterwards. The colour check and the thread check use the shared
 * instance as it stands, without a swap. The Macro.ini tests write through that store's own shared
 * instance and look at the result through a reader or through another process.
 */
#include "ChildRun.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/MacroIni.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <future>

// A typed Config.ini reader, its answer written as text (lists joined with "|").
using Getter = std::function<QString()>;
// QFETCH and addColumn keep each cell by its meta type, so the function type must be declared
// here, at namespace scope and before the class uses it.
Q_DECLARE_METATYPE(Getter)

class TestConfigIni : public QObject
{
    Q_OBJECT
private:
    // Holds both generated ini files and deletes them with the test object, so each run starts
    // without a Getters.ini left from an earlier one.
    QTemporaryDir dir;
    // Path of the small fixture, set in initTestCase; the tests that open it depend on that having
    // run.
    QString fixture;

    // Gives the text exactly as the fixture stores it, for the row that expects a value to come
    // back undecoded.
    static QString b64(const char *text) { return QString::fromLatin1(QByteArray(text).toBase64()); }

private slots:
    // Runs once before the other slots. The file object closes when this function returns, which
    // flushes the text before a store opens the path.
    void initTestCase()
    {
        fixture = dir.filePath(QStringLiteral("Config.ini"));
        QFile f(fixture);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write("[Option]\n");
        f.write("CID=" + QByteArray("17").toBase64() + "\n");
        // Each id is encoded on its own with a plain comma between them. The comma has to stay
        // readable for the list to be split first and decoded item by item.
        f.write("VID=" + QByteArray("7A11").toBase64() + ", " + QByteArray("7B22").toBase64() + "\n");
        f.write("LabelColor=1, 2, 3\n");
        // Encoded on purpose although the reader treats this key as plain: the expected answer is
        // the Base64 text itself.
        f.write("DeviceId=" + QByteArray("5").toBase64() + "\n");
        f.write("[Drive1]\n");
        // The blank and the line feed sit inside the encoded bytes, so they appear only after
        // decoding. "1 7\n" must come back as "17", which shows that cleaning follows decoding.
        f.write("Sensor=" + QByteArray("1 7\n").toBase64() + "\n");
        f.write("MM=" + QByteArray("VX-7 Pro").toBase64() + "\n");
        f.write("ShortColor=1, 2\n");
        f.write("[Drive2]\n");
        f.write("Sensor=" + QByteArray("3950").toBase64() + "\n");
    }

    // Whether a value is decoded depends on its key and not on how the value looks: CID, Sensor
    // and MM are decoded, DeviceId is not. A missing key and a missing group both give an empty
    // string.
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
        // The blanks after the commas are dropped: "1, 2, 3" gives "1", "2" and "3", not " 2" and
        // " 3".
        QCOMPARE(store.ReadList("Option", "LabelColor"), QStringList({ "1", "2", "3" }));
        // A missing key must give a list of no items. A list holding one empty string would
        // compare unequal here.
        QCOMPARE(store.ReadList("Option", "Missing"), QStringList());
    }

    void missingFileReadsEmpty()
    {
        // Nothing creates this path, so the store has to accept a file that does not exist and
        // answer as if each key were missing.
        ConfigIni store(dir.filePath("absent.ini"));
        QCOMPARE(store.ReadValue("Option", "CID"), QString());
        QCOMPARE(store.ReadList("Option", "VID"), QStringList());
    }

    void shippedColoursAreFullTriples()
    {
        // The shipped table has every skin colour as a full triple; a short one would
        // fall back to white.
        using ConfigTable::SkinColor;
        for (SkinColor colour : { SkinColor::Label, SkinColor::Button, SkinColor::LineEdit,
                 SkinColor::LineEditSecond, SkinColor::Slider, SkinColor::ComboText, SkinColor::ComboSelect,
                 SkinColor::ComboBackground }) {
            const QStringList parts = ConfigTable::colorTriple(colour).split(',');
            QCOMPARE(parts.size(), 3);
            // The two forms must agree: the triple is put back together with bare commas and
            // wrapped in rgb(), with no blanks added.
            QCOMPARE(ConfigTable::colorRgb(colour), "rgb(" + parts.join(',') + ")");
        }
        // The white fallback also splits into three parts, so the loop's count cannot tell it from
        // a stored colour. This comparison does that for the label colour.
        QVERIFY(ConfigTable::colorTriple(SkinColor::Label) != QString("255,255,255"));
    }

    // Each reader names its own key, so one fixture holds a different value under every
    // key and the rows check which one came back, and what a short or missing value gives.
    void typedGetters_data()
    {
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("expected");
        using namespace ConfigTable;
        // The getters are kept in the test table and run after this function has returned, so they
        // capture these two helpers by value. A reference would be left dangling.
        const auto number = [](int n) { return QString::number(n); };
        const auto items = [](const QStringList &l) { return l.join(QLatin1Char('|')); };

        // The explicit Getter is needed because the table checks a cell's type against its column,
        // and a bare lambda has a type of its own. Nothing is read at this point; the call happens
        // in typedGetters.
        QTest::newRow("CID decoded, blanks dropped") << Getter([] { return cidText(); }) << "17";
        QTest::newRow("CID as a number") << Getter([=] { return number(cid()); }) << "17";
        QTest::newRow("DeviceTotal") << Getter([=] { return number(deviceTotal()); }) << "3";
        QTest::newRow("VID items decoded") << Getter([=] { return items(vendorIds()); }) << "7A11|7B22";
        QTest::newRow("USB_PID") << Getter([=] { return items(usbProductIds()); }) << "F501";
        QTest::newRow("Wireless_PID is class 1")
            << Getter([=] { return items(wirelessProductIds(1)); }) << "F511";
        QTest::newRow("Wireless2_PID") << Getter([=] { return items(wirelessProductIds(2)); }) << "F512";
        QTest::newRow("Wireless4_PID") << Getter([=] { return items(wirelessProductIds(4)); }) << "F514";
        QTest::newRow("Wireless8_PID") << Getter([=] { return items(wirelessProductIds(8)); }) << "F518";
        // The classes 1, 2, 4 and 8 have a key each; another number gives an empty list, which
        // joins to an empty string.
        QTest::newRow("no class 3 receivers") << Getter([=] { return items(wirelessProductIds(3)); }) << "";
        QTest::newRow("ShowBatteryValue") << Getter([=] { return number(showBatteryValue()); }) << "1";
        QTest::newRow("InterfaceId") << Getter([=] { return number(interfaceId()); }) << "6";
        QTest::newRow("DeviceId") << Getter([=] { return number(deviceId()); }) << "5";
        QTest::newRow("Transition") << Getter([=] { return number(transition()); }) << "2";

        QTest::newRow("label colour triple")
            << Getter([] { return colorTriple(SkinColor::Label); }) << "1,2,3";
        QTest::newRow("label colour as rgb()")
            << Getter([] { return colorRgb(SkinColor::Label); }) << "rgb(1,2,3)";
        QTest::newRow("button colour") << Getter([] { return colorTriple(SkinColor::Button); }) << "4,5,6";
        QTest::newRow("line-edit colour")
            << Getter([] { return colorTriple(SkinColor::LineEdit); }) << "7,8,9";
        QTest::newRow("second line-edit colour")
            << Getter([] { return colorTriple(SkinColor::LineEditSecond); }) << "10,11,12";
        // The file holds "1, 2" here. A short triple is replaced as a whole, not padded, so the
        // answer is 255,255,255 and not 1,2,255.
        QTest::newRow("slider colour: two items fall back to white")
            << Getter([] { return colorTriple(SkinColor::Slider); }) << "255,255,255";
        QTest::newRow("combo text colour")
            << Getter([] { return colorTriple(SkinColor::ComboText); }) << "13,14,15";
        // The file holds 16, 17, 18, 19; the first three are taken and the fourth is dropped.
        QTest::newRow("combo selection colour: extra items ignored")
            << Getter([] { return colorTriple(SkinColor::ComboSelect); }) << "16,17,18";
        QTest::newRow("combo background colour: missing is white")
            << Getter([] { return colorRgb(SkinColor::ComboBackground); }) << "rgb(255,255,255)";

        // Models are counted from 0 but their groups from 1: index 0 reads [Drive1], index 1 reads
        // [Drive2].
        QTest::newRow("MID text as stored") << Getter([] { return midText(0); }) << "4";
        QTest::newRow("MID of the second model") << Getter([=] { return number(mid(1)); }) << "7";
        // [Drive3] exists but has no MID, so 0 here cannot be told apart from a stored 0.
        QTest::newRow("a model without MID is model 0") << Getter([=] { return number(mid(2)); }) << "0";
        QTest::newRow("MM") << Getter([] { return mouseModel(0); }) << "VX-7Pro";
        QTest::newRow("receiver of 1 kHz: DM") << Getter([] { return receiverModel(0, 1); }) << "R1";
        QTest::newRow("receiver of 2 kHz: D2M") << Getter([] { return receiverModel(0, 2); }) << "R2";
        QTest::newRow("receiver of 4 kHz: D4M") << Getter([] { return receiverModel(0, 4); }) << "R4";
        QTest::newRow("receiver of 8 kHz: D8M") << Getter([] { return receiverModel(0, 8); }) << "R8";
        QTest::newRow("no receiver model for rate 3") << Getter([] { return receiverModel(0, 3); }) << "";
        QTest::newRow("Sensor") << Getter([] { return sensor(0); }) << "3395";
        QTest::newRow("DPIMaxGrade") << Getter([=] { return number(dpiMaxGrade(0)); }) << "6";
        // [Drive2] stores the word "six"; text that does not parse gives 0 and no error.
        QTest::newRow("DPIMaxGrade not a number") << Getter([=] { return number(dpiMaxGrade(1)); }) << "0";
        QTest::newRow("XIn1") << Getter([=] { return number(xIn1(1)); }) << "2";
        QTest::newRow("KeyNumber") << Getter([=] { return number(keyNumber(0)); }) << "5";
        // List items stay text: 0x11 comes back as written, not as 17.
        QTest::newRow("DPIRange") << Getter([=] { return items(dpiRange(0)); }) << "100|12800|100|0x11";
        QTest::newRow("DPIGrade") << Getter([=] { return items(dpiGrade(0)); }) << "400|800";
        QTest::newRow("DPIColor") << Getter([=] { return items(dpiColor(0)); }) << "255|0|0";
        // The key number goes into the key name unchanged, so 2 reads KeyParam2, while the model
        // index beside it still counts from 0.
        QTest::newRow("KeyParam by key number")
            << Getter([=] { return items(keyParam(0, 2)); }) << "0x05|0x01|0x00|Ctrl+C";
        // Adveanced holds two values by position: the first is the long range default, the second
        // the status LED. For [Drive1] "1, 2" gives 1 and 2.
        QTest::newRow("long range from Adveanced")
            << Getter([=] { return number(longRangeDefault(0)); }) << "1";
        QTest::newRow("status LED from Adveanced")
            << Getter([=] { return number(statusLedDefault(0)); }) << "2";
        // [Drive2] stores the single item 0. The absent second item gives -1, while the present
        // first one gives 0, so -1 means not offered and 0 means off.
        QTest::newRow("one item: no status LED")
            << Getter([=] { return number(statusLedDefault(1)); }) << "-1";
        QTest::newRow("one item: long range off")
            << Getter([=] { return number(longRangeDefault(1)); }) << "0";
        // [Drive3] stores ", 3". The empty first item gives -1 but must keep its place; if it were
        // dropped, 3 would move up and be read as the long range.
        QTest::newRow("empty item: no long range")
            << Getter([=] { return number(longRangeDefault(2)); }) << "-1";
        QTest::newRow("after an empty item") << Getter([=] { return number(statusLedDefault(2)); }) << "3";
        // Index 3 would be [Drive4], which the file does not have; both defaults then give -1.
        QTest::newRow("no Adveanced: no long range")
            << Getter([=] { return number(longRangeDefault(3)); }) << "-1";
        QTest::newRow("no Adveanced: no status LED")
            << Getter([=] { return number(statusLedDefault(3)); }) << "-1";
    }
    void typedGetters()
    {
        QFETCH(Getter, getter);
        QFETCH(QString, expected);
        const QString path = dir.filePath(QStringLiteral("Getters.ini"));
        // The first row to run writes the file and the later rows reuse it, so a single row can
        // also be run alone. The inner scope closes the file before the store below opens it.
        if (!QFile::exists(path)) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
            f.write("[Option]\n"
                    "CID="
                + QByteArray(" 1 7\n").toBase64()
                + "\n"
                  "DeviceTotal=3\n"
                  "VID="
                + QByteArray("7A11").toBase64() + ", " + QByteArray("7B22").toBase64()
                + "\n"
                  "USB_PID="
                + QByteArray("F501").toBase64()
                + "\n"
                  "Wireless_PID="
                + QByteArray("F511").toBase64()
                + "\n"
                  "Wireless2_PID="
                + QByteArray("F512").toBase64()
                + "\n"
                  "Wireless4_PID="
                + QByteArray("F514").toBase64()
                + "\n"
                  "Wireless8_PID="
                + QByteArray("F518").toBase64()
                + "\n"
                  "ShowBatteryValue=1\nInterfaceId=6\nDeviceId=5\nTransition=2\n"
                  "LabelColor=1, 2, 3\nButtonColor=4,5,6\nLinEditColor=7, 8, 9\n"
                  "LinEditColorSecond=10, 11, 12\nSliderColor=1, 2\nComboxTextColor=13, 14, 15\n"
                  "ComboxSelectColor=16, 17, 18, 19\n"
                  "[Drive1]\nMID=4\n"
                  "MM="
                + QByteArray("VX-7 Pro").toBase64()
                + "\n"
                  "DM="
                + QByteArray("R1").toBase64()
                + "\n"
                  "D2M="
                + QByteArray("R2").toBase64()
                + "\n"
                  "D4M="
                + QByteArray("R4").toBase64()
                + "\n"
                  "D8M="
                + QByteArray("R8").toBase64()
                + "\n"
                  "Sensor="
                + QByteArray("3395").toBase64()
                + "\n"
                  "DPIMaxGrade=6\nKeyNumber=5\nDPIRange=100, 12800, 100, 0x11\n"
                  "DPIGrade=400, 800\nDPIColor=255, 0, 0\n"
                  "KeyParam1=0x01, 0x01, 0x00\nKeyParam2=0x05, 0x01, 0x00, Ctrl+C\n"
                  "Adveanced=1, 2\n"
                  "[Drive2]\nMID=7\nDPIMaxGrade=six\nXIn1=2\nAdveanced=0\n"
                  "[Drive3]\nAdveanced=, 3\n");
        }
        ConfigIni store(path);
        // The typed readers go through the shared instance, so this local store has to take its
        // place before the getter is called.
        ConfigIni::ReplaceInstance(&store);
        // QCOMPARE returns from the function when it fails, so the reset sits in a guard. The
        // guard is declared after the store and thus runs before the store is destroyed, which
        // keeps the shared pointer from outliving it.
        const auto restore = qScopeGuard([] { ConfigIni::ReplaceInstance(nullptr); });
        QCOMPARE(getter(), expected);
    }

    void concurrentFirstUseMakesOneStore()
    {
        // The async policy forces a thread for each call; the default policy could defer the call
        // and run it on this thread at get().
        auto a = std::async(std::launch::async, [] { return ConfigIni::Instance(); });
        auto b = std::async(std::launch::async, [] { return ConfigIni::Instance(); });
        ConfigIni *first = a.get();
        QCOMPARE(b.get(), first);
        QCOMPARE(ConfigIni::Instance(), first);
        // Reads from several threads at once see the same values.
        auto r1 = std::async(
            std::launch::async, [] { return ConfigIni::Instance()->ReadValue("Option", "CID"); });
        // The workers only return their values. QCOMPARE leaves just the function it stands in, so
        // the comparing is done back in the test itself.
        auto r2 = std::async(
            std::launch::async, [] { return ConfigIni::Instance()->ReadValue("Option", "CID"); });
        // 23 is not the 17 of the generated files, so this also shows that the store swapped in by
        // typedGetters is no longer in use.
        QCOMPARE(r1.get(), QString("23"));
        QCOMPARE(r2.get(), QString("23"));
    }

    // Index 2 is still accepted and 3 is not; values above the range, below zero or not numeric
    // all end at 0.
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
        // The value goes through the shared store, and storedLanguageIndex, which takes no
        // argument, must pick it up from there. The last row's text stays stored when the test
        // ends.
        MacroIni::Instance()->WriteValue("Language", "Language", stored);
        QCOMPARE(storedLanguageIndex(), expected);
    }

    // Each expected line joins the group header and the key, so the bytes must match including the
    // line ends, with no blanks around the equals sign.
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
        // The text must reach the file as the same raw UTF-8 bytes, not as escape sequences.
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
        // Gives the language row an old value to replace: the file goes from Language=1 to
        // Language=2, and a leftover 1 under the header would break the match.
        MacroIni::Instance()->WriteValue("Language", "Language", "1");
        MacroIni::Instance()->WriteValue(group, key, text);

        QProcess cat;
        // The arguments go as a list without a shell, so the blank in the folder name needs no
        // quoting. XDG_DATA_HOME must be set to the data folder in use, or the path points
        // elsewhere.
        cat.start("cat", { qEnvironmentVariable("XDG_DATA_HOME") + "/VARNDEL Driver/Macro.ini" });
        // Long: on a busy machine the other process can be held for seconds.
        QVERIFY2(childEnded(cat, 20000), "cat did not finish");
        // cat ends with a non-zero code when it cannot open the file, which tells a missing file
        // apart from a missing line.
        QCOMPARE(cat.exitCode(), 0);
        const QByteArray bytes = cat.readAllStandardOutput();
        // Looks for the piece and not for equality, because other rows and tests leave their own
        // groups in the same file. On failure the whole content is printed.
        QVERIFY2(bytes.contains(line), bytes.constData());
    }
};

// Runs with a core application and no display: the tests use files, threads and a child process,
// and handle colours as plain text.
QTEST_GUILESS_MAIN(TestConfigIni)
#include "tst_configini.moc"
