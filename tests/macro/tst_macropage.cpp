// The macro page itself: its state after construction, its texts in each language,
// and the macro list's commands (new, delete, rename, the context menu) on disk.
#include "ComboChoice.h"
#include "MacroPageFixture.h"
#include "ModalButler.h"
#include "WaitUntil.h"
#include "core/codecs/MacroKeyNames.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFile.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "widgets/platform/DialogSeam.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace MacroPageFixture;

// Drives a real macro page with simulated clicks, keys and hub signals, then compares what its
// lists show with the macro files on disk. Before each test the globals are reset, the macro
// folder is emptied and a new butler is installed to answer dialogs. A test writes its files first
// and then opens the page, because the list shows the files found at that moment. Answers for
// dialogs must be set before the click or call that opens them. The label texts of the dialogs
// collect in two lists, which the tests compare to prove what the user was asked or told.
class TestMacroPage : public QObject
{
    Q_OBJECT

    Macro *page = nullptr;
    ModalButler *butler = nullptr;
    // Filled by the answers that init installs. A test that causes notices in two stages clears it
    // in between, as fileFailuresKeepTheMacro does.
    QStringList notices; // label texts of the notices shown
    QStringList questions; // label texts of the name dialogs shown

    QAbstractButton *button(const char *name) { return child(page, name); }

    // Call it after the test's files are written; a file added later is not in the list. The page
    // must also be shown, since isVisible is false for children of a hidden parent.
    void openPage()
    {
        page = new Macro;
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }

    // The name dialog answers with `name`; every notice is recorded and closed.
    void answerName(const QString &name)
    {
        // The name is captured by copy because the answer runs when the dialog opens, after
        // answerName has returned. The answer stays set until replaced, so one call can serve both
        // a New and a rename.
        butler->setAnswer("QuestionDialog", [this, name](QWidget *w) {
            questions << w->findChild<QLabel *>("label")->text();
            w->findChild<QLineEdit *>("lineEdit")->setText(name);
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
    }
    void confirmDelete(bool yes)
    {
        // Yes presses the dialog's "NewHong" button and no presses "CloseButton", so both ways out
        // of the dialog are taken by a click.
        butler->setAnswer("DeleteConfirm", [yes](QWidget *w) {
            QTest::mouseClick(w->findChild<QToolButton *>(yes ? "NewHong" : "CloseButton"), Qt::LeftButton);
        });
    }

    // The entries of the context menu a right click at `pos` of the macro list opens.
    QStringList menuAt(const QPoint &pos)
    {
        QStringList entries;
        // Started before the menu is opened, because the event that opens it does not return until
        // the menu closes. The timer fires meanwhile, reads the entries and closes the menu.
        QTimer::singleShot(50, [&entries] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    entries << action->text();
                // Closing without choosing an entry lets the sendEvent below return, and no
                // command is run.
                menu->close();
            }
        });
        QListWidget *list = page->listWidgetHong;
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, pos);
        // A simulated right click delivers only press and release, so the context menu event is
        // sent by hand. The click comes first because its press is what makes the item under the
        // mouse current.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
        return entries;
    }

private slots:
    void initTestCase()
    {
        // Done before a page is built, since afterConstruction compares the page's size to the
        // exact pixel.
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
    }

    // Runs before each test function and also before each row of a data-driven one, so rows do not
    // see each other's macros, answers or notices.
    void init()
    {
        ResetGlobals();
        emptyMacroFolder();
        butler = new ModalButler;
        notices.clear();
        questions.clear();
        // Only plain notices get a standing answer. The name and delete dialogs have none until a
        // test calls answerName or confirmDelete.
        for (const char *notice : { "SameMacro", "ExeIsRun", "KeyNumberLimit" })
            butler->setAnswer(notice, [this](QWidget *w) {
                // The text is read before reject ends the dialog.
                notices << w->findChild<QLabel *>("label")->text();
                static_cast<QDialog *>(w)->reject();
            });
    }

    void cleanup()
    {
        delete page;
        // Cleanup also runs when a test stops before openPage. Deleting a null pointer does
        // nothing, whereas a pointer left from the previous test would be deleted twice.
        page = nullptr;
        delete butler;
        butler = nullptr;
    }

    void afterConstruction()
    {
        // Written in the order b, A but expected as A, b, so the list cannot simply follow the
        // order of creation. The empty file of "A" is listed too.
        writeMacro("b", "3\r\n0x04 1 0\r\n");
        writeMacro("A", "");
        openPage();
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "A", "b" }));
        // Nothing is selected at the start, so the step list is empty even though the file of "b"
        // holds a step.
        QCOMPARE(page->listWidgetHong->currentRow(), -1);
        QCOMPARE(page->listWidgetKey->count(), 0);
        QVERIFY(page->ReNumber->isChecked());
        QVERIFY(child<QCheckBox>(page, "AutoInsertDelay")->isChecked());
        QCOMPARE(page->NumberEdit->value(), 1);
        QCOMPARE(child<QSpinBox>(page, "DelayTime")->value(), 10);
        QVERIFY(!button("StopRecord")->isVisible());
        QVERIFY(button("StartRecord")->isVisible());
        QVERIFY(!button("Save")->isEnabled());
        QVERIFY(button("Save")->styleSheet().contains("rgb(127,127,127)"));
        // Grey text only while it cannot be pressed.
        QCOMPARE(
            button("Save")->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(127, 127, 127));
        // Entries 4 to 8 are the five mouse buttons, which languageSwitch and
        // currentMacroMixedWithEdits rely on.
        QCOMPARE(child<QComboBox>(page, "ChooseEvent")->count(), 9);
        QCOMPARE(page->size(), QSize(883, 630));
    }

    // A language switch renames every text and the button entries, keeps the chosen
    // entry, and renames the mouse-button steps shown, so they still save as buttons.
    void languageSwitch()
    {
        // The first line is the repeat value, then one step per line. In "0x10 4 1" the 4 marks a
        // mouse button and the final 1 a release, so it is shown as "Forward button^"; a final 0
        // is a press and has no "^".
        writeMacro("Jump", "1\r\n0x01 4 0\r\n10ms\r\n0x10 4 1\r\n");
        openPage();
        clickMacro(*page, "Jump");
        QComboBox *events = child<QComboBox>(page, "ChooseEvent");
        // Index 6 is a mouse-button entry, so its text changes with the language while the choice
        // must stay on it.
        events->setCurrentIndex(6);
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "Left button", "10ms", "Forward button^" }));
        QCOMPARE(child<QLabel>(page, "label")->text(), QString("Macro list"));

        // The number is the language: 0 English, 1 Simplified Chinese, 2 Traditional Chinese.
        emit PostMsg::Instance()->SigAllLanguage(1);
        QCOMPARE(child<QLabel>(page, "label")->text(), QString("宏列表"));
        QCOMPARE(button("Save")->text(), QString("保存"));
        QCOMPARE(events->itemText(4), QString("左键"));
        QCOMPARE(events->itemText(8), QString("后退键"));
        QCOMPARE(events->currentIndex(), 6);
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "左键", "10ms", "前进键^" }));
        // Renaming the shown steps is not an edit, so the switch must not mark them as changed.
        QVERIFY(!page->saving.stepsChanged);

        emit PostMsg::Instance()->SigAllLanguage(2);
        QCOMPARE(child<QLabel>(page, "label")->text(), QString("巨集列表"));
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "左鍵", "10ms", "前進鍵^" }));
        // Going from 1 to 2 makes the saved file differ from the one written above. Its step lines
        // must still hold 0x01 and 0x10, although the list shows Chinese names at the time of
        // saving.
        page->NumberEdit->setValue(2);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(readMacro("Jump"), QByteArray("2\r\n0x01 4 0\r\n10ms\r\n0x10 4 1\r\n"));
    }

    void languageWithoutButtonNames_data()
    {
        QTest::addColumn<QByteArray>("options");
        // The left button's name is shared by the rows; what varies is command 3, the right
        // button. "twice" gives it the left button's name.
        const QByteArray left = "{\"command\":2,\"option\":\"左键\"},";
        const QByteArray others
            = "{\"command\":4,\"option\":\"中键\"},{\"command\":5,\"option\":\"前进键\"},"
              "{\"command\":6,\"option\":\"后退键\"}";
        QTest::newRow("missing") << left + others;
        QTest::newRow("empty") << left + "{\"command\":3,\"option\":\"\"}," + others;
        QTest::newRow("twice") << left + "{\"command\":3,\"option\":\"左键\"}," + others;
        QTest::newRow("a key's name") << left + "{\"command\":3,\"option\":\"A\"}," + others;
        // With no options the array between the brackets is empty, so no mouse button gets a name
        // from this file.
        QTest::newRow("no array") << QByteArray();
    }
    // A language file that names a mouse button not at all, or as another button or a
    // key is named, still leaves every button step a button of its own: shown, switched
    // back and saved, the file keeps them.
    void languageWithoutButtonNames()
    {
        QFETCH(QByteArray, options);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The other files are copied unchanged, so only the Simplified Chinese texts differ from
        // the shipped ones.
        for (const char *name : { "en.json", "zh-TW.json", "Net.xml" })
            QVERIFY(QFile::copy(AppDir() + "/Language/" + name, folder.filePath(name)));
        writeFile(folder.filePath("zh-CN.json"),
            "{\"mouse\":{\"InsertEventOptions\":[" + options + "],\"macro\":{\"Delay\":\"延时\"}}}");
        LanguageLoader().LoadLanguageTexts(folder.path());
        // Texts are loaded once for the whole run, so the changed ones would reach later tests.
        // The guard puts the shipped ones back even when a failed check returns early.
        const auto shippedTexts
            = qScopeGuard([] { LanguageLoader().LoadLanguageTexts(AppDir() + "/Language"); });

        // All five buttons, with a delay between each two, so the buttons stand at the even rows 0
        // to 8. The last two steps are releases and carry "^" in the list.
        const QByteArray steps = "0x01 4 0\r\n10ms\r\n0x02 4 0\r\n10ms\r\n0x04 4 0\r\n10ms\r\n"
                                 "0x10 4 1\r\n10ms\r\n0x08 4 1\r\n";
        writeMacro("Jump", "1\r\n" + steps);
        openPage();
        // The steps are first shown under their English names, so the next switch has to rename
        // them rather than fill an empty list.
        emit PostMsg::Instance()->SigAllLanguage(0);
        clickMacro(*page, "Jump");
        emit PostMsg::Instance()->SigAllLanguage(1);
        const QStringList shown = itemTexts(page->listWidgetKey);
        const QStringList buttons { shown.at(0), shown.at(2), shown.at(4), shown.at(6), shown.at(8) };
        // In the row "twice", taking the file's names as they are would show the same text at rows
        // 0 and 2 and give a count of 2.
        for (const QString &name : buttons)
            QVERIFY2(!name.isEmpty() && buttons.count(name) == 1, qPrintable(shown.join(" | ")));
        // The shown text must lead back to the right button, code 0x02 of type 4. In the row "a
        // key's name", a plain "A" would lead to the key instead.
        QVERIFY2(KeyNameToHidCode(shown.at(2)) == QStringList({ "0x02", "4" }), qPrintable(shown.at(2)));
        // The count is raised before each save, to 2 here and 3 below, so the compared file proves
        // that this save took place.
        page->NumberEdit->setValue(2);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(readMacro("Jump"), "2\r\n" + steps);

        emit PostMsg::Instance()->SigAllLanguage(0);
        QCOMPARE(itemTexts(page->listWidgetKey),
            QStringList({ "Left button", "10ms", "Right button", "10ms", "Middle button", "10ms",
                "Forward button^", "10ms", "Back button^" }));
        page->NumberEdit->setValue(3);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(readMacro("Jump"), "3\r\n" + steps);
    }

    void newMacro()
    {
        writeMacro("Jump", "3\r\n0x04 1 0\r\n");
        openPage();
        clickMacro(*page, "Jump");
        // Moves the page off its default repeat option, so the checks below show that the new
        // macro resets it to ReNumber with a count of 1.
        QTest::mouseClick(child<QCheckBox>(page, "ReUntil"), Qt::LeftButton);
        answerName("abc");
        QTest::mouseClick(button("NewHong"), Qt::LeftButton);
        // One dialog in all: an accepted name brings no notice after it.
        QCOMPARE(butler->seen, QStringList({ "QuestionDialog" }));
        // It asks for the name, as the rename does.
        QCOMPARE(questions, QStringList({ "Please enter a macro name" }));
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "Jump", "abc" }));
        QCOMPARE(page->listWidgetHong->currentRow(), 1);
        QCOMPARE(readMacro("abc"), QByteArray());
        QCOMPARE(page->listWidgetKey->count(), 0);
        QVERIFY(page->ReNumber->isChecked());
        QCOMPARE(page->NumberEdit->value(), 1);
        QVERIFY(button("Save")->isEnabled());
        // Counterpart of the check in afterConstruction: grey belongs to the Disabled colours
        // there and must be absent from the Active ones here.
        QVERIFY(
            button("Save")->palette().color(QPalette::Active, QPalette::ButtonText) != QColor(127, 127, 127));
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice"); // empty: none
        const QString same = "A macro with the same name already exists";
        QTest::newRow("listed") << "Jump" << same;
        QTest::newRow("listed, other case") << "JUMP" << same;
        // Matches Late.ini, which is on disk but not in the list, and in another case. Refusing it
        // takes a look at the folder that ignores case.
        QTest::newRow("a file not listed") << "late" << same;
        QTest::newRow("path") << "a/b"
                              << "This macro name cannot be used";
        // An empty name is dropped silently: no notice, and still no new file or rename.
        QTest::newRow("empty") << "" << QString();
    }
    // New and rename refuse the same names and touch no file.
    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, notice);
        writeMacro("Jump", "3\r\n0x04 1 0\r\n");
        writeMacro("Run", "2\r\n");
        openPage();
        writeMacro("Late", "7\r\n0x05 1 0\r\n"); // came after the listing
        answerName(name);
        QTest::mouseClick(button("NewHong"), Qt::LeftButton);
        // Rename acts on the current macro, so one has to be selected first. The name answer set
        // above is used again.
        clickMacro(*page, "Run");
        page->RenameMacro();
        // The same text twice: one from New, one from the rename.
        QCOMPARE(notices, notice.isEmpty() ? QStringList() : QStringList({ notice, notice }));
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "Jump", "Run" }));
        QCOMPARE(folderEntries(), QStringList({ "Jump.ini", "Late.ini", "Run.ini" }));
        QCOMPARE(readMacro("Late"), QByteArray("7\r\n0x05 1 0\r\n"));
        QCOMPARE(readMacro("Run"), QByteArray("2\r\n"));
    }

    void deleteMacro()
    {
        writeMacro("m", "3\r\n0x04 1 0\r\n");
        writeMacro("n", "1\r\n");
        openPage();
        clickMacro(*page, "m");
        QSignalSpy deleted(PostMsg::Instance(), &PostMsg::SigDeleteMacroButton);

        // Refused first, so the checks that follow show that the click alone neither removes the
        // macro nor sends the signal.
        confirmDelete(false);
        QTest::mouseClick(button("DeleteHong"), Qt::LeftButton);
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "m", "n" }));
        QVERIFY(QFile::exists(MacroFolder::filePath("m")));
        QCOMPARE(deleted.count(), 0);

        confirmDelete(true);
        QTest::mouseClick(button("DeleteHong"), Qt::LeftButton);
        QCOMPARE(butler->seen, QStringList({ "DeleteConfirm", "DeleteConfirm" }));
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "n" }));
        QCOMPARE(folderEntries(), QStringList({ "n.ini" }));
        QCOMPARE(page->listWidgetKey->count(), 0);
        // No neighbour is selected in place of the deleted macro, which is why the step list is
        // empty too.
        QCOMPARE(page->listWidgetHong->currentRow(), -1);
        QCOMPARE(deleted.count(), 1);
        // The signal carries the name with "Macro: " in front, not the bare name that
        // SigMacroRename carries.
        QCOMPARE(deleted.at(0).at(0).toString(), QString("Macro: m"));
    }

    // A file that cannot be removed or renamed keeps its macro and its name; the user
    // is told. The keys were asked first, and with none bound nothing else changed.
    void fileFailuresKeepTheMacro()
    {
        writeMacro("m", "3\r\n");
        openPage();
        // The page has already listed "m". Its file is then replaced by a folder of the same name
        // with something in it, which can be neither read as a file nor removed like one.
        QVERIFY(QFile::remove(MacroFolder::filePath("m")));
        QVERIFY(QDir().mkpath(MacroFolder::filePath("m") + "/inside"));
        clickMacro(*page, "m");
        // Selected, its file is told unreadable.
        WAIT_COMPARE(notices, QStringList({ "The macro file could not be read or written" }));
        // Leaves only the two notices of the delete and the rename for the comparison below.
        notices.clear();
        QSignalSpy deleted(PostMsg::Instance(), &PostMsg::SigDeleteMacroButton);
        QSignalSpy renamed(PostMsg::Instance(), &PostMsg::SigMacroRename);

        confirmDelete(true);
        QTest::mouseClick(button("DeleteHong"), Qt::LeftButton);
        answerName("k");
        page->RenameMacro();

        QCOMPARE(notices,
            QStringList({ "The macro file could not be deleted; the macro stays",
                "The macro file could not be renamed; the macro keeps its name" }));
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "m" }));
        QCOMPARE(page->listWidgetHong->currentRow(), 0);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(renamed.count(), 1);
        QVERIFY(!QFile::exists(MacroFolder::filePath("k")));
    }

    void renameMacro()
    {
        writeMacro("a", "3\r\n0x04 1 0\r\n");
        openPage();
        clickMacro(*page, "a");
        QSignalSpy renamed(PostMsg::Instance(), &PostMsg::SigMacroRename);
        // The exact current name counts as taken, while a change of case further down does not.
        answerName("a");
        page->RenameMacro();
        QCOMPARE(notices, QStringList({ "A macro with the same name already exists" }));

        answerName("b");
        page->RenameMacro();
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "b" }));
        QCOMPARE(folderEntries(), QStringList({ "b.ini" }));
        QCOMPARE(readMacro("b"), QByteArray("3\r\n0x04 1 0\r\n"));
        QCOMPARE(renamed.count(), 1);
        // The old name comes first, then the new one.
        QCOMPARE(renamed.at(0), QVariantList({ "a", "b" }));

        // A change of case is a new name: the macro itself does not stand in its way.
        answerName("B");
        page->RenameMacro();
        // Still the single notice from the first attempt, so the change of case raised none.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(itemTexts(page->listWidgetHong), QStringList({ "B" }));
        // Compares the name as the folder lists it. Only looking whether "B.ini" exists would also
        // succeed with "b.ini" where the file system ignores case.
        QCOMPARE(folderEntries(), QStringList({ "B.ini" }));
        QCOMPARE(readMacro("B"), QByteArray("3\r\n0x04 1 0\r\n"));
    }

    // A right click on an item offers export, rename and delete; on empty space new
    // and import.
    void contextMenu()
    {
        writeMacro("a", "1\r\n");
        openPage();
        QListWidget *list = page->listWidgetHong;
        // In viewport coordinates, which menuAt expects because it sends its events to the
        // viewport.
        const QPoint onItem = list->visualItemRect(list->item(0)).center();
        QCOMPARE(menuAt(onItem), QStringList({ "Export", "Rename", "Delete" }));
        QCOMPARE(list->currentRow(), 0);
        // Ten pixels above the lower edge, well below the only item, so the point is on empty
        // space.
        QCOMPARE(menuAt(QPoint(20, list->viewport()->height() - 10)), QStringList({ "New macro", "Import" }));
    }

    void otherMacroMadeCurrent_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("arrow key") << "down";
        QTest::newRow("last item key") << "end";
        QTest::newRow("typed name") << "type";
        QTest::newRow("right click") << "right";
        QTest::newRow("press, drag, release off it") << "drag";
    }
    // However another macro becomes the current one, the step list and repeat options
    // show its file: Save and Export then write that macro's own steps, and the macro
    // shown before keeps its file.
    void otherMacroMadeCurrent()
    {
        QFETCH(QString, way);
        writeMacro("Alpha", "3\r\n0x04 1 0\r\n");
        writeMacro("Beta", "254\r\n0x05 1 0\r\n10ms\r\n0x05 1 1\r\n");
        openPage();
        clickMacro(*page, "Alpha");
        // An unsaved edit of Alpha: its one step deleted.
        QTest::mouseClick(button("DeleteKey"), Qt::LeftButton);
        QCOMPARE(page->listWidgetKey->count(), 0);

        QListWidget *list = page->listWidgetHong;
        const QPoint alpha = list->visualItemRect(list->item(0)).center();
        const QPoint beta = list->visualItemRect(list->item(1)).center();
        if (way == "down" || way == "end" || way == "type") {
            // B is the first letter of "Beta": typing in the list jumps to the item that starts
            // with it.
            const Qt::Key key = way == "down" ? Qt::Key_Down : way == "end" ? Qt::Key_End : Qt::Key_B;
            QTest::keyClick(list, key, {}, -1);
        } else if (way == "right") {
            // The menu is closed without a choice; the right press alone has to bring up Beta's
            // steps.
            menuAt(beta);
        } else {
            // Pressed on Alpha and dragged over Beta with the button held, so Beta becomes current
            // without being pressed.
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, alpha);
            QMouseEvent move(QEvent::MouseMove, beta, list->viewport()->mapToGlobal(beta), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
            // Released below both items. Press and release are then not on the same item, so the
            // list reports no click on Beta, and a page that waited for one would still show
            // Alpha's steps.
            const QPoint below(beta.x(), list->viewport()->height() - 5);
            QMouseEvent drag(QEvent::MouseMove, below, list->viewport()->mapToGlobal(below), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &drag);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, below);
        }
        QCOMPARE(list->currentItem()->text(), QString("Beta"));
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "B", "10ms", "B^" }));
        // Beta's first line, 254, stands for this repeat option and is not a count.
        QVERIFY(page->ReUntilLoose->isChecked());

        const QString target = QDir::homePath() + "/Beta-export.ini";
        // Set before the export starts, because the export asks for its target file.
        answerNextFileDialog(target);
        page->ExPortMacro();
        QCOMPARE(readFile(target),
            MacroExportFile::encode("Beta", "254", { press("B"), delay("10ms"), release("B") }));
        // Save may be disabled when nothing was changed. Either way both files must end up with
        // the contents they started with.
        if (button("Save")->isEnabled())
            QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(readMacro("Beta"), QByteArray("254\r\n0x05 1 0\r\n10ms\r\n0x05 1 1\r\n"));
        QCOMPARE(readMacro("Alpha"), QByteArray("3\r\n0x04 1 0\r\n"));
    }

    // An imported macro is shown as selecting it shows it, repeat options included: a
    // save right after keeps the imported count, and the macro shown before keeps its file.
    void importShowsTheImportedMacro()
    {
        // Jump's 254 selects another repeat option than the import's 3, so the checks on ReNumber
        // and the count fail if the options stay as Jump left them.
        writeMacro("Jump", "254\r\n0x04 1 0\r\n");
        const QString source = QDir::homePath() + "/in.ini";
        // The file is called in.ini but names its macro "Run", and the listed name must come from
        // the contents.
        QVERIFY(MacroExportFile::write(source, "Run", 3, { press("B"), delay("20ms"), release("B") }));
        openPage();
        clickMacro(*page, "Jump");
        QTest::mouseClick(button("DeleteKey"), Qt::LeftButton);
        answerNextFileDialog(source);
        page->InPortMacro();
        QCOMPARE(page->listWidgetHong->currentItem()->text(), QString("Run"));
        QCOMPARE(itemTexts(page->listWidgetKey), QStringList({ "B", "20ms", "B^" }));
        QVERIFY(page->ReNumber->isChecked());
        QCOMPARE(page->NumberEdit->value(), 3);
        if (button("Save")->isEnabled())
            QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(readMacro("Run"), QByteArray("3\r\n0x05 1 0\r\n20ms\r\n0x05 1 1\r\n"));
        QCOMPARE(readMacro("Jump"), QByteArray("254\r\n0x04 1 0\r\n"));
    }

    // Macros made current every way there is, mixed with step and count edits and saves
    // in a random order: a macro made current shows its file, and a save writes the
    // steps and count on show to the current macro's file and to no other.
    void currentMacroMixedWithEdits()
    {
        // Printed so that a failing run can be repeated by using the number in place of the
        // generated one.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u", seed);
        const QStringList names { "M0", "M1", "M2", "M3" };
        // Each macro has a count and a key of its own: M0 starts as 2 with 0x04, M1 as 3 with
        // 0x05. Contents that end up under the wrong macro are therefore noticed.
        const char *const codes[] = { "0x04", "0x05", "0x06", "0x07" };
        // The bytes each file should hold. An entry changes only when its macro is saved.
        QMap<QString, QByteArray> files;
        for (int i = 0; i < names.size(); ++i) {
            writeMacro(names[i], QByteArray::number(i + 2) + "\r\n" + codes[i] + " 1 0\r\n");
            files[names[i]] = readMacro(names[i]);
        }
        openPage();
        QListWidget *list = page->listWidgetHong;
        QComboBox *events = child<QComboBox>(page, "ChooseEvent");
        // A failed check in this method returns by itself; the condition also ends the rounds
        // after a failure recorded in a called helper.
        for (int round = 0; round < 60 && !QTest::currentTestFailed(); ++round) {
            const QListWidgetItem *before = list->currentItem();
            // 0 is a left click, 1 a right click, 2 to 4 the Down, Up and End keys. The random
            // item matters only for the two clicks.
            const int way = int(random.bounded(5));
            const QPoint at = list->visualItemRect(list->item(int(random.bounded(names.size())))).center();
            if (way == 0)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            else if (way == 1)
                menuAt(at);
            else
                QTest::keyClick(list, way == 2 ? Qt::Key_Down : way == 3 ? Qt::Key_Up : Qt::Key_End);
            // At the start no macro is current, and a round that leaves it so has nothing to edit
            // or save.
            if (!list->currentItem())
                continue;
            const QString current = list->currentItem()->text();
            // A left click loads the file again even on the macro already current, dropping
            // unsaved edits. The other ways do so only when the current macro changes: a right
            // click on the current one keeps its edits, so the list may rightly differ from the
            // file.
            if (way == 0 || list->currentItem() != before) {
                const std::optional<MacroFile::Contents> file = MacroFile::load(current, MacroFolder::path());
                QVERIFY(file);
                QVERIFY2(page->StepsFromList() == file->steps, qPrintable(current));
                // A file without a repeat value counts as 0.
                QCOMPARE(page->CurrentRepeatMode(), file->repeatMode.value_or(0));
            }
            // The value 3 makes no edit, so some rounds only change the macro or save.
            const int edit = int(random.bounded(4));
            if (edit == 0)
                QTest::mouseClick(button("DeleteKey"), Qt::LeftButton);
            else if (edit == 1)
                QVERIFY(chooseComboItem(events, 4 + int(random.bounded(5))));
            else if (edit == 2)
                page->NumberEdit->setValue(1 + int(random.bounded(250)));
            // About half the rounds save, if the button allows it. Unsaved edits thus pile up over
            // rounds or are lost when the macro changes.
            if (random.bounded(2) && button("Save")->isEnabled()) {
                QTest::mouseClick(button("Save"), Qt::LeftButton);
                files[current]
                    = MacroFile::fileBytes(QString::number(page->CurrentRepeatMode()), page->StepsFromList());
            }
            // All four files are compared, not just the current one, so a write to the wrong macro
            // shows in the round that made it.
            for (const QString &name : names)
                QVERIFY2(readMacro(name) == files[name],
                    qPrintable(QStringLiteral("round %1: %2").arg(round).arg(name)));
        }
        // How long the rounds take is not held against a limit: on a busy machine it grows
        // with the load, not with the program. Each wait has its own limit; a hang meets
        // the suite's.
    }

    void screenshot_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("en") << 0;
        QTest::newRow("zh-CN") << 1;
        QTest::newRow("zh-TW") << 2;
    }
    // A picture of the page for people reviewing a change.
    void screenshot()
    {
        QFETCH(int, language);
        // Set before the page is built, so the page starts in this language; the other tests
        // switch an open page by signal.
        languageIndex = language;
        writeMacro("Jump", "3\r\n0x04 1 0\r\n52ms\r\n0x04 1 1\r\n10ms\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        writeMacro("Reload", "254\r\n");
        writeMacro("Sprint", "1\r\n");
        openPage();
        page->setStyleSheet("Macro{background-color: rgb(24, 26, 32);}");
        // A plain QWidget subclass paints a style sheet background only with this attribute. The
        // selector names the class, so child widgets do not take on the colour.
        page->setAttribute(Qt::WA_StyledBackground);
        clickMacro(*page, "Jump");
        clickStep(*page, 1);
        // Beside the program's folder, one picture per row, such as macropage-en.png. A later run
        // writes over the earlier pictures.
        const QString folder = AppDir() + "/../screenshots";
        QDir().mkpath(folder);
        QVERIFY(page->grab().save(folder + QStringLiteral("/macropage-%1.png").arg(QTest::currentDataTag())));
    }
};

// Provides the main function with a QApplication, which widgets need. The moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMacroPage)
#include "tst_macropage.moc"
