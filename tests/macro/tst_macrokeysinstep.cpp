// The macro page and the key page together on the simulated mouse: a macro made,
// bound, renamed, edited and deleted through their widgets leaves the macro folder and
// the mouse in step after every step, also when the mouse is away for a while.
#include "ComboChoice.h"
#include "DeviceRead.h"
#include "ImageFixtures.h"
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "PanelMouse.h"
#include "ReadOnlyFolder.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/KeyboardHook.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/macro/addKey.h"

#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <cstring>

using namespace MacroPageFixture;

class TestMacroKeysInStep : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    Buttoninterface *keys = nullptr;
    Macro *macros = nullptr;
    ModalButler *butler = nullptr;
    QString prefix;
    QStringList notices;

    QToolButton *row(int key)
    {
        static const char *const rows[]
            = { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic" };
        return keys->findChild<QToolButton *>(QLatin1String(rows[key]));
    }

    // The key page's macro entry of that name, as the panel lists it.
    QAbstractButton *keyPageEntry(const QString &name)
    {
        const QWidget *list = keys->findChild<QScrollArea *>(QStringLiteral("scrollArea_7"))->widget();
        for (QToolButton *entry : list->findChildren<QToolButton *>())
            if (entry->text() == name)
                return entry;
        return nullptr;
    }

    void answerName(const QString &name)
    {
        butler->setAnswer("QuestionDialog", [name](QWidget *w) {
            w->findChild<QLineEdit *>("lineEdit")->setText(name);
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
    }

    void save() { QTest::mouseClick(child(macros, "Save"), Qt::LeftButton); }

    // The folder holds exactly `files`, the macro list shows the folder, the mouse holds
    // what the application's image holds, and every key bound to a macro holds the record
    // and repeat value that macro's file gives, with its row naming it.
    void checkInStep(const QStringList &files)
    {
        QCOMPARE(folderEntries(), files);
        QStringList listed = itemTexts(macros->listWidgetHong);
        listed.sort(Qt::CaseInsensitive);
        QCOMPARE(listed, MacroFolder::listMacroNames());
        const FlashDataMap image = mouse.stored();
        QCOMPARE(firstDifference(image, SettingsImage::snapshot()), QString());
        for (int key = 0; key < FlashDataMap::KeyCount; ++key) {
            const QString name = MacroFolder::nameFromField(image.macro[key].name, MacroRecord::MaxNameBytes);
            if (name.isEmpty())
                continue;
            QCOMPARE(int(image.keyFunction[key].kind), 6);
            const std::optional<MacroFile::Contents> file = MacroFile::load(name, MacroFolder::path());
            QVERIFY2(
                file, qPrintable(QStringLiteral("key %1 holds %2, which has no file").arg(key).arg(name)));
            QCOMPARE(bytesOf(image.macro[key]).toHex(' '),
                bytesOf(MacroFile::recordFromSteps(name, file->steps)).toHex(' '));
            QCOMPARE(int(image.keyFunction[key].p2), file->repeatMode.value_or(0));
            QCOMPARE(row(key)->text(), prefix + name);
        }
    }

    // Jump made (a left click) and bound to key 2 from the key page's list, which the
    // window rebuilds on showing it.
    void makeJumpOnKey2(const QStringList &files)
    {
        answerName("Jump");
        QTest::mouseClick(child(macros, "NewHong"), Qt::LeftButton);
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4));
        save();
        bindKey2("Jump");
        checkInStep(files);
    }

    void bindKey2(const QString &name)
    {
        emit PostMsg::Instance()->SigAddMacroButton();
        row(2)->setChecked(true);
        QAbstractButton *entry = keyPageEntry(name);
        QVERIFY2(entry, qPrintable(name));
        entry->click();
    }

    // What a user may do while the key page waits before sending a saved macro's steps:
    // the wait runs the event loop. `name` is the macro on show; renames give it `newName`.
    void duringTheWait(const QString &action, const QString &name, const QString &newName)
    {
        QTimer::singleShot(0, macros, [=] {
            if (action == "rename") {
                answerName(newName);
                macros->RenameMacro();
            } else if (action == "rebind") {
                bindKey2("Run");
            } else if (action == "delete") {
                clickMacro(*macros, name);
                QTest::mouseClick(child(macros, "DeleteHong"), Qt::LeftButton);
            } else if (action == "save again") {
                QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 6));
                save();
            } else if (action == "read") {
                QVERIFY(deliverKeyPageImage(mouse.stored()));
            } else if (action == "profile switch") {
                turnToProfile(1);
            }
        });
    }

    // The mouse turned to a profile and that profile's image read, as after a choice in
    // the key page's list.
    void turnToProfile(int profile)
    {
        FlashDataMap image;
        QVERIFY(SimulationControl::storedProfileImage(mouse.mouseId, profile, &image));
        QVERIFY(SettingsImage::switchProfile(profile));
        SettingsImage::requestFullRead();
        QVERIFY(SettingsImage::takeFullImage(image).accepted);
        QVERIFY(deliverKeyPageImage(image));
    }

private slots:
    void initTestCase()
    {
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        Clock::setManual(true);
        QVERIFY(mouse.start());
    }

    void init()
    {
        ResetGlobals();
        emptyMacroFolder();
        QVERIFY(mouse.prepare([](FlashDataMap &image) {
            std::memset(&image, 0, sizeof image);
            image.debounceMs = 4;
            for (KeyFunction &function : image.keyFunction)
                function = { 7, 0, 0 };
        }));
        keys = new Buttoninterface;
        devicePath = mouse.receiverPath; // the page's worker starts with a placeholder path
        emit PostMsg::Instance()->SigAllLanguage(0);
        emit PostMsg::Instance()->SigUpDataButtonUIC(flashDataMap);
        prefix = languageText(LanguageTables::macro, QStringLiteral("MacroSeond"), 0);
        macros = new Macro;
        macros->show();
        QVERIFY(QTest::qWaitForWindowExposed(macros));
        butler = new ModalButler;
        notices.clear();
        butler->setAnswer("SameMacro", [this](QWidget *w) {
            notices << w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        butler->setAnswer("DeleteConfirm",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton); });
    }

    void cleanup()
    {
        KeyboardHook::setForegroundTest({});
        delete butler;
        delete macros;
        delete keys;
        butler = nullptr;
        macros = nullptr;
        keys = nullptr;
    }

    void madeBoundRenamedEditedDeleted()
    {
        // Made: a left click, saved.
        answerName("Jump");
        QTest::mouseClick(child(macros, "NewHong"), Qt::LeftButton);
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4));
        save();
        QCOMPARE(readMacro("Jump"), QByteArray("1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n"));
        checkInStep({ "Jump.ini" });

        // Bound to key 2 from the key page's list, which the window rebuilds on showing it.
        emit PostMsg::Instance()->SigAddMacroButton();
        row(2)->setChecked(true);
        QAbstractButton *entry = keyPageEntry("Jump");
        QVERIFY(entry);
        entry->click();
        QCOMPARE(MacroFile::keysHolding(mouse.stored(), "Jump"), QList<int>({ 2 }));
        checkInStep({ "Jump.ini" });

        // Renamed, then renamed again by a change of case only.
        clickMacro(*macros, "Jump");
        answerName("Leap");
        macros->RenameMacro();
        checkInStep({ "Leap.ini" });
        answerName("LEAP");
        macros->RenameMacro();
        QCOMPARE(notices, QStringList());
        checkInStep({ "LEAP.ini" });

        // Edited: a right click appended and four cycles; the save reaches the key.
        clickMacro(*macros, "LEAP");
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5));
        macros->NumberEdit->setValue(4);
        save();
        QCOMPARE(int(mouse.stored().macro[2].eventCount), 4);
        checkInStep({ "LEAP.ini" });

        // The mouse away: rename and delete change nothing, with one notice each, and the
        // read when it is back writes no second file.
        mouse.setOnline(false);
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        clickMacro(*macros, "LEAP");
        answerName("Gone");
        macros->RenameMacro();
        QCOMPARE(offline.count(), 1);
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), QString("LEAP"));
        checkInStep({ "LEAP.ini" });
        QTest::mouseClick(child(macros, "DeleteHong"), Qt::LeftButton);
        QCOMPARE(offline.count(), 2);
        QCOMPARE(notices, QStringList());
        checkInStep({ "LEAP.ini" });
        mouse.setOnline(true);
        QVERIFY(deliverKeyPageImage(mouse.stored()));
        checkInStep({ "LEAP.ini" });

        // Deleted: the file, the record and the binding go together.
        clickMacro(*macros, "LEAP");
        QTest::mouseClick(child(macros, "DeleteHong"), Qt::LeftButton);
        checkInStep({});
        const FlashDataMap image = mouse.stored();
        QCOMPARE(bytesOf(image.macro[2]), QByteArray(sizeof(MacroRecord), '\0'));
        QCOMPARE((QList<int> { image.keyFunction[2].kind, image.keyFunction[2].p1 }), QList<int>({ 1, 4 }));
        QCOMPARE(offline.count(), 2);
    }

    // A file that keeps its name (a folder that takes no rename) takes the keys back: the
    // key holds the old name again, beside its file.
    void renameRefusedByTheFolderGivesTheKeysTheOldName()
    {
        makeJumpOnKey2({ "Jump.ini" });
        clickMacro(*macros, "Jump");
        answerName("Leap");
        {
            const ReadOnlyFolder readOnly(MacroFolder::path());
            QVERIFY(readOnly.holds());
            macros->RenameMacro();
        }
        QCOMPARE(notices,
            QStringList({ languageText(LanguageTables::macro, QStringLiteral("DialogMacroRenameFailed")) }));
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), QString("Jump"));
        QCOMPARE(MacroFile::keysHolding(mouse.stored(), "Jump"), QList<int>({ 2 }));
        checkInStep({ "Jump.ini" });
    }

    // The saved steps reach the keys that hold the macro when the wait ends, under the
    // name it has then, and no other key.
    void changeDuringTheSaveWait_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("onKey2");
        QTest::newRow("nothing") << QString() << QStringList { "Jump.ini", "Run.ini" } << "Jump";
        QTest::newRow("rename") << "rename" << QStringList { "Leap.ini", "Run.ini" } << "Leap";
        QTest::newRow("rebind") << "rebind" << QStringList { "Jump.ini", "Run.ini" } << "Run";
        QTest::newRow("delete") << "delete" << QStringList { "Run.ini" } << QString();
        QTest::newRow("save again") << "save again" << QStringList { "Jump.ini", "Run.ini" } << "Jump";
    }

    void changeDuringTheSaveWait()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, files);
        QFETCH(QString, onKey2);
        writeMacro("Run", "5\r\n0x05 1 0\r\n");
        macros->listWidgetHong->addItem("Run");
        makeJumpOnKey2({ "Jump.ini", "Run.ini" });
        clickMacro(*macros, "Jump");
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5));
        duringTheWait(action, "Jump", "Leap");
        save();
        checkInStep(files);
        QCOMPARE(MacroFolder::nameFromField(mouse.stored().macro[2].name, MacroRecord::MaxNameBytes), onKey2);
        if (!onKey2.isEmpty() && onKey2 != "Run")
            QVERIFY(mouse.stored().macro[2].eventCount > 2);
    }

    void saveRefusedByTheMouse_data()
    {
        QTest::addColumn<bool>("steps");
        QTest::addColumn<bool>("count");
        QTest::newRow("steps") << true << false;
        QTest::newRow("repeat count") << false << true;
        QTest::newRow("both") << true << true;
    }
    // A save the mouse refused (away when the keys were sent) is still to send: Save
    // stays on, a read when the mouse is back leaves the steps on show, and the next
    // save brings the mouse in step.
    void saveRefusedByTheMouse()
    {
        QFETCH(bool, steps);
        QFETCH(bool, count);
        makeJumpOnKey2({ "Jump.ini" });
        clickMacro(*macros, "Jump");
        if (steps)
            QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5));
        if (count)
            macros->NumberEdit->setValue(3);
        const QStringList shown = itemTexts(macros->listWidgetKey);
        const QByteArray held = bytesOf(mouse.stored());
        mouse.setOnline(false);
        save();
        QCOMPARE(bytesOf(mouse.stored()), held);
        QVERIFY(child(macros, "Save")->isEnabled());

        mouse.setOnline(true);
        QVERIFY(deliverKeyPageImage(mouse.stored()));
        QCOMPARE(itemTexts(macros->listWidgetKey), shown);
        save();
        checkInStep({ "Jump.ini" });
        QVERIFY(!child(macros, "Save")->isEnabled());
    }

    // Another macro's repeat count changed while a saved macro's steps wait is that
    // macro's edit: its own save sends the count to its keys.
    void otherMacrosCountChangedDuringTheWait()
    {
        writeMacro("Run", "5\r\n0x05 1 0\r\n");
        macros->listWidgetHong->addItem("Run");
        makeJumpOnKey2({ "Jump.ini", "Run.ini" });
        emit PostMsg::Instance()->SigAddMacroButton();
        row(3)->setChecked(true);
        keyPageEntry("Run")->click();
        QCOMPARE(int(mouse.stored().keyFunction[3].p2), 5);

        clickMacro(*macros, "Jump");
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5));
        QTimer::singleShot(0, macros, [this] {
            clickMacro(*macros, "Run");
            macros->NumberEdit->setValue(7);
        });
        save();
        QCOMPARE(macros->listWidgetHong->currentItem()->text(), QString("Run"));
        QVERIFY(child(macros, "Save")->isEnabled());
        save();
        QCOMPARE(readMacro("Run"), QByteArray("7\r\n0x05 1 0\r\n"));
        checkInStep({ "Jump.ini", "Run.ini" });
        QCOMPARE(int(mouse.stored().keyFunction[3].p2), 7);
    }

    // Saves with every one of those changes in their wait, in a random order, the macro
    // made and bound again whenever a change took it away: after each save the folder,
    // the key rows and the mouse agree.
    void mixedChangesDuringSaveWaits()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u", seed);
        writeMacro("Run", "5\r\n0x05 1 0\r\n");
        macros->listWidgetHong->addItem("Run");
        const QStringList actions { QString(), "rename", "rebind", "delete", "save again", "read",
            "profile switch" };
        QString name = "Jump";
        for (int round = 0; round < 16 && !QTest::currentTestFailed(); ++round) {
            if (!QFileInfo::exists(MacroFolder::filePath(name))) {
                answerName(name);
                QTest::mouseClick(child(macros, "NewHong"), Qt::LeftButton);
                QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4));
                save();
            }
            if (MacroFolder::nameFromField(mouse.stored().macro[2].name, MacroRecord::MaxNameBytes) != name)
                bindKey2(name);
            clickMacro(*macros, name);
            QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 4 + int(random.bounded(3))));
            macros->NumberEdit->setValue(1 + int(random.bounded(9)));
            const QString action = actions.at(int(random.bounded(actions.size())));
            const QString newName = name == "Jump" ? "Leap" : "Jump";
            qInfo("round %d: %s during the wait", round, qPrintable(action.isEmpty() ? "nothing" : action));
            duringTheWait(action, name, newName);
            save();
            if (action == "rename")
                name = newName;
            if (action == "profile switch") {
                // The keys the macro was saved for are back, and take it at the next save.
                QVERIFY(child(macros, "Save")->isEnabled());
                turnToProfile(0);
                save();
            }
            checkInStep(folderEntries());
        }
        // How long the rounds take is not held against a limit: on a busy machine it grows
        // with the load, not with the program. Each wait has its own limit; a hang meets
        // the suite's.
    }

    void readWhileAStepDialogIsOpen_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("command"); // the insert-event entry; 0: Amend
        QTest::addColumn<int>("row");
        // The file gone meanwhile, and the mouse's key holding other steps of the macro:
        // the read writes the file anew from the key and shows it.
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<QStringList>("steps");
        const QString left = "Left button";
        QTest::newRow("amend a key") << "addKey" << 0 << 2 << false << QStringList { left, "10ms", "B^" };
        QTest::newRow("amend a delay")
            << "AddDelayTime" << 0 << 1 << false << QStringList { left, "300ms", left + "^" };
        QTest::newRow("insert a key")
            << "addKey" << 1 << 0 << false << QStringList { left, "10ms", "B", "10ms", left + "^" };
        QTest::newRow("insert a delay")
            << "AddDelayTime" << 3 << 2 << false << QStringList { left, "300ms", left + "^" };
        QTest::newRow("amend a key, file gone")
            << "addKey" << 0 << 2 << true << QStringList { left, "10ms", "B^", "30ms", "B", "0ms", "B^" };
    }
    // A read of the mouse re-announces the macro on show, bound to key 2, while a step
    // dialog is open: the answer goes to the step it was asked for, and the save to the key.
    void readWhileAStepDialogIsOpen()
    {
        QFETCH(QString, dialog);
        QFETCH(int, command);
        QFETCH(int, row);
        QFETCH(bool, fileGone);
        QFETCH(QStringList, steps);
        makeJumpOnKey2({ "Jump.ini" });
        clickMacro(*macros, "Jump");
        clickStep(*macros, row);
        butler->seen.clear();
        butler->setAnswer(dialog, [this, fileGone](QWidget *w) {
            if (fileGone) {
                const QString left = mouseButtonNames[0];
                FlashDataMap image = mouse.stored();
                image.macro[2] = MacroFile::recordFromSteps(
                    "Jump", { press(left), delay("10ms"), release(left), delay("30ms"), press("B") });
                QVERIFY(SimulationControl::setStoredImage(mouse.mouseId, image));
                QVERIFY(QFile::remove(MacroFolder::filePath("Jump")));
            }
            QVERIFY(deliverKeyPageImage(mouse.stored()));
            if (auto *key = qobject_cast<addKey *>(w))
                key->keyName = "B";
            else
                w->findChild<QSpinBox *>("spinBox")->setValue(300);
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
        if (command == 0)
            QTest::mouseClick(child(macros, "Amend"), Qt::LeftButton);
        else
            QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), command));
        QCOMPARE(butler->seen, QStringList { dialog });
        QCOMPARE(itemTexts(macros->listWidgetKey), steps);
        QVERIFY(child(macros, "Save")->isEnabled());
        save();
        checkInStep({ "Jump.ini" });
    }

    // A read of the mouse (a wake-up, a profile change on the mouse) re-announces the
    // macro a key holds while the user records that macro: the recorded steps stay.
    void readDuringRecordingKeepsTheSteps()
    {
        makeJumpOnKey2({ "Jump.ini" });
        clickMacro(*macros, "Jump");
        KeyboardHook::setForegroundTest([] { return true; });
        QTest::mouseClick(child(macros, "StartRecord"), Qt::LeftButton);
        QTest::keyPress(macros->windowHandle(), Qt::Key_B);
        Clock::advance(100);
        QTest::keyRelease(macros->windowHandle(), Qt::Key_B);
        const QStringList recorded { "B", "100ms", "B^" };
        QCOMPARE(itemTexts(macros->listWidgetKey), recorded);
        QVERIFY(deliverKeyPageImage(mouse.stored()));
        QCOMPARE(itemTexts(macros->listWidgetKey), recorded);
        QTest::mouseClick(child(macros, "StopRecord"), Qt::LeftButton);
        QCOMPARE(itemTexts(macros->listWidgetKey), recorded);
    }

    // Keypad 5 with Num Lock off, and OK in the key dialog with no key pressed, give a
    // step of the key with the empty name, usage 0: it is saved, sent to the key that
    // holds the macro and shown again as it was, never dropped to leave two delays in a row.
    void stepOfTheKeyWithNoName_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("file");
        const QString left = "Left button";
        QTest::newRow("key dialog, no key pressed")
            << "insert" << QStringList { left, "10ms", "", "10ms", left + "^" }
            << QByteArray("1\r\n0x01 4 0\r\n10ms\r\n0x00 1 0\r\n10ms\r\n0x01 4 1\r\n");
        QTest::newRow("amended to no key") << "amend" << QStringList { left, "10ms", "^" }
                                           << QByteArray("1\r\n0x01 4 0\r\n10ms\r\n0x00 1 1\r\n");
        QTest::newRow("recorded from keypad 5")
            << "record" << QStringList { "", "100ms", "^" } << QByteArray("1\r\n0x00 1 0\r\n100ms\r\n0x00 1 1\r\n");
    }
    void stepOfTheKeyWithNoName()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, file);
        writeMacro("Run", "5\r\n0x05 1 0\r\n");
        macros->listWidgetHong->addItem("Run");
        makeJumpOnKey2({ "Jump.ini", "Run.ini" });
        clickMacro(*macros, "Jump");
        butler->setAnswer("addKey",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton); });
        if (how == "insert") {
            clickStep(*macros, 1);
            QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 1));
        } else if (how == "amend") {
            clickStep(*macros, 2);
            QTest::mouseClick(child(macros, "Amend"), Qt::LeftButton);
        } else {
            KeyboardHook::setForegroundTest([] { return true; });
            QTest::mouseClick(child(macros, "StartRecord"), Qt::LeftButton);
            QTest::keyPress(macros->windowHandle(), Qt::Key_Clear, Qt::KeypadModifier);
            Clock::advance(100);
            QTest::keyRelease(macros->windowHandle(), Qt::Key_Clear, Qt::KeypadModifier);
            QTest::mouseClick(child(macros, "StopRecord"), Qt::LeftButton);
        }
        QCOMPARE(itemTexts(macros->listWidgetKey), shown);
        save();
        QCOMPARE(readMacro("Jump"), file);

        clickMacro(*macros, "Run");
        clickMacro(*macros, "Jump");
        QCOMPARE(itemTexts(macros->listWidgetKey), shown);
        checkInStep({ "Jump.ini", "Run.ini" });
        // The key plays the step: an event of keyboard usage 0 where the list shows it.
        const MacroRecord &held = mouse.stored().macro[2];
        const int at = shown.indexOf(how == "amend" ? "^" : "") / 2;
        QVERIFY(held.eventCount > at);
        QCOMPARE(int(held.events[at].type), 1);
        QCOMPARE(int(held.events[at].code), 0);
        QCOMPARE(int(held.events[at].action), how == "amend" ? 1 : 0);

        // Read from the mouse with no file to go by, the key's record gives the step again
        // (followed by the releases of keys the steps left down).
        QVERIFY(QFile::remove(MacroFolder::filePath("Jump")));
        QVERIFY(deliverKeyPageImage(mouse.stored()));
        QVERIFY2(readMacro("Jump").startsWith(file), readMacro("Jump").constData());
        clickMacro(*macros, "Run");
        clickMacro(*macros, "Jump");
        QCOMPARE(itemTexts(macros->listWidgetKey).mid(0, shown.size()), shown);
    }

    // The mouse turns to its other profile while a saved macro's steps and count wait
    // to go to its key, or while the notice that the mouse takes only the first 70 steps
    // stands: nothing lands on that profile's keys, and the save stays to be sent, which
    // it is once the profile the macro was saved on is back.
    void profileSwitchDuringTheSaveWait_data()
    {
        QTest::addColumn<QString>("otherOnKey2");
        QTest::addColumn<bool>("duringTheNotice");
        QTest::newRow("the macro on the other profile too") << "Jump" << false;
        QTest::newRow("another macro there") << "Run" << false;
        QTest::newRow("the macro there too, during the step-limit notice") << "Jump" << true;
        QTest::newRow("another macro there, during the step-limit notice") << "Run" << true;
    }
    void profileSwitchDuringTheSaveWait()
    {
        QFETCH(QString, otherOnKey2);
        QFETCH(bool, duringTheNotice);
        writeMacro("Run", "5\r\n0x05 1 0\r\n");
        macros->listWidgetHong->addItem("Run");
        makeJumpOnKey2({ "Jump.ini", "Run.ini" });
        if (duringTheNotice) {
            // Jump grows past the 70 key steps a mouse key takes.
            QByteArray file = "1\r\n";
            for (int i = 0; i < 36; ++i)
                file += "0x01 4 0\r\n10ms\r\n0x01 4 1\r\n";
            writeMacro("Jump", file);
        }
        FlashDataMap profiles[2] = { mouse.stored(), mouse.stored() };
        if (otherOnKey2 == "Run") {
            profiles[1].keyFunction[2] = { 6, 2, 5 };
            profiles[1].macro[2]
                = MacroFile::recordFromSteps("Run", MacroFile::load("Run", MacroFolder::path())->steps);
        }
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(ProtocolDataUpdate(&profiles[1]));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        auto held = [this](int profile) {
            FlashDataMap image;
            std::memset(&image, 0xEE, sizeof image);
            SimulationControl::storedProfileImage(mouse.mouseId, profile, &image);
            return image;
        };

        clickMacro(*macros, "Jump");
        QVERIFY(chooseComboItem(child<QComboBox>(macros, "ChooseEvent"), 5));
        macros->NumberEdit->setValue(4);
        const QStringList edited = itemTexts(macros->listWidgetKey);
        bool noticeShown = false;
        if (duringTheNotice) {
            butler->setAnswer("KeyNumberLimit", [&](QWidget *notice) {
                noticeShown = true;
                turnToProfile(1);
                static_cast<QDialog *>(notice)->reject();
            });
        } else {
            QTimer::singleShot(0, macros, [this] { turnToProfile(1); });
        }
        save();
        QCOMPARE(noticeShown, duringTheNotice);
        butler->setAnswer("KeyNumberLimit", [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
        QCOMPARE(firstDifference(held(1), profiles[1]), QString());
        QCOMPARE(firstDifference(held(0), profiles[0]), QString());
        QVERIFY(child(macros, "Save")->isEnabled());

        turnToProfile(0);
        QCOMPARE(itemTexts(macros->listWidgetKey), edited);
        save();
        QVERIFY(!child(macros, "Save")->isEnabled());
        checkInStep({ "Jump.ini", "Run.ini" });
        QCOMPARE(int(mouse.stored().keyFunction[2].p2), 4);
        QCOMPARE(firstDifference(held(1), profiles[1]), QString());
    }
};

QTEST_MAIN(TestMacroKeysInStep)
#include "tst_macrokeysinstep.moc"
