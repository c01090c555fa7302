// The key page's bindings on the simulated mouse, checked byte for byte: combinations
// from the dialog, and macros bound to keys (a click in the panel's macro list binds the
// macro file to the checked key; a rename, a new repeat value, a save or a deletion in
// the macro editor follows to every key showing that macro).
#include "FileBytes.h"
#include "KeyPageActionsFixture.h"
#include "TextFit.h"
#include "WaitUntil.h"
#include "core/devicelink/MacroTransfer.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

class TestKeyPageActions : public KeyPageActionsFixture
{
    Q_OBJECT

    // The mouse's profile button: the mouse goes to profile and the page fills from its read.
    static bool switchedByTheMouse(int profile, const FlashDataMap &image)
    {
        if (!SettingsImage::switchProfile(profile))
            return false;
        SettingsImage::requestFullRead();
        return SettingsImage::takeFullImage(image).accepted && deliverKeyPageImage(image);
    }

    // Answers the combination (Ctrl) or rapid-fire dialog with OK, unless it has closed.
    static void answerIfOpen(QWidget *shown)
    {
        if (!shown->isVisible())
            return;
        if (auto *ctrl = shown->findChild<QAbstractButton *>(QStringLiteral("Ctrl")))
            ctrl->setChecked(true);
        shown->findChild<QAbstractButton *>(QStringLiteral("NewHong"))->click();
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The combination entry opens the combination dialog, placed like the rapid-fire
    // dialog (50 px left and 70 px up of centre); the keys captured there and the ticked
    // modifier reach the mouse as the key's event record, on the row's own key (rows 4
    // and 5 hold keys 4 and 3).
    void combinationFromTheDialog_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("key 2") << 2;
        QTest::newRow("key 3") << 3;
        QTest::newRow("key 4") << 4;
    }
    void combinationFromTheDialog()
    {
        QFETCH(int, key);
        ModalButler butler;
        QPoint placed;
        butler.setAnswer(QStringLiteral("GroupKey"), [&](QWidget *dialog) {
            placed = dialog->pos();
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto send = [dialog](QEvent::Type type, int key, quint32 scan) {
                QKeyEvent event(type, key, Qt::NoModifier, scan, 0, 0);
                QApplication::sendEvent(dialog->windowHandle(), &event);
            };
            send(QEvent::KeyPress, Qt::Key_F4, 70);
            send(QEvent::KeyRelease, Qt::Key_F4, 70);
            dialog->findChild<QAbstractButton *>(QStringLiteral("Ctrl"))->setChecked(true);
            dialog->findChild<QAbstractButton *>(QStringLiteral("NewHong"))->click();
        });
        const FlashDataMap before = stored();
        QTest::mouseClick(row(key), Qt::LeftButton);
        page->findChild<QAbstractButton *>(QStringLiteral("DPI_8"))->click();

        QCOMPARE(butler.seen, QStringList { QStringLiteral("GroupKey") });
        const QPoint centre = page->mapToGlobal(QPoint(page->width() / 2, page->height() / 2));
        const QSize size = GroupKey().size();
        QCOMPARE(placed, centre - QPoint(size.width() / 2 + 50, size.height() / 2 + 70));
        FlashDataMap expected = before;
        expected.keyFunction[key] = { 5, 0, 0 };
        expected.keyEvents[key] = KeyCodec::BuildKeyCombination(key, QStringLiteral("Ctrl+F4"));
        QCOMPARE(firstDifference(stored(), expected), QString());
        QCOMPARE(row(key)->text(), QStringLiteral("Ctrl+F4"));
    }

    // OK with nothing entered, or with a name no key has, writes nothing: the dialog
    // stays open with the entry cleared, and Cancel then leaves the key as it was.
    void combinationDialogWritesNoEmptyOrUnknownKey_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("nothing entered") << QString();
        QTest::newRow("a name of no key") << QStringLiteral("ctrl+x");
    }
    void combinationDialogWritesNoEmptyOrUnknownKey()
    {
        QFETCH(QString, pasted);
        ModalButler butler;
        bool stayedOpen = false;
        butler.setAnswer(QStringLiteral("GroupKey"), [&](QWidget *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            edit->insert(pasted);
            emit edit->textEdited(edit->text());
            dialog->findChild<QAbstractButton *>(QStringLiteral("NewHong"))->click();
            stayedOpen = dialog->isVisible() && edit->text().isEmpty();
            dialog->findChild<QAbstractButton *>(QStringLiteral("NewHong_2"))->click();
        });
        const FlashDataMap before = stored();
        const QString label = row(2)->text();
        QTest::mouseClick(row(2), Qt::LeftButton);
        page->findChild<QAbstractButton *>(QStringLiteral("DPI_8"))->click();

        QCOMPARE(butler.seen, QStringList { QStringLiteral("GroupKey") });
        QVERIFY(stayedOpen);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(firstDifference(stored(), before), QString());
        QCOMPARE(row(2)->text(), label);
        QCOMPARE(page->keyKind(2), 7);
    }

    // The combination and rapid-fire dialogs wait for the user while the mouse goes on:
    // its profile button switches profile and the page fills from the new profile's read.
    // The dialog then closes unanswered; what it would set was meant for the key of the
    // profile it opened on, and lands on neither profile.
    void keyDialogClosedByAFill_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("combination") << QStringLiteral("GroupKey");
        QTest::newRow("rapid fire") << QStringLiteral("FireKey");
    }
    void keyDialogClosedByAFill()
    {
        QFETCH(QString, dialog);
        const FlashDataMap first = stored();
        FlashDataMap second = first;
        second.keyFunction[2] = { 1, 4, 0 };
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(ProtocolDataUpdate(&second));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        FlashDataMap secondBefore;
        QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), 1, &secondBefore));

        ModalButler butler;
        bool closedUnanswered = false;
        butler.setAnswer(dialog, [&](QWidget *shown) {
            QVERIFY(switchedByTheMouse(1, second));
            closedUnanswered = !shown->isVisible();
            answerIfOpen(shown);
        });
        QTest::mouseClick(row(2), Qt::LeftButton);
        page->findChild<QAbstractButton *>(dialog == QLatin1String("GroupKey") ? "DPI_8" : "DPI_6")->click();

        QCOMPARE(butler.seen, QStringList { dialog });
        FlashDataMap now;
        QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), 1, &now));
        QCOMPARE(firstDifference(now, secondBefore), QString());
        QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), 0, &now));
        QCOMPARE(firstDifference(now, first), QString());
        QVERIFY(closedUnanswered);
        QCOMPARE(page->keyKind(2), 1);
        QCOMPARE(row(2)->text(), page->findChild<QAbstractButton *>(QStringLiteral("MidKey"))->text());
    }

    // Both dialogs, answered or overtaken by a switch to the other profile, in turn: each
    // answer reaches the profile the dialog opened on, and no other.
    void keyDialogsAmongProfileSwitches()
    {
        FlashDataMap profiles[2] = { stored(), stored() };
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(ProtocolDataUpdate(&profiles[1]));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        int current = 0;
        ModalButler butler;
        QElapsedTimer limit;
        limit.start();
        for (int round = 0; round < 8 && limit.elapsed() < 30000; ++round) {
            const bool overtaken = round % 3 == 1;
            const bool combination = round % 2 == 0;
            const QString name = combination ? QStringLiteral("GroupKey") : QStringLiteral("FireKey");
            butler.clear();
            butler.setAnswer(name, [&](QWidget *shown) {
                if (overtaken)
                    QVERIFY(switchedByTheMouse(1 - current, profiles[1 - current]));
                answerIfOpen(shown);
            });
            QTest::mouseClick(row(2), Qt::LeftButton);
            page->findChild<QAbstractButton *>(combination ? "DPI_8" : "DPI_6")->click();
            QCOMPARE(butler.seen, QStringList { name });
            if (overtaken) {
                current = 1 - current;
            } else if (combination) {
                profiles[current].keyFunction[2] = { 5, 0, 0 };
                profiles[current].keyEvents[2] = KeyCodec::BuildKeyCombination(2, QStringLiteral("Ctrl"));
            } else {
                profiles[current].keyFunction[2] = { 4, 10, 3 };
            }
            for (int profile = 0; profile < 2; ++profile) {
                FlashDataMap now;
                QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &now));
                QCOMPARE(firstDifference(now, profiles[profile]), QString());
            }
            QCOMPARE(page->keyKind(2), int(profiles[current].keyFunction[2].kind));
        }
        // The 30 s only ends the rounds early on a slow machine. How long they took is not
        // held against a limit: on a busy machine it grows with the load, not with the
        // program. Each wait has its own limit; a hang meets the suite's.
    }

    // A press on a panel entry held while the mouse's profile button switches profile and
    // the page fills from the new profile's read, whose functions are those shown (so the
    // panel stays open on the key): the press was meant for the key of the profile shown
    // before. Its release assigns nothing, on either profile; the next click on the entry
    // assigns as ever. (The combination and rapid-fire entries answer on the press.)
    void entryPressHeldAcrossAProfileSwitch_data()
    {
        QTest::addColumn<QString>("subPage"); // empty for the main panel
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("kind"); // the function kind a click assigns
        QTest::newRow("right click") << QString() << QStringLiteral("RightKey_3") << 1;
        QTest::newRow("profile switch") << QString() << QStringLiteral("DPI_3") << 9;
        QTest::newRow("horizontal scroll") << QStringLiteral("DPI_11") << QStringLiteral("VolumeUp_2") << 3;
        QTest::newRow("multimedia") << QStringLiteral("DPI_12") << QStringLiteral("Player") << 5;
    }
    void entryPressHeldAcrossAProfileSwitch()
    {
        QFETCH(QString, subPage);
        QFETCH(QString, entry);
        QFETCH(int, kind);
        FlashDataMap profiles[2] = { stored(), stored() };
        profiles[1].debounceMs = uint8_t(profiles[0].debounceMs + 2);
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(ProtocolDataUpdate(&profiles[1]));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        ModalButler butler;
        QTest::mouseClick(row(2), Qt::LeftButton);
        if (!subPage.isEmpty())
            QTest::mouseClick(page->findChild<QAbstractButton *>(subPage), Qt::LeftButton);
        auto *button = page->findChild<QAbstractButton *>(entry);
        QVERIFY(button);

        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(switchedByTheMouse(1, profiles[1]));
        QVERIFY2(row(2)->isChecked(),
            "the read closed the panel: the press is not held across it");
        QTest::mouseRelease(button, Qt::LeftButton);
        QCOMPARE(butler.seen, QStringList());
        for (int profile = 0; profile < 2; ++profile) {
            FlashDataMap now;
            QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &now));
            const QString difference = firstDifference(now, profiles[profile]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("profile %1: %2").arg(profile).arg(difference)));
        }

        QTest::mouseClick(button, Qt::LeftButton);
        FlashDataMap now;
        QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), 1, &now));
        QCOMPARE(int(now.keyFunction[2].kind), kind);
    }

    // A list of the page left open while the mouse's profile button switches profile and
    // the page fills from the new profile's read: a choice there was meant for the
    // profile shown before. The fill closes the list; neither profile changes.
    void listOpenAcrossAProfileSwitch_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("debounce") << QStringLiteral("Debunce");
        QTest::newRow("profiles") << QStringLiteral("ProjectChoose");
    }
    void listOpenAcrossAProfileSwitch()
    {
        QFETCH(QString, list);
        FlashDataMap profiles[2] = { stored(), stored() };
        profiles[1].debounceMs = uint8_t(profiles[0].debounceMs + 2);
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(ProtocolDataUpdate(&profiles[1]));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        // The mouse's report of its profiles opens the profile list to choices.
        QVERIFY(emitFromDeviceThread([] { emit PostMsg::Instance()->SigUpDataConfigUI(4, 0, true); }));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *box = page->findChild<QComboBox *>(list);
        QVERIFY(box);
        box->showPopup();
        WAIT_VERIFY2_WITH_TIMEOUT(box->view()->isVisible(), "the list did not open", 2000);

        QVERIFY(switchedByTheMouse(1, profiles[1]));
        QVERIFY2(!box->view()->isVisible(), "the list stayed open across the fill");
        for (int profile = 0; profile < 2; ++profile) {
            FlashDataMap now;
            QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &now));
            const QString difference = firstDifference(now, profiles[profile]);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("profile %1: %2").arg(profile).arg(difference)));
        }
    }

    // Panel entries on a seed, each clicked and answered, its dialog overtaken by a switch
    // to the other profile, or its press held across that switch: each assignment lands
    // on the profile shown when the entry was pressed, and nothing on the other.
    void entriesAmongProfileSwitches()
    {
        struct Entry {
            const char *subPage;
            const char *button;
            const char *dialog;
            KeyFunction function;
        };
        const Entry entries[] = { { nullptr, "DPI_8", "GroupKey", { 5, 0, 0 } },
            { nullptr, "DPI_6", "FireKey", { 4, 10, 3 } }, { nullptr, "RightKey_3", nullptr, { 1, 2, 0 } },
            { nullptr, "DPI_3", nullptr, { 9, 0, 0 } }, { "DPI_11", "VolumeUp_2", nullptr, { 3, 1, 0 } } };
        const int entryCount = int(sizeof entries / sizeof entries[0]);
        FlashDataMap profiles[2] = { stored(), stored() };
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(ProtocolDataUpdate(&profiles[1]));
        QVERIFY(UsbServer_SetCurrentConfig(0));
        int current = 0;
        ModalButler butler;
        QRandomGenerator random(3107);
        for (int round = 0; round < 40; ++round) {
            // How long the rounds take is not held against a limit: on a busy machine it grows
            // with the load, not with the program. Each wait has its own limit; a hang meets
            // the suite's.
            const Entry &entry = entries[random.bounded(entryCount)];
            // 0: clicked and answered, 1: the press held across a switch, 2: the dialog
            // overtaken by a switch. The dialogs' entries answer on the press.
            const int how = random.bounded(2) == 0 ? 0 : entry.dialog ? 2 : 1;
            const QString where = QStringLiteral("round %1, %2, way %3").arg(round).arg(entry.button).arg(how);
            butler.clear();
            if (entry.dialog) {
                butler.setAnswer(QLatin1String(entry.dialog), [&](QWidget *shown) {
                    if (how == 2)
                        QVERIFY(switchedByTheMouse(1 - current, profiles[1 - current]));
                    answerIfOpen(shown);
                });
            }
            QTest::mouseClick(row(2), Qt::LeftButton);
            if (entry.subPage)
                QTest::mouseClick(page->findChild<QAbstractButton *>(QLatin1String(entry.subPage)), Qt::LeftButton);
            auto *button = page->findChild<QAbstractButton *>(QLatin1String(entry.button));
            if (how == 1) {
                if (random.bounded(2)) {
                    // The other profile set up as this one but for its debounce: the
                    // panel stays open on the key across the switch.
                    FlashDataMap alike = profiles[current];
                    alike.debounceMs = uint8_t(profiles[1 - current].debounceMs ^ 1);
                    QVERIFY(UsbServer_SetCurrentConfig(uint8_t(1 - current)));
                    QVERIFY(SimulationControl::setStoredImage(MouseId.toLatin1(), alike));
                    QVERIFY(UsbServer_SetCurrentConfig(uint8_t(current)));
                    profiles[1 - current] = alike;
                }
                QTest::mousePress(button, Qt::LeftButton);
                QVERIFY(switchedByTheMouse(1 - current, profiles[1 - current]));
                QTest::mouseRelease(button, Qt::LeftButton);
                QVERIFY2(butler.seen.isEmpty(), qPrintable(where + ": " + butler.seen.join(QLatin1Char(' '))));
                current = 1 - current;
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
                if (how == 2) {
                    current = 1 - current;
                } else {
                    profiles[current].keyFunction[2] = entry.function;
                    if (entry.function.kind == 5)
                        profiles[current].keyEvents[2] = KeyCodec::BuildKeyCombination(2, QStringLiteral("Ctrl"));
                }
            }
            for (int profile = 0; profile < 2; ++profile) {
                FlashDataMap now;
                QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), profile, &now));
                const QString difference = firstDifference(now, profiles[profile]);
                QVERIFY2(difference.isEmpty(),
                    qPrintable(where + QStringLiteral(", profile %1: %2").arg(profile).arg(difference)));
            }
            QCOMPARE(page->keyKind(2), int(profiles[current].keyFunction[2].kind));
        }
    }

    // Jump (repeat 3; press, 10 ms, release) on the row of key 7.
    void bindWritesFunctionAndRecord()
    {
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        bind(7, QStringLiteral("Jump"));

        const FlashDataMap image = stored();
        const uint8_t *bytes = image.bytes();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes + 116), 3), QByteArray("\x06\x07\x03", 3));
        const int at = 976 + 592 * 7;
        QCOMPARE(at, 5120);
        QCOMPARE(int(bytes[at]), 4); // name length
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes + at + 1), 30),
            QByteArray("Jump").leftJustified(30, '\0'));
        const MacroRecord &record = image.macro[7];
        QCOMPARE(int(record.eventCount), 2); // two filled events, not three
        QCOMPARE(int(record.events[0].action), 0);
        QCOMPARE(int(record.events[0].code), 4);
        QCOMPARE(int(record.events[0].delay), 10);
        QCOMPARE(int(record.events[1].action), 1);
        QCOMPARE(int(record.events[1].code), 4);
        QCOMPARE(int(record.events[1].delay), 0);
        QCOMPARE(int(record.events[2].code), 0);

        QCOMPARE(row(7)->text(), prefix + "Jump");
        QCOMPARE(page->keyKind(7), 6);
        QCOMPARE(page->keyParam1(7), 7);
        QCOMPARE(page->keyParam2(7), 3);
        QCOMPARE(offline.count(), 0);
        QCOMPARE(page->findChild<QStackedWidget *>("stackedWidget_2")->currentWidget()->objectName(),
            QStringLiteral("page_9"));
    }

    // Offline, a missing file, or no key row checked: nothing is written and the row stays.
    // A macro made with New and not saved yet has no repeat mode in its file: bound, it
    // repeats once, so the mouse's image stays one the cache and the import read back.
    void unsavedMacroBindsToRepeatOnce()
    {
        FlashDataMap fitting = stored();
        fitToRanges(fitting);
        flashDataMap = fitting;
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        QCOMPARE(MacroFile::create(QStringLiteral("Fresh"), MacroFolder::path()), MacroFile::Created::Made);
        emit PostMsg::Instance()->SigAddMacroButton();
        bind(7, QStringLiteral("Fresh"));
        const FlashDataMap image = stored();
        QCOMPARE((QList<int> { image.keyFunction[7].kind, image.keyFunction[7].p1, image.keyFunction[7].p2 }),
            QList<int>({ 6, 7, 1 }));
        QCOMPARE(ImageRanges::misfit(image), QString());
    }

    // A file that is gone or cannot be read (a folder in its place) is told; a macro folder
    // that is a link is told as the reason, its file of the same name never read.
    void bindRefused_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("rowChecked");
        QTest::addColumn<int>("notices");
        QTest::addColumn<QString>("told"); // "file", "link" or none
        QTest::newRow("offline") << false << "there" << true << 1 << "";
        QTest::newRow("file removed") << true << "removed" << true << 0 << "file";
        QTest::newRow("a folder in the file's place") << true << "folder" << true << 0 << "file";
        QTest::newRow("no row checked") << true << "there" << false << 0 << "";
        QTest::newRow("macro folder linked") << true << "linked" << true << 0 << "link";
    }
    void bindRefused()
    {
        QFETCH(bool, online);
        QFETCH(QString, file);
        QFETCH(bool, rowChecked);
        QFETCH(int, notices);
        QFETCH(QString, told);
        SimulationControl::setOnline(MouseId.toLatin1(), online);
        const QString path = MacroFolder::filePath(QStringLiteral("Jump"));
        if (file == "removed" || file == "folder")
            QVERIFY(QFile::remove(path));
        if (file == "folder")
            QVERIFY(QDir().mkpath(path + "/in the way"));
        // The user's own folder of macros, with a Jump, reached through a link in ours.
        QTemporaryDir outside;
        auto unlink = qScopeGuard([] { QFile::remove(MacroFolder::path()); });
        if (file == "linked") {
            QVERIFY(QDir(MacroFolder::path()).removeRecursively());
            QVERIFY(QFile::link(outside.path(), MacroFolder::path()));
            QVERIFY(FileBytes::put(outside.filePath("Jump.ini"), JumpFile));
        }
        const QString before = row(2)->text();
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        ModalButler butler;
        QStringList shown;
        butler.setAnswer("SameMacro", [&shown](QWidget *w) {
            shown << w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        butler.setAnswer("UpDateWarning", [&shown](QWidget *w) {
            const QString fault = folderTextFault(w->findChild<QLabel *>("label"),
                languageText(LanguageTables::macro, "DialogMacroFolderLink"),
                QDir::toNativeSeparators(MacroFolder::path()));
            shown << (fault.isEmpty() ? QStringLiteral("link") : fault);
            static_cast<QDialog *>(w)->reject();
        });
        if (rowChecked) {
            bind(2, QStringLiteral("Jump"));
        } else {
            macroEntry(QStringLiteral("Jump"))->click();
        }
        if (file != "linked")
            QDir(path).removeRecursively();
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(row(2)->text(), before);
        QCOMPARE(page->keyKind(2), 7);
        QCOMPARE(offline.count(), notices);
        QCOMPARE(shown,
            told == "file" ? QStringList({ languageText(LanguageTables::macro, "DialogMacroFileFailed") })
                : told == "link" ? QStringList({ "link" })
                                 : QStringList());
    }

    // A rename re-labels both keys of the macro and writes the new name, cut to 30 bytes on
    // a whole character, to both in one write; function and events stay. The other
    // macro's key is left alone.
    void renameFollowsToKeys()
    {
        bind(0, QStringLiteral("Jump"));
        bind(7, QStringLiteral("Jump"));
        bind(3, QStringLiteral("Run"));
        const FlashDataMap before = stored();
        SimulationControl::resetCallCounts();

        // 35 bytes of UTF-8; byte 30 falls inside the tenth character, which goes whole.
        const QString longName = QString(QChar(0xE9)) + QString(11, QChar(0x5B8F));
        emit PostMsg::Instance()->SigMacroRename(QStringLiteral("Jump"), longName);

        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 1);
        const FlashDataMap after = stored();
        const QByteArray cut = (QString(QChar(0xE9)) + QString(9, QChar(0x5B8F))).toUtf8();
        for (int key : { 0, 7 }) {
            QCOMPARE(row(key)->text(), prefix + longName);
            QCOMPARE(int(after.macro[key].nameLength), 29);
            QCOMPARE(QByteArray(after.macro[key].name, 30), cut + '\0');
            QCOMPARE(after.macro[key].eventCount, before.macro[key].eventCount);
            QVERIFY(std::memcmp(
                        after.macro[key].events, before.macro[key].events, sizeof before.macro[key].events)
                == 0);
            QVERIFY(std::memcmp(&after.keyFunction[key], &before.keyFunction[key], sizeof(KeyFunction)) == 0);
        }
        QCOMPARE(row(3)->text(), prefix + "Run");
        QVERIFY(std::memcmp(&after.macro[3], &before.macro[3], sizeof(MacroRecord)) == 0);
    }

    // A deletion gives each key of the macro its model default, or its fixed fallback
    // with its events cleared, and clears the macro's records, in one write; then no
    // row is checked. A default that fits no form leaves no key on the macro.
    void deleteReleasesKeys()
    {
        for (int key : { 0, 1, 3, 4, 10, 11 })
            bind(key, QStringLiteral("Jump"));
        bind(5, QStringLiteral("Run"));
        {
            // Key 0 carries events from an earlier combination; the fallback clears them.
            FlashDataMap image = SettingsImage::snapshot();
            image.keyEvents[0] = KeyCodec::BuildKeyCombination(0, QStringLiteral("Alt+F4"));
            flashDataMap = image;
            QVERIFY(ProtocolDataUpdate(&flashDataMap));
        }
        row(11)->setChecked(true);
        const FlashDataMap before = stored();
        SimulationControl::resetCallCounts();
        emit PostMsg::Instance()->SigDeleteMacroButton(prefix + "Jump");

        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 1);
        const FlashDataMap image = stored();
        auto function = [&](int key) {
            return QList<int> { image.keyFunction[key].kind, image.keyFunction[key].p1,
                image.keyFunction[key].p2 };
        };
        QCOMPARE(function(0), QList<int>({ 1, 1, 0 }));
        KeyEventsRecord zero;
        std::memset(&zero, 0, sizeof zero);
        QVERIFY(std::memcmp(&image.keyEvents[0], &zero, sizeof zero) == 0);
        QCOMPARE(function(1), QList<int>({ 5, 0, 0 }));
        QCOMPARE(int(image.keyEvents[1].events[0].code), 0xE9);
        QCOMPARE(KeyCodec::IsConsumerRecord(image.keyEvents[1]), true);
        QCOMPARE(function(3), QList<int>({ 5, 0, 0 }));
        QCOMPARE(KeyCodec::CombinationText(image.keyEvents[3]), QStringLiteral("Ctrl+C"));
        QCOMPARE(function(4), QList<int>({ 1, 16, 0 })); // its default fits no form: the forward button
        QCOMPARE(row(4)->text(), page->findChild<QAbstractButton *>("ForWardKey")->text());
        MacroRecord zeroRecord;
        std::memset(&zeroRecord, 0, sizeof zeroRecord);
        for (int key : { 0, 1, 3, 4, 10, 11 })
            QVERIFY2(std::memcmp(&image.macro[key], &zeroRecord, sizeof zeroRecord) == 0, Rows[key]);
        QVERIFY(std::memcmp(&image.macro[5], &before.macro[5], sizeof(MacroRecord)) == 0);
        QCOMPARE(function(10), QList<int>({ 4, 10, 3 })); // the page's rapid-fire values
        QCOMPARE(function(11), QList<int>({ 0, 0, 0 }));
        QCOMPARE(function(5), QList<int>({ 6, 5, 5 }));

        QCOMPARE(row(0)->text(), page->findChild<QAbstractButton *>("LeftKey_3")->text());
        QCOMPARE(row(3)->text(), QStringLiteral("Ctrl+C"));
        QCOMPARE(row(11)->text(), page->findChild<QAbstractButton *>("DPI_5")->text());
        QCOMPARE(row(5)->text(), prefix + "Run");
        QCOMPARE(page->keyKind(0), 1);
        QCOMPARE(page->keyParam1(0), 1);
        QCOMPARE(page->keyKind(1), 5);
        QCOMPARE(page->keyKind(10), 4);
        for (int key = 0; key < 12; ++key)
            QVERIFY2(!row(key)->isChecked(), Rows[key]);
    }

    void deleteGivesEachKeyItsFallback_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("function");
        QTest::addColumn<QString>("button"); // the panel entry whose caption the row takes
        QTest::newRow("0 FireKey") << 0 << QList<int> { 1, 1, 0 } << "LeftKey_3";
        QTest::newRow("1 RightKey") << 1 << QList<int> { 1, 2, 0 } << "RightKey_3";
        QTest::newRow("2 BackKey") << 2 << QList<int> { 1, 4, 0 } << "MidKey";
        QTest::newRow("3 TopMusic") << 3 << QList<int> { 1, 8, 0 } << "BackKey_2";
        QTest::newRow("4 StartPause") << 4 << QList<int> { 1, 16, 0 } << "ForWardKey";
        QTest::newRow("5 BackMusic") << 5 << QList<int> { 2, 1, 0 } << "VolumeUp_8";
        QTest::newRow("6 Button7") << 6 << QList<int> { 2, 2, 0 } << "VolumeUp_9";
        QTest::newRow("7 Button8") << 7 << QList<int> { 2, 3, 0 } << "VolumeUp_10";
        QTest::newRow("8 Button9") << 8 << QList<int> { 7, 0, 0 } << "DPI_2";
        QTest::newRow("9 Button10") << 9 << QList<int> { 7, 0, 0 } << "DPI_2";
        QTest::newRow("10 Button11: the page's fire values") << 10 << QList<int> { 4, 10, 3 } << "DPI_6";
        QTest::newRow("11 Button12") << 11 << QList<int> { 0, 0, 0 } << "DPI_5";
    }
    // Without model defaults each key takes its own fixed fallback, and its record goes.
    void deleteGivesEachKeyItsFallback()
    {
        QFETCH(int, key);
        QFETCH(QList<int>, function);
        QFETCH(QString, button);
        useDeviceTable(QString(), false);
        bind(key, QStringLiteral("Jump"));
        QCOMPARE(int(stored().keyFunction[key].kind), 6);
        emit PostMsg::Instance()->SigDeleteMacroButton(prefix + "Jump");

        const FlashDataMap image = stored();
        QCOMPARE((QList<int> {
                     image.keyFunction[key].kind, image.keyFunction[key].p1, image.keyFunction[key].p2 }),
            function);
        QCOMPARE(QList<int>({ page->keyKind(key), page->keyParam1(key), page->keyParam2(key) }), function);
        QCOMPARE(row(key)->text(), page->findChild<QAbstractButton *>(button)->text());
        const QByteArray record(reinterpret_cast<const char *>(&image.macro[key]), sizeof(MacroRecord));
        QCOMPARE(record, QByteArray(sizeof(MacroRecord), '\0'));
    }

    // Keys are found by what they hold. A macro named like a function's caption leaves
    // the key showing that function alone through a rename, a save and a deletion, and
    // a record the macro left on a key bound to something else goes with the macro.
    void keysFoundByWhatTheyHold()
    {
        const QString caption = page->findChild<QAbstractButton *>("VolumeUp_8")->text();
        QVERIFY(MacroFolder::isValidMacroName(caption));
        writeMacro(caption, JumpFile);
        emit PostMsg::Instance()->SigAddMacroButton();
        bind(0, caption);
        bind(3, caption);
        row(5)->setChecked(true);
        page->findChild<QAbstractButton *>("VolumeUp_8")->click();
        row(3)->setChecked(true);
        page->findChild<QAbstractButton *>("VolumeUp_9")->click(); // key 3 leaves the macro's record behind
        QCOMPARE(row(5)->text(), caption);
        const FlashDataMap before = stored();
        QCOMPARE(MacroFile::keysHolding(before, caption), QList<int>({ 0, 3 }));

        QSignalSpy download(PostMsg::Instance(), SIGNAL(SigMacroDownLoadData(QString, int)));
        emit PostMsg::Instance()->SigUpDataMacro(caption, 0);
        QCOMPARE(download.count(), 1);
        QCOMPARE(download.at(0), QVariantList({ caption, 0 }));

        emit PostMsg::Instance()->SigMacroRename(caption, QStringLiteral("Loop"));
        FlashDataMap image = stored();
        QCOMPARE(row(0)->text(), prefix + "Loop");
        QCOMPARE(row(5)->text(), caption);
        QCOMPARE(MacroFile::keysHolding(image, QStringLiteral("Loop")), QList<int>({ 0, 3 }));
        QVERIFY(std::memcmp(&image.macro[5], &before.macro[5], sizeof(MacroRecord)) == 0);

        emit PostMsg::Instance()->SigDeleteMacroButton(prefix + "Loop");
        image = stored();
        QVERIFY(MacroFile::keysHolding(image, QStringLiteral("Loop")).isEmpty());
        QCOMPARE(int(image.keyFunction[0].kind), 1);
        QCOMPARE((QList<int> { image.keyFunction[3].kind, image.keyFunction[3].p1 }), QList<int>({ 2, 2 }));
        QCOMPARE((QList<int> { image.keyFunction[5].kind, image.keyFunction[5].p1 }), QList<int>({ 2, 1 }));
        QCOMPARE(row(5)->text(), caption);
        QCOMPARE(row(3)->text(), page->findChild<QAbstractButton *>("VolumeUp_9")->text());
    }

    // A 75-step macro on a key: the mouse holds its first 70 events, and a full read of
    // the mouse leaves the file, every step of it, as it was.
    void fullReadKeepsALongerFile()
    {
        QByteArray file("2\r\n");
        for (int i = 0; i < 75; ++i)
            file += i % 2 ? "0x04 1 1\r\n10ms\r\n" : "0x04 1 0\r\n10ms\r\n";
        QCOMPARE(file.count("\r\n"), 151);
        writeMacro(QStringLiteral("Long"), file);
        emit PostMsg::Instance()->SigAddMacroButton();
        bind(6, QStringLiteral("Long"));

        FlashDataMap image = stored();
        QCOMPARE(int(image.macro[6].eventCount), 70);
        for (int i = 0; i < 70; ++i) {
            const KeyEvent &event = image.macro[6].events[i];
            QCOMPARE((QList<int> { event.action, event.type, event.code, int(event.delay) }),
                QList<int>({ i % 2, 1, 4, 10 }));
        }
        QVERIFY(deliverKeyPageImage(image));
        QCOMPARE(row(6)->text(), prefix + "Long");
        QFile read(MacroFolder::filePath(QStringLiteral("Long")));
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), file);
        QCOMPARE(QDir(MacroFolder::path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "Jump.ini", "Long.ini", "Run.ini" }));
    }

    // Offline the keys keep their macro and their rows, nothing is sent, and each of a
    // deletion and a rename shows one notice.
    void deleteOffline()
    {
        bind(0, QStringLiteral("Jump"));
        bind(2, QStringLiteral("Jump"));
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        SimulationControl::resetCallCounts();
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        emit PostMsg::Instance()->SigDeleteMacroButton(prefix + "Jump");
        emit PostMsg::Instance()->SigMacroRename(QStringLiteral("Jump"), QStringLiteral("Leap"));
        QCOMPARE(offline.count(), 2);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        QCOMPARE(int(stored().keyFunction[2].kind), 6);
        QCOMPARE(page->keyKind(2), 6);
        QCOMPARE(
            MacroFile::keysHolding(SettingsImage::snapshot(), QStringLiteral("Jump")), QList<int>({ 0, 2 }));
        QCOMPARE(row(2)->text(), prefix + "Jump");
    }

    // A save re-sends the steps to each key of the macro in the page's order; a new
    // repeat value is written into p2 of each, the record left as it is.
    void saveFollowsToKeys()
    {
        bind(4, QStringLiteral("Jump"));
        bind(3, QStringLiteral("Jump"));
        bind(0, QStringLiteral("Run"));
        QSignalSpy download(PostMsg::Instance(), SIGNAL(SigMacroDownLoadData(QString, int)));
        emit PostMsg::Instance()->SigUpDataMacro(QStringLiteral("Jump"), 0);
        QCOMPARE(download.count(), 2);
        QCOMPARE(download.at(0), QVariantList({ QStringLiteral("Jump"), 4 }));
        QCOMPARE(download.at(1), QVariantList({ QStringLiteral("Jump"), 3 }));

        writeMacro(QStringLiteral("Jump"), QByteArray("254\r\n") + JumpFile.mid(3));
        const FlashDataMap before = stored();
        emit PostMsg::Instance()->SigUpDataMacro(QStringLiteral("Jump"), 1);
        const FlashDataMap after = stored();
        QCOMPARE(int(after.keyFunction[3].p2), 254);
        QCOMPARE(int(after.keyFunction[4].p2), 254);
        QCOMPARE(int(after.keyFunction[0].p2), 5);
        QVERIFY(std::memcmp(&after.macro[3], &before.macro[3], sizeof(MacroRecord)) == 0);
        QCOMPARE(page->keyParam2(3), 3); // the mirrors follow with the next read
    }

    // The mouse changes profile while a saved macro waits to go to its keys: the keys
    // of the profile it was saved for are not those of the profile the mouse has now.
    void savedMacroStaysWithItsProfile()
    {
        bind(4, QStringLiteral("Jump"));
        FlashDataMap other = stored();
        const MacroRecord run = MacroFile::recordFromSteps(QStringLiteral("Run"),
            MacroFile::load(QStringLiteral("Run"), MacroFolder::path())->steps);
        other.keyFunction[4] = { 6, 4, 5 };
        other.macro[4] = run;
        QVERIFY(UsbServer_SetCurrentConfig(1));
        QVERIFY(ProtocolDataUpdate(&other));
        QVERIFY(UsbServer_SetCurrentConfig(0));

        // What the macro page does with each key it is asked for.
        QMetaObject::Connection sendSaved = connect(PostMsg::Instance(), &PostMsg::SigMacroDownLoadData, this,
            [](const QString &name, int key) { MacroTransfer::SendSavedMacro(name, key); });
        writeMacro(QStringLiteral("Jump"), QByteArray("3\r\n0x07 1 0\r\n10ms\r\n0x07 1 1\r\n"));
        QTimer::singleShot(0, [other] {
            // The mouse's profile button, and the read of the new profile.
            QVERIFY(SettingsImage::switchProfile(1));
            SettingsImage::requestFullRead();
            QVERIFY(SettingsImage::takeFullImage(other).accepted);
            emit PostMsg::Instance()->SigUpDataButtonUIC(other);
        });
        emit PostMsg::Instance()->SigUpDataMacro(QStringLiteral("Jump"), 0);
        disconnect(sendSaved);

        FlashDataMap second;
        QVERIFY(SimulationControl::storedProfileImage(MouseId.toLatin1(), 1, &second));
        QCOMPARE(int(second.keyFunction[4].kind), 6);
        QVERIFY2(std::memcmp(&second.macro[4], &run, sizeof(MacroRecord)) == 0,
            qPrintable(MacroFolder::nameFromField(second.macro[4].name, MacroRecord::MaxNameBytes)));
    }
};

QTEST_MAIN(TestKeyPageActions)
#include "tst_keypageactions.moc"
