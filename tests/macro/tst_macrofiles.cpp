/*
 * Checks the macro file functions without any widget: reading and writing the text form, the
 * folder listing, the name rule, and the conversions between steps and the fixed-size MacroRecord.
 * The functions take the folder as an argument, and the tests pass a temporary one or a path
 * inside it. init() empties that folder and resets the shared table of mouse button names before
 * each test. Where damage is possible, a test compares the bytes or the folder's entries as well
 * as the returned result, so a function that reports failure but has changed something still
 * fails.
 */
#include "FileBytes.h"
#include "MacroPageFixture.h"
#include "MacroStepsAppended.h"
#include "core/codecs/MacroKeyNames.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

// Test data travels in QVariants, so MacroSteps must be declared as a metatype before addColumn()
// and QFETCH name it below.
Q_DECLARE_METATYPE(MacroSteps)

using MacroPageFixture::delay;
using MacroPageFixture::press;
using MacroPageFixture::readFile;
using MacroPageFixture::release;
using MacroPageFixture::writeFile;

namespace
{
// The count is given apart from the events so that a record can claim more events than it was
// given. Pass at most MacroRecord::MaxEvents events, since the loop copies as many as there are,
// and a count that fits in a byte.
MacroRecord recordWith(const QVector<KeyEvent> &events, int count)
{
    MacroRecord record;
    // Zeroes the name and the unused events too, so nothing in a record depends on what the stack
    // held.
    std::memset(&record, 0, sizeof record);
    record.eventCount = uint8_t(count);
    for (int i = 0; i < events.size(); ++i)
        record.events[i] = events[i];
    return record;
}

// File moves of a process killed after its first one: every later move does nothing.
MacroFile::MoveFile killedAfterFirstMove()
{
    // The flag lives in the lambda, which is why it is mutable. The first call renames for real
    // and returns the outcome; later calls return false and touch nothing. A case rename needs two
    // moves, so it stops halfway.
    return [moved = false](const QString &from, const QString &to) mutable {
        if (moved)
            return false;
        moved = true;
        return QFile::rename(from, to);
    };
}
} // namespace

// Macro text files: the grammar both ways, whole-file writes, the folder listing,
// the name rule and the conversions between files and device records.
class TestMacroFiles : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The folder itself stays the same throughout; only
    // its contents are removed.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Hidden entries are included because an interrupted rename leaves one. remove() is tried
        // first since it takes a link away without following it, and removeRecursively() then
        // handles real folders.
        for (const QString &entry :
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            QVERIFY(QFile::remove(m_dir.filePath(entry)) || QDir(m_dir.filePath(entry)).removeRecursively());
        // The table is shared, and key names are looked up in it both ways. With one name set,
        // "Left button" is the only mouse button the tests can rely on, whatever the language.
        for (QString &name : mouseButtonNames)
            name.clear();
        mouseButtonNames[0] = "Left button";
    }

    // The rows show the grammar: one word or none on a line is a delay, three words are a key step
    // of code, kind and direction, and other counts are left out.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode"); // -1: no first line
        QTest::addColumn<MacroSteps>("steps");

        QTest::newRow("CRLF") << QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n") << 3
                              << MacroSteps { press("A"), delay("10ms"), release("A") };
        QTest::newRow("LF") << QByteArray("3\n0x04 1 0\n10ms\n0x04 1 1\n") << 3
                            << MacroSteps { press("A"), delay("10ms"), release("A") };
        // An empty file has no repeat mode at all, which differs from a first line that is present
        // but unusable.
        QTest::newRow("empty file") << QByteArray() << -1 << MacroSteps {};
        // A first line without a usable mode counts as 1. That happens to 0, 251 and "abc", while
        // 250, 253, 254 and 255 are kept.
        QTest::newRow("mode 0") << QByteArray("0\r\n") << 1 << MacroSteps {};
        QTest::newRow("mode 251") << QByteArray("251\r\n") << 1 << MacroSteps {};
        QTest::newRow("mode abc") << QByteArray("abc\r\n") << 1 << MacroSteps {};
        QTest::newRow("mode 250") << QByteArray("250\r\n") << 250 << MacroSteps {};
        // The first line counts even without a line end, unlike a key line at the end of the file.
        QTest::newRow("mode 253") << QByteArray("253") << 253 << MacroSteps {};
        QTest::newRow("mode 254") << QByteArray(" 254 \r\n") << 254 << MacroSteps {};
        QTest::newRow("mode 255") << QByteArray("255\r\n") << 255 << MacroSteps {};
        // Only the first word is taken, so "12 7" gives 12.
        QTest::newRow("mode and more words") << QByteArray("12 7\r\n") << 12 << MacroSteps {};
        QTest::newRow("mode ending in a lone CR") << QByteArray("12\r") << 12 << MacroSteps {};
        // The line exists but is empty, so the mode is 1 and not "none".
        QTest::newRow("empty first line") << QByteArray("\r\n0x04 1 0\r\n") << 1 << MacroSteps { press("A") };
        // The empty line is not skipped: it becomes a delay with an empty text, and the steps
        // after it keep their places.
        QTest::newRow("empty delay line")
            << QByteArray("1\r\n\r\n0x05 1 0\r\n") << 1 << MacroSteps { delay(""), press("B") };
        // A key line cut off before its line end is dropped, while a delay in the same position,
        // as in the next row, is kept.
        QTest::newRow("last key line without line end") << QByteArray("1\r\n0x04 1 0\r\n10ms\r\n0x04 1 1")
                                                        << 1 << MacroSteps { press("A"), delay("10ms") };
        QTest::newRow("last delay line without line end")
            << QByteArray("1\r\n0x04 1 0\r\n10ms") << 1 << MacroSteps { press("A"), delay("10ms") };
        // Three lines fall out: a direction of 2, a line of two words and one of four. Only the
        // release of Space is left.
        QTest::newRow("lines off the grammar")
            << QByteArray("1\r\n0x04 1 2\r\na b\r\n0x04 1 0 9\r\n0x2C 1 1\r\n") << 1
            << MacroSteps { release("Space") };
        // Kind 0 marks a modifier and kind 4 a mouse button, so code 0x80 reads as RWin and 0x01
        // as the left button.
        QTest::newRow("modifier and mouse") << QByteArray("2\r\n0x80 0 0\r\n0x01 4 1\r\n") << 2
                                            << MacroSteps { press("RWin"), release("Left button") };
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFETCH(MacroSteps, steps);
        const MacroFile::Contents contents = MacroFile::parse(bytes);
        // value_or(-1) turns a missing mode into the -1 of the table, a number that no row has as
        // a real mode.
        QCOMPARE(contents.repeatMode.value_or(-1), mode);
        QCOMPARE(contents.steps, steps);

        // The key page reads only the repeat mode of a file: the same first line.
        QFile file(m_dir.filePath("Mode.ini"));
        // The bytes are written as they are, and the file is closed before the read so that
        // nothing is still held in its buffer.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QCOMPARE(MacroFile::loadRepeatMode("Mode", m_dir.path()).value_or(-1), mode);
    }

    // Also fixes the codes written for names: LShift is 0x02 of kind 0, the left button 0x01 of
    // kind 4, and an empty name 0x00 of kind 1.
    void saveWritesTheWholeFileWithCrLf_data()
    {
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<MacroSteps>("steps");
        QTest::addColumn<QByteArray>("bytes");
        const MacroSteps aSteps { press("A"), delay("10ms"), release("A") };
        QTest::newRow("three times") << "3" << aSteps << QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
        QTest::newRow("until released")
            << "254" << aSteps << QByteArray("254\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
        QTest::newRow("no steps") << "255" << MacroSteps {} << QByteArray("255\r\n");
        QTest::newRow("modifier, mouse, empty name")
            << "1"
            << MacroSteps { press("LShift"), delay("5ms"), release("Left button"), delay("7ms"), press("") }
            << QByteArray("1\r\n0x02 0 0\r\n5ms\r\n0x01 4 1\r\n7ms\r\n0x00 1 0\r\n");
        // A name in no table (a button named in a language since left) has no line:
        // written as "0" alone it would come back as a delay.
        QTest::newRow("unknown name") << "1" << MacroSteps { press("Knopf"), delay("5ms"), press("B") }
                                      << QByteArray("1\r\n5ms\r\n0x05 1 0\r\n");
    }
    // Saves over an existing file, compares the bytes, and loads the file again to see that the
    // mode comes back as the same number.
    void saveWritesTheWholeFileWithCrLf()
    {
        QFETCH(QString, firstLine);
        QFETCH(MacroSteps, steps);
        QFETCH(QByteArray, bytes);
        // The old text is longer than most of the new ones, so a save that wrote over it without
        // cutting it off would leave its tail behind.
        writeFile(m_dir.filePath("Jump.ini"), "old content that is longer than the new one\r\n");
        QVERIFY(MacroFile::save("Jump", firstLine, steps, m_dir.path()));
        QCOMPARE(readFile(m_dir.filePath("Jump.ini")), bytes);
        QCOMPARE(MacroFile::load("Jump", m_dir.path())->repeatMode.value_or(-1), firstLine.toInt());
    }

    void failedSaveKeepsTheOldFile()
    {
        // A folder that cannot take the new file: the save says so and nothing changes. A
        // folder gone is made again, as New and Import make it; a file in its place stays.
        writeFile(m_dir.filePath("NotAFolder"), "x");
        // The path given as the folder is a file, so no folder can be made there and the save has
        // to fail.
        QVERIFY(!MacroFile::save("Jump", "1", { press("A") }, m_dir.filePath("NotAFolder")));
        QCOMPARE(readFile(m_dir.filePath("NotAFolder")), QByteArray("x"));
        // Here the folder is in order, but a directory holds the name of the macro's own file. It
        // must not be replaced.
        QVERIFY(QDir(m_dir.path()).mkdir("Gone.ini"));
        QVERIFY(!MacroFile::save("Gone", "1", { press("A") }, m_dir.path()));
        QVERIFY(QFileInfo(m_dir.filePath("Gone.ini")).isDir());
    }

    // Eight files, a folder and a link go in, and four names come out. Left out are other endings,
    // the ending in capitals, "x.ini.ini" whose name would itself contain ".ini", the folder and
    // the link. The order ignores case: "ab" comes before "B".
    void listing()
    {
        for (const char *name :
            { "a.ini", "B.ini", "c.txt", "notes.xml", "myxml.ini", "x.ini.ini", "Zed.INI", "ab.ini" })
            writeFile(m_dir.filePath(name), "1\r\n");
        QVERIFY(QDir(m_dir.path()).mkdir("dir.ini"));
        QVERIFY(QFile::link(m_dir.filePath("a.ini"), m_dir.filePath("link.ini")));
        QCOMPARE(MacroFolder::listMacroNames(m_dir.path()), QStringList({ "a", "ab", "B", "myxml" }));
    }

    // The limit is 30 bytes of UTF-8, not 30 characters. U+5B8F takes 3 bytes, so ten of them fit
    // exactly and eleven make 33.
    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Jump" << true;
        QTest::newRow("inner blank and dot") << "my macro.v2" << true;
        QTest::newRow("30 bytes") << QString(30, 'a') << true;
        QTest::newRow("10 CJK, 30 bytes") << QString(10, QChar(0x5B8F)) << true;
        QTest::newRow("31 bytes") << QString(31, 'a') << false;
        QTest::newRow("11 CJK, 33 bytes") << QString(11, QChar(0x5B8F)) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << "../x" << false;
        QTest::newRow("dots") << ".." << false;
        QTest::newRow("inner dots") << "a..b" << false;
        QTest::newRow("hidden") << ".x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // The ending is refused anywhere in a name and in any case, as "a.INIb" shows, even where
        // it is not at the end.
        QTest::newRow("ini inside") << "a.ini" << false;
        QTest::newRow("INI inside") << "a.INIb" << false;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("zero") << QString("a") + QChar(0) << false;
        // This row and the five after it use characters that Windows does not allow in file names.
        QTest::newRow("colon") << "a:b" << false;
        QTest::newRow("star") << "a*" << false;
        QTest::newRow("question") << "a?" << false;
        QTest::newRow("quote") << "a\"" << false;
        QTest::newRow("angle") << "<a>" << false;
        QTest::newRow("bar") << "a|b" << false;
        // Half of a surrogate pair is no character and has no UTF-8 form, so it could not be
        // stored faithfully.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("ideographic space only") << QString(QChar(0x3000)) << false;
        // Neither character shows anything, so the name would look blank in a list, just like
        // spaces.
        QTest::newRow("invisible marks only") << QString(QChar(0x200B)) + QChar(0x2060) << false;
        QTest::newRow("right-to-left override") << QString(QChar(0x202E)) + "evil" << false;
        QTest::newRow("right-to-left mark") << "a" + QString(QChar(0x200F)) << false;
        QTest::newRow("isolate") << QString(QChar(0x2067)) + "a" + QChar(0x2069) << false;
        // Blanks at the ends are allowed as long as something visible stands between them.
        QTest::newRow("inner and outer blanks") << " a b " << true;
        // Invisible marks are refused on their own or for turning text around, but a joiner inside
        // an emoji belongs to the character and is accepted.
        QTest::newRow("emoji joined")
            << QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB") << true;
    }
    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(MacroFolder::isValidMacroName(name), valid);
        // An invalid name touches no file.
        if (!valid) {
            // save() and create() must judge the name before they open anything. init() left the
            // folder empty, so an entry listed here, hidden ones included, would have come from
            // one of them.
            QVERIFY(!MacroFile::save(name, "1", {}, m_dir.path()));
            QCOMPARE(MacroFile::create(name, m_dir.path()), MacroFile::Created::InvalidName);
            QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());
        }
    }

    // Creating under a taken name, in the same or another case, must leave the macro's bytes
    // alone. A free name gives an empty file.
    void createNeverEmptiesAFile()
    {
        writeFile(m_dir.filePath("Jump.ini"), "3\r\n0x04 1 0\r\n");
        QCOMPARE(MacroFile::create("jump", m_dir.path()), MacroFile::Created::NameTaken);
        QCOMPARE(MacroFile::create("Jump", m_dir.path()), MacroFile::Created::NameTaken);
        QCOMPARE(readFile(m_dir.filePath("Jump.ini")), QByteArray("3\r\n0x04 1 0\r\n"));
        QCOMPARE(MacroFile::create("Run", m_dir.path()), MacroFile::Created::Made);
        QCOMPARE(readFile(m_dir.filePath("Run.ini")), QByteArray());
        // A new macro has no first line: the loader leaves the repeat options alone.
        QVERIFY(!MacroFile::load("Run", m_dir.path())->repeatMode.has_value());
    }

    // Refused renames come first and the successful ones after, so Run.ini with its old bytes
    // shows that no refusal had replaced it.
    void renameAndRemoveReportTheirResult()
    {
        writeFile(m_dir.filePath("Jump.ini"), "3\r\n");
        writeFile(m_dir.filePath("Run.ini"), "5\r\n");
        // Run.ini exists, and a name that differs from it by case only counts as taken as well.
        QVERIFY(!MacroFile::rename("Jump", "run", m_dir.path()));
        QVERIFY(!MacroFile::rename("Jump", "Run", m_dir.path()));
        // A source that does not exist and a target that breaks the name rule both give false.
        QVERIFY(!MacroFile::rename("Missing", "Other", m_dir.path()));
        QVERIFY(!MacroFile::rename("Jump", "../Jump", m_dir.path()));
        QCOMPARE(readFile(m_dir.filePath("Run.ini")), QByteArray("5\r\n"));
        QVERIFY(MacroFile::rename("Jump", "Leap", m_dir.path()));
        QCOMPARE(readFile(m_dir.filePath("Leap.ini")), QByteArray("3\r\n"));
        QVERIFY(!QFile::exists(m_dir.filePath("Jump.ini")));
        // A change of case only is the same file.
        QVERIFY(MacroFile::rename("Leap", "LEAP", m_dir.path()));
        // The listing gives names as they stand on disk, so it tells "LEAP" from "Leap".
        QCOMPARE(MacroFolder::listMacroNames(m_dir.path()), QStringList({ "LEAP", "Run" }));

        QVERIFY(MacroFile::remove("LEAP", m_dir.path()));
        QVERIFY(!QFile::exists(m_dir.filePath("LEAP.ini")));
        // Removing what is not there counts as success, since the wanted state is reached. A
        // folder under that name, as below, is a failure and stays.
        QVERIFY(MacroFile::remove("LEAP", m_dir.path())); // already gone
        QVERIFY(QDir(m_dir.path()).mkdir("Stuck.ini"));
        QVERIFY(!MacroFile::remove("Stuck", m_dir.path()));
    }

    // The full-disk test's second macro writer.
    void appendStepsKeepsTheFirstLine()
    {
        // Appending needs a file with a first line to keep. Without one it fails and must not make
        // a file that has steps but no repeat mode.
        QVERIFY(!MacroStepsAppended::append("Jump", { press("A") }, m_dir.path()));
        QVERIFY(!QFile::exists(m_dir.filePath("Jump.ini")));
        writeFile(m_dir.filePath("Jump.ini"), "7\r\n");
        QVERIFY(
            MacroStepsAppended::append("Jump", { press("A"), delay("10ms"), release("A") }, m_dir.path()));
        QCOMPARE(readFile(m_dir.filePath("Jump.ini")), QByteArray("7\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n"));
    }

    // Three events give five steps, since a delay goes between two events. Here 10 and 20 become
    // "10ms" and "20ms", while 30 has no event after it.
    void recordToFile()
    {
        // Press A (10), release A (20), press B (30): the last delay has no step.
        const MacroRecord record
            = recordWith({ { 0, 1, 0x04, 10 }, { 1, 1, 0x04, 20 }, { 0, 1, 0x05, 30 } }, 3);
        // Action 0 is a press and 1 a release; 0x04 and 0x05 of kind 1 are A and B.
        QCOMPARE(MacroFile::stepsFromRecord(record),
            MacroSteps({ press("A"), delay("10ms"), release("A"), delay("20ms"), press("B") }));
        QVERIFY(MacroFile::save("Jump", "3", MacroFile::stepsFromRecord(record), m_dir.path()));
        QCOMPARE(readFile(m_dir.filePath("Jump.ini")),
            QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n20ms\r\n0x05 1 0\r\n"));

        // Modifier, mouse button and keypad Enter from the device.
        const MacroRecord mixed = recordWith({ { 0, 0, 0x20, 1 }, { 1, 4, 0x01, 2 }, { 0, 1, 0x58, 0 } }, 3);
        // The modifier 0x20 of kind 0 is RShift, and 0x58 of kind 1 comes out as "Enter", the text
        // for the keypad key.
        QCOMPARE(MacroFile::stepsFromRecord(mixed),
            MacroSteps(
                { press("RShift"), delay("1ms"), release("Left button"), delay("2ms"), press("Enter") }));
    }

    // A count of 200 must not lead the reader past the end of the event array: it stops at
    // MaxEvents. With 70 events that makes 70 key steps and 69 delays, 139 in all.
    void recordCountAboveTheRoomReadsSeventyEvents()
    {
        QVector<KeyEvent> events;
        // The codes run from 0x04 to 0x1D, the letters A to Z, so each event has a name and none
        // is lost for want of one.
        for (int i = 0; i < MacroRecord::MaxEvents; ++i)
            events.append({ uint8_t(i % 2), 1, uint16_t(0x04 + i % 26), 1 });
        const MacroSteps steps = MacroFile::stepsFromRecord(recordWith(events, 200));
        QCOMPARE(steps.size(), 2 * MacroRecord::MaxEvents - 1);
    }

    void stepsToRecord_data()
    {
        QTest::addColumn<MacroSteps>("steps");
        // Eight bytes per event: action, kind, two bytes of code and four of delay, low byte
        // first. "0400" is thus code 0x0004 and "0a000000" a delay of 10. fromHex() ignores the
        // spaces.
        QTest::addColumn<QByteArray>("events"); // action, kind, code, delay of each event
        QTest::newRow("press and release") << MacroSteps { press("A"), delay("10ms"), release("A") }
                                           << QByteArray::fromHex("00 01 0400 0a000000  01 01 0400 00000000");
        QTest::newRow("no steps") << MacroSteps {} << QByteArray();
        // A key left down is released at the end.
        QTest::newRow("ending in a press")
            << MacroSteps { press("A"), delay("10ms"), release("A"), delay("10ms"), press("B") }
            << QByteArray::fromHex("00 01 0400 0a000000  01 01 0400 0a000000  00 01 0500 00000000"
                                   "01 01 0500 00000000");
        // 250 is fa in hex and stays with the press. The release of A is added because the steps
        // never give one, and its delay is 0.
        QTest::newRow("ending in a delay") << MacroSteps { press("A"), delay("250ms") }
                                           << QByteArray::fromHex("00 01 0400 fa000000  01 01 0400 00000000");
        // LCtrl and C are still down at the end, so C is released before LCtrl. The release of B
        // passes through although B was never pressed, and it ends neither hold.
        QTest::newRow("held modifier, latest press released first")
            << MacroSteps { press("LCtrl"), delay("5ms"), press("C"), delay("5ms"), release("B") }
            << QByteArray::fromHex("00 00 0100 05000000  00 01 0600 05000000  01 01 0500 00000000"
                                   "01 01 0600 00000000  01 00 0100 00000000");
        QTest::newRow("mouse button") << MacroSteps { press("Left button") }
                                      << QByteArray::fromHex("00 04 0100 00000000  01 04 0100 00000000");
        // Two key steps in a row: the second takes the event.
        QTest::newRow("0x04 1 0, 0x05 1 0, 10ms, 0x06 1 1")
            << MacroFile::parse("1\r\n0x04 1 0\r\n0x05 1 0\r\n10ms\r\n0x06 1 1\r\n").steps
            << QByteArray::fromHex("00 01 0500 0a000000  01 01 0600 00000000  01 01 0500 00000000");
        // The leading delay has no event to belong to and is dropped. Of two delays in a row the
        // later one stays, so the press carries 7 and not 5.
        QTest::newRow("delay first, two delays in a row")
            << MacroSteps { delay("10ms"), press("A"), delay("5ms"), delay("7ms"), release("A") }
            << QByteArray::fromHex("00 01 0400 07000000  01 01 0400 00000000");

        // 71 presses of A keep 69 of them and the release.
        MacroSteps presses;
        QByteArray pressEvents;
        // The record holds 70 events and A needs one for its release, so presses fill 69 of them
        // and the rest are dropped.
        for (int i = 0; i < 71; ++i)
            presses << press("A") << delay("1ms");
        for (int i = 0; i < 69; ++i)
            pressEvents += QByteArray::fromHex("00 01 0400 01000000");
        QTest::newRow("71 presses of A")
            << presses << pressEvents + QByteArray::fromHex("01 01 0400 00000000");

        // 34 pairs, then Ctrl and C pressed: the releases of both do not fit, so C goes.
        MacroSteps full;
        QByteArray fullEvents;
        // The pairs take 68 events. LCtrl and its release fill the last two; with C and its
        // release there would be 72.
        for (int i = 0; i < 34; ++i) {
            full << press("A") << delay("1ms") << release("A") << delay("1ms");
            fullEvents += QByteArray::fromHex("00 01 0400 01000000  01 01 0400 01000000");
        }
        full << press("LCtrl") << delay("2ms") << press("C");
        QTest::newRow("full record") << full
                                     << fullEvents
                + QByteArray::fromHex("00 00 0100 02000000  01 00 0100 00000000");

        // 75 key steps of pairs: the first 70 events, whole, and nothing added.
        MacroSteps pairs;
        QByteArray pairEvents;
        // 70 events are 35 complete pairs, so no key is down at the cut and no release is needed.
        // The last event keeps its delay of 3.
        for (int i = 0; i < 75; ++i) {
            pairs << (i % 2 ? release("A") : press("A")) << delay("3ms");
            if (i < 70)
                pairEvents += QByteArray::fromHex(i % 2 ? "01 01 0400 03000000" : "00 01 0400 03000000");
        }
        QTest::newRow("75 key steps") << pairs << pairEvents;
    }
    // The events the mouse gets for a macro: whole macros as the steps say, and every
    // key the steps leave down released at the end.
    void stepsToRecord()
    {
        QFETCH(MacroSteps, steps);
        QFETCH(QByteArray, events);
        const MacroRecord record = MacroFile::recordFromSteps("x", steps);
        // Looks at the record as raw bytes, since its layout is what counts here and not only its
        // values.
        const QByteArray bytes(reinterpret_cast<const char *>(&record), sizeof record);
        // The record starts with the length of the name, 1, followed by the name itself.
        QCOMPARE(bytes.left(2), QByteArray("\x01x", 2));
        QCOMPARE(int(record.eventCount) * 8, events.size());
        // The events start at byte 32. Both sides are turned into spaced hex so that a failure
        // prints something readable.
        QCOMPARE(bytes.mid(32, events.size()).toHex(' '), events.toHex(' '));
        // What lies behind the last event must be zero, so no remains of dropped steps stay in the
        // record.
        QCOMPARE(bytes.mid(32 + events.size()), QByteArray(bytes.size() - 32 - events.size(), '\0'));
    }

    void longNameKeepsWholeCharacters()
    {
        // The cut comes at 30 bytes, which is ten characters of 3 bytes each. The final "a" must
        // not be fitted in after characters have been dropped.
        const QString longName = QString(13, QChar(0x5B8F)) + "a"; // 39 + 1 bytes
        const MacroRecord record = MacroFile::recordFromSteps(longName, {});
        QCOMPARE(int(record.nameLength), 30);
        QCOMPARE(QByteArray(record.name, 30), QString(10, QChar(0x5B8F)).toUtf8());
    }

    // A read of the mouse gives a macro its file only when it has none (or an empty
    // one); the user's file, longer than the record or another macro, stays as it is.
    void readGivesOnlyMissingFiles()
    {
        const MacroRecord record = recordWith({ { 0, 1, 0x04, 10 }, { 1, 1, 0x04, 30 } }, 2);
        // Unlike the steps from stepsFromRecord(), the file keeps the delay after the last event,
        // as "30ms" at its end. Reading it back below puts 30 into events[1] again.
        const QByteArray fromRecord("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n30ms\r\n");
        QVERIFY(MacroFile::saveFromRecordWhenMissing("Gone", 3, record, m_dir.path()));
        QCOMPARE(readFile(m_dir.filePath("Gone.ini")), fromRecord);
        QCOMPARE(
            int(MacroFile::recordFromSteps("", MacroFile::load("Gone", m_dir.path())->steps).events[1].delay),
            30);
        // An empty file is a macro made but never saved, so it is filled like a missing one.
        writeFile(m_dir.filePath("New.ini"), "");
        QVERIFY(MacroFile::saveFromRecordWhenMissing("New", 3, record, m_dir.path()));
        QCOMPARE(readFile(m_dir.filePath("New.ini")), fromRecord);

        QByteArray longer("1\r\n");
        // 75 key steps are more than a record can hold, so writing this file from a record would
        // lose its end.
        for (int i = 0; i < 75; ++i)
            longer += i % 2 ? "0x04 1 1\r\n10ms\r\n" : "0x04 1 0\r\n10ms\r\n";
        // The second file uses bare LF line ends, so even a rewrite with the same steps would
        // change its bytes.
        for (const QByteArray &own : { longer, QByteArray("7\n0x05 1 0\n") }) {
            writeFile(m_dir.filePath("Own.ini"), own);
            // Keeping the user's file counts as success: the call returns true although it writes
            // nothing.
            QVERIFY(MacroFile::saveFromRecordWhenMissing("Own", 3, record, m_dir.path()));
            QCOMPARE(readFile(m_dir.filePath("Own.ini")), own);
        }
        // The macro's file under another case of its name: no second file.
        QVERIFY(MacroFile::saveFromRecordWhenMissing("OWN", 3, record, m_dir.path()));
        QCOMPARE(MacroFolder::listMacroNames(m_dir.path()), QStringList({ "Gone", "New", "Own" }));
    }

    // A case rename killed between its two steps: the next listing finds the macro under
    // its new name, and a later case rename of it works.
    void caseRenameCutShortIsRecovered()
    {
        writeFile(m_dir.filePath("Jump.ini"), "3\r\n0x04 1 0\r\n");
        writeFile(m_dir.filePath("Run.ini"), "5\r\n");
        // The first move has taken Jump.ini out of its place and the second never happens, so
        // rename() reports failure.
        QVERIFY(!MacroFile::rename("Jump", "JUMP", m_dir.path(), killedAfterFirstMove()));
        // Hidden files are not listed here, so the macro seems gone: what the first move left does
        // not show as an ordinary file.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList({ "Run.ini" }));

        // Listing does more than read: it finishes the interrupted rename first, and the macro
        // appears under the name the rename was meant to give.
        QCOMPARE(MacroFolder::listMacroNames(m_dir.path()), QStringList({ "JUMP", "Run" }));
        QCOMPARE(readFile(m_dir.filePath("JUMP.ini")), QByteArray("3\r\n0x04 1 0\r\n"));
        QVERIFY(MacroFile::rename("JUMP", "jump", m_dir.path()));
        // This time hidden files are listed too, which shows that no leftover remains after the
        // recovery and the second rename.
        QCOMPARE(
            QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "jump.ini", "Run.ini" }));

        // Its name taken meanwhile, the leftover waits rather than replace that file.
        QVERIFY(!MacroFile::rename("jump", "Jump", m_dir.path(), killedAfterFirstMove()));
        // "jUMP" clashes with the intended "Jump" by case only, which is enough to hold the
        // recovery back.
        writeFile(m_dir.filePath("jUMP.ini"), "9\r\n");
        QCOMPARE(MacroFolder::listMacroNames(m_dir.path()), QStringList({ "jUMP", "Run" }));
        QCOMPARE(readFile(m_dir.filePath("jUMP.ini")), QByteArray("9\r\n"));
    }

    // A macro folder that is a link leads to the user's own folder elsewhere, holding files
    // of the names a command takes: each function refuses the link before looking, so it
    // reads, lists, makes, writes, moves and removes nothing there, and create() gives the
    // link as its reason, not the user's file of that name.
    void nothingThroughALinkedFolder_data()
    {
        // Each row names one call. "create" has two, since a taken name must give the link as its
        // reason and a free name must not be made behind it.
        QTest::addColumn<QString>("call");
        for (const char *call : { "create taken name", "create free name", "load", "repeat mode", "save",
                 "save from record", "rename", "case rename", "remove", "list", "recover" })
            QTest::newRow(call) << call;
    }
    // Puts files in an outside folder, takes a copy of names and bytes, makes the call through a
    // link to it, and compares.
    void nothingThroughALinkedFolder()
    {
        QFETCH(QString, call);
        const QString outside = m_dir.filePath("outside");
        QVERIFY(FileBytes::put(outside + "/Jump.ini", "7\r\n0x05 1 0\r\n"));
        // Meant for the rows that list or recover: a recovery that followed the link could take
        // this for a leftover of its own and move it.
        QVERIFY(FileBytes::put(outside + "/.rename-Notes.tmp", "the user's notes"));
        const QMap<QString, QByteArray> before = FileBytes::tree(outside);
        const QString linked = m_dir.filePath("linked");
        QVERIFY(QFile::link(outside, linked));

        const MacroRecord record = recordWith({ { 0, 1, 0x04, 10 } }, 1);
        // "jump" matches the user's Jump.ini by case-blind comparison, so NameTaken here would
        // betray a look behind the link.
        if (call == "create taken name")
            QCOMPARE(MacroFile::create("jump", linked), MacroFile::Created::FolderLinked);
        else if (call == "create free name")
            QCOMPARE(MacroFile::create("Fresh", linked), MacroFile::Created::FolderLinked);
        else if (call == "load")
            QVERIFY(!MacroFile::load("Jump", linked));
        else if (call == "repeat mode")
            QVERIFY(!MacroFile::loadRepeatMode("Jump", linked));
        else if (call == "save")
            QVERIFY(!MacroFile::save("Jump", "1", { press("A") }, linked));
        else if (call == "save from record")
            QVERIFY(!MacroFile::saveFromRecordWhenMissing("Gone", 3, record, linked));
        else if (call == "rename")
            QVERIFY(!MacroFile::rename("Jump", "Leap", linked));
        else if (call == "case rename")
            QVERIFY(!MacroFile::rename("Jump", "JUMP", linked));
        else if (call == "remove")
            QVERIFY(!MacroFile::remove("Jump", linked));
        else if (call == "list")
            QCOMPARE(MacroFolder::listMacroNames(linked), QStringList());
        else if (call == "recover")
            MacroFolder::recoverRenames(linked);

        const QMap<QString, QByteArray> after = FileBytes::tree(outside);
        // The names are compared first, as one text, so that a failure prints which file came or
        // went. The comparison of the maps after it covers the bytes.
        QCOMPARE(QStringList(after.keys()).join(", "), QStringList(before.keys()).join(", "));
        QCOMPARE(after, before);
        QVERIFY(QFileInfo(linked).isSymLink());
    }

    void cutOnWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cut");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, two UTF-16 units
        QTest::newRow("31 ASCII") << QString(31, 'a') << QString(30, 'a');
        QTest::newRow("11 CJK") << QString(11, QChar(0x5B8F)) << QString(10, QChar(0x5B8F));
        // The emoji would end at byte 32, so it goes as a whole and leaves 28 bytes, not 30 with
        // half a character. In the next row 26 + 4 is exactly 30 and it stays.
        QTest::newRow("emoji across byte 30") << QString(28, 'a') + emoji << QString(28, 'a');
        QTest::newRow("emoji within") << QString(26, 'a') + emoji << QString(26, 'a') + emoji;
        QTest::newRow("short") << "Jump"
                               << "Jump";
    }
    void cutOnWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, cut);
        QCOMPARE(MacroFolder::cutToUtf8Bytes(text, 30), cut);
    }

private:
    // Made once with the test object and deleted with it, so all tests share this folder and rely
    // on init() to empty it.
    QTemporaryDir m_dir;
};

// Needs no display, since nothing here makes a widget: this macro sets up a QCoreApplication only.
QTEST_GUILESS_MAIN(TestMacroFiles)
#include "tst_macrofiles.moc"
