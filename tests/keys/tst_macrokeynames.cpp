/*
 * Checks that macro key names, HID code texts, device usages, virtual keys and mouse-button masks
 * translate into one another as the macro code expects. Table rows travel from virtual key to name
 * to code text and back, then from device usage to name to a stored macro event. Literal rows pin
 * down the cases where these lookups disagree. The shared state is the global mouseButtonNames:
 * init() empties it before each test row, and the language test fills it through
 * SetMouseButtonNames() before it looks up any button.
 */
#include "core/codecs/KeyTable.h"
#include "core/codecs/MacroKeyNames.h"
#include "core/hub/Globals.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageLoader.h"

#include <QTest>
#include <cstring>

// Lets a whole KeyTableRow travel as a test column; addColumn and QFETCH need the type known to
// the meta-type system.
Q_DECLARE_METATYPE(KeyTableRow)

namespace
{
MacroRecord zeroRecord()
{
    // Cleared as raw bytes because later checks compare the record's memory, not its fields, so
    // stray bytes would show up as differences.
    MacroRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}
} // namespace

// The names macro steps use: every key of the table through every lookup, the
// lookups' quirks, and the mouse-button names that follow the language.
class TestMacroKeyNames : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        for (QString &name : mouseButtonNames)
            name.clear();
    }

    void everyKeyRoundTrips_data()
    {
        QTest::addColumn<KeyTableRow>("row");
        const QVector<KeyTableRow> &rows = KeyTable::rows();
        // Pins the table's size: adding or removing a key means changing this number too.
        QCOMPARE(rows.size(), 104);
        for (const KeyTableRow &row : rows)
            QTest::newRow(qPrintable(QStringLiteral("vk %1 '%2'").arg(row.virtualKey).arg(row.name))) << row;
    }
    void everyKeyRoundTrips()
    {
        QFETCH(KeyTableRow, row);
        const QString kindText = row.kind == KeyTableRow::Modifier ? "0" : "1";
        // Builds the exact spelling the lookups match: code 10 becomes "0x0a", then "0X0A" in
        // upper case, then "0x0A" once the prefix is restored.
        const QString codeText
            = QStringLiteral("0x%1").arg(row.code, 2, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");

        // The hook's code gives the name; the file's texts give it back.
        const std::optional<QString> fromVk = VirtualKeyToKeyName(row.virtualKey);
        QVERIFY(fromVk.has_value());
        QCOMPARE(*fromVk, row.name);
        // This holds for a row only if its name leads to its own code, so two rows with different
        // codes cannot share a name.
        QCOMPARE(KeyNameToHidCode(row.name), QStringList({ codeText, kindText }));
        QCOMPARE(HidCodeToKeyName(codeText, kindText.toInt()), row.name);

        // Device usage and kind survive name and back.
        const QString fromDevice = HidUsageToKeyName(row.code, row.kind);
        QCOMPARE(fromDevice, row.name);
        MacroRecord record = zeroRecord();
        KeyNameToMacroEvent(fromDevice, 7, 3, record);
        QCOMPARE(int(record.events[3].code), row.code);
        QCOMPARE(int(record.events[3].type), row.kind);
        // Writing event 3 must leave everything before it untouched: 32 bytes ahead of the events
        // plus three events of 8 bytes, 56 zero bytes in all.
        QCOMPARE(
            QByteArray(reinterpret_cast<const char *>(&record), 32 + 3 * 8), QByteArray(32 + 3 * 8, '\0'));
    }

    void quirks_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The lookups run here, while the rows are being built, and not in quirks(). The kind
        // decides between two names for one code: 0x20 is "3" as a key and "RShift" as a modifier.
        QTest::newRow("0x20 keyboard") << HidCodeToKeyName("0x20", 1) << "3";
        QTest::newRow("0x20 modifier") << HidCodeToKeyName("0x20", 0) << "RShift";
        QTest::newRow("0x04 modifier") << HidCodeToKeyName("0x04", 0) << "LAlt";
        QTest::newRow("0x04 kind 2") << HidCodeToKeyName("0x04", 2) << "";
        QTest::newRow("keypad Enter code") << HidCodeToKeyName("0x58", 1) << "";
        // Code texts are matched as exact strings, not parsed as numbers, so the next three
        // spellings of the value 10 find nothing.
        QTest::newRow("0x0A") << HidCodeToKeyName("0x0A", 1) << "G";
        QTest::newRow("lower-case hex") << HidCodeToKeyName("0x0a", 1) << "";
        QTest::newRow("no leading zero") << HidCodeToKeyName("0xA", 1) << "";
        QTest::newRow("blank around") << HidCodeToKeyName(" 0x0A", 1) << "";
        QTest::newRow("empty name code") << HidCodeToKeyName("0x00", 1) << "";
        QTest::newRow("usage 0x40 keyboard") << HidUsageToKeyName(0x40, 1) << "F7";
        QTest::newRow("usage 0x40 modifier") << HidUsageToKeyName(0x40, 0) << "RAlt";
        // Kind 4 still gets the keyboard name for 0x40, while usages 0x01 and 0x02 give modifier
        // names under non-modifier kinds.
        QTest::newRow("usage 0x40 mouse kind") << HidUsageToKeyName(0x40, 4) << "F7";
        QTest::newRow("usage 0x02 keyboard") << HidUsageToKeyName(0x02, 1) << "LShift";
        QTest::newRow("usage 0x01 any kind") << HidUsageToKeyName(0x01, 2) << "LCtrl";
        QTest::newRow("usage 0x04 mouse kind") << HidUsageToKeyName(0x04, 4) << "";
        QTest::newRow("usage 0x10 modifier") << HidUsageToKeyName(0x10, 0) << "RCtrl";
        QTest::newRow("keypad Enter usage") << HidUsageToKeyName(0x58, 1) << "Enter";
        QTest::newRow("usage 0x32") << HidUsageToKeyName(0x32, 1) << "";
        QTest::newRow("usage 0x65") << HidUsageToKeyName(0x65, 1) << "APPs";
        QTest::newRow("name case") << KeyNameToHidCode("a").join(',') << "";
        QTest::newRow("Enter") << KeyNameToHidCode("Enter").join(',') << "0x28,1";
        QTest::newRow("Num0") << KeyNameToHidCode("Num0").join(',') << "0x62,1";
        QTest::newRow("RWin") << KeyNameToHidCode("RWin").join(',') << "0x80,0";
        QTest::newRow("empty name") << KeyNameToHidCode("").join(',') << "0x00,1";
        // Evaluated before init() runs for these rows, so it relies on no earlier test having left
        // button names behind.
        QTest::newRow("no mouse names yet") << HidCodeToKeyName("0x01", 4) << "";
    }
    void quirks()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void virtualKeysOutsideTheTable()
    {
        // Two different answers: key 12 is known but has an empty name, while 255 and 173 are not
        // known at all. Callers have to test the optional before the text.
        QCOMPARE(VirtualKeyToKeyName(12), std::optional<QString>(QString()));
        QCOMPARE(VirtualKeyToKeyName(255), std::nullopt);
        QCOMPARE(VirtualKeyToKeyName(173), std::nullopt); // a media key
    }

    void keypadEnterComesBackAsEnter()
    {
        MacroRecord record = zeroRecord();
        // The trip loses information: usage 0x58 is named "Enter", and that name leads back to the
        // main key's 0x28.
        KeyNameToMacroEvent(HidUsageToKeyName(0x58, 1), 0, 0, record);
        QCOMPARE(int(record.events[0].code), 0x28);
        QCOMPARE(int(record.events[0].type), 1);
    }

    void unknownNameGivesKeyboardKindAndKeepsTheUsage()
    {
        MacroRecord record = zeroRecord();
        // Index 69 is the last of the 70 events, so this also exercises the upper bound.
        KeyNameToMacroEvent("NoSuchKey", 0, 69, record);
        QCOMPARE(int(record.events[69].type), 1);
        QCOMPARE(int(record.events[69].code), 0);
        // An index past the record's 70 events writes nothing.
        const MacroRecord before = record;
        KeyNameToMacroEvent("A", 0, 70, record);
        QVERIFY(std::memcmp(&before, &record, sizeof record) == 0);
    }

    void mouseButtonNamesFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("names"); // masks 1, 2, 4, 8, 16
        QTest::newRow("English") << 0
                                 << QStringList { "Left button", "Right button", "Middle button",
                                        "Back button", "Forward button" };
        QTest::newRow("Simplified") << 1 << QStringList { "左键", "右键", "中键", "后退键", "前进键" };
        QTest::newRow("Traditional") << 2 << QStringList { "左鍵", "右鍵", "中鍵", "後退鍵", "前進鍵" };
    }
    void mouseButtonNamesFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, names);
        // The loader is a temporary, gone after this statement, so any text the next call uses has
        // to live outside it.
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        SetMouseButtonNames(language);
        const int masks[5] = { 1, 2, 4, 8, 16 };
        for (int i = 0; i < 5; ++i) {
            // Two hex digits with a leading zero, as the lookup expects: mask 8 gives "0x08" and
            // mask 16 gives "0x10".
            const QString code = QStringLiteral("0x%1").arg(masks[i], 2, 16, QLatin1Char('0'));
            QCOMPARE(HidCodeToKeyName(code, 4), names[i]);
            QCOMPARE(MouseButtonToName(masks[i]), names[i]);
            QCOMPARE(KeyNameToHidCode(names[i]), QStringList({ code, "4" }));
            MacroRecord record = zeroRecord();
            KeyNameToMacroEvent(names[i], 0, 1, record);
            QCOMPARE(int(record.events[1].type), 4);
            QCOMPARE(int(record.events[1].code), masks[i]);
        }
        // A label of another language names the same button in this one.
        QCOMPARE(CurrentMouseButtonName(language == 0 ? "后退键" : "Back button"), names[3]);
        // A name that is no button label passes through unchanged, so callers may hand in any key
        // name.
        QCOMPARE(CurrentMouseButtonName("A"), QString("A"));
        // Before any language is applied a foreign label names nothing.
        for (QString &name : mouseButtonNames)
            name.clear();
        QCOMPARE(CurrentMouseButtonName(names[3]), names[3]);
        // An unknown name gives an empty list. The empty name must not match one of the cleared
        // button names, which are empty as well.
        QVERIFY(KeyNameToHidCode(CurrentMouseButtonName(names[3])).isEmpty());
        // The empty name stays the keyboard's usage 0.
        QCOMPARE(KeyNameToHidCode(""), QStringList({ "0x00", "1" }));
    }
};

QTEST_GUILESS_MAIN(TestMacroKeyNames)
#include "tst_macrokeynames.moc"
