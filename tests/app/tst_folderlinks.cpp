// A folder of the data folder that is a link leads to the user's own files elsewhere (a
// dotfiles or synced folder): the start, the pages and the macro commands make, move,
// delete and read nothing there, list none of it as macros, and every macro command on a
// linked macro folder gives the link as its reason, never one the files behind it fake.
#include "FileBytes.h"
#include "ModalButler.h"
#include "TextFit.h"
#include "WaitUntil.h"
#include "core/devicelink/KeyMacroBindings.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroExportFile.h"
#include "core/macro/MacroFolder.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/ProcessFrame.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/macro/Macro.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/sensor/Sensor.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>

namespace
{
const QByteArray JumpBytes = "3\r\n0x04 1 0\r\n";

QString userSetting()
{
    return AppDataDir() + QStringLiteral("/usersetting");
}

QStringList listed(const Macro &page)
{
    QStringList names;
    for (int row = 0; row < page.listWidgetHong->count(); ++row)
        names << page.listWidgetHong->item(row)->text();
    return names;
}

// The notices of the macro commands, answered by closing them, in order: the link notice as
// "link" when it names the link whole or shortened as its label needs (else what is wrong),
// the page's other notices by their text.
void keepNotices(ModalButler &butler, const QString &linkAt, QStringList *shown)
{
    butler.setAnswer("SameMacro", [shown](QWidget *w) {
        *shown << w->findChild<QLabel *>("label")->text();
        static_cast<QDialog *>(w)->reject();
    });
    butler.setAnswer("UpDateWarning", [shown, linkAt](QWidget *w) {
        const QString fault = folderTextFault(w->findChild<QLabel *>("label"),
            languageText(LanguageTables::macro, "DialogMacroFolderLink"), QDir::toNativeSeparators(linkAt));
        *shown << (fault.isEmpty() ? QStringLiteral("link") : fault);
        static_cast<QDialog *>(w)->reject();
    });
}

bool macroCommand(const QString &command)
{
    return !QStringList({ "start-up", "macro page", "key page", "sensor page", "key read" })
                .contains(command);
}

} // namespace

class TestFolderLinks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Screen::pin(1920, 96);
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
    }

    void init()
    {
        ResetGlobals();
        languageIndex = 0;
        FileBytes::remove(userSetting());
        for (const char *sub : { "MacroPage", "MainPage", "SensorPage" })
            QVERIFY(QDir().mkpath(userSetting() + QLatin1Char('/') + QLatin1String(sub)));
        QVERIFY(FileBytes::put(MacroFolder::filePath(QStringLiteral("Jump")), JumpBytes));
    }

    void cleanup() { FileBytes::remove(userSetting()); }

    // Each command against a link holding files of the same names as ours and as the
    // command's: placed before the command, or while the command asks the user.
    void nothingThroughALink_data()
    {
        QTest::addColumn<QString>("link"); // below usersetting, or usersetting itself
        QTest::addColumn<QString>("usersMacros"); // where the user's Jump and Notes lie outside
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("linkTold"); // the command is refused with the link notice
        struct Link {
            const char *tag;
            const char *link;
            const char *usersMacros; // null: the outside folder has no macro files
            bool holdsMacroFolder;
        };
        const Link links[] = {
            { "MacroPage", "/MacroPage", "", true },
            { "usersetting", "", "/MacroPage", true },
            { "usersetting without MacroPage", "", nullptr, true },
            { "MainPage", "/MainPage", nullptr, false },
            { "SensorPage", "/SensorPage", nullptr, false },
        };
        const char *const commands[] = { "start-up", "macro page", "key page", "sensor page", "key read",
            "new", "new, link made while asked", "rename", "rename, link made while asked", "case rename",
            "delete", "delete, link made while asked", "import", "import, link made while asked", "export",
            "save", "select" };
        for (const Link &link : links) {
            for (const char *command : commands) {
                QTest::addRow("%s, %s", link.tag, command)
                    << QString::fromLatin1(link.link)
                    << (link.usersMacros ? QString::fromLatin1(link.usersMacros) : QString())
                    << QString::fromLatin1(command) << (link.holdsMacroFolder && macroCommand(command));
            }
        }
    }
    void nothingThroughALink()
    {
        QFETCH(QString, link);
        QFETCH(QString, usersMacros);
        QFETCH(QString, command);
        QFETCH(bool, linkTold);
        // The user's folder: a Jump and a Notes of theirs, and a name a case rename of the
        // program's own would finish, where the macro folder would be.
        QTemporaryDir scratch;
        const QString outside = scratch.filePath(QStringLiteral("outside"));
        QVERIFY(FileBytes::put(outside + QStringLiteral("/Notes.ini"), "the user's notes"));
        if (!usersMacros.isNull()) {
            const QString folder = outside + usersMacros;
            QVERIFY(FileBytes::put(folder + QStringLiteral("/Jump.ini"), "7\r\n0x05 1 0\r\n"));
            QVERIFY(FileBytes::put(folder + QStringLiteral("/Notes.ini"), "the user's notes"));
            QVERIFY(FileBytes::put(folder + QStringLiteral("/.rename-Notes2.tmp"), "the user's notes 2"));
        }
        const QMap<QString, QByteArray> before = FileBytes::tree(outside);
        const QString linkAt = userSetting() + link;
        auto placeLink = [&] {
            FileBytes::remove(linkAt);
            QVERIFY(QFile::link(outside, linkAt));
        };
        const bool whileAsked = command.endsWith(QLatin1String("while asked"));
        const QString exported = scratch.filePath(QStringLiteral("exported.ini"));

        ModalButler butler;
        QStringList shown;
        keepNotices(butler, linkAt, &shown);
        QString newName;
        butler.setAnswer("QuestionDialog", [&](QWidget *w) {
            if (whileAsked)
                placeLink();
            w->findChild<QLineEdit *>("lineEdit")->setText(newName);
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
        butler.setAnswer("DeleteConfirm", [&](QWidget *w) {
            if (whileAsked)
                placeLink();
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
        // The file dialogs the command opened; an answer it left unused goes with the row.
        QStringList fileDialogs;
        auto answerFileDialog = [&](const QString &path) {
            answerNextFileDialog(path, [&] {
                fileDialogs << QStringLiteral("file dialog");
                if (whileAsked)
                    placeLink();
            });
        };
        auto unusedAnswerGoes = qScopeGuard([] {
            answerNextFileDialog(QString());
            chooseOpenFileName(nullptr, QString(), QString(), QString());
        });
        // The keys are let go or renamed only with the file: a refused command leaves them.
        QSignalSpy keysLetGo(PostMsg::Instance(), SIGNAL(SigDeleteMacroButton(QString)));
        QSignalSpy keysRenamed(PostMsg::Instance(), SIGNAL(SigMacroRename(QString, QString)));

        if (macroCommand(command)) {
            // The page listed our own Jump before the folder became a link, and shows
            // Jump with an edit to save.
            Macro page;
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            const QList<QListWidgetItem *> jump = page.listWidgetHong->findItems("Jump", Qt::MatchExactly);
            QCOMPARE(jump.size(), 1);
            page.listWidgetHong->setCurrentItem(jump.first());
            page.NumberEdit->setValue(4);
            if (!whileAsked)
                placeLink();
            if (command.startsWith("new")) {
                newName = QStringLiteral("Notes");
                QTest::mouseClick(page.findChild<QToolButton *>("NewHong"), Qt::LeftButton);
            } else if (command.startsWith("rename") || command == "case rename") {
                newName = command == "case rename" ? QStringLiteral("JUMP") : QStringLiteral("Notes");
                page.RenameMacro();
            } else if (command.startsWith("delete")) {
                QTest::mouseClick(page.findChild<QToolButton *>("DeleteHong"), Qt::LeftButton);
            } else if (command.startsWith("import")) {
                const QString source = scratch.filePath(QStringLiteral("notes.ini"));
                QVERIFY(MacroExportFile::write(source, "Notes", 2, { { "B", MacroStep::Press } }));
                answerFileDialog(source);
                page.InPortMacro();
            } else if (command == "export") {
                answerFileDialog(exported);
                page.ExPortMacro();
            } else if (command == "save") {
                QTest::mouseClick(page.findChild<QToolButton *>("Save"), Qt::LeftButton);
            } else if (command == "select") {
                // Made current again, the macro shows its file, which the link hides.
                page.listWidgetHong->setCurrentRow(-1);
                QTest::mouseClick(page.listWidgetHong->viewport(), Qt::LeftButton, {},
                    page.listWidgetHong->visualItemRect(jump.first()).center());
                WAIT_VERIFY2(linkTold == !shown.isEmpty(), "the unread file was never told");
            }
            if (linkTold) {
                // The user's Jump (7 cycles of B) was not read through the link, nor was any
                // file written there or elsewhere for the command.
                QCOMPARE(listed(page), QStringList({ "Jump" }));
                QVERIFY(page.listWidgetKey->findItems("B", Qt::MatchExactly).isEmpty());
                QVERIFY(page.NumberEdit->value() != 7);
                QVERIFY(!QFileInfo::exists(exported));
                if (command == "save")
                    QVERIFY2(page.findChild<QToolButton *>("Save")->isEnabled(), "the edit was dropped");
            }
        } else {
            placeLink();
            if (command == "start-up") {
                ProcessFrame::prepareDataFolders();
            } else if (command == "macro page") {
                Macro page;
                const bool linked = MacroFolder::path().startsWith(linkAt);
                QCOMPARE(listed(page), linked ? QStringList() : QStringList({ "Jump" }));
            } else if (command == "key page") {
                Buttoninterface page;
            } else if (command == "sensor page") {
                Sensor page;
            } else if (command == "key read") {
                // A read found a key on a macro that has no file yet, and one on a macro
                // named as a file of the user's behind the link: behind a link the macro
                // page lists neither; in our own folder each gets its file and is listed.
                Macro page;
                FlashDataMap image {};
                std::memcpy(image.macro[0].name, "Kept", 4);
                image.macro[0].nameLength = 4;
                std::memcpy(image.macro[1].name, "Notes", 5);
                image.macro[1].nameLength = 5;
                KeyMacroBindings::keepMacroFile(image, 0, 1);
                KeyMacroBindings::keepMacroFile(image, 1, 1);
                const bool linked = MacroFolder::path().startsWith(linkAt);
                QStringList names = listed(page);
                names.sort();
                QCOMPARE(names, linked ? QStringList() : QStringList({ "Jump", "Kept", "Notes" }));
            }
        }

        // The names first, so a failure says what was made, moved or deleted there.
        const QMap<QString, QByteArray> after = FileBytes::tree(outside);
        QCOMPARE(QStringList(after.keys()).join(", "), QStringList(before.keys()).join(", "));
        QCOMPARE(after, before);
        QVERIFY2(QFileInfo(linkAt).isSymLink(), "the link itself is gone");
        QCOMPARE(shown, linkTold ? QStringList({ "link" }) : QStringList());
        if (linkTold) {
            // Asked before anything else, the link leaves no other question of the command.
            QStringList asked = butler.seen + fileDialogs;
            asked.removeAll("UpDateWarning");
            QCOMPARE(asked,
                !whileAsked                        ? QStringList()
                    : command.startsWith("delete") ? QStringList({ "DeleteConfirm" })
                    : command.startsWith("import") ? QStringList({ "file dialog" })
                                                   : QStringList({ "QuestionDialog" }));
            QCOMPARE(keysLetGo.count(), 0);
            QCOMPARE(keysRenamed.count(), 0);
        }
    }

    // Through a link the macro page lists nothing and no command changes a file: it says
    // so once as it shows, naming the link, and not again at the next visit.
    void aLinkedMacroFolderIsToldOnce_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("usersetting") << "";
        QTest::newRow("MacroPage") << "/MacroPage";
    }
    void aLinkedMacroFolderIsToldOnce()
    {
        QFETCH(QString, link);
        QTemporaryDir outside;
        const QString linkAt = userSetting() + link;
        FileBytes::remove(linkAt);
        QVERIFY(QFile::link(outside.path(), linkAt));
        ModalButler butler;
        QStringList shown;
        keepNotices(butler, linkAt, &shown);
        Macro page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        WAIT_VERIFY2(!shown.isEmpty(), "the link was not told");
        page.hide();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(200);
        QCOMPARE(shown, QStringList({ "link" }));
    }
};

QTEST_MAIN(TestFolderLinks)
#include "tst_folderlinks.moc"
