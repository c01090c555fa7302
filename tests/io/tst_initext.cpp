// INI text read and written as the settings stores have always kept it: the same
// answers as Qt's own INI reader for text and lists, and files it reads back.
#include "io/IniText.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestIniText : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // What Qt's INI reader makes of the same file, as items.
    QStringList qtItems(const QByteArray &file, const QString &key, bool utf8)
    {
        // A file name of its own each time: Qt keeps what it read of a path.
        static int calls = 0;
        const QString path = dir.filePath(QStringLiteral("qt%1.ini").arg(++calls));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(file);
        out.close();
        QSettings settings(path, QSettings::IniFormat);
        if (utf8)
            settings.setIniCodec("UTF-8");
        const QVariant value = settings.value(key);
        return value.type() == QVariant::StringList ? value.toStringList() : QStringList { value.toString() };
    }

private slots:
    void readsValuesAsQtDoes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QByteArray("v=abc");
        QTest::newRow("spaces around") << QByteArray("v=  a b  ");
        QTest::newRow("list") << QByteArray("v=1, 2 ,3");
        QTest::newRow("trailing comma") << QByteArray("v=1,");
        QTest::newRow("quoted comma") << QByteArray("v=\"210,1,5,6\"");
        QTest::newRow("quoted spaces") << QByteArray("v=\" a \"");
        QTest::newRow("escapes") << QByteArray("v=a\\tb\\\\c\\\"d\\x41\\101");
        QTest::newRow("utf-8") << QByteArray("v=\xc3\xa9t\xc3\xa9");
        QTest::newRow("doubled at") << QByteArray("v=@@x");
        QTest::newRow("equals in value") << QByteArray("v=a=b");
        QTest::newRow("crlf") << QByteArray("v=abc\r\n");
        QTest::newRow("empty") << QByteArray("v=");
    }
    void readsValuesAsQtDoes()
    {
        QFETCH(QByteArray, line);
        const QByteArray file = "[G]\n" + line + "\n";
        const IniText ini = IniText::parse(file, true);
        QCOMPARE(ini.items(QStringLiteral("G"), QStringLiteral("v")).value_or(QStringList { "<missing>" }),
            qtItems(file, QStringLiteral("G/v"), true));
    }

    // Typed values are never decoded: they read as missing, like a key that is absent,
    // and a later write keeps them as they stand.
    void typedValuesReadAsMissing_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("huge list") << QByteArray("@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)");
        QTest::newRow("rect") << QByteArray("@Rect(1 2 3 4)");
        QTest::newRow("invalid") << QByteArray("@Invalid()");
        QTest::newRow("in a list") << QByteArray("a, @Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)");
    }
    void typedValuesReadAsMissing()
    {
        QFETCH(QByteArray, value);
        IniText ini = IniText::parse("[G]\nt=" + value + "\nk=kept\n", true);
        QVERIFY(!ini.items(QStringLiteral("G"), QStringLiteral("t")));
        QCOMPARE(ini.text(QStringLiteral("G"), QStringLiteral("t")), QString());
        QCOMPARE(ini.text(QStringLiteral("G"), QStringLiteral("k")), QStringLiteral("kept"));
        ini.setText(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("new"));
        QVERIFY(ini.serialize().contains("t=" + value + "\n"));
    }

    // What we write, Qt's reader reads back unchanged, in both layouts: UTF-8 for our
    // INI files, Latin-1 with escapes for the registry's.
    void writtenTextsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");
        for (const bool utf8 : { true, false }) {
            const char *layout = utf8 ? "utf-8" : "latin-1";
            QTest::addRow("%s plain", layout) << QStringLiteral("v2.03") << utf8;
            QTest::addRow("%s record", layout) << QStringLiteral("211,8,23,4") << utf8;
            QTest::addRow("%s at sign", layout) << QStringLiteral("@Variant(x)") << utf8;
            QTest::addRow("%s spaces", layout) << QStringLiteral(" a; b ") << utf8;
            QTest::addRow("%s controls", layout) << QStringLiteral("a\nb\t\"c\\\x01" "1") << utf8;
            QTest::addRow("%s non-ascii", layout) << QStringLiteral("\u00e9\u4e2d") << utf8;
            QTest::addRow("%s beyond the basic plane", layout) << QString::fromUtf8("a\xf0\x9f\x8e\xae\xf3\xb3\x9e\x91") << utf8;
            QTest::addRow("%s lone surrogates", layout) << QString(QChar(0xD83C)) + QStringLiteral("x") + QChar(0xDFAE) << utf8;
        }
    }
    void writtenTextsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        IniText ini = IniText::parse("[G]\nother=1\n", utf8);
        ini.setText(QStringLiteral("G"), QStringLiteral("v"), text);
        ini.setText(QString(), QStringLiteral("top"), text);
        const QByteArray file = ini.serialize();
        QCOMPARE(qtItems(file, QStringLiteral("G/v"), utf8), QStringList { text });
        QCOMPARE(qtItems(file, QStringLiteral("top"), utf8), QStringList { text });
        const IniText again = IniText::parse(file, utf8);
        QCOMPARE(again.text(QStringLiteral("G"), QStringLiteral("v")), text);
        QCOMPARE(again.text(QString(), QStringLiteral("top")), text);
        QCOMPARE(again.text(QStringLiteral("G"), QStringLiteral("other")), QStringLiteral("1"));
    }

    // Texts mixed from the pieces that need care (separators, quotes, escapes, controls,
    // hex digits after an escape, characters of every width and lone surrogates), many
    // keys to a file, in both layouts: each reads back as written, by us and by Qt.
    void mixedTextsReadBack()
    {
        const QStringList pieces { "a", "0", "f", "x", " ", ",", ";", "=", "\"", "\\", "@", "\n", "\t",
            QString(QChar(1)), QString(QChar(0)), QString(QChar(0x7f)), QStringLiteral("\u00e9"),
            QStringLiteral("\u4e2d"), QString::fromUtf8("\xf0\x9f\x8e\xae"), QString(QChar(0xD83C)),
            QString(QChar(0xDFAE)), "[", "]", "%" };
        QRandomGenerator random(41);
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < 40 && clock.elapsed() < 5000; ++round) {
            const bool utf8 = round % 2 == 0;
            IniText ini = IniText::parse(QByteArray(), utf8);
            QStringList texts;
            for (int k = 0; k < 50; ++k) {
                QString text;
                const int length = int(random.bounded(8));
                for (int i = 0; i < length; ++i)
                    text += pieces.at(int(random.bounded(pieces.size())));
                texts.append(text);
                ini.setText(QStringLiteral("G%1").arg(k % 3), QStringLiteral("k%1").arg(k), text);
            }
            const QByteArray file = ini.serialize();
            const IniText again = IniText::parse(file, utf8);
            for (int k = 0; k < texts.size(); ++k) {
                const QString group = QStringLiteral("G%1").arg(k % 3);
                const QString key = QStringLiteral("k%1").arg(k);
                QCOMPARE(again.text(group, key), texts.at(k));
                // Qt's reader makes a list of a text with a comma, as it does of ours.
                const QStringList qt = qtItems(file, group + QLatin1Char('/') + key, utf8);
                QCOMPARE(qt.join(QLatin1Char(',')), texts.at(k));
            }
        }
    }

    // U+FEFF is written as it is in UTF-8 (Qt's own reader drops it where a run of
    // plain bytes starts, after an escape too): we read it back wherever it stands.
    void writtenMarksReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << QStringLiteral("\ufeffb");
        QTest::newRow("after an escape") << QStringLiteral("a\r\ufeffb");
        QTest::newRow("after a quote") << QStringLiteral("\"\ufeff");
    }
    void writtenMarksReadBack()
    {
        QFETCH(QString, text);
        IniText ini = IniText::parse("[G]\nother=1\n", true);
        ini.setText(QStringLiteral("G"), QStringLiteral("v"), text);
        const IniText again = IniText::parse(ini.serialize(), true);
        QCOMPARE(again.text(QStringLiteral("G"), QStringLiteral("v")), text);
        QCOMPARE(again.text(QStringLiteral("G"), QStringLiteral("other")), QStringLiteral("1"));
    }

    // A mark (EF BB BF) inside a file is a character of the key or value it stands in,
    // after an escape, a "%XX" or a line's start alike; only the file's first is dropped.
    void marksInsideTheFileRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("value after an escape") << QByteArray("[G]\nk=a\\r\xEF\xBB\xBFz\n")
                                               << QStringLiteral("k") << QStringLiteral("a\r\ufeffz");
        QTest::newRow("value first") << QByteArray("[G]\nk=\xEF\xBB\xBFz\n") << QStringLiteral("k")
                                     << QStringLiteral("\ufeffz");
        QTest::newRow("list item") << QByteArray("[G]\nk=a,\xEF\xBB\xBFz\n") << QStringLiteral("k")
                                   << QStringLiteral("a,\ufeffz");
        QTest::newRow("key after %XX")
            << QByteArray("[G]\nk%41\xEF\xBB\xBFz=v\n") << QStringLiteral("kA\ufeffz") << QStringLiteral("v");
        QTest::newRow("key after %UXXXX") << QByteArray("[G]\n%U4E2D\xEF\xBB\xBF=v\n")
                                          << QStringLiteral("\u4e2d\ufeff") << QStringLiteral("v");
        QTest::newRow("file's mark") << QByteArray("\xEF\xBB\xBF[G]\nk=v\n") << QStringLiteral("k")
                                     << QStringLiteral("v");
    }
    void marksInsideTheFileRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const IniText ini = IniText::parse(file, true);
        QCOMPARE(ini.groups(), QStringList { "G" });
        QCOMPARE(ini.text(QStringLiteral("G"), key), value);
    }

    // Backslashes at a line's end: an escaped one ends the line, a lone one would join
    // the next. A key written after such a value must read back.
    void rewrittenFileKeepsEveryKey_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("escaped backslash at the line end") << QByteArray("[G]\nx=a\\\\\n");
        QTest::newRow("lone backslash before blanks") << QByteArray("[G]\nx=a\\ \n");
        QTest::newRow("lone backslash at the file's end") << QByteArray("[G]\nx=a\\");
        QTest::newRow("continued line") << QByteArray("[G]\nx=a\\\nb\n");
    }
    void rewrittenFileKeepsEveryKey()
    {
        QFETCH(QByteArray, file);
        IniText ini = IniText::parse(file, true);
        const QString x = ini.text(QStringLiteral("G"), QStringLiteral("x"));
        ini.setText(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("v"));
        const IniText again = IniText::parse(ini.serialize(), true);
        QCOMPARE(again.text(QStringLiteral("G"), QStringLiteral("k")), QStringLiteral("v"));
        QCOMPARE(again.text(QStringLiteral("G"), QStringLiteral("x")), x);
    }

    // A change moves the entries after it: every key still reads its own text at once,
    // on the same object, as a change and a lookup in one update do.
    void changedTextsReadBackAtOnce()
    {
        IniText ini = IniText::parse("[G]\na=1\nb=2\nc=3\n", true);
        ini.setText(QStringLiteral("G"), QStringLiteral("a"), QStringLiteral("x"));
        QCOMPARE(ini.text(QStringLiteral("G"), QStringLiteral("a")), QStringLiteral("x"));
        QCOMPARE(ini.text(QStringLiteral("G"), QStringLiteral("b")), QStringLiteral("2"));
        QCOMPARE(ini.text(QStringLiteral("G"), QStringLiteral("c")), QStringLiteral("3"));
        ini.remove(QStringLiteral("G"), QStringLiteral("b"));
        QVERIFY(!ini.contains(QStringLiteral("G"), QStringLiteral("b")));
        QCOMPARE(ini.text(QStringLiteral("G"), QStringLiteral("a")), QStringLiteral("x"));
        QCOMPARE(ini.text(QStringLiteral("G"), QStringLiteral("c")), QStringLiteral("3"));
    }

    void groupsAndRemoval()
    {
        IniText ini = IniText::parse("[General]\ntop=1\n[Option]\na=1\n[Drive1]\nb=2\n[Empty]\n", true);
        QCOMPARE(ini.groups(), (QStringList { "Option", "Drive1" }));
        QCOMPARE(ini.text(QString(), QStringLiteral("top")), QStringLiteral("1"));
        ini.remove(QStringLiteral("Option"), QStringLiteral("a"));
        QVERIFY(!ini.contains(QStringLiteral("Option"), QStringLiteral("a")));
        QCOMPARE(ini.groups(), QStringList { "Drive1" });
    }
};

QTEST_GUILESS_MAIN(TestIniText)
#include "tst_initext.moc"
