/*
 * Pins the exported macro file byte by byte and checks what the importer makes of good, damaged
 * and hostile input. Small builders, from u32() up to header() and keyRecord(), write the format
 * without using encode(), so the reader is tested against a second description and not just
 * against its own writer. Imports go through a real file in a temporary directory, and the tests
 * then look at both the returned status and the files left on disk. init() resets that directory
 * before each test, so a test creates the files it needs itself.
 */
#include "MacroPageFixture.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFolder.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace MacroExportFile;

using MacroPageFixture::delay;
using MacroPageFixture::press;
using MacroPageFixture::readFile;
using MacroPageFixture::release;
using MacroPageFixture::writeFile;

namespace
{
// QDataStream writes big-endian by default, so 12 becomes 00 00 00 0c.
QByteArray u32(quint32 v)
{
    QByteArray out;
    QDataStream(&out, QIODevice::WriteOnly) << v;
    return out;
}

// The stream writes the length in bytes, then UTF-16: "A" gives 00000002 0041, "10ms" a length of
// 8. The version is pinned so that the bytes do not follow the Qt in use.
QByteArray qtString(const QString &text)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_9);
    stream << text;
    return out;
}

// A fixed field: its length, then the text zero-padded.
QByteArray field(const QByteArray &text, int size)
{
    // Longer text is cut, so a field is always size + 4 bytes: "Reriv" in 12 gives the length, 5
    // letters and 7 zeros, 16 bytes.
    return u32(quint32(size)) + text.leftJustified(size, '\0', true);
}

// The parts add up to 16 + 52 + 16 + 4 = 88 bytes. The count is signed, so a test can write -1.
QByteArray header(const QByteArray &tag, const QByteArray &name, const QByteArray &mode, qint32 count)
{
    return field(tag, 12) + field(name, 48) + field(mode, 12) + u32(quint32(count));
}

// The action is a string of one character, 2 bytes long: 30 00 for a press, 31 00 for a release.
// The explicit size keeps the zero byte, where a plain literal would end at it.
QByteArray keyRecord(const QString &name, bool isPress, const QByteArray &icon)
{
    return qtString(name) + icon + u32(2) + (isPress ? QByteArray("0\0", 2) : QByteArray("1\0", 2));
}

// An icon entry as the stream writes an icon made from a picture that could not be
// loaded: no image, only the file's name.
QByteArray iconNamingAFile(const QString &path)
{
    return qtString("QPixmapIconEngine") + u32(1) + u32(0) + qtString(path) + u32(16) + u32(16) + u32(0)
        + u32(1);
}
} // namespace

// The export file: its bytes, its reader's bounds, and imports that must not
// reach outside the macro folder or touch an existing file.
class TestMacroExportFile : public QObject
{
    Q_OBJECT
private slots:
    // removeRecursively() takes the temporary root with it, and mkpath() makes root and macro
    // folder anew. The button names are global and mouseButtonOfAnotherLanguage() fills one, so
    // they are cleared each time.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
        for (QString &name : mouseButtonNames)
            name.clear();
    }

    void goldenBytes()
    {
        const QByteArray bytes = encode("x", "3", { press("A"), delay("10ms"), release("A") });
        // The header by hand: 1 name letter and 47 zeros fill 48, the mode digit and 11 zeros fill
        // 12. fromHex() skips the spaces.
        const QByteArray fixed = QByteArray::fromHex("0000000c 5265726976 00000000000000"
                                                     "00000030 78")
            + QByteArray(47, '\0') + QByteArray::fromHex("0000000c 33") + QByteArray(11, '\0')
            + QByteArray::fromHex("00000003");
        QCOMPARE(fixed.size(), HeaderBytes);
        QCOMPARE(bytes.left(HeaderBytes), fixed);

        const QByteArray down = iconField(StepKind::Press);
        const QByteArray up = iconField(StepKind::Release);
        const QByteArray time = iconField(StepKind::Delay);
        // A key step is name, picture, action; the delay has no action, so the next name follows
        // its picture directly.
        const QByteArray steps = QByteArray::fromHex("00000002 0041") + down
            + QByteArray::fromHex("00000002 3000") + QByteArray::fromHex("00000008 00310030006d0073") + time
            + QByteArray::fromHex("00000002 0041") + up + QByteArray::fromHex("00000002 3100");
        QCOMPARE(bytes.mid(HeaderBytes), steps);

        // The icons are the step pictures, in the stream's own icon format: Qt reads them back.
        for (const QByteArray &icon : { down, up, time }) {
            QVERIFY(
                icon.startsWith(qtString("QPixmapIconEngine") + u32(1) + u32(1) + QByteArray("\x89PNG", 4)));
            QDataStream stream(icon);
            stream.setVersion(QDataStream::Qt_5_9);
            QIcon read;
            stream >> read;
            QCOMPARE(stream.status(), QDataStream::Ok);
            QVERIFY(!read.isNull());
            QVERIFY(stream.atEnd());
        }
        QVERIFY(down != up && up != time);

        // The whole file reads with Qt's own stream of version 17, as the format is defined.
        QDataStream stream(bytes);
        stream.setVersion(QDataStream::Qt_5_9);
        char *field = nullptr;
        uint length = 0;
        // readBytes() expects a length and that many bytes, just as the fixed fields are laid out.
        // It allocates with new[], so each buffer is freed before the next read.
        for (const uint expected : { 12u, 48u, 12u }) {
            stream.readBytes(field, length);
            delete[] field;
            QCOMPARE(length, expected);
        }
        qint32 count = 0;
        stream >> count;
        QCOMPARE(count, 3);
        const QStringList texts { "A", "10ms", "A" };
        // The null string marks the delay, for which no action may be read; reading one would take
        // the next step's name.
        const QStringList actions { QString(QChar(0x3000)), QString(), QString(QChar(0x3100)) };
        for (int i = 0; i < count; ++i) {
            QString text;
            QIcon icon;
            stream >> text >> icon;
            QCOMPARE(text, texts[i]);
            QVERIFY(!icon.isNull());
            if (!actions[i].isNull()) {
                QString action;
                stream >> action;
                QCOMPARE(action, actions[i]);
            }
        }
        QCOMPARE(stream.status(), QDataStream::Ok);
        QVERIFY(stream.atEnd());
    }

    void readsWhatQtWrites()
    {
        // An icon serialised by Qt itself, as files from elsewhere carry it.
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::red);
        QByteArray icon;
        {
            // Both icons go into one array. The null icon takes the last 4 bytes, so the code
            // below cuts there: the red icon goes to the key, the null icon to the delay.
            QDataStream stream(&icon, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_5_9);
            stream << QIcon(pixmap) << QIcon();
        }
        const QByteArray bytes = header("Reriv", "Qt", "2", 2)
            + keyRecord("B", true, icon.left(icon.size() - 4)) + qtString("5ms") + icon.right(4);
        const std::optional<Contents> contents = parse(bytes);
        QVERIFY(contents);
        QCOMPARE(contents->steps, MacroSteps({ press("B"), delay("5ms") }));
        QCOMPARE(contents->header.modeText, QString("2"));
    }

    void exportThenImportRoundTrips()
    {
        const QString path = m_dir.filePath("out.ini");
        QVERIFY(write(path, "Jump", 254, { press("A"), delay("10ms"), release("A") }));
        const ImportResult result = importFile(path, folder());
        QCOMPARE(int(result.status), int(ImportStatus::Imported));
        QCOMPARE(result.name, QString("Jump"));
        QCOMPARE(result.repeatMode, 254);
        // The repeat mode leads the macro file; a key step ends in 0 for press or 1 for release,
        // and a delay keeps its text.
        QCOMPARE(readFile(folder() + "/Jump.ini"), QByteArray("254\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n"));
        // The export file itself could not be written: no success.
        QVERIFY(!write(m_dir.filePath("missing/out.ini"), "Jump", 1, {}));
    }

    void hostileImports_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("written"); // the new macro file, or empty when none

        // One complete key record and one complete delay, so that a row fails only for what it
        // changes.
        const QByteArray a = keyRecord("A", true, iconField(StepKind::Press));
        const QByteArray ten = qtString("10ms") + iconField(StepKind::Delay);
        QTest::newRow("parent folder")
            << header("Reriv", "../x", "1", 1) + a << int(ImportStatus::InvalidName) << QByteArray();
        QTest::newRow("hidden name") << header("Reriv", ".x", "1", 1) + a << int(ImportStatus::InvalidName)
                                     << QByteArray();
        QTest::newRow("ini in the name")
            << header("Reriv", "a.ini", "1", 1) + a << int(ImportStatus::InvalidName) << QByteArray();
        QTest::newRow("empty name") << header("Reriv", "", "1", 1) + a << int(ImportStatus::InvalidName)
                                    << QByteArray();
        // Case is ignored: jump counts as the existing Jump.ini even where the file system tells
        // them apart.
        QTest::newRow("existing name, other case")
            << header("Reriv", "jump", "1", 1) + a << int(ImportStatus::NameExists) << QByteArray();
        // The taken name is reported before the wrong tag; with a free name, as in the next row, a
        // wrong tag gives NotMacroFile.
        QTest::newRow("existing name, other tag")
            << header("Other", "Jump", "1", 1) + a << int(ImportStatus::NameExists) << QByteArray();
        QTest::newRow("other tag") << header("Rerix", "New", "1", 1) + a << int(ImportStatus::NotMacroFile)
                                   << QByteArray();
        // The count is only an upper bound: data that ends between two records ends the list, and
        // both steps are kept. The row "cut in a record" ends inside one and is Damaged.
        QTest::newRow("huge count") << header("Reriv", "New", "2", 0x7FFFFFFF) + a + ten
                                    << int(ImportStatus::Imported) << QByteArray("2\r\n0x04 1 0\r\n10ms\r\n");
        QTest::newRow("negative count")
            << header("Reriv", "New", "2", -1) + a << int(ImportStatus::Damaged) << QByteArray();
        QTest::newRow("cut in a record") << header("Reriv", "New", "1", 2) + a + ten.left(ten.size() - 3)
                                         << int(ImportStatus::Damaged) << QByteArray();
        QTest::newRow("cut in the header")
            << header("Reriv", "New", "1", 2).left(80) << int(ImportStatus::Damaged) << QByteArray();
        QTest::newRow("text length past the end")
            << header("Reriv", "New", "1", 1) + u32(0x7FFFFFFE) << int(ImportStatus::Damaged) << QByteArray();
        // Copied as it stands, this text would add a step line to the macro file. Its 11
        // characters fit the field of 12, so it arrives uncut; an unusable mode falls back to 1.
        QTest::newRow("mode with a line break")
            << header("Reriv", "New", "3\r\n0x04 1 0", 1) + a << int(ImportStatus::Imported)
            << QByteArray("1\r\n0x04 1 0\r\n");
        QTest::newRow("mode 999") << header("Reriv", "New", "999", 1) + a << int(ImportStatus::Imported)
                                  << QByteArray("1\r\n0x04 1 0\r\n");
        QTest::newRow("delay with a line break")
            << header("Reriv", "New", "1", 1) + qtString("10ms\r\n0x04 1 0") + iconField(StepKind::Delay)
            << int(ImportStatus::Damaged) << QByteArray();
        // Four ff bytes are a null icon, so the name is the only thing wrong here.
        QTest::newRow("unknown key name")
            << header("Reriv", "New", "1", 1) + keyRecord("Knopf", true, QByteArray(4, '\xff'))
            << int(ImportStatus::Damaged) << QByteArray();
        QTest::newRow("icon of another engine")
            << header("Reriv", "New", "1", 1) + keyRecord("A", true, qtString("QSvgIconEngine"))
            << int(ImportStatus::Damaged) << QByteArray();
        // The PNG chunk claims 0x7FFFFFF0 bytes, but the file ends right after its type.
        QTest::newRow("icon with endless PNG")
            << header("Reriv", "New", "1", 1) + qtString("A") + qtString("QPixmapIconEngine") + u32(1)
                + u32(1) + QByteArray("\x89PNG\r\n\x1a\n", 8) + u32(0x7FFFFFF0) + "IDAT"
            << int(ImportStatus::Damaged) << QByteArray();
    }
    void hostileImports()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QByteArray, written);
        // An existing macro with another key than the rows use, so an overwrite would show.
        writeFile(folder() + "/Jump.ini", "3\r\n0x05 1 0\r\n");
        const QString path = m_dir.filePath("in.ini");
        writeFile(path, bytes);

        const ImportResult result = importFile(path, folder());
        QCOMPARE(int(result.status), status);
        // The existing macro is untouched, nothing lies outside the folder, and only
        // an imported macro adds its one file.
        QCOMPARE(readFile(folder() + "/Jump.ini"), QByteArray("3\r\n0x05 1 0\r\n"));
        // Hidden entries are listed too. A name such as "../x", if let through, would add an entry
        // here beside in.ini.
        QCOMPARE(
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            QStringList({ "MacroPage", "in.ini" }));
        const QStringList files
            = QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        if (written.isEmpty()) {
            QCOMPARE(files, QStringList({ "Jump.ini" }));
        } else {
            QCOMPARE(files, QStringList({ "Jump.ini", "New.ini" }));
            QCOMPARE(readFile(folder() + "/New.ini"), written);
        }
    }

    void iconNamingAFifoOpensNothing()
    {
        const QString fifo = m_dir.filePath("fifo");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString path = m_dir.filePath("in.ini");
        writeFile(path, header("Reriv", "New", "1", 1) + keyRecord("A", true, iconNamingAFile(fifo)));

        // Opening the FIFO for reading would wait for a writer for ever: an import that
        // does never returns, and the suite's watchdog stops it and prints its stack.
        const ImportResult result = importFile(path, folder());
        // The file name inside the icon is passed over, not opened, and the step is imported all
        // the same.
        QCOMPARE(int(result.status), int(ImportStatus::Imported));
        QCOMPARE(readFile(folder() + "/New.ini"), QByteArray("1\r\n0x04 1 0\r\n"));

        // The import file itself being a FIFO is refused without reading it.
        QCOMPARE(int(importFile(fifo, folder()).status), int(ImportStatus::Unreadable));
    }

    void oversizedFileIsNotRead()
    {
        const QString path = m_dir.filePath("big.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize() sets the length without the test writing any data; one byte above the limit is
        // enough.
        QVERIFY(file.resize(MaxFileBytes + 1));
        file.close();
        QCOMPARE(int(importFile(path, folder()).status), int(ImportStatus::Unreadable));
        QCOMPARE(int(importFile(m_dir.filePath("none.ini"), folder()).status), int(ImportStatus::Unreadable));
    }

    void mouseButtonOfAnotherLanguage()
    {
        mouseButtonNames[0] = "Left button";
        const QString path = m_dir.filePath("in.ini");
        // Without the language tables only the current names are known.
        writeFile(path,
            header("Reriv", "Click", "1", 1) + keyRecord("Left button", false, iconField(StepKind::Release)));
        QCOMPARE(int(importFile(path, folder()).status), int(ImportStatus::Imported));
        QCOMPARE(readFile(folder() + "/Click.ini"), QByteArray("1\r\n0x01 4 1\r\n"));
    }

private:
    // Lies inside m_dir, so that a file written one level up lands where hostileImports() can see
    // it.
    QString folder() const { return m_dir.filePath("MacroPage"); }

    QTemporaryDir m_dir;
};

// QTEST_MAIN creates the application object, without which QPixmap cannot be used in
// readsWhatQtWrites().
QTEST_MAIN(TestMacroExportFile)
#include "tst_macroexportfile.moc"
