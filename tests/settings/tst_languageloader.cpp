/*
 * Checks how language JSON files, Qt's own translations and a company labels XML file turn into
 * the program's shared tables. Tests of the two file formats write small files into a temporary
 * folder, run LanguageLoader or LabelsFile over them, and then read the tables or a map the caller
 * supplies. Language tables hold one entry per language, at index 0 for en.json, 1 for zh-CN.json
 * and 2 for zh-TW.json. These tables outlive a single test, so a test has to load or clear them
 * before it compares anything.
 */
#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/QtTranslations.h"

#include "core/hub/Globals.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace LanguageTables;

class TestLanguageLoader : public QObject
{
    Q_OBJECT
private:
    // Opening with WriteOnly truncates, so writing the same path again replaces the earlier
    // content. The file is flushed and closed when f goes out of scope, before the caller starts a
    // loader on it. QVERIFY returns from this helper only: a failed open marks the test failed,
    // but the caller's next lines still run.
    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    void walksTheThreeFilesIntoThreeEntries()
    {
        QTemporaryDir dir;
        // The keyboard part sorts first; its "common" is not kept, the mouse part's is.
        write(dir.filePath("en.json"), R"({
            "mouse": {
                "common": {"OK": "OK", "Empty": ""},
                "update": {"Ver": "Version"},
                "zz": {"Stray": "stays in update"},
                "key": {"KeyOptions": [
                    {"value": "0x01", "label": "Left", "children": [{"value": "0x02", "label": "Right"}]}
                ]},
                "light": {"LightModeOptions": [{"value": 3, "option": "Breath"}, {"value": "4", "option": "Quoted"}],
                          "receiverStatusList": [{"option": "Link", "info": "Linked"}, {"option": "Low", "info": "Battery"}]}
            },
            "keyboard": {"common": {"OK": "keyboard ok"}, "update": {"Ver": "Keyboard version"}}
        })");
        // One key is enough to show that the second file fills index 1 without touching index 0.
        write(dir.filePath("zh-CN.json"), R"({"mouse": {"common": {"OK": "确定"}}})");
        // zh-TW.json missing entirely.
        LanguageLoader loader;
        loader.LoadLanguageTexts(dir.path());

        // A missing file still takes its place: the table has three entries and index 2 is empty,
        // so a language index keeps its meaning whichever files exist.
        QCOMPARE(common.size(), 3);
        QCOMPARE(languageText(common, "OK", 0), QString("OK"));
        QCOMPARE(languageText(common, "OK", 1), QString("确定"));
        QCOMPARE(languageText(common, "OK", 2), QString());
        // A member with an empty text is not stored at all, so contains is checked here;
        // languageText would return an empty string either way.
        QVERIFY(!common[0].contains("Empty"));
        QCOMPARE(languageText(update, "Ver", 0), QString("Version"));
        // "zz" is no known section, so it does not switch the walk. In name order it comes right
        // after "update", and its text therefore lands there.
        QCOMPARE(languageText(update, "Stray", 0), QString("stays in update"));
        // The same section name goes to a different table for each part: the keyboard's "update"
        // has its own, while the mouse's goes to update.
        QCOMPARE(languageText(keyboardUpdate, "Ver", 0), QString("Keyboard version"));
        QCOMPARE(languageText(KeyOptions, "0x01", 0), QString("Left"));
        // Children are flattened into the same table as their parent, so 0x02 is found without
        // going through 0x01.
        QCOMPARE(languageText(KeyOptions, "0x02", 0), QString("Right"));
        QCOMPARE(languageText(LightModeOptions, "3", 0), QString("Breath"));
        // Only a JSON number counts as a numeric key. The quoted "4" reads as 0, so "Quoted" is
        // stored under "0" and not under "4".
        QCOMPARE(languageText(LightModeOptions, "0", 0), QString("Quoted"));
        QCOMPARE(receiverStatusList.size(), 3);
        QCOMPARE(receiverStatusList[0].size(), 2);
        // Each status is a pair in file order, with the info text second: index 1 is the "Low"
        // item, whose info is "Battery".
        QCOMPARE(receiverStatusList[0][1].second, QString("Battery"));
        QCOMPARE(receiverStatusList[2].size(), 0);
    }

    // The start-up load on its own thread: the next load of its folder takes its tables;
    // a load of another folder reads that folder, after the first has finished.
    void preloadIsTakenByTheNextLoadOfItsFolder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        write(first.filePath("en.json"), R"({"mouse": {"common": {"OK": "first"}}})");
        write(second.filePath("en.json"), R"({"mouse": {"common": {"OK": "second"}}})");

        LanguageLoader::PreloadLanguageTexts(first.path());
        // The loader object here is a temporary, different from any that did the preload, so the
        // preloaded tables are held outside the instance.
        LanguageLoader().LoadLanguageTexts(first.path());
        QCOMPARE(common.size(), 3);
        QCOMPARE(languageText(common, "OK", 0), QString("first"));

        // Taken once: a later load reads the files again.
        write(first.filePath("en.json"), R"({"mouse": {"common": {"OK": "edited"}}})");
        // The file changed after the preload was taken. Reading "edited" proves the tables come
        // from disk now; a preload kept for reuse would still give "first".
        LanguageLoader().LoadLanguageTexts(first.path());
        QCOMPARE(languageText(common, "OK", 0), QString("edited"));

        LanguageLoader::PreloadLanguageTexts(first.path());
        // The pending preload is for the other folder, so its tables must neither be taken nor
        // overwrite these. Three entries and the text "second" show that the two loads did not
        // mix.
        LanguageLoader().LoadLanguageTexts(second.path());
        QCOMPARE(common.size(), 3);
        QCOMPARE(languageText(common, "OK", 0), QString("second"));
    }

    // Whole numbers outside the 64-bit range read as 0 like any other unusable key.
    void numericKeysOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("1e300") << QByteArray("1e300") << "0";
        QTest::newRow("-1e300") << QByteArray("-1e300") << "0";
        // The largest signed 64-bit value is 9223372036854775807, so this is one too high and
        // reads as 0. The next row is exactly the smallest value and keeps its key.
        QTest::newRow("2^63") << QByteArray("9223372036854775808") << "0";
        QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << "-9223372036854775808";
        // A fraction is not cut down to 2; it counts as unusable and becomes 0.
        QTest::newRow("fraction") << QByteArray("2.5") << "0";
        QTest::newRow("in range") << QByteArray("4096") << "4096";
    }
    void numericKeysOutOfRange()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, key);
        QTemporaryDir dir;
        // The value is spliced in without quotes, so the JSON parser sees a number. With quotes
        // each row would test the text case instead.
        write(dir.filePath("en.json"),
            R"({"mouse": {"light": {"LightModeOptions": [{"value": )" + value + R"(, "option": "Mode"}]}}})");
        LanguageLoader().LoadLanguageTexts(dir.path());
        QCOMPARE(LightModeOptions.size(), 3);
        // Comparing the whole key list also shows that no second key was stored beside the
        // expected one.
        QCOMPARE(LightModeOptions[0].keys(), QStringList { key });
        QCOMPARE(languageText(LightModeOptions, key, 0), QString("Mode"));
    }

    // Part and section follow member names wherever they stand, in name order, and are
    // not restored when an object ends. Expected: "key=text" of common, then of home.
    void namesDeepInsideSwitchTheWalk_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("common");
        QTest::addColumn<QStringList>("home");
        // The name "home" switches the section even though it holds a text and not an object. The
        // switch comes before the text is stored, so "home=switch" is already in home, and "z"
        // follows it there.
        QTest::newRow("section name")
            << QByteArray(R"({"mouse": {"common": {"a": "A", "home": "switch", "z": "Z"}}})")
            << QStringList { "a=A" } << QStringList { "home=switch", "z=Z" };
        // "keyboard" leaves the mouse part (its common is not kept) until "mouse" comes back.
        QTest::newRow("part names") << QByteArray(
            R"({"mouse": {"common": {"a": "A", "keyboard": "k", "m": "M", "mouse": "back", "z": "Z"}}})")
                                    << QStringList { "a=A", "mouse=back", "z=Z" } << QStringList {};
        // "keyboard" inside common leaves the mouse part, and the end of common does not bring it
        // back. The "home" section that follows is then walked outside the mouse part, and "H" is
        // dropped.
        QTest::newRow("part stays switched into the next section")
            << QByteArray(R"({"mouse": {"common": {"a": "A", "keyboard": "k"}, "home": {"h": "H"}}})")
            << QStringList { "a=A" } << QStringList {};
    }
    void namesDeepInsideSwitchTheWalk()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, common);
        QFETCH(QStringList, home);
        QTemporaryDir dir;
        write(dir.filePath("en.json"), json);
        LanguageLoader().LoadLanguageTexts(dir.path());
        // Lists the English entry only, in the table's iteration order. The expected lists must be
        // in that order too, since QCOMPARE on string lists compares position by position.
        auto entries = [](const LanguageTable &table) {
            QStringList list;
            for (auto it = table[0].begin(); it != table[0].end(); ++it)
                list << it.key() + "=" + it.value();
            return list;
        };
        // The fetched lists common and home hide the tables of the same name, so the tables need
        // their namespace here.
        QCOMPARE(entries(LanguageTables::common), common);
        QCOMPARE(entries(LanguageTables::home), home);
    }

    void brokenFilesLeaveEmptyTables_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("malformed") << QByteArray("{\"mouse\": {\"common\": ");
        // This is valid JSON, but its root is not an object, so there are no part names to walk.
        QTest::newRow("array root") << QByteArray("[{\"value\": 1, \"option\": \"x\"}]");
        QTest::newRow("empty") << QByteArray();
    }
    void brokenFilesLeaveEmptyTables()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        write(dir.filePath("en.json"), content);
        LanguageLoader().LoadLanguageTexts(dir.path());
        // No language has a usable file here, yet the three entries are still made, so lookups by
        // index find an empty text.
        QCOMPARE(common.size(), 3);
        QCOMPARE(languageText(common, "OK", 0), QString());
    }

    // The already-running notice walks a file into a table of its own: the mouse part's
    // sections only, the main tables untouched, the walk state kept from file to file.
    void ownTableLeavesTheMainTablesAlone()
    {
        QTemporaryDir dir;
        write(dir.filePath("en.json"), R"({"mouse": {"common": {"OK": "main"}, "key": {"KeyOptions": [
            {"value": "0x01", "label": "Left"}]}}})");
        LanguageLoader().LoadLanguageTexts(dir.path());

        write(dir.filePath("own.json"), R"({
            "keyboard": {"update": {"Ver": "keyboard"}},
            "mouse": {"common": {"OK": "own", "Empty": ""}, "key": {"KeyOptions": [
                {"value": "0x01", "label": "Changed"}]}}
        })");
        // No part name: only a walk still in the mouse part takes the text.
        write(dir.filePath("after.json"), R"({"home": {"OnRun": "carried"}})");
        // One loader reads both files below, because the current part is kept in the object. A new
        // loader for the second file would lose it.
        LanguageLoader walk;
        LanguageSectionTexts texts;
        walk.ReadSectionTexts(dir.filePath("own.json"), &texts);
        // The keyboard's "update" is dropped for its part, and the KeyOptions list adds no
        // section, which leaves "common" alone.
        QCOMPARE(texts.keys(), QStringList { "common" });
        QCOMPARE(texts["common"], (QMap<QString, QString> { { "OK", "own" } }));
        QCOMPARE(languageText(common, "OK", 0), QString("main"));
        QCOMPARE(languageText(KeyOptions, "0x01", 0), QString("Left"));

        LanguageSectionTexts after;
        // own.json ended in the mouse part, since "mouse" sorts after "keyboard". That part still
        // holds here, so "home" is accepted although this file names no part.
        walk.ReadSectionTexts(dir.filePath("after.json"), &after);
        QCOMPARE(after["home"]["OnRun"], QString("carried"));
        LanguageSectionTexts fresh;
        // A new loader starts outside the mouse part, so the same file gives nothing.
        LanguageLoader().ReadSectionTexts(dir.filePath("after.json"), &fresh);
        QVERIFY(fresh.isEmpty());
    }

    void outOfRangeLanguageReadsAsEnglish()
    {
        // Reads the Language folder beside the test program, which must be there for this test to
        // pass.
        LanguageLoader().LoadLanguageTexts(QCoreApplication::applicationDirPath() + "/Language");
        QCOMPARE(languageText(common, "OK", 7), languageText(common, "OK", 0));
        QCOMPARE(languageText(common, "OK", -1), languageText(common, "OK", 0));
        // Without this check the two comparisons above would also pass on empty texts, for example
        // when the folder is missing.
        QVERIFY(!languageText(common, "OK", 0).isEmpty());
    }

    // Qt's own texts follow the language, and go back to Qt's English.
    void qtTextsFollowTheLanguage()
    {
        // Lambdas, because translate looks the text up at the moment of the call; a stored string
        // would not follow a change of language.
        auto colourTitle = [] { return QCoreApplication::translate("QColorDialog", "Select Color"); };
        auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
        UseQtTranslations(1);
        const QString simplified = colourTitle();
        QCOMPARE(cancel(), QStringLiteral("取消"));
        UseQtTranslations(2);
        const QString traditional = colourTitle();
        UseQtTranslations(0);
        QCOMPARE(colourTitle(), QStringLiteral("Select Color"));
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
        // Both Chinese titles must differ from the English source and from each other, so a
        // missing translation or one shared by both languages fails. The message prints the two
        // texts.
        QVERIFY2(simplified != QLatin1String("Select Color") && traditional != QLatin1String("Select Color")
                && simplified != traditional,
            qPrintable(simplified + " / " + traditional));
        UseQtTranslations(7);
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
    }

    void labelsFileKeepsCompanyRecords_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("shipped order") << QByteArray(
            "<Profile><English><CompanyName>N</CompanyName><CompanyNameCn>C</CompanyNameCn>"
            "<CompanyWebcn>wc</CompanyWebcn><CompanyWeben>we</CompanyWeben></English></Profile>")
                                       << QList<QStringList> { { "N", "C", "wc", "we" } };
        // The texts keep the order of the document and are not sorted into fixed places by element
        // name.
        QTest::newRow("document order") << QByteArray(
            "<Profile><English><CompanyWebcn>wc</CompanyWebcn><CompanyName>N</CompanyName>"
            "<CompanyNameCn>C</CompanyNameCn><CompanyWeben>we</CompanyWeben></English></Profile>")
                                        << QList<QStringList> { { "wc", "N", "C", "we" } };
        // Each CompanyWeben completes a record from the texts gathered so far, and the gathering
        // goes on within the same English element. The first gives N, a; the second adds b and
        // gives N, a, b.
        QTest::newRow("two records") << QByteArray(
            "<Profile><English><CompanyName>N</CompanyName><CompanyWeben>a</CompanyWeben>"
            "<CompanyWeben>b</CompanyWeben></English></Profile>")
                                     << QList<QStringList> { { "N", "a" }, { "N", "a", "b" } };
        // The CompanyWeben inside Other must neither add "no" nor complete a record, which would
        // give two records instead of one.
        QTest::newRow("unknown element skipped whole") << QByteArray(
            "<Profile><DialogChange><label>x</label><label>y</label></DialogChange>"
            "<English><CompanyName>N</CompanyName><Other><CompanyWeben>no</CompanyWeben></Other>"
            "<CompanyWeben>we</CompanyWeben></English></Profile>")
                                                       << QList<QStringList> { { "N", "we" } };
        QTest::newRow("not a labels file")
            << QByteArray("<Labels><English><CompanyWeben>we</CompanyWeben></English></Labels>")
            << QList<QStringList> {};
        QTest::newRow("only page elements") << QByteArray(
            "<Profile><DialogChange><label>x</label></DialogChange><InportFail><label>l</label>"
            "</InportFail></Profile>") << QList<QStringList> {};
        QTest::newRow("malformed") << QByteArray("<Profile><English><CompanyName>N</CompanyWeben>")
                                   << QList<QStringList> {};
        // The stray element stops the reading inside CompanyName, so the CompanyWeben that would
        // complete the record is never reached.
        QTest::newRow("nested element in a text child ends reading") << QByteArray(
            "<Profile><English><CompanyName>N<b/></CompanyName><CompanyWeben>we</CompanyWeben>"
            "</English></Profile>") << QList<QStringList> {};
        // A hundred thousand levels in under a megabyte; the reader must not follow them
        // down the stack, and what follows the nesting is still read.
        const int depth = 100000;
        // Each level takes 3 bytes to open and 4 to close, so 100000 levels make 700000 bytes.
        const QByteArray deep = QByteArray("<d>").repeated(depth) + QByteArray("</d>").repeated(depth);
        const QByteArray record
            = "<English><CompanyName>N</CompanyName><CompanyWeben>we</CompanyWeben></English>";
        QTest::newRow("deep nesting in the profile") << "<Profile><Page>" + deep + "</Page>" + record
                + "</Profile>" << QList<QStringList> { { "N", "we" } };
        // The same nesting one level further in, among the company texts, where unknown elements
        // have to be skipped as well.
        QTest::newRow("deep nesting in the company element") << "<Profile><English><Other>" + deep
                + "</Other><CompanyName>N</CompanyName>"
                  "<CompanyWeben>we</CompanyWeben></English></Profile>"
                                                             << QList<QStringList> { { "N", "we" } };
        QTest::newRow("deep nesting never closed")
            << "<Profile><Page>" + QByteArray("<d>").repeated(depth) << QList<QStringList> {};
    }
    void labelsFileKeepsCompanyRecords()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QList<QStringList>, expected);
        QTemporaryDir dir;
        write(dir.filePath("Net.xml"), xml);
        // Both lists are global and shared by the rows. Clearing them keeps an earlier row's
        // records out of the rows that expect none.
        CompanyInfo.clear();
        CompanyNameTraditional.clear();
        LabelsFile::Read(dir.filePath("Net.xml"));
        QCOMPARE(CompanyInfo, expected);
        // The two lists run in parallel, so a record's index also finds its traditional name. The
        // sizes must agree even when nothing was read.
        QCOMPARE(CompanyNameTraditional.size(), CompanyInfo.size());
    }

    // The traditional name stands beside its record: the four items keep their places,
    // and a record without one has an empty name.
    void labelsFileKeepsTheTraditionalNameBeside()
    {
        QTemporaryDir dir;
        write(dir.filePath("Net.xml"),
            "<Profile><English><CompanyName>N</CompanyName><CompanyNameCn>C</CompanyNameCn>"
            "<CompanyNameTw>T</CompanyNameTw><CompanyWebcn>wc</CompanyWebcn><CompanyWeben>we</CompanyWeben>"
            "</English><English><CompanyName>M</CompanyName><CompanyWeben>w</CompanyWeben></English></Profile>");
        CompanyInfo.clear();
        CompanyNameTraditional.clear();
        LabelsFile::Read(dir.filePath("Net.xml"));
        // T is absent from the first record, so items after it do not shift. The second English
        // element starts a new record and takes nothing over from the first.
        QCOMPARE(CompanyInfo, (QList<QStringList> { { "N", "C", "wc", "we" }, { "M", "w" } }));
        // The second name is empty: T must not carry over to a record that has none of its own.
        QCOMPARE(CompanyNameTraditional, (QStringList { "T", QString() }));
    }
};

// Creates a QCoreApplication and no GUI application, so no display is needed; applicationDirPath
// and the translation lookups depend on that object.
QTEST_GUILESS_MAIN(TestLanguageLoader)
#include "tst_languageloader.moc"
