/*
 * Drives a Macro page and the MacroFileCommands functions against real files in the folder that
 * MacroFolder::path() names, then compares the page's lists, the notices shown and the bytes on
 * disk. init() empties that folder before each test and each data row. A test writes its files
 * first and then builds the page, which lists them. The commands open dialogs while they run, so
 * the file dialog's answer and the ModalButler handlers have to be in place before a command is
 * called. The linked-folder test calls the functions directly, without a page.
 */
#include "MacroPageFixture.h"
#include "core/devicelink/MacroFileCommands.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFolder.h"
#include "widgets/macro/Macro.h"

#include "FileBytes.h"
#include "FullDisk.h"
#include "HostileFiles.h"
#include "ModalButler.h"
#include "WaitUntil.h"
#include "core/hub/Globals.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "widgets/platform/DialogSeam.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <optional>

using MacroPageFixture::itemTexts;
using MacroPageFixture::readFile;
using MacroPageFixture::writeFile;

namespace
{
// Lists hidden entries and subfolders too, so a stray temporary file fails a comparison just as a
// missing macro does.
QStringList folderEntries()
{
    return QDir(MacroFolder::path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
} // namespace

// The macro page's file commands: listing, loading into the step list, export and
// import through the file dialogs, with the notices a refused import shows.
class TestMacroFileCommands : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before any page is built. Some tests compare notices with literal English
    // sentences, so the language tables must be loaded and the language index fixed here.
    void initTestCase()
    {
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        languageIndex = 0;
    }

    // Runs before each test function and each of its data rows, so no row sees the files of
    // another. Only the macro folder is emptied: what tests put into the home folder stays, and
    // they have to allow for that themselves.
    void init()
    {
        // This also takes away the link that commandsAnswerTheLinkFirst() leaves. By then its
        // temporary folder is gone and the link dangles, so mkpath() could make no folder there.
        // On a real folder remove() just fails, and the next line clears it.
        QFile::remove(MacroFolder::path()); // a file a test left in the folder's place
        QDir(MacroFolder::path()).removeRecursively();
        QVERIFY(QDir().mkpath(MacroFolder::path()));
    }

    // Follows the first line of a file to the repeat options and back: 254 checks ReUntilLoose, 7
    // checks ReNumber and goes into NumberEdit, and ReUntilClick is saved as 255.
    void listsAndLoads()
    {
        // After the repeat mode come one line per step. "0x04 1 0" is a press of A, "10ms" a
        // delay, and "0x01 4 1" a release of the left button, which the step list shows with "^"
        // behind the name.
        writeFile(MacroFolder::filePath("b"), "254\r\n0x04 1 0\r\n10ms\r\n0x01 4 1\r\n");
        writeFile(MacroFolder::filePath("A"), "");
        writeFile(MacroFolder::filePath("myxml"), "7\r\n");
        // The ending decides what is listed: this file stays out, while the macro "myxml", which
        // only has those letters in its name, is in.
        writeFile(MacroFolder::path() + "/notes.xml", "");
        Macro page;
        QCOMPARE(itemTexts(page.listWidgetHong), QStringList({ "A", "b", "myxml" }));

        // LoadMacroFile() works on the current row, so the row has to be set before each call. Row
        // 1 is "b".
        page.listWidgetHong->setCurrentRow(1);
        page.LoadMacroFile();
        QCOMPARE(itemTexts(page.listWidgetKey), QStringList({ "A", "10ms", "Left button^" }));
        QVERIFY(page.ReUntilLoose->isChecked());

        // The file holds a first line and no steps. The count of 0 below shows that loading
        // replaces the three steps of "b" and does not add to them.
        page.listWidgetHong->setCurrentRow(2);
        page.LoadMacroFile();
        QVERIFY(page.ReNumber->isChecked());
        QCOMPARE(page.NumberEdit->value(), 7);
        QCOMPARE(page.listWidgetKey->count(), 0);

        // A macro not saved yet leaves the options as they were.
        page.ReUntilClick->setChecked(true);
        // "A" is an empty file without a first line. ReUntilClick was checked just before because
        // the previous load had left ReNumber on; a load that touched the options would show.
        page.listWidgetHong->setCurrentRow(0);
        page.LoadMacroFile();
        QVERIFY(page.ReUntilClick->isChecked());

        // Saving rewrites the file whole from the step list and the repeat options.
        page.listWidgetKey->addItem(page.MakeStepItem({ "Space", MacroStep::Press }));
        // The slot is called by its name as a string, which the compiler cannot check.
        // invokeMethod() returns false when there is no such slot, so a rename shows up here.
        QVERIFY(QMetaObject::invokeMethod(&page, "on_Save_clicked"));
        // 255 comes from ReUntilClick, and the added press of Space becomes code 0x2C, kind 1,
        // direction 0.
        QCOMPARE(readFile(MacroFolder::filePath("A")), QByteArray("255\r\n0x2C 1 0\r\n"));
    }

    // Compares the exported file with what MacroExportFile::encode() makes of the same name,
    // repeat text and steps, so the file format itself is not pinned down here.
    void exportWritesTheStepsAsShown()
    {
        writeFile(MacroFolder::filePath("Jump"), "3\r\n0x04 1 0\r\n10ms\r\n0x04 1 1\r\n");
        Macro page;
        page.listWidgetHong->setCurrentRow(0);
        page.LoadMacroFile();
        const QString target = QDir::homePath() + "/Jump-export.ini";
        // The answer must be waiting before ExPortMacro() runs, since the file dialog is opened
        // and answered within that call. Each command gets its own answer.
        answerNextFileDialog(target);
        page.ExPortMacro();
        QCOMPARE(readFile(target),
            MacroExportFile::encode("Jump", "3",
                { { "A", MacroStep::Press }, { "10ms", MacroStep::Press }, { "A", MacroStep::Release } }));

        // A target that cannot be written is told, not taken as done.
        ModalButler butler;
        // None of these folders is there, so the file cannot be opened for writing. No handler is
        // set for the notice, so the check is that it appeared, not what it says.
        answerNextFileDialog(QDir::homePath() + "/no/such/folder/x.ini");
        page.ExPortMacro();
        QCOMPARE(butler.seen, QStringList({ "SameMacro" }));
    }

    // The import lists "*.ini" files only: an export named without an ending gets ".ini",
    // and a file already there under that longer name is replaced only when the user
    // says so; a name with an ending of its own keeps it.
    void exportFileEnding_data()
    {
        // An empty "written" marks the row in which the earlier file has to survive. The test then
        // looks for Jump.ini with its old bytes.
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        // The text is also the object name of the button to click, so it must match a child of the
        // ContainReset dialog.
        QTest::addColumn<QString>("answer"); // to the replace question; empty: none asked
        QTest::newRow("no ending") << "Jump"
                                   << "Jump.ini"
                                   << "";
        QTest::newRow(".ini") << "Jump.ini"
                              << "Jump.ini"
                              << "";
        QTest::newRow("another ending") << "Jump.txt"
                                        << "Jump.txt"
                                        << "";
        // The path given is "Jump", which does not exist, so the clash with Jump.ini arises only
        // once the ending is added. The command therefore has to ask for itself.
        QTest::newRow("over a file, replace") << "Jump"
                                              << "Jump.ini"
                                              << "OK";
        QTest::newRow("over a file, keep") << "Jump"
                                           << ""
                                           << "Cancel";
    }
    // Exports a one-step macro under the given name, answers the replace question if one is due,
    // and then checks both the file names and the bytes in the target folder.
    void exportFileEnding()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QFETCH(QString, answer);
        writeFile(MacroFolder::filePath("Jump"), "3\r\n0x04 1 0\r\n");
        Macro page;
        page.listWidgetHong->setCurrentRow(0);
        page.LoadMacroFile();
        // A folder for each row, named after its tag. init() does not clear the home folder, so in
        // a shared one the Jump.ini of one row would raise the question in the next.
        const QString folder = QDir::homePath() + "/export-" + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(folder));
        // Only rows that expect the question get a file in the way.
        if (!answer.isEmpty())
            writeFile(folder + "/Jump.ini", "the user's earlier file");
        ModalButler butler;
        QString asked;
        // The handler runs while ExPortMacro() waits for the dialog. It only stores the text, and
        // the comparison comes later: a failing QCOMPARE in here would return from the lambda and
        // not from the test.
        butler.setAnswer(QStringLiteral("ContainReset"), [&](QWidget *question) {
            asked = question->findChild<QLabel *>(QStringLiteral("label"))->text();
            question->findChild<QAbstractButton *>(answer)->click();
        });
        answerNextFileDialog(folder + "/" + given);
        page.ExPortMacro();
        const QByteArray exported = MacroExportFile::encode("Jump", "3", { { "A", MacroStep::Press } });
        // The whole list is compared, so a question asked twice, or a notice beside it, fails as
        // well.
        QCOMPARE(butler.seen, answer.isEmpty() ? QStringList() : QStringList({ "ContainReset" }));
        if (!answer.isEmpty())
            QCOMPARE(asked, languageText(LanguageTables::macro, QStringLiteral("DialogExportReplace")));
        // The folder must hold this one file and no other. A "Jump" left beside "Jump.ini" would
        // fail.
        QStringList files { written.isEmpty() ? QStringLiteral("Jump.ini") : written };
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
        QCOMPARE(readFile(folder + "/" + files.first()),
            written.isEmpty() ? QByteArray("the user's earlier file") : exported);
    }

    // Imports a macro, checks that it is listed, selected, loaded and stored, then imports the
    // same file again to meet the name clash.
    void importAddsTheMacro()
    {
        const QString source = QDir::homePath() + "/in.ini";
        // A repeat count of 999 is outside what a macro file keeps. The import stores it as 1, as
        // the first line of Run checked below shows.
        QVERIFY(MacroExportFile::write(source, "Run", 999,
            { { "B", MacroStep::Press }, { "20ms", MacroStep::Press }, { "B", MacroStep::Release } }));
        writeFile(MacroFolder::filePath("Jump"), "3\r\n");
        Macro page;
        answerNextFileDialog(source);
        page.InPortMacro();
        QCOMPARE(itemTexts(page.listWidgetHong), QStringList({ "Jump", "Run" }));
        // The imported macro becomes the current one and its steps are loaded, without a click by
        // the user.
        QCOMPARE(page.listWidgetHong->currentRow(), 1);
        QCOMPARE(itemTexts(page.listWidgetKey), QStringList({ "B", "20ms", "B^" }));
        QCOMPARE(readFile(MacroFolder::filePath("Run")), QByteArray("1\r\n0x05 1 0\r\n20ms\r\n0x05 1 1\r\n"));

        // The same file again: its name is taken now.
        ModalButler butler;
        QString shown;
        // The text is read while the dialog is open, and reject() then ends it so that
        // InPortMacro() can return. The cast is needed because the handler gets a plain QWidget.
        butler.setAnswer("SameMacro", [&shown](QWidget *w) {
            shown = w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        answerNextFileDialog(source);
        page.InPortMacro();
        QCOMPARE(butler.seen, QStringList({ "SameMacro" }));
        QCOMPARE(shown, QString("A macro with the same name already exists"));
        // Still two rows: the refused import added no second "Run".
        QCOMPARE(page.listWidgetHong->count(), 2);
    }

    // The names are the ones stored inside the export file. The file chosen in the dialog is
    // in.ini in each row, so its own name plays no part.
    void refusedImports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice"); // empty: none
        QTest::newRow("parent folder") << "../x"
                                       << "This macro name cannot be used";
        QTest::newRow("hidden") << ".x"
                                << "This macro name cannot be used";
        QTest::newRow("ini inside") << "a.ini"
                                    << "This macro name cannot be used";
        QTest::newRow("spaces only") << "   "
                                     << "This macro name cannot be used";
        QTest::newRow("right-to-left override") << QString(QChar(0x202E)) + "evil"
                                                << "This macro name cannot be used";
        // Differs from the listed "Jump" by case only, and is told as a name already taken, not as
        // one that cannot be used.
        QTest::newRow("listed, other case") << "JUMP"
                                            << "A macro with the same name already exists";
    }
    // Each row must show its notice and leave the list, the folder and the existing macro as they
    // were.
    void refusedImports()
    {
        QFETCH(QString, name);
        QFETCH(QString, notice);
        writeFile(MacroFolder::filePath("Jump"), "3\r\n0x04 1 0\r\n");
        const QString source = QDir::homePath() + "/in.ini";
        // write() takes these names as they are, so it is the import that has to refuse them.
        QVERIFY(MacroExportFile::write(source, name, 1, { { "A", MacroStep::Press } }));
        Macro page;
        ModalButler butler;
        QString shown;
        butler.setAnswer("SameMacro", [&shown](QWidget *w) {
            shown = w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        answerNextFileDialog(source);
        page.InPortMacro();
        QCOMPARE(shown, notice);
        QCOMPARE(itemTexts(page.listWidgetHong), QStringList({ "Jump" }));
        // Hidden entries are included, so a ".x.ini" made by the "hidden" row would be seen.
        QCOMPARE(folderEntries(), QStringList({ "Jump.ini" }));
        QCOMPARE(readFile(MacroFolder::filePath("Jump")), QByteArray("3\r\n0x04 1 0\r\n"));
        // A file here would mean that "../x" had been joined to a folder path and followed
        // upwards.
        QVERIFY(!QFile::exists(QDir::homePath() + "/x.ini"));
    }

    // A file command the folder or the file cannot take is told with the page's notice and
    // changes neither the list nor a file; a folder removed while the program runs is
    // made again for a new macro.
    void fileFaults_data()
    {
        // fileFaults() picks its branches by comparing these words. A command spelled otherwise
        // would run nothing, and an unknown fault would be checked as "folder removed".
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("notice"); // language key; empty: none
        QTest::addColumn<QStringList>("listed");
        const QString failed = "DialogMacroFileFailed";
        const QStringList jump { "Jump" };
        // Jump stays listed in the "folder removed" rows although its file went with the folder.
        // The command adds Run to the list on the page.
        const QStringList both { "Jump", "Run" };
        QTest::newRow("new, a file in the folder's place") << "new"
                                                           << "folder is a file" << failed << jump;
        QTest::newRow("new, folder removed") << "new"
                                             << "folder removed"
                                             << "" << both;
        QTest::newRow("import, a file in the folder's place") << "import"
                                                              << "folder is a file" << failed << jump;
        QTest::newRow("import, folder removed") << "import"
                                                << "folder removed"
                                                << "" << both;
        QTest::newRow("save, a folder in the file's place") << "save"
                                                            << "file is a folder" << failed << jump;
        QTest::newRow("save, a file in the folder's place") << "save"
                                                            << "folder is a file" << failed << jump;
        QTest::newRow("export, a folder in the target's place") << "export"
                                                                << "target is a folder" << failed << jump;
        QTest::newRow("export, full disk") << "export"
                                           << "disk full" << failed << jump;
        QTest::newRow("delete, a folder in the file's place") << "delete"
                                                              << "file is a folder"
                                                              << "DialogMacroDeleteFailed" << jump;
        QTest::newRow("rename, a file in the folder's place") << "rename"
                                                              << "folder is a file"
                                                              << "DialogMacroRenameFailed" << jump;
    }
    // Builds and loads the page while all is in order, brings in the fault, and only then runs the
    // command. The page thus acts on what it knew before, as when the folder changes under a
    // running program.
    void fileFaults()
    {
        QFETCH(QString, command);
        QFETCH(QString, fault);
        QFETCH(QString, notice);
        QFETCH(QStringList, listed);
        const QByteArray jumpBytes("3\r\n0x04 1 0\r\n");
        writeFile(MacroFolder::filePath("Jump"), jumpBytes);
        const QString source = QDir::homePath() + "/run.ini";
        QVERIFY(MacroExportFile::write(source, "Run", 2, { { "B", MacroStep::Press } }));
        const QString target = QDir::homePath() + "/export.ini";
        // The target lies in the home folder, which init() leaves alone. An earlier row may have
        // left a file or a folder there, so both removals are tried.
        QFile::remove(target);
        QDir(target).removeRecursively();

        Macro page;
        // Several commands are given by mouse click, so the page has to be on screen first.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        MacroPageFixture::clickMacro(page, "Jump");
        // The file says 3, so 4 is an unsaved edit and enables Save. Without it the click in the
        // "save" rows would land on a disabled button and do nothing.
        page.NumberEdit->setValue(4);
        auto *save = MacroPageFixture::child(&page, "Save");
        QVERIFY(save->isEnabled());

        // Serves both as the file standing in the folder's place and as the old export target.
        // Finding these bytes afterwards shows that the command did not write over it.
        const QByteArray inThePlace("not a folder");
        if (fault == "folder is a file") {
            QVERIFY(QDir(MacroFolder::path()).removeRecursively());
            writeFile(MacroFolder::path(), inThePlace);
        } else if (fault == "folder removed") {
            QVERIFY(QDir(MacroFolder::path()).removeRecursively());
        } else if (fault == "file is a folder") {
            QVERIFY(QFile::remove(MacroFolder::filePath("Jump")));
            // The inner folder keeps "Jump.ini" from being an empty folder, which a simple removal
            // could take away.
            QVERIFY(QDir().mkpath(MacroFolder::filePath("Jump") + "/in the way"));
        } else if (fault == "target is a folder") {
            QVERIFY(QDir().mkpath(target + "/in the way"));
        } else if (fault == "disk full") {
            writeFile(target, inThePlace);
        }

        ModalButler butler;
        QStringList shown;
        butler.setAnswer("SameMacro", [&shown](QWidget *w) {
            shown << w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        // Types "Run" and confirms when a command asks for a name. "new" thereby makes the Run
        // that the "folder removed" row expects.
        butler.setAnswer("QuestionDialog", [](QWidget *w) {
            w->findChild<QLineEdit *>("lineEdit")->setText("Run");
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
        butler.setAnswer("DeleteConfirm",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton); });
        // Optional so that the full disk begins only after the set-up has written its files, and
        // can be ended before the checks.
        std::optional<FullDisk> full;
        if (fault == "disk full")
            full.emplace(0);
        if (command == "new") {
            QTest::mouseClick(MacroPageFixture::child(&page, "NewHong"), Qt::LeftButton);
        } else if (command == "import") {
            answerNextFileDialog(source);
            page.InPortMacro();
        } else if (command == "save") {
            QTest::mouseClick(save, Qt::LeftButton);
        } else if (command == "export") {
            answerNextFileDialog(target);
            page.ExPortMacro();
        } else if (command == "delete") {
            QTest::mouseClick(MacroPageFixture::child(&page, "DeleteHong"), Qt::LeftButton);
        } else if (command == "rename") {
            page.RenameMacro();
        }

        full.reset();
        const QStringList expectedNotices
            = notice.isEmpty() ? QStringList() : QStringList({ languageText(LanguageTables::macro, notice) });
        // Comparing the whole list also catches a notice shown twice.
        QCOMPARE(shown, expectedNotices);
        QCOMPARE(itemTexts(page.listWidgetHong), listed);
        if (fault == "folder is a file") {
            QCOMPARE(readFile(MacroFolder::path()), inThePlace);
        } else if (fault == "file is a folder") {
            QVERIFY(QFileInfo(MacroFolder::filePath("Jump") + "/in the way").isDir());
        } else if (fault == "target is a folder") {
            QVERIFY(QFileInfo(target + "/in the way").isDir());
        } else if (fault == "disk full") {
            QCOMPARE(readFile(target), inThePlace);
        } else {
            // Reached by the "folder removed" rows alone. Run.ini is the only entry, since
            // Jump.ini was deleted with the old folder and is not written again.
            QCOMPARE(folderEntries(), QStringList({ "Run.ini" }));
            // A new macro starts as an empty file, while the import writes repeat mode 2 and the
            // press of B.
            QCOMPARE(readFile(MacroFolder::filePath("Run")),
                command == "new" ? QByteArray() : QByteArray("2\r\n0x05 1 0\r\n"));
        }
        // An edit the file did not take stays to be saved.
        if (command == "save")
            QVERIFY(save->isEnabled());
    }

    // A macro made current whose file cannot be read shows no steps and says why, once
    // for the click that selected it; a readable one says nothing.
    void unreadableFileIsTold_data()
    {
        // Values from 0 up are cast back to a HostileFiles::Kind, which is why the two extra cases
        // are negative.
        QTest::addColumn<int>("kind"); // a HostileFiles kind; -1: removed, -2: readable
        QTest::newRow("readable") << -2;
        QTest::newRow("removed") << -1;
        for (const HostileFiles::Kind kind : HostileFiles::all())
            QTest::newRow(HostileFiles::name(kind)) << int(kind);
    }
    // Spoils the file of a macro the page has already listed, selects it, and counts the notices.
    // Then it mends the file and selects the macro again.
    void unreadableFileIsTold()
    {
        QFETCH(int, kind);
        writeFile(MacroFolder::filePath("Jump"), "3\r\n0x04 1 0\r\n");
        writeFile(MacroFolder::filePath("Run"), "5\r\n0x05 1 0\r\n");
        Macro page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ModalButler butler;
        QStringList shown;
        butler.setAnswer("SameMacro", [&shown](QWidget *w) {
            shown << w->findChild<QLabel *>("label")->text();
            static_cast<QDialog *>(w)->reject();
        });
        // Run is made current first, so that the click on Jump below is a change of macro and
        // makes the page read the file.
        MacroPageFixture::clickMacro(page, "Run");
        const QString path = MacroFolder::filePath("Jump");
        if (kind == -1)
            QVERIFY(QFile::remove(path));
        else if (kind >= 0)
            QVERIFY(HostileFiles::make(path, HostileFiles::Kind(kind)));

        MacroPageFixture::clickMacro(page, "Jump");
        // This click lands on the macro that is already current and must not bring the notice
        // again.
        MacroPageFixture::clickMacro(page, "Jump");
        const QStringList told = kind == -2
            ? QStringList()
            : QStringList({ languageText(LanguageTables::macro, "DialogMacroFileFailed") });
        // Waits up to two seconds for the notice, then 50 ms more and compares again, so a late
        // second one is caught. In the readable row the first wait is met at once, and the pause
        // gives an unwanted notice time to appear.
        WAIT_COMPARE_WITH_TIMEOUT(shown, told, 2000);
        QTest::qWait(50);
        QCOMPARE(shown, told);
        QCOMPARE(itemTexts(page.listWidgetKey), kind == -2 ? QStringList({ "A" }) : QStringList());
        // Saving rewrites the file from the step list, which is empty after a failed read. Save
        // must therefore stay off until the user edits something.
        QVERIFY(!MacroPageFixture::child(&page, "Save")->isEnabled());

        // Readable again, it shows its steps.
        QDir(path).removeRecursively();
        // A folder or a file may stand at the path by now, so both ways of removing are tried
        // before the good file is written.
        QFile::remove(path);
        writeFile(path, "3\r\n0x04 1 0\r\n");
        // Leaving Jump and coming back makes the page read it anew. The unchanged notices show
        // that this read raised none.
        MacroPageFixture::clickMacro(page, "Run");
        MacroPageFixture::clickMacro(page, "Jump");
        QTest::qWait(50);
        QCOMPARE(shown, told);
        QCOMPARE(itemTexts(page.listWidgetKey), QStringList({ "A" }));
    }

    // Behind a linked macro folder (the user's own, with a Jump and a Run of theirs) each
    // command answers the link before anything else: no name judged against the user's
    // files, no key let go or renamed, nothing made, moved or removed there.
    void commandsAnswerTheLinkFirst_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : { "name check", "create", "remove", "rename", "import" })
            QTest::newRow(command) << command;
    }
    // Calls one function per row with names that clash behind the link, then checks the result,
    // the signals and the outside folder byte for byte.
    void commandsAnswerTheLinkFirst()
    {
        QFETCH(QString, command);
        QTemporaryDir outside;
        writeFile(outside.filePath("Jump.ini"), "3\r\n0x04 1 0\r\n");
        writeFile(outside.filePath("Run.ini"), "the user's run");
        const QMap<QString, QByteArray> before = FileBytes::tree(outside.path());
        // The real folder from init() has to go first, since a link cannot be made where something
        // already stands.
        QVERIFY(QDir(MacroFolder::path()).removeRecursively());
        QVERIFY(QFile::link(outside.path(), MacroFolder::path()));
        const QString source = QDir::homePath() + "/run.ini";
        QVERIFY(MacroExportFile::write(source, "Run", 2, { { "B", MacroStep::Press } }));
        // A spy counts only what is emitted after it is made, so both are set up before the
        // command runs.
        QSignalSpy keysLetGo(PostMsg::Instance(), SIGNAL(SigDeleteMacroButton(QString)));
        QSignalSpy keysRenamed(PostMsg::Instance(), SIGNAL(SigMacroRename(QString, QString)));

        // "Run" exists behind the link, so a check that looked there first would report the name
        // as taken. FolderLinked shows that the link was found first.
        if (command == "name check")
            QCOMPARE(MacroFileCommands::checkNewName("Run", {}), MacroFileCommands::NameCheck::FolderLinked);
        else if (command == "create")
            QCOMPARE(MacroFileCommands::create("Run"), MacroFile::Created::FolderLinked);
        else if (command == "remove")
            QCOMPARE(MacroFileCommands::remove("Jump", "Jump"), MacroFileCommands::Result::FolderLinked);
        else if (command == "rename")
            QCOMPARE(MacroFileCommands::rename("Jump", "Leap"), MacroFileCommands::Result::FolderLinked);
        else if (command == "import")
            QCOMPARE(MacroFileCommands::importFrom(source, {}).status,
                MacroExportFile::ImportStatus::FolderLinked);

        QCOMPARE(keysLetGo.count(), 0);
        QCOMPARE(keysRenamed.count(), 0);
        QCOMPARE(FileBytes::tree(outside.path()), before);
        // The link itself must also stay, neither removed nor replaced by a real folder.
        QVERIFY(QFileInfo(MacroFolder::path()).isSymLink());
    }

    void newNamesAreChecked()
    {
        writeFile(MacroFolder::filePath("Jump"), "3\r\n");
        Macro page;
        ModalButler butler;
        QVERIFY(page.AcceptNewMacroName("Run"));
        // Only the case differs from the file Jump, which is enough for a clash.
        QVERIFY(!page.AcceptNewMacroName("jump"));
        QVERIFY(!page.AcceptNewMacroName("a/b"));
        QVERIFY(!page.AcceptNewMacroName(""));
        // Names that would show blank or turned around in the lists, as an import refuses them.
        QVERIFY(!page.AcceptNewMacroName("   "));
        QVERIFY(!page.AcceptNewMacroName(QString(QChar(0x202E)) + "evil"));
        // Six names are tried and five notices seen: the accepted "Run" raises none, and each
        // refused name raises exactly one.
        QCOMPARE(
            butler.seen, QStringList({ "SameMacro", "SameMacro", "SameMacro", "SameMacro", "SameMacro" }));
    }
};

// Makes the application object that widgets need. The include below brings in the meta-object code
// of a Q_OBJECT class that is defined in a .cpp file.
QTEST_MAIN(TestMacroFileCommands)
#include "tst_macrofilecommands.moc"
