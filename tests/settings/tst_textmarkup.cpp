// Texts of the language files and Net.xml keep only the markup a text may need.
#include "core/settings/LabelsFile.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/TextMarkup.h"

#include "BuildSpeed.h"
#include "CpuTime.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class TestTextMarkup : public QObject
{
    Q_OBJECT

    static QString nestedTables(int depth)
    {
        return QString("<table><tr><td>").repeated(depth) + "deep" + QString("</td></tr></table>").repeated(depth);
    }

private slots:
    void onlyLineBreaksAndColourStay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Save & close" << "Save & close";
        QTest::newRow("less than") << "a < b > c" << "a < b > c";
        QTest::newRow("line breaks") << "one<br>two<BR/>three<br />" << "one<br>two<br>three<br>";
        QTest::newRow("colour") << "<font color=\"#ff0000\">red</font> <font color=red>x</FONT>"
                                << "<font color=\"#ff0000\">red</font> <font color=\"red\">x</font>";
        QTest::newRow("nested tables") << nestedTables(300) << "deep";
        QTest::newRow("picture from a path") << "a<img src=file:///dev/zero>b" << "ab";
        QTest::newRow("font with more than colour") << "<font size=99 color=red>x</font>" << "x</font>";
        QTest::newRow("colour that is not one") << "<font color=\"url(x)\">x" << "x";
        QTest::newRow("unclosed tag") << "a<table b" << "atable b";
        QTest::newRow("link") << "<a href=\"file:///etc\">x</a>" << "x";
    }
    void onlyLineBreaksAndColourStay()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(TextMarkup::limit(text), shown);
    }

    // The texts the loaders hand to the pages are already limited: a label shows the
    // deep table text as a word.
    void loadedTextsAreLimited()
    {
        QTemporaryDir dir;
        QFile json(dir.filePath("en.json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(QStringLiteral("{\"mouse\":{\"common\":{\"tip\":\"%1\"}}}").arg(nestedTables(300)).toUtf8());
        json.close();
        LanguageSectionTexts texts;
        LanguageLoader().ReadSectionTexts(json.fileName(), &texts);
        QCOMPARE(texts.value("common").value("tip"), QStringLiteral("deep"));

        QFile xml(dir.filePath("Net.xml"));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write("<Profile><English><CompanyName>&lt;img src=file:///dev/zero&gt;Name</CompanyName>"
                  "<CompanyWeben>https://x.example</CompanyWeben></English></Profile>");
        xml.close();
        CompanyInfo.clear();
        LabelsFile::Read(xml.fileName());
        QVERIFY(!CompanyInfo.isEmpty());
        QVERIFY2(!CompanyInfo.first().join(' ').contains("<img"), qPrintable(CompanyInfo.first().join(' ')));

        QLabel label(texts.value("common").value("tip"));
        QVERIFY(label.sizeHint().isValid());
    }

    // A text as long as the files the loaders take, every tag of it left open: the
    // start-up waits for these loads, so they must not take longer than any other file.
    void unclosedTagsLoadAtOnce()
    {
        QTemporaryDir dir;
        const int tags = int(LabelsFile::MaxFileBytes / 2) - 100;
        const QByteArray open = QByteArray("<a").repeated(tags);
        QFile json(dir.filePath("en.json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write("{\"mouse\":{\"common\":{\"tip\":\"" + open + "\"}}}");
        json.close();
        QFile xml(dir.filePath("Net.xml"));
        QVERIFY(xml.open(QIODevice::WriteOnly));
        const int escapedTags = int(LabelsFile::MaxFileBytes / 5) - 100;
        xml.write("<Profile><English><CompanyName>" + QByteArray("&lt;a").repeated(escapedTags)
            + "</CompanyName><CompanyWeben>w</CompanyWeben></English></Profile>");
        xml.close();
        QVERIFY(json.size() <= LanguageLoader::MaxLanguageFileBytes);
        QVERIFY(xml.size() > LabelsFile::MaxFileBytes / 2 && xml.size() <= LabelsFile::MaxFileBytes);

        CompanyInfo.clear();
        // Counted in this thread's CPU time, where the loading runs: the wall clock grows
        // with a busy machine's load and would measure that.
        const qint64 start = threadCpuNs();
        LanguageLoader().LoadLanguageTexts(dir.path());
        const qint64 took = (threadCpuNs() - start) / 1000000;
        QCOMPARE(languageText(LanguageTables::common, "tip", 0), QString("a").repeated(tags));
        QCOMPARE(CompanyInfo.value(0).value(0), QString("a").repeated(escapedTags));
        QVERIFY2(took < 10000 * SlowBuildFactor, qPrintable(QString("loading took %1 ms of CPU").arg(took)));
    }
};

QTEST_MAIN(TestTextMarkup)
#include "tst_textmarkup.moc"
