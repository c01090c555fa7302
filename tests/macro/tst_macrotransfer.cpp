// A macro on its way to a mouse key's macro record and back: the bytes the simulated
// mouse receives, and the file and lists a record read from the mouse gives.
#include "ComboChoice.h"
#include "ImageFixtures.h"
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstring>

using namespace MacroPageFixture;

namespace
{
const QString MouseId = QStringLiteral("m1");
constexpr int MacroOffset = 976;
constexpr int RecordBytes = 592;

struct Event {
    int action, kind, code, delay;
};

// A record laid out by hand: length, name, count at byte 31, 8-byte events from 32.
QByteArray recordBytes(const QByteArray &name, int count, const QList<Event> &events)
{
    QByteArray r(RecordBytes, '\0');
    r[0] = char(name.size());
    for (int i = 0; i < name.size(); ++i)
        r[1 + i] = name[i];
    r[31] = char(count);
    for (int i = 0; i < events.size(); ++i) {
        const int at = 32 + 8 * i;
        const Event &e = events[i];
        r[at] = char(e.action);
        r[at + 1] = char(e.kind);
        r[at + 2] = char(e.code & 0xFF);
        r[at + 3] = char(e.code >> 8);
        for (int b = 0; b < 4; ++b)
            r[at + 4 + b] = char((uint32_t(e.delay) >> (8 * b)) & 0xFF);
    }
    return r;
}

QByteArray imageBytes(const FlashDataMap &image)
{
    return bytesOf(image);
}

QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1, expected %2").arg(actual.size()).arg(expected.size());
    for (int i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return QStringLiteral("byte %1 is %2, expected %3")
                .arg(i)
                .arg(uint8_t(actual[i]))
                .arg(uint8_t(expected[i]));
    return QString();
}
} // namespace

class TestMacroTransfer : public QObject
{
    Q_OBJECT

    QByteArray receiverPath;
    Macro *page = nullptr;

    static int sendCount() { return SimulationControl::callCount("ProtocolDataUpdate"); }

private slots:
    void initTestCase()
    {
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        SimulationControl::reset();
        SimulationControl::addMouse(MouseId, 1, true);
        receiverPath = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, MouseId, 4, 1);
        QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr));
    }

    void init()
    {
        ResetGlobals();
        uiInputEnabled = true;
        devicePath = receiverPath;
        flashDataMap = storablePatternImage();
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        SimulationControl::resetCallCounts();
        emptyMacroFolder();
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
    }

    void toDevice_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("press A, 10ms, release A, 10ms, press B: B released")
            << QByteArray("3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n10ms\r\n0x05 1 0\r\n") << 3
            << recordBytes(
                   "x", 4, { { 0, 1, 0x04, 10 }, { 1, 1, 0x04, 10 }, { 0, 1, 0x05, 0 }, { 1, 1, 0x05, 0 } });
        QTest::newRow("ending in a delay: filled events only")
            << QByteArray("1\r\n0x04 1 0\r\n250ms\r\n0x04 1 1\r\n250ms\r\n") << 0
            << recordBytes("x", 2, { { 0, 1, 0x04, 250 }, { 1, 1, 0x04, 250 } });
        QTest::newRow("no steps") << QByteArray("1\r\n") << 0 << recordBytes("x", 0, {});
        QTest::newRow("modifier and mouse button")
            << QByteArray("1\r\n0x02 0 0\r\n65535ms\r\n0x10 4 0\r\n1ms\r\n0x10 4 1\r\n10ms\r\n0x02 0 1\r\n")
            << 7
            << recordBytes("x", 4,
                   { { 0, 0, 0x02, 65535 }, { 0, 4, 0x10, 1 }, { 1, 4, 0x10, 10 }, { 1, 0, 0x02, 0 } });
        QTest::newRow("two key steps in a row: the second, no code 0")
            << QByteArray("1\r\n0x04 1 0\r\n0x05 1 0\r\n10ms\r\n0x06 1 1\r\n") << 2
            << recordBytes("x", 3, { { 0, 1, 0x05, 10 }, { 1, 1, 0x06, 0 }, { 1, 1, 0x05, 0 } });
        QByteArray many = "1\r\n";
        QList<Event> seventy;
        for (int i = 0; i < 71; ++i) {
            many += i % 2 ? "0x05 1 1\r\n20ms\r\n" : "0x05 1 0\r\n20ms\r\n";
            if (i < 70)
                seventy.append({ i % 2, 1, 0x05, 20 });
        }
        QTest::newRow("71 key steps in the last record: 70") << many << 15 << recordBytes("x", 70, seventy);
    }
    // The mouse receives the record at 976 + 592k and every other byte as it was.
    void toDevice()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, key);
        QFETCH(QByteArray, record);
        writeMacro("x", file);
        page = new Macro;
        QByteArray expected = imageBytes(flashDataMap);
        expected.replace(MacroOffset + RecordBytes * key, RecordBytes, record);

        emit PostMsg::Instance()->SigMacroDownLoadData("x", key);

        QCOMPARE(sendCount(), 1);
        FlashDataMap sent;
        QVERIFY(SimulationControl::lastImageSent(&sent));
        const QString difference = firstDifference(imageBytes(sent), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The saved file is sent, whatever the page shows; nothing while input is off,
    // for a macro without a file, or for a key the mouse does not have.
    void sendsTheSavedFile()
    {
        writeMacro("x", "1\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
        writeMacro("Other", "1\r\n0x06 1 0\r\n");
        page = new Macro;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        clickMacro(*page, "Other");
        QVERIFY(chooseComboItem(page->findChild<QComboBox *>("ChooseEvent"), 4)); // unsaved

        emit PostMsg::Instance()->SigMacroDownLoadData(QString("x") + QChar(0), 2);
        FlashDataMap sent;
        QVERIFY(SimulationControl::lastImageSent(&sent));
        QCOMPARE(bytesOf(sent.macro[2]), recordBytes("x", 2, { { 0, 1, 0x04, 10 }, { 1, 1, 0x04, 0 } }));
        QCOMPARE(page->listWidgetKey->count(), 5);

        uiInputEnabled = false;
        emit PostMsg::Instance()->SigMacroDownLoadData("x", 2);
        uiInputEnabled = true;
        emit PostMsg::Instance()->SigMacroDownLoadData("missing", 2);
        emit PostMsg::Instance()->SigMacroDownLoadData("x", 16);
        emit PostMsg::Instance()->SigMacroDownLoadData("x", -1);
        QCOMPARE(sendCount(), 1);
    }

    // A macro a key of the mouse holds joins the list after the selected one; its file
    // is the key page's to write, and this page writes none.
    void fromDevice()
    {
        writeMacro("a", "1\r\n");
        writeMacro("b", "1\r\n");
        page = new Macro;
        // Its file written since the list was made, as the key page does for a new one.
        writeMacro("y", "3\r\n0x07 1 0\r\n");
        page->listWidgetHong->setCurrentRow(0);

        FlashDataMap image = flashDataMap;
        std::memset(&image.macro[14], 0, sizeof(MacroRecord));
        image.macro[14].nameLength = 1;
        image.macro[14].name[0] = 'y';
        image.keyFunction[14] = { 6, 0, 3 };
        image.macro[14].eventCount = 1;
        image.macro[14].events[0] = KeyEvent { 0, 1, 4, 10 };
        QSignalSpy added(PostMsg::Instance(), &PostMsg::SigAddMacroButton);

        emit PostMsg::Instance()->SigButtonToMacro(image, 14);

        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "a", "y", "b" }));
        QCOMPARE(page->listWidgetHong->currentRow(), 0);
        QCOMPARE(added.count(), 1);
        QCOMPARE(readMacro("y"), QByteArray("3\r\n0x07 1 0\r\n"));

        // Listed already: the order stays. A name without a file is not listed.
        emit PostMsg::Instance()->SigButtonToMacro(image, 14);
        image.macro[14].name[0] = 'z';
        emit PostMsg::Instance()->SigButtonToMacro(image, 14);
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "a", "y", "b" }));
        QCOMPARE(folderEntries(), QStringList({ "a.ini", "b.ini", "y.ini" }));
        QCOMPARE(added.count(), 3);
    }

    // Unsaved edits on one macro survive the rebuild of another: the list, the
    // selection and the edit marks stay, and no file is written.
    void rebuildKeepsUnsavedEdits()
    {
        writeMacro("Jump", "1\r\n0x04 1 0\r\n");
        writeMacro("y", "2\r\n");
        page = new Macro;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        clickMacro(*page, "Jump");
        QVERIFY(chooseComboItem(page->findChild<QComboBox *>("ChooseEvent"), 5));
        clickStep(*page, 2);
        const QStringList steps = itemTexts(page->listWidgetKey);
        QCOMPARE(steps, QStringList({ "A", "10ms", "Right button", "10ms", "Right button^" }));

        FlashDataMap image = flashDataMap;
        std::memset(&image.macro[1], 0, sizeof(MacroRecord));
        image.macro[1].nameLength = 1;
        image.macro[1].name[0] = 'y';
        image.keyFunction[1] = { 6, 0, 2 };
        image.macro[1].eventCount = 1;
        image.macro[1].events[0] = KeyEvent { 0, 1, 6, 0 };
        emit PostMsg::Instance()->SigButtonToMacro(image, 1);

        QCOMPARE(itemTexts(page->listWidgetKey), steps);
        QCOMPARE(page->listWidgetKey->currentRow(), 2);
        QCOMPARE(page->listWidgetHong->currentItem()->text(), QString("Jump"));
        QVERIFY(page->saving.stepsChanged);
        QVERIFY(page->findChild<QAbstractButton *>("Save")->isEnabled());
        QCOMPARE(readMacro("Jump"), QByteArray("1\r\n0x04 1 0\r\n"));
        QCOMPARE(readMacro("y"), QByteArray("2\r\n"));
    }

    void leavingKeepsUnsavedSteps_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("steps edited") << false;
        QTest::newRow("recording ended by leaving") << true;
    }
    // Steps not saved yet stay saveable when the window leaves the mouse: Save stays on,
    // and the next mouse's read of a key holding the macro does not take them back.
    void leavingKeepsUnsavedSteps()
    {
        QFETCH(bool, recording);
        writeMacro("Jump", "1\r\n0x04 1 0\r\n");
        page = new Macro;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        clickMacro(*page, "Jump");
        QAbstractButton *save = page->findChild<QAbstractButton *>("Save");
        if (recording) {
            KeyboardHook::setForegroundTest([] { return true; });
            QTest::mouseClick(page->findChild<QAbstractButton *>("StartRecord"), Qt::LeftButton);
            QTest::keyPress(page->windowHandle(), Qt::Key_B);
        } else {
            QVERIFY(chooseComboItem(page->findChild<QComboBox *>("ChooseEvent"), 5));
        }
        const QStringList steps = itemTexts(page->listWidgetKey);
        QCOMPARE(steps,
            recording ? QStringList({ "B" })
                      : QStringList({ "A", "10ms", "Right button", "10ms", "Right button^" }));

        emit PostMsg::Instance()->SigSetMacroPage();
        QVERIFY(!macroRecording);
        QVERIFY(save->isEnabled());
        FlashDataMap image = flashDataMap;
        std::memset(&image.macro[1], 0, sizeof(MacroRecord));
        image.macro[1].nameLength = 4;
        std::memcpy(image.macro[1].name, "Jump", 4);
        image.keyFunction[1] = { 6, 1, 1 };
        image.macro[1].eventCount = 1;
        image.macro[1].events[0] = KeyEvent { 0, 1, 4, 0 };
        emit PostMsg::Instance()->SigButtonToMacro(image, 1);
        QCOMPARE(itemTexts(page->listWidgetKey), steps);

        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(readMacro("Jump"),
            recording ? QByteArray("1\r\n0x05 1 0\r\n")
                      : QByteArray("1\r\n0x04 1 0\r\n10ms\r\n0x02 4 0\r\n10ms\r\n0x02 4 1\r\n"));
    }

    // Save writes the file whole and reports an edit once: a second Save with no edit
    // asks nothing of the keys. A macro file since made a link is never written
    // through: the link's target stays, the edit stays marked, and the user is told.
    void saveReportsEachEditOnce()
    {
        writeMacro("x", "1\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
        page = new Macro;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        clickMacro(*page, "x");
        QAbstractButton *save = page->findChild<QAbstractButton *>("Save");
        QSignalSpy reported(PostMsg::Instance(), &PostMsg::SigUpDataMacro);
        QVERIFY(chooseComboItem(page->findChild<QComboBox *>("ChooseEvent"), 4));
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(readMacro("x"),
            QByteArray("1\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n10ms\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n"));
        QVERIFY(!save->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(page, "on_Save_clicked"));
        QCOMPARE(reported.count(), 1);

        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("notes.ini");
        QFile outside(target);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("mine\n");
        outside.close();
        QVERIFY(QFile::remove(MacroFolder::filePath("x")));
        QVERIFY(QFile::link(target, MacroFolder::filePath("x")));
        QVERIFY(chooseComboItem(page->findChild<QComboBox *>("ChooseEvent"), 5));
        ModalButler butler;
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(butler.seen, QStringList({ "SameMacro" }));
        QVERIFY(outside.open(QIODevice::ReadOnly));
        QCOMPARE(outside.readAll(), QByteArray("mine\n"));
        QVERIFY(QFileInfo(MacroFolder::filePath("x")).isSymLink());
        QCOMPARE(reported.count(), 1);
        QVERIFY(save->isEnabled());
    }

    // A name from the mouse that is no plain file name touches no file.
    void deviceNameIsChecked()
    {
        page = new Macro;
        FlashDataMap image = flashDataMap;
        std::memset(&image.macro[0], 0, sizeof(MacroRecord));
        std::memcpy(image.macro[0].name, "../evil", 7);
        image.macro[0].nameLength = 7;
        QSignalSpy added(PostMsg::Instance(), &PostMsg::SigAddMacroButton);
        emit PostMsg::Instance()->SigButtonToMacro(image, 0);
        QCOMPARE(added.count(), 1);
        QCOMPARE(page->listWidgetHong->count(), 0);
        QVERIFY(folderEntries().isEmpty());
        QVERIFY(!QFile::exists(MacroFolder::path() + "/../evil.ini"));
    }
};

QTEST_MAIN(TestMacroTransfer)
#include "tst_macrotransfer.moc"
