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
QString labelText(ExeIsRun &d)
{
    return asRead(d.findChild<QLabel *>(QStringLiteral("label"))->text());
}

QString okText(ExeIsRun &d)
{
    return d.findChild<QToolButton *>(QStringLiteral("NewHong"))->text();
}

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
} // namespace

class TestExeIsRun : public QObject
{
    Q_OBJECT
private slots:
    // The notice reads the language stored in Macro.ini by itself: start-up shows it
    // before the text tables exist.
    void readsTheStoredLanguage_data()
    {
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
        MacroIni::Instance()->WriteValue("Language", "Language", stored);
        ExeIsRun notice;
        const QString onRun = shippedText(language, "home", "OnRun");
        QVERIFY(!onRun.isEmpty());
        QCOMPARE(labelText(notice), onRun);
        QCOMPARE(okText(notice), shippedText(language, "common", "OK"));
        notice.ShowStopRecordFirst();
        QCOMPARE(labelText(notice), shippedText(language, "macro", "DialogStopRecordFirst"));
        notice.ShowSelectMacroFirst();
        QCOMPARE(labelText(notice), shippedText(language, "macro", "DialogSelectMacroFirst"));
        // The folder and the cause in the notice's language; a cause it has no text for as
        // the system words it.
        auto noLock = [&](const char *key, const QString &cause, const QString &folder) {
            const QString text = shippedText(language, "home", key);
            return text.contains("%1") ? QString(text).replace("%2", cause).arg(folder) : QString();
        };
        notice.ShowNoLockPlace("/srv/VARNDEL", EACCES, false);
        QCOMPARE(labelText(notice),
            noLock("NoLockPlace", shippedText(language, "home", "LockCauseDenied"), "/srv/VARNDEL"));
        notice.ShowNoLockPlace("/srv/VARNDEL", ENOTDIR, false);
        QCOMPARE(labelText(notice),
            noLock("NoLockPlace", shippedText(language, "home", "LockCauseNotAFolder"), "/srv/VARNDEL"));
        notice.ShowNoLockPlace("/run/user/9", ENOLCK, true);
        QCOMPARE(labelText(notice),
            noLock("NoLockInRuntime", shippedText(language, "home", "LockCauseNoLocks"), "/run/user/9"));
        notice.ShowNoLockPlace("/srv/VARNDEL", EIO, false);
        QCOMPARE(labelText(notice),
            noLock("NoLockPlace", QString::fromLocal8Bit(std::strerror(EIO)), "/srv/VARNDEL"));
    }

    // Each cause the lock's place can give, in the notice's language; one it has no text
    // for as the system words it.
    void causesInTheUsersLanguage_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("cause"); // the key; empty: the system's words
        QTest::addColumn<int>("language");
        const struct {
            int error;
            const char *name;
            const char *cause;
        } causes[] = {
            { EACCES, "EACCES", "LockCauseDenied" },
            { EPERM, "EPERM", "LockCauseDenied" },
            { EROFS, "EROFS", "LockCauseReadOnly" },
            { ENOTDIR, "ENOTDIR", "LockCauseNotAFolder" },
            { ENOSPC, "ENOSPC", "LockCauseFull" },
            { EDQUOT, "EDQUOT", "LockCauseFull" },
            { ENOLCK, "ENOLCK", "LockCauseNoLocks" },
            { EOPNOTSUPP, "EOPNOTSUPP", "LockCauseNoLocks" },
            { ENOSYS, "ENOSYS", "LockCauseNoLocks" },
            { ELOOP, "ELOOP", "LockCauseLink" },
            { EEXIST, "EEXIST", "LockCauseNotAFile" },
            { EIO, "EIO", "" },
        };
        const char *const languages[] = { "en", "zh-CN", "zh-TW" };
        for (const auto &c : causes)
            for (int language = 0; language < 3; ++language)
                QTest::addRow("%s-%s", c.name, languages[language])
                    << c.error << QString(c.cause) << language;
    }
    void causesInTheUsersLanguage()
    {
        QFETCH(int, error);
        QFETCH(QString, cause);
        QFETCH(int, language);
        MacroIni::Instance()->WriteValue("Language", "Language", QString::number(language));
        const QString causeText = cause.isEmpty() ? QString::fromLocal8Bit(std::strerror(error))
                                                  : shippedText(language, "home", cause);
        QVERIFY(!causeText.isEmpty());
        for (const char *key : { "NoLockPlace", "NoLockInRuntime" }) {
            ExeIsRun notice;
            notice.ShowNoLockPlace("/srv/VARNDEL", error, QLatin1String(key) == "NoLockInRuntime");
            const QString text = shippedText(language, "home", key);
            QVERIFY(text.contains("%1") && text.contains("%2"));
            QCOMPARE(labelText(notice), QString(text).replace("%2", causeText).arg("/srv/VARNDEL"));
        }
    }

    void walk_data()
    {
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
        QTest::newRow("quoted number")
            << QByteArray(R"({"mouse": {"home": {"OnRun": "42"}, "common": {"OK": 5}}})") << "42"
            << "="
            << "="
            << "=";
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
        QTest::newRow("wrong section")
            << QByteArray(R"({"mouse": {"macro": {"OnRun": "x", "OK": "y"}}})") << "="
            << "="
            << "="
            << "=";
        QTest::newRow("array root") << QByteArray(R"([{"mouse": {"home": {"OnRun": "x"}}}])") << "="
                                    << "="
                                    << "="
                                    << "=";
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

    void walk()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QFETCH(QString, ok);
        QFETCH(QString, selectFirst);
        QFETCH(QString, stopFirst);

        QTemporaryDir dir;
        const QString path = dir.filePath("fixture.json");
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        ExeIsRun notice;
        auto *label = notice.findChild<QLabel *>("label");
        notice.ShowSelectMacroFirst();
        const QString selectBefore = label->text();
        notice.ShowStopRecordFirst();
        const QString stopBefore = label->text();
        QVERIFY(!selectBefore.isEmpty() && !stopBefore.isEmpty());
        label->setText("Confirm Delete");
        const QString okBefore = okText(notice);

        notice.LoadLanguageFile(path);
        QCOMPARE(labelText(notice), message == "=" ? QString("Confirm Delete") : message);
        QCOMPARE(okText(notice), ok == "=" ? okBefore : ok);
        notice.ShowSelectMacroFirst();
        QCOMPARE(labelText(notice), selectFirst == "=" ? selectBefore : selectFirst);
        notice.ShowStopRecordFirst();
        QCOMPARE(labelText(notice), stopFirst == "=" ? stopBefore : stopFirst);
    }
};

QTEST_MAIN(TestExeIsRun)
#include "tst_exeisrun.moc"
