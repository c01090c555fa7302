// A folder of the data folder that is a link leads to the user's own files elsewhere (a
// dotfiles or synced folder): the start, the pages and the macro commands make, move and
// delete nothing there, list none of it as macros, and a command refused for it shows
// the macro page's failure notice.
#include "FileBytes.h"
#include "ModalButler.h"
#include "TextFit.h"
#include "WaitUntil.h"
#include "core/devicelink/KeyMacroBindings.h"
#include "core/hub/Globals.h"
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

// Notices of this class answered by closing them, their texts kept in order.
void keepNoticeTexts(ModalButler &butler, const char *className, QStringList *shown)
{
    butler.setAnswer(className, [shown](QWidget *w) {
        *shown << w->findChild<QLabel *>("label")->text();
        static_cast<QDialog *>(w)->reject();
    });
}

bool macroCommand(const QString &command)
{
    return QStringList({ "new", "rename", "case rename", "delete", "import" }).contains(command);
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

    void nothingThroughALink_data()
    {
        QTest::addColumn<QString>("link"); // below usersetting, or usersetting itself
        QTest::addColumn<QString>("usersMacros"); // where the user's Jump and Notes lie outside
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("notice"); // language key of the failure notice; empty: none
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
        const struct {
            const char *command;
            const char *failed;
        } commands[] = {
            { "start-up", "" },
            { "macro page", "" },
            { "key page", "" },
            { "sensor page", "" },
            { "key read", "" },
            { "new", "DialogMacroFileFailed" },
            { "rename", "DialogMacroRenameFailed" },
            { "case rename", "DialogMacroRenameFailed" },
            { "delete", "DialogMacroDeleteFailed" },
            { "import", "DialogMacroFileFailed" },
        };
        for (const Link &link : links) {
            for (const auto &command : commands) {
                QTest::addRow("%s, %s", link.tag, command.command)
                    << QString::fromLatin1(link.link)
                    << (link.usersMacros ? QString::fromLatin1(link.usersMacros) : QString())
                    << QString::fromLatin1(command.command)
                    << QString::fromLatin1(link.holdsMacroFolder ? command.failed : "");
            }
        }
    }
    void nothingThroughALink()
    {
        QFETCH(QString, link);
        QFETCH(QString, usersMacros);
        QFETCH(QString, command);
        QFETCH(QString, notice);
        // The user's folder: a Jump and a Notes of theirs, and a name a case rename of the
        // program's own would finish, where the macro folder would be.
        QTemporaryDir scratch;
        const QString outside = scratch.filePath(QStringLiteral("outside"));
        QVERIFY(FileBytes::put(outside + QStringLiteral("/Notes.ini"), "the user's notes"));
        if (!usersMacros.isNull()) {
            const QString folder = outside + usersMacros;
            QVERIFY(FileBytes::put(folder + QStringLiteral("/Jump.ini"), "the user's jump"));
            QVERIFY(FileBytes::put(folder + QStringLiteral("/Notes.ini"), "the user's notes"));
            QVERIFY(FileBytes::put(folder + QStringLiteral("/.rename-Notes2.tmp"), "the user's notes 2"));
        }
        const QMap<QString, QByteArray> before = FileBytes::tree(outside);
        const QString linkAt = userSetting() + link;
        auto placeLink = [&] {
            FileBytes::remove(linkAt);
            QVERIFY(QFile::link(outside, linkAt));
        };

        ModalButler butler;
        QStringList shown;
        keepNoticeTexts(butler, "SameMacro", &shown);
        QString newName;
        butler.setAnswer("QuestionDialog", [&newName](QWidget *w) {
            w->findChild<QLineEdit *>("lineEdit")->setText(newName);
            QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton);
        });
        butler.setAnswer("DeleteConfirm",
            [](QWidget *w) { QTest::mouseClick(w->findChild<QToolButton *>("NewHong"), Qt::LeftButton); });

        if (macroCommand(command)) {
            // The page listed our own Jump before the folder became a link.
            Macro page;
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            const QList<QListWidgetItem *> jump = page.listWidgetHong->findItems("Jump", Qt::MatchExactly);
            QCOMPARE(jump.size(), 1);
            page.listWidgetHong->setCurrentItem(jump.first());
            placeLink();
            if (command == "new") {
                newName = QStringLiteral("fresh");
                QTest::mouseClick(page.findChild<QToolButton *>("NewHong"), Qt::LeftButton);
            } else if (command == "rename" || command == "case rename") {
                newName = command == "rename" ? QStringLiteral("Run") : QStringLiteral("JUMP");
                page.RenameMacro();
            } else if (command == "delete") {
                QTest::mouseClick(page.findChild<QToolButton *>("DeleteHong"), Qt::LeftButton);
            } else if (command == "import") {
                const QString source = scratch.filePath(QStringLiteral("run.ini"));
                QVERIFY(MacroExportFile::write(source, "Run", 2, { { "B", MacroStep::Press } }));
                answerNextFileDialog(source);
                page.InPortMacro();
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
                // A read found a key on a macro that has no file yet.
                FlashDataMap image {};
                std::memcpy(image.macro[0].name, "Kept", 4);
                image.macro[0].nameLength = 4;
                KeyMacroBindings::keepMacroFile(image, 0, 1);
            }
        }

        // The names first, so a failure says what was made, moved or deleted there.
        const QMap<QString, QByteArray> after = FileBytes::tree(outside);
        QCOMPARE(QStringList(after.keys()).join(", "), QStringList(before.keys()).join(", "));
        QCOMPARE(after, before);
        QVERIFY2(QFileInfo(linkAt).isSymLink(), "the link itself is gone");
        const QStringList told
            = notice.isEmpty() ? QStringList() : QStringList({ languageText(LanguageTables::macro, notice) });
        QCOMPARE(shown, told);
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
        keepNoticeTexts(butler, "UpDateWarning", &shown);
        Macro page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        WAIT_VERIFY2(!shown.isEmpty(), "the link was not told");
        page.hide();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(200);
        QCOMPARE(shown.size(), 1);
        const QString fault = folderTextFault(shown.first(),
            languageText(LanguageTables::macro, "DialogMacroFolderLink"), QDir::toNativeSeparators(linkAt));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(TestFolderLinks)
#include "tst_folderlinks.moc"
