/*
 * Checks the texts a notice window shows: the words for the stored language, the words for a lock
 * that could not be taken, and what loading a language JSON file changes. Expected texts come from
 * the language files in the application folder, read here separately from the notice, so a
 * reworded translation needs no change in the tests. The language number in Macro.ini is state
 * shared by the tests through one MacroIni instance, so each test writes it before it builds a
 * notice. The label is then read back after each Show call, since each call replaces its text.
 */
#include "widgets/dialogs/ExeIsRun.h"

#include "TextFit.h"
#include "core/platform/AppPaths.h"
#include "core/settings/MacroIni.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstring>

namespace
{
// The label is looked up by its object name, so the name is part of what the tests rely on. Its
// text goes through asRead before it is compared.
QString labelText(ExeIsRun &d)
{
    return asRead(d.findChild<QLabel *>(QStringLiteral("label"))->text());
}

QString okText(ExeIsRun &d)
{
    return d.findChild<QToolButton *>(QStringLiteral("NewHong"))->text();
}

// Walks mouse, then section, then key in the language's file. A file that does not open or a key
// that is absent gives an empty string, not a failure, so callers check for emptiness where an
// empty match would prove nothing. The language must be 0, 1 or 2, as it indexes the array
// directly.
QString shippedText(int language, const QString &section, const QString &key)
{
    static const char *const files[] = { "en.json", "zh-CN.json", "zh-TW.json" };
    QFile file(AppDir() + "/Language/" + files[language]);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(file.readAll())
        .object()["mouse"]
        .toObject()[section]
        .toObject()[key]
        .toString();
}

// The words for an error the notice has none of its own for: the language's frame around
// the system's name for it and its words.
QString otherCause(int language, int error)
{
    // Where the language's frame has no %2, the second replace changes nothing and only the
    // error's name, such as EIO, goes in.
    return shippedText(language, "home", "LockCauseOther")
        .replace("%1", QString::fromLatin1(strerrorname_np(error)))
        .replace("%2", QString::fromLocal8Bit(std::strerror(error)));
}
} // namespace

class TestExeIsRun : public QObject
{
    Q_OBJECT
private slots:
    // The notice reads the language stored in Macro.ini by itself: start-up shows it
    // before the text tables exist.
    void readsTheStoredLanguage_data()
    {
        // The first column is what gets written to the ini, the second the language whose words
        // must then appear. Text that is no number, or a number outside 0 to 2, falls back to 0,
        // English.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("language");
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("English") << "0" << 0;
        QTest::newRow("Simplified") << "1" << 1;
        QTest::newRow("Traditional") << "2" << 2;
        QTest::newRow("not a number") << "zh" << 0;
        QTest::newRow("out of range") << "7" << 0;
        QTest::newRow("negative") << "-1" << 0;
    }

    void readsTheStoredLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(int, language);
        // Stored before the notice is built, because the first comparison follows the construction
        // with no load call in between.
        MacroIni::Instance()->WriteValue("Language", "Language", stored);
        ExeIsRun notice;
        const QString onRun = shippedText(language, "home", "OnRun");
        // Without this, a language file that was not found would make the expected text empty and
        // the comparison below could pass on an empty label.
        QVERIFY(!onRun.isEmpty());
        QCOMPARE(labelText(notice), onRun);
        QCOMPARE(okText(notice), shippedText(language, "common", "OK"));
        notice.ShowStopRecordFirst();
        QCOMPARE(labelText(notice), shippedText(language, "macro", "DialogStopRecordFirst"));
        notice.ShowSelectMacroFirst();
        QCOMPARE(labelText(notice), shippedText(language, "macro", "DialogSelectMacroFirst"));
        // The folder and the cause in the notice's language, also a cause without words of
        // its own.
        auto noLock = [&](const char *key, const QString &cause, const QString &folder) {
            // The cause goes in before the folder: with %2 gone, arg() finds only %1 left to fill.
            // A text "%1: %2" becomes "/srv/VARNDEL: " and the cause. A text without %1 gives an
            // empty string, which the label's text then fails to match.
            const QString text = shippedText(language, "home", key);
            return text.contains("%1") ? QString(text).replace("%2", cause).arg(folder) : QString();
        };
        // Only the folder and the error are given here; the members left out keep their defaults,
        // which must lead to the plain NoLockPlace text.
        notice.ShowNoLockPlace({ "/srv/VARNDEL", EACCES });
        QCOMPARE(labelText(notice),
            noLock("NoLockPlace", shippedText(language, "home", "LockCauseDenied"), "/srv/VARNDEL"));
        notice.ShowNoLockPlace({ "/srv/VARNDEL", ENOTDIR });
        QCOMPARE(labelText(notice),
            noLock("NoLockPlace", shippedText(language, "home", "LockCauseNotAFolder"), "/srv/VARNDEL"));
        // The third member, true, is what selects the NoLockInRuntime text.
        notice.ShowNoLockPlace({ "/run/user/9", ENOLCK, true });
        QCOMPARE(labelText(notice),
            noLock("NoLockInRuntime", shippedText(language, "home", "LockCauseNoLocks"), "/run/user/9"));
        // EIO has no words of its own, so the cause is the language's frame with the error's name
        // filled in.
        notice.ShowNoLockPlace({ "/srv/VARNDEL", EIO });
        QCOMPARE(labelText(notice), noLock("NoLockPlace", otherCause(language, EIO), "/srv/VARNDEL"));
    }

    // Each cause the lock's places can give, in the notice's language: every error the
    // guard can meet has words of its own, any other the language's frame around the
    // system's name for it (and, in English, its words), never English words in another
    // language.
    void causesInTheUsersLanguage_data()
    {
        QTest::addColumn<int>("error");
        // The enum travels through the table as an int and is cast back where the refusal is
        // built.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("cause"); // the key
        QTest::addColumn<int>("language");
        using Fault = SingleInstance::Refusal::Fault;
        // The name labels the row and is needed beside the error, as ELOOP and EPERM each stand
        // twice with different faults. With a fault set, the fault decides the words: ELOOP alone
        // gives LockCauseLink, ELOOP with FolderALink gives LockCauseFolderLink.
        const struct {
            int error;
            Fault fault;
            const char *name;
            const char *cause;
        } causes[] = {
            { EACCES, Fault::None, "EACCES", "LockCauseDenied" },
            { EPERM, Fault::None, "EPERM", "LockCauseDenied" },
            { EROFS, Fault::None, "EROFS", "LockCauseReadOnly" },
            { ENOTDIR, Fault::None, "ENOTDIR", "LockCauseNotAFolder" },
            { ENOENT, Fault::None, "ENOENT", "LockCauseMissing" },
            { ENAMETOOLONG, Fault::None, "ENAMETOOLONG", "LockCauseTooLong" },
            { ENOSPC, Fault::None, "ENOSPC", "LockCauseFull" },
            { EDQUOT, Fault::None, "EDQUOT", "LockCauseFull" },
            { ENOLCK, Fault::None, "ENOLCK", "LockCauseNoLocks" },
            { EOPNOTSUPP, Fault::None, "EOPNOTSUPP", "LockCauseNoLocks" },
            { ENOSYS, Fault::None, "ENOSYS", "LockCauseNoLocks" },
            { ELOOP, Fault::None, "ELOOP", "LockCauseLink" },
            // What stands at the lock file's name: a pipe or device, a folder, a socket, a
            // device without its driver.
            { EEXIST, Fault::None, "EEXIST", "LockCauseNotAFile" },
            { EISDIR, Fault::None, "EISDIR", "LockCauseNotAFile" },
            { ENXIO, Fault::None, "ENXIO", "LockCauseNotAFile" },
            { ENODEV, Fault::None, "ENODEV", "LockCauseNotAFile" },
            // The folder of the user's own in the temporary folder, not theirs alone.
            { ELOOP, Fault::FolderALink, "the private folder a link", "LockCauseFolderLink" },
            { EPERM, Fault::FolderAnotherUsers, "the private folder another user's",
                "LockCauseAnotherUsers" },
            { EPERM, Fault::FolderOpenToOthers, "the private folder open to others",
                "LockCauseOpenToOthers" },
            // Without words of its own.
            { EIO, Fault::None, "EIO", "LockCauseOther" },
            { ENOTCONN, Fault::None, "ENOTCONN", "LockCauseOther" },
            { EMFILE, Fault::None, "EMFILE", "LockCauseOther" },
        };
        // Same order as the files in shippedText, so that the index is also the language number to
        // store.
        const char *const languages[] = { "en", "zh-CN", "zh-TW" };
        // Each cause is crossed with the three languages, giving row names such as "EACCES-zh-CN".
        for (const auto &c : causes)
            for (int language = 0; language < 3; ++language)
                QTest::addRow("%s-%s", c.name, languages[language])
                    << c.error << int(c.fault) << QString(c.cause) << language;
    }
    void causesInTheUsersLanguage()
    {
        QFETCH(int, error);
        QFETCH(int, fault);
        QFETCH(QString, cause);
        QFETCH(int, language);
        MacroIni::Instance()->WriteValue("Language", "Language", QString::number(language));
        // LockCauseOther is a frame with markers still to fill, so it cannot be compared as it
        // stands in the file like the other causes.
        const QString causeText
            = cause == "LockCauseOther" ? otherCause(language, error) : shippedText(language, "home", cause);
        QVERIFY(!causeText.isEmpty());
        // No English word in a Chinese notice: the system's name for the error only.
        if (language != 0)
            QVERIFY2(
                !causeText.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(causeText));
        // The temporary folder's folder of the user's own has a notice of its own, which
        // names the way out.
        for (const char *key : { "NoLockPlace", "NoLockInRuntime", "NoLockInPrivateFolder" }) {
            // A new notice for each key, so no text from the round before can satisfy the
            // comparison.
            ExeIsRun notice;
            const bool inPrivateFolder = QLatin1String(key) == "NoLockInPrivateFolder";
            // The folder stays the same in all three rounds, so the flags alone pick the text.
            // NoLockPlace has both false, NoLockInRuntime only the first true,
            // NoLockInPrivateFolder both true: the private folder's text wins over the runtime
            // one.
            notice.ShowNoLockPlace({ "/srv/VARNDEL", error, QLatin1String(key) != "NoLockPlace",
                SingleInstance::Refusal::Fault(fault), inPrivateFolder });
            const QString text = shippedText(language, "home", key);
            // replace() leaves a text without %2 as it is and reports nothing, so a translation
            // that lost a marker has to be caught here.
            QVERIFY(text.contains("%1") && text.contains("%2"));
            QCOMPARE(labelText(notice), QString(text).replace("%2", causeText).arg("/srv/VARNDEL"));
            // Checked both ways: the private folder's notice must name the variable and the other
            // two must not.
            QCOMPARE(labelText(notice).contains("XDG_RUNTIME_DIR"), inPrivateFolder);
        }
    }

    void walk_data()
    {
        // Each row is a language file's content and the four texts expected after it is loaded
        // over a notice already in English.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        // Expected texts; "=" means unchanged from before the load.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("selectFirst");
        QTest::addColumn<QString>("stopFirst");

        QTest::newRow("all four") << QByteArray(
            R"({"mouse": {"home": {"OnRun": "Running"}, "common": {"OK": "Fine"},
            "macro": {"DialogSelectMacroFirst": "Select", "DialogStopRecordFirst": "Stop"}}})")
                                  << "Running"
                                  << "Fine"
                                  << "Select"
                                  << "Stop";
        // "keyboard" sorts before "mouse": the mouse part's text wins, the keyboard's is never taken.
        QTest::newRow("mouse over keyboard") << QByteArray(
            R"({"mouse": {"home": {"OnRun": "mouse"}}, "keyboard": {"home": {"OnRun": "keyboard"}}})")
                                             << "mouse"
                                             << "="
                                             << "="
                                             << "=";
        // The keyboard part is passed over even when there is no mouse part to prefer.
        QTest::newRow("keyboard only")
            << QByteArray(R"({"keyboard": {"home": {"OnRun": "keyboard"}}})") << "="
            << "="
            << "="
            << "=";
        // Only objects are walked: texts inside arrays and children arrays are not taken.
        QTest::newRow("arrays") << QByteArray(R"({"mouse": {"home": {"list": [{"OnRun": "array"}],
                "opts": [{"value": 1, "children": [{"OnRun": "child"}]}]}}})")
                                << "="
                                << "="
                                << "="
                                << "=";
        // Only JSON strings are taken: "42" in quotes becomes the message, while the bare number 5
        // leaves the button's text alone.
        QTest::newRow("quoted number")
            << QByteArray(R"({"mouse": {"home": {"OnRun": "42"}, "common": {"OK": 5}}})") << "42"
            << "="
            << "="
            << "=";
        // An empty string counts as no text, so a blank entry cannot wipe out a message.
        QTest::newRow("empty text") << QByteArray(R"({"mouse": {"home": {"OnRun": ""}}})") << "="
                                    << "="
                                    << "="
                                    << "=";
        // The section stays until another section name comes, also after its object ends.
        QTest::newRow("section carries on")
            << QByteArray(R"({"mouse": {"home": {}, "zz": {"OnRun": "carried"}}})") << "carried"
            << "="
            << "="
            << "=";
        // Unlike zz in the row above, macro is a section name itself, so it ends home. OnRun and
        // OK are known keys but belong to home and common, and neither is taken here.
        QTest::newRow("wrong section")
            << QByteArray(R"({"mouse": {"macro": {"OnRun": "x", "OK": "y"}}})") << "="
            << "="
            << "="
            << "=";
        QTest::newRow("array root") << QByteArray(R"([{"mouse": {"home": {"OnRun": "x"}}}])") << "="
                                    << "="
                                    << "="
                                    << "=";
        // The closing braces are missing, so the parse fails as a whole and the OnRun text already
        // complete in it is not used.
        QTest::newRow("malformed") << QByteArray(R"({"mouse": {"home": {"OnRun": "x")") << "="
                                   << "="
                                   << "="
                                   << "=";
        QTest::newRow("xml") << QByteArray("<Language><OnRun>x</OnRun></Language>") << "="
                             << "="
                             << "="
                             << "=";
        QTest::newRow("missing file") << QByteArray() << "="
                                      << "="
                                      << "="
                                      << "=";
    }

    // Notes the four texts before the load, loads the row's file, then compares each with the
    // row's value or, for "=", with the one noted.
    void walk()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QString, ok);
        QFETCH(QString, selectFirst);
        QFETCH(QString, stopFirst);

        QTemporaryDir dir;
        const QString path = dir.filePath("fixture.json");
        // For empty content the path is handed on with no file behind it. The inner block matters
        // too: leaving it closes the file and flushes the written bytes before the notice reads
        // them.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // The tests before this one leave other languages in the ini, so English is set again.
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        ExeIsRun notice;
        auto *label = notice.findChild<QLabel *>("label");
        // The select and stop texts can be seen only by showing them, so each is shown once here
        // and once more after the load.
        notice.ShowSelectMacroFirst();
        const QString selectBefore = label->text();
        notice.ShowStopRecordFirst();
        const QString stopBefore = label->text();
        QVERIFY(!selectBefore.isEmpty() && !stopBefore.isEmpty());
        // A text that none of the rows contains: if it is still there after the load, the load did
        // not touch the label, which the notice's own opening text could not show as clearly.
        label->setText("Confirm Delete");
        const QString okBefore = okText(notice);

        notice.LoadLanguageFile(path);
        // The message has to be compared first, as the Show calls below overwrite the label.
        QCOMPARE(labelText(notice), message == "=" ? QString("Confirm Delete") : message);
        QCOMPARE(okText(notice), ok == "=" ? okBefore : ok);
        notice.ShowSelectMacroFirst();
        QCOMPARE(labelText(notice), selectFirst == "=" ? selectBefore : selectFirst);
        notice.ShowStopRecordFirst();
        QCOMPARE(labelText(notice), stopFirst == "=" ? stopBefore : stopFirst);
    }
};

// The widgets need the application object this macro creates. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestExeIsRun)
#include "tst_exeisrun.moc"
