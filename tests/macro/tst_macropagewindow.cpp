// The macro page in the whole window, against the simulated receiver: a recording and a
// save that the window's return to the device list overtakes.
#include "ComboChoice.h"
#include "FullDisk.h"
#include "ImageFixtures.h"
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "Settle.h"
#include "WaitUntil.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/macro/MacroFile.h"
#include "core/platform/Clock.h"
#include "core/platform/KeyboardHook.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

using namespace MacroPageFixture;

namespace
{
const QByteArray Receiver("sim:receiver4:0");
} // namespace

class TestMacroPageWindow : public WindowTest
{
    Q_OBJECT

    QAbstractButton *button(const char *name)
    {
        return top->findChild<QAbstractButton *>(QLatin1String(name));
    }
    void key(Qt::Key k)
    {
        QTest::keyPress(top->windowHandle(), k);
        QTest::keyRelease(top->windowHandle(), k);
    }

    // Jump (a left click) on key 2 of the mouse, which its file holds too.
    void putJumpOnKey2()
    {
        writeMacro("Jump", "1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.keyFunction[2] = { 6, 2, 1 };
        image.macro[2]
            = MacroFile::recordFromSteps("Jump", MacroFile::load("Jump", MacroFolder::path())->steps);
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
    }

    // What the mouse holds on key 2, and what the saved file gives it.
    static QByteArray heldOnKey2()
    {
        FlashDataMap held;
        if (!SimulationControl::storedImage(Receiver, &held))
            return {};
        return bytesOf(held.keyFunction[2]) + bytesOf(held.macro[2]);
    }
    static QByteArray savedJump()
    {
        const std::optional<MacroFile::Contents> file = MacroFile::load("Jump", MacroFolder::path());
        if (!file || !file->repeatMode)
            return {};
        const KeyFunction function { 6, 2, uint8_t(*file->repeatMode) };
        return bytesOf(function) + bytesOf(MacroFile::recordFromSteps("Jump", file->steps));
    }

    // The one tile opened and the macro "Jump" selected on the macro page; null, with the
    // test failed, when that could not be done.
    Macro *openJumpOnTheMacroPage()
    {
        openTheOneTile();
        if (QTest::currentTestFailed())
            return nullptr;
        QTest::mouseClick(button("MacroButton"), Qt::LeftButton);
        Macro *macros = top->findChild<Macro *>();
        if (!macros) {
            QTest::qFail("the configuration window has no macro page", __FILE__, __LINE__);
            return nullptr;
        }
        clickMacro(*macros, "Jump");
        return QTest::currentTestFailed() ? nullptr : macros;
    }

    // The mouse takes another profile with its own button, and the window has read it.
    void mouseTakesProfile(int profile)
    {
        WAIT_VERIFY(SimulationControl::libraryIdle());
        QVERIFY(UsbServer_SetCurrentConfig(uint8_t(profile)));
        auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
        QVERIFY(WaitUntil::settles([profiles, profile] {
            return SimulationControl::eventsDelivered() && workerThread->isFinished()
                && !SettingsImage::awaitsAnswers() && !rereadWhenOnline
                && profiles->currentIndex() == profile;
        }));
    }

    // The receiver, pulled out before, plugged in again and its tile clicked.
    void plugInAndOpenAgain()
    {
        QVERIFY(SimulationControl::plug(Receiver));
        WAIT_COMPARE(tileButtons.size(), 1);
        butler->clear();
        clickTheOneTile(butler);
    }

private slots:
    void initTestCase()
    {
        KeyboardHook::setForegroundTest([] { return true; });
        WindowTest::initTestCase();
    }

    void cleanupTestCase()
    {
        KeyboardHook::setForegroundTest({});
        WindowTest::cleanupTestCase();
    }

    void init()
    {
        WindowTest::init();
        emptyMacroFolder();
        writeMacro("Jump", "1\r\n0x05 1 0\r\n");
    }

    // A macro not saved yet has no repeat mode of its own: a key bound to it repeats once,
    // and the page shows the options left from the macro shown before. Its first save
    // writes those options, and the key takes them too, though none of them was touched.
    void firstSaveGivesTheKeysTheMode_data()
    {
        QTest::addColumn<QByteArray>("shownBefore"); // first line of the macro shown before
        QTest::addColumn<int>("mode");
        QTest::newRow("until released") << QByteArray("254") << 254;
        QTest::newRow("until any pressed") << QByteArray("255") << 255;
        QTest::newRow("seven times") << QByteArray("7") << 7;
        QTest::newRow("once") << QByteArray("1") << 1;
    }
    void firstSaveGivesTheKeysTheMode()
    {
        QFETCH(QByteArray, shownBefore);
        QFETCH(int, mode);
        writeMacro("Run", shownBefore + "\r\n0x05 1 0\r\n");
        writeMacro("Jump", "");
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        // The opening's questions still on their way when the notice closes would be
        // answered after the binding below, and a read of the key gives the empty file of
        // the macro it holds the key's mode: what is checked here is the page before that.
        settle(SettleRule {}, "the opening never settled");
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(button("MacroButton"), Qt::LeftButton);
        Macro *macros = top->findChild<Macro *>();
        QVERIFY(macros);
        clickMacro(*macros, "Run");

        // Jump on key 2 through the key page's macro list.
        QTest::mouseClick(button("ButtonMain"), Qt::LeftButton);
        QWidget *keyPage = top->findChild<QWidget *>("Buttoninterface");
        QTest::mouseClick(keyPage->findChild<QAbstractButton *>("BackKey"), Qt::LeftButton);
        QAbstractButton *entry = nullptr;
        for (QAbstractButton *b : keyPage->findChild<QScrollArea *>("scrollArea_7")->findChildren<QAbstractButton *>())
            entry = b->text() == "Jump" ? b : entry;
        QVERIFY(entry);
        entry->click();
        FlashDataMap held;
        WAIT_VERIFY(SimulationControl::eventsDelivered());
        QVERIFY(SimulationControl::storedImage(Receiver, &held));
        QCOMPARE(bytesOf(held.keyFunction[2]).toHex(' '), QByteArray("06 02 01"));

        QTest::mouseClick(button("MacroButton"), Qt::LeftButton);
        clickMacro(*macros, "Jump");
        QCOMPARE(macros->CurrentRepeatMode(), mode);
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4));
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QVERIFY(readMacro("Jump").startsWith(QByteArray::number(mode) + "\r\n"));
        WAIT_VERIFY(SimulationControl::eventsDelivered());
        QCOMPARE(heldOnKey2().toHex(' '), savedJump().toHex(' '));
        QVERIFY(!child(macros, "Save")->isEnabled());
    }

    // A recording through the window while the mouse takes another profile and comes back
    // with its own button, then saved: a key released that was never pressed, a modifier
    // alone, a key the table does not know, a held key's repeats and a key still down at
    // Stop. The file holds the steps as recorded; key 2 of the profile on show gets them
    // and the mouse is left with no key down; the other profile keeps what it had.
    void recordingSavedToTheKey()
    {
        putJumpOnKey2();
        Macro *macros = openJumpOnTheMacroPage();
        if (!macros)
            return;
        FlashDataMap otherBefore;
        QVERIFY(SimulationControl::storedProfileImage(Receiver, 1, &otherBefore));
        auto press = [this](Qt::Key k, bool down) {
            if (down)
                QTest::keyPress(top->windowHandle(), k);
            else
                QTest::keyRelease(top->windowHandle(), k);
            Clock::advance(5);
        };
        auto mouseTakesProfile = [this](int profile) { this->mouseTakesProfile(profile); };
        QTest::mouseClick(child(macros, "StartRecord"), Qt::LeftButton);
        press(Qt::Key_B, false);
        press(Qt::Key_Shift, true);
        mouseTakesProfile(1);
        press(Qt::Key_Shift, false);
        press(Qt::Key_A, true);
        macros->recordHook().HookProc(KeyboardHook::ActionCode, KeyboardHook::KeyDown, 0xB3); // no name
        Clock::advance(5);
        press(Qt::Key_A, false);
        mouseTakesProfile(0);
        press(Qt::Key_C, true);
        press(Qt::Key_C, true); // repeats of the held key
        press(Qt::Key_C, true);
        QTest::mouseClick(child(macros, "StopRecord"), Qt::LeftButton);
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        WAIT_VERIFY(SimulationControl::eventsDelivered());

        QCOMPARE(readMacro("Jump"),
            QByteArray("1\r\n0x05 1 1\r\n5ms\r\n0x02 0 0\r\n5ms\r\n0x02 0 1\r\n5ms\r\n0x04 1 0\r\n5ms\r\n"
                       "0x04 1 1\r\n5ms\r\n0x06 1 0\r\n"));
        QCOMPARE(heldOnKey2().toHex(' '), savedJump().toHex(' '));
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(Receiver, &held));
        const MacroRecord &record = held.macro[2];
        QCOMPARE(int(record.eventCount), 7);
        // C, pressed at Stop, is let go at the end.
        QCOMPARE(bytesOf(record.events[6]).toHex(' '), QByteArray("01 01 06 00 00 00 00 00"));
        FlashDataMap otherAfter;
        QVERIFY(SimulationControl::storedProfileImage(Receiver, 1, &otherAfter));
        QCOMPARE(bytesOf(otherAfter.keyFunction).toHex(' '), bytesOf(otherBefore.keyFunction).toHex(' '));
        QCOMPARE(bytesOf(otherAfter.macro).toHex(' '), bytesOf(otherBefore.macro).toHex(' '));
    }

    // A save on a full data folder: the old file stays byte for byte, the page says the
    // file could not be written and keeps the steps on show with Save on, and the key
    // keeps what it held. With room again the same Save writes the file and the key.
    void saveOnAFullDisk()
    {
        putJumpOnKey2();
        Macro *macros = openJumpOnTheMacroPage();
        if (!macros)
            return;
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4));
        QAbstractButton *save = child(macros, "Save");
        QVERIFY(save->isEnabled());
        const QStringList stepsShown = itemTexts(macros->listWidgetKey);
        const QByteArray fileBefore = readMacro("Jump");
        WAIT_VERIFY(SimulationControl::eventsDelivered());
        const QByteArray keyBefore = heldOnKey2();
        QStringList notices;
        butler->setAnswer("SameMacro", [&notices](QWidget *notice) {
            notices << notice->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(notice)->reject();
        });
        {
            FullDisk full;
            QTest::mouseClick(save, Qt::LeftButton);
        }
        QCOMPARE(notices, QStringList { languageText(LanguageTables::macro, "DialogMacroFileFailed") });
        QCOMPARE(readMacro("Jump"), fileBefore);
        QCOMPARE(itemTexts(macros->listWidgetKey), stepsShown);
        QVERIFY(save->isEnabled());
        WAIT_VERIFY(SimulationControl::eventsDelivered());
        QCOMPARE(heldOnKey2().toHex(' '), keyBefore.toHex(' '));

        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(MacroFile::load("Jump", MacroFolder::path())->steps.size(), stepsShown.size());
        WAIT_VERIFY(SimulationControl::eventsDelivered());
        QCOMPARE(heldOnKey2().toHex(' '), savedJump().toHex(' '));
        QVERIFY(!save->isEnabled());
    }

    // A rename or delete reaches only the keys of the profile on show. While a key of
    // another profile the window has seen holds the macro, the page says so and changes
    // nothing: that key would keep the old name, and its profile's next read would bring
    // the file back from the key's record, cut to 70 events. A macro no other profile holds
    // is renamed as ever.
    void commandOnAMacroAnotherProfileHolds_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("macro");
        QTest::addColumn<bool>("refused");
        QTest::newRow("rename") << "rename"
                                << "Jump" << true;
        QTest::newRow("delete") << "delete"
                                << "Jump" << true;
        QTest::newRow("rename, held on no other profile") << "rename"
                                                          << "Run" << false;
    }
    void commandOnAMacroAnotherProfileHolds()
    {
        QFETCH(QString, command);
        QFETCH(QString, macro);
        QFETCH(bool, refused);
        writeMacro("Run", "2\r\n0x05 1 0\r\n");
        putJumpOnKey2(); // on profile 0, the one the window opens on
        Macro *macros = openJumpOnTheMacroPage();
        if (!macros)
            return;
        mouseTakesProfile(1);
        if (QTest::currentTestFailed())
            return;
        const QStringList filesBefore = folderEntries();
        const QByteArray jumpBefore = readMacro("Jump");
        FlashDataMap before[2];
        for (int profile = 0; profile < 2; ++profile)
            QVERIFY(SimulationControl::storedProfileImage(Receiver, profile, &before[profile]));
        QCOMPARE(int(before[0].keyFunction[2].kind), 6);

        QStringList notices;
        butler->setAnswer("SameMacro", [&notices](QWidget *notice) {
            notices << notice->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(notice)->reject();
        });
        butler->setAnswer("QuestionDialog", [](QWidget *dialog) {
            dialog->findChild<QLineEdit *>("lineEdit")->setText("Walk");
            QTest::mouseClick(dialog->findChild<QAbstractButton *>("NewHong"), Qt::LeftButton);
        });
        butler->setAnswer("DeleteConfirm", [](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QAbstractButton *>("NewHong"), Qt::LeftButton);
        });
        clickMacro(*macros, macro);
        if (command == "rename")
            macros->RenameMacro();
        else
            QTest::mouseClick(child(macros, "DeleteHong"), Qt::LeftButton);
        WAIT_VERIFY(SimulationControl::eventsDelivered());

        if (!refused) {
            QCOMPARE(notices, QStringList());
            QCOMPARE(folderEntries(), QStringList({ "Jump.ini", "Walk.ini" }));
            return;
        }
        QCOMPARE(notices, QStringList { languageText(LanguageTables::macro, "DialogMacroHeldByProfile") });
        QCOMPARE(itemTexts(macros->listWidgetHong), QStringList({ "Jump", "Run" }));
        // Back on the profile that holds it, the key and the file are as they were.
        mouseTakesProfile(0);
        QCOMPARE(folderEntries(), filesBefore);
        QCOMPARE(readMacro("Jump"), jumpBefore);
        for (int profile = 0; profile < 2; ++profile) {
            FlashDataMap after;
            QVERIFY(SimulationControl::storedProfileImage(Receiver, profile, &after));
            QCOMPARE(bytesOf(after.keyFunction).toHex(' '), bytesOf(before[profile].keyFunction).toHex(' '));
            QCOMPARE(bytesOf(after.macro).toHex(' '), bytesOf(before[profile].macro).toHex(' '));
        }
    }

    // The receiver pulled out while a recording runs, or stands at its step limit: the
    // window goes back to the list as the back arrow takes it there. The recording ends,
    // its steps stay to be saved, and the device opened next has its pages and keyboard.
    void deviceGoneDuringARecording_data()
    {
        QTest::addColumn<int>("keys"); // typed, each pressed and released
        QTest::newRow("running") << 1;
        QTest::newRow("at its limit") << 35;
    }
    void deviceGoneDuringARecording()
    {
        QFETCH(int, keys);
        Macro *macros = openJumpOnTheMacroPage();
        if (!macros)
            return;
        QTest::mouseClick(child(macros, "StartRecord"), Qt::LeftButton);
        if (keys == 35)
            butler->setAnswer("KeyNumberLimit", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        for (int i = 0; i < keys; ++i)
            key(i % 2 ? Qt::Key_B : Qt::Key_C);
        const QStringList recorded = itemTexts(macros->listWidgetKey);
        QCOMPARE(recorded.size(), 4 * keys - 1);
        QVERIFY(!button("SensorButton")->isEnabled());

        QVERIFY(SimulationControl::unplug(Receiver));
        WAIT_COMPARE(mainPageActive, 0);
        WAIT_COMPARE(tileButtons.size(), 0);
        QVERIFY(!macroRecording);
        QVERIFY(!macros->recordHook().isInstalled());
        QVERIFY(child(macros, "StopRecord")->isHidden());
        QVERIFY(macros->listWidgetHong->isEnabled());
        QVERIFY(child(macros, "Save")->isEnabled());

        plugInAndOpenAgain();
        if (QTest::currentTestFailed())
            return;
        for (const char *page : { "ButtonMain", "SensorButton", "MacroButton" })
            QVERIFY2(button(page)->isEnabled(), page);
        QTest::mouseClick(button("MacroButton"), Qt::LeftButton);
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), QString("Jump"));
        key(Qt::Key_D);
        QCOMPARE(itemTexts(macros->listWidgetKey), recorded);
        QVERIFY(child(macros, "StartRecord")->isVisible());
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QVERIFY(readMacro("Jump").startsWith("1\r\n0x06 1 0\r\n"));
    }

    // The window goes back to the list while a saved macro's steps wait to go to its
    // key. The back arrow sends them first. A receiver pulled out never gets them, so the
    // save stays to do, and it is done once the device is opened again.
    void deviceGoneDuringTheSaveWait_data()
    {
        QTest::addColumn<bool>("pulledOut");
        QTest::newRow("back arrow") << false;
        QTest::newRow("pulled out") << true;
    }
    void deviceGoneDuringTheSaveWait()
    {
        QFETCH(bool, pulledOut);
        putJumpOnKey2();
        const QByteArray before = heldOnKey2();
        Macro *macros = openJumpOnTheMacroPage();
        if (!macros)
            return;
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5));
        macros->NumberEdit->setValue(3);
        const QStringList edited = itemTexts(macros->listWidgetKey);
        QTimer::singleShot(0, macros, [this, pulledOut] {
            if (pulledOut)
                QVERIFY(SimulationControl::unplug(Receiver));
            else
                QTest::mouseClick(button("UpArrow"), Qt::LeftButton);
            WAIT_COMPARE(mainPageActive, 0);
        });
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QVERIFY(readMacro("Jump").startsWith("3\r\n"));
        if (!pulledOut) {
            QCOMPARE(heldOnKey2().toHex(' '), savedJump().toHex(' '));
            QVERIFY(!child(macros, "Save")->isEnabled());
            return;
        }
        WAIT_COMPARE(tileButtons.size(), 0);
        QCOMPARE(heldOnKey2(), before);
        QVERIFY(child(macros, "Save")->isEnabled());

        plugInAndOpenAgain();
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(button("MacroButton"), Qt::LeftButton);
        QCOMPARE(itemTexts(macros->listWidgetKey), edited);
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        QCOMPARE(heldOnKey2().toHex(' '), savedJump().toHex(' '));
        QVERIFY(!child(macros, "Save")->isEnabled());
    }
};

QTEST_MAIN(TestMacroPageWindow)
#include "tst_macropagewindow.moc"
