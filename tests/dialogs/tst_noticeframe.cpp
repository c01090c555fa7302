/*
 * Checks fifteen small notice and question dialogs against one table of expected frames, places,
 * buttons and message keys. The _data functions turn that table, or a hand-written selection of
 * cases, into rows; most tests then look the entry up by name and build the dialog through its
 * maker. The language index, the import result and the offline kind are globals that decide the
 * texts of a new dialog, so tests set them before building one. init() sets the shared state
 * afresh before each row. Later language changes reach an open dialog through a PostMsg signal.
 */
#include "widgets/dialogs/ContainReset.h"
#include "widgets/dialogs/DeleteConfirm.h"
#include "widgets/dialogs/ExeIsRun.h"
#include "widgets/dialogs/FindNewVer.h"
#include "widgets/dialogs/GroupMaxThree.h"
#include "widgets/dialogs/InportFail.h"
#include "widgets/dialogs/KeyNumberLimit.h"
#include "widgets/dialogs/LeftButtonOnly.h"
#include "widgets/dialogs/LessThree.h"
#include "widgets/dialogs/MakeMacro.h"
#include "widgets/dialogs/MouseOffLine.h"
#include "widgets/dialogs/QuestiondialogB.h"
#include "widgets/dialogs/RePair.h"
#include "widgets/dialogs/SameMacro.h"
#include "widgets/dialogs/UpDateWarning.h"

#include "ModalButler.h"
#include "TextFit.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "widgets/common/DialogPlacement.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <functional>
#include <memory>

namespace
{
using Make = std::function<NoticeDialog *()>;

// What one dialog class is expected to look like and say. The rectangles are in the coordinates of
// each widget's parent, and make hands over a dialog that the caller must delete.
struct Member {
    Make make;
    QString frame;
    QRect label;
    QRect close;
    // OK-style buttons by object name with their places.
    QList<QPair<QString, QRect>> buttons;
    // Message source; a null table means the message does not come from the tables.
    const LanguageTable *table;
    QString key;
};

// The null parent makes the notice a window of its own and leaves its ownership with the caller,
// which is why the tests put it in a unique_ptr.
template <typename T> Make maker()
{
    return [] { return new T(nullptr); };
}

// Shared places inside a notice of 300 by 140: the close button ends 5 px from the right edge (275
// + 20 = 295), OK ends 6 px above the bottom (110 + 24 = 134).
const QRect closeAt(275, 5, 20, 20);
const QRect okAt(100, 110, 90, 24);

// Built anew on each call, so a test can change its copy of an entry freely; the table pointers
// still lead to the shared language tables. A key has to equal the dialog's objectName(), which
// formGeometry checks. A class added here is picked up by the tests that loop over the keys.
QMap<QString, Member> members()
{
    using namespace LanguageTables;
    const QString ok = QStringLiteral("NewHong");
    return {
        { "LeftButtonOnly",
            { maker<LeftButtonOnly>(), "ButtonOnly", { 12, 19, 276, 91 }, closeAt, {}, &key,
                "DialogKeepLeftKey" } },
        { "MakeMacro",
            { maker<MakeMacro>(), "MakeMacroA", { 12, 29, 276, 71 }, closeAt, { { ok, okAt } }, &home,
                "MakeMaro" } },
        { "SameMacro",
            { maker<SameMacro>(), "SameMacroA", { 12, 10, 276, 91 }, closeAt, { { ok, okAt } }, &macro,
                "DialogSameMacroName" } },
        { "GroupMaxThree",
            { maker<GroupMaxThree>(), "MaxThree", { 12, 30, 276, 71 }, closeAt,
                { { ok, { 105, 110, 90, 24 } } }, &home, "MaxThree" } },
        { "KeyNumberLimit",
            { maker<KeyNumberLimit>(), "LimitA", { 12, 30, 276, 71 }, closeAt, { { ok, okAt } }, &macro,
                "DialogMaxMacroKey" } },
        { "DeleteConfirm",
            { maker<DeleteConfirm>(), "DeleteConfirmA", { 12, 30, 276, 71 }, closeAt, { { ok, okAt } },
                &macro, "DialogDeleteMacro" } },
        { "ExeIsRun",
            { maker<ExeIsRun>(), "DeleteConfirmA", { 12, 30, 276, 71 }, closeAt, { { ok, okAt } }, &home,
                "OnRun" } },
        { "QuestiondialogB",
            { maker<QuestiondialogB>(), "QuestionB", { 12, 30, 276, 60 }, closeAt, {}, &home,
                "ErrorDevice" } },
        { "InportFail",
            { maker<InportFail>(), "InportFailA", { 12, 30, 276, 71 }, closeAt, { { ok, okAt } }, &key,
                "DialogConfigError" } },
        { "UpDateWarning",
            { maker<UpDateWarning>(), "WarningFrame", { 12, 30, 276, 71 }, closeAt, { { ok, okAt } }, nullptr,
                QString() } },
        { "LessThree",
            { maker<LessThree>(), "LessThreeframe", { 12, 30, 276, 61 }, closeAt, { { ok, okAt } }, &key,
                "DialogDebounceTips" } },
        { "FindNewVer",
            { maker<FindNewVer>(), "SameMacroA", { 12, 26, 276, 51 }, closeAt,
                { { ok, { 105, 82, 90, 24 } } }, &update, "UpgradeTips" } },
        { "MouseOffLine",
            { maker<MouseOffLine>(), "MouseOffLineA", { 12, 20, 276, 71 }, { 275, 5, 20, 20 },
                { { ok, { 100, 100, 90, 24 } } }, &infoTips, "DialogOffline" } },
        { "ContainReset",
            { maker<ContainReset>(), "ContainResetA", { 12, 30, 276, 71 }, closeAt,
                { { "OK", { 40, 110, 90, 24 } }, { "Cancel", { 170, 110, 90, 24 } } }, &Settings,
                "DialogRestore" } },
        { "RePair",
            { maker<RePair>(), "RePairA", { 12, 30, 276, 71 }, closeAt,
                { { "OK", { 40, 110, 90, 24 } }, { "Cancel", { 180, 110, 90, 24 } } }, &home, "Repair" } },
    };
}

// The members whose texts come from the shared tables (ExeIsRun reads its own file).
QStringList tableMembers()
{
    // UpDateWarning stays in although its table is null: its message is skipped, but its OK text
    // is still checked.
    QStringList names = members().keys();
    names.removeAll(QStringLiteral("ExeIsRun"));
    return names;
}

QString labelText(QWidget *dialog)
{
    return asRead(dialog->findChild<QLabel *>(QStringLiteral("label"))->text());
}

// Null when the notice has no button of that name; formGeometry tests the table's buttons for this
// before it uses the pointer.
QToolButton *button(QWidget *dialog, const QString &name)
{
    return dialog->findChild<QToolButton *>(name);
}

// The confirmed flag of the questions; -1 for notices without one.
int confirmedOf(NoticeDialog *dialog)
{
    // The flag is a member of three separate classes, so each is tried by cast; a cast to the
    // wrong class gives null and falls through. The int result keeps -1 apart from the answers 0
    // and 1.
    if (auto *d = qobject_cast<DeleteConfirm *>(dialog))
        return d->confirmed;
    if (auto *d = qobject_cast<ContainReset *>(dialog))
        return d->confirmed;
    if (auto *d = qobject_cast<RePair *>(dialog))
        return d->confirmed;
    return -1;
}
} // namespace

class TestNoticeFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs before the _data functions, and messageFollowsItsReason_data needs that, since it
        // reads its expected texts out of the loaded tables.
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        // Font sizes depend on the dpi, so a fixed 96 keeps the results independent of the screen
        // the test runs on.
        Screen::pin(1920, 96);
    }

    void init()
    {
        ResetGlobals();
        // This value and the next belong to the keys in members(): import result 1 selects
        // DialogConfigError, offline kind 0 selects DialogOffline. With other defaults the
        // language test would compare the wrong messages.
        importResult = 1;
        offlineNoticeKind = 0;
        // formGeometry expects an empty list, so entries left by an earlier test must not remain.
        PostMsg::ClearFailedConnections();
    }

    void formGeometry_data()
    {
        QTest::addColumn<QString>("name");
        // keys() returns a list of its own, so the loop does not depend on the temporary map.
        for (const QString &name : members().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void formGeometry()
    {
        QFETCH(QString, name);
        const Member m = members().value(name);
        std::unique_ptr<NoticeDialog> d(m.make());
        QCOMPARE(d->objectName(), name);
        QCOMPARE(d->size(), QSize(300, 140));
        QCOMPARE(d->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QVERIFY(d->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(d->isWindow());

        auto *frame = d->findChild<QFrame *>(m.frame);
        QVERIFY(frame);
        // As a direct child the frame shares the notice's coordinates, so its rectangle can be
        // compared with the notice's own size.
        QCOMPARE(frame->parentWidget(), d.get());
        // The frame and its picture cover the whole notice: no strip of bare window below.
        QCOMPARE(frame->geometry(), QRect(0, 0, 300, 140));
        // The text keeps 12 px from the picture's sides, whatever the form gave it.
        QCOMPARE(d->findChild<QLabel *>("label")->geometry(), m.label);
        QCOMPARE(button(d.get(), "CloseButton")->geometry(), m.close);

        QStringList expectedButtons = { "CloseButton" };
        for (const auto &b : m.buttons) {
            QToolButton *tb = button(d.get(), b.first);
            QVERIFY2(tb, qPrintable(b.first));
            QCOMPARE(tb->geometry(), b.second);
            expectedButtons << b.first;
        }
        QStringList actualButtons;
        // The tool buttons are collected without regard to name, so an extra one fails the test
        // too. They come in tree order, not in the table's, hence the sorting on both sides.
        for (QToolButton *tb : d->findChildren<QToolButton *>())
            actualButtons << tb->objectName();
        actualButtons.sort();
        expectedButtons.sort();
        QCOMPARE(actualButtons, expectedButtons);
        // Building the notice must not have added a failed signal connection since init() cleared
        // the list.
        QVERIFY(PostMsg::FailedConnections().isEmpty());
    }

    void skinPicturesExistAndColoursApply_data() { formGeometry_data(); }

    void skinPicturesExistAndColoursApply()
    {
        QFETCH(QString, name);
        std::unique_ptr<NoticeDialog> d(members().value(name).make());
        const QString dir = AppDir() + QStringLiteral("/Picture/WarningDialog/");
        int pictures = 0;
        // Captures what stands between the parentheses: url(/a/Back.png) gives /a/Back.png. Quotes
        // would become part of the path and fail the prefix check.
        const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        // Style sheets are read from the child widgets; the dialog's own is not looked at. A
        // picture named twice counts twice.
        for (QWidget *w : d->findChildren<QWidget *>()) {
            auto it = url.globalMatch(w->styleSheet());
            while (it.hasNext()) {
                const QString path = it.next().captured(1);
                QVERIFY2(path.startsWith(dir), qPrintable(path));
                QVERIFY2(QFile::exists(path), qPrintable(path));
                ++pictures;
            }
        }
        QVERIFY(pictures >= 4); // background and the three close-button states at least

        QLabel *label = d->findChild<QLabel *>("label");
        // The style sheet's colour reaches the palette when the label is polished, which would
        // otherwise happen at its first show; this notice is never shown.
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(220, 224, 232)); // LabelColor
    }

    void textsInEachLanguage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("language");
        // Fourteen names by three languages give 42 rows, with names like MakeMacro/2.
        for (const QString &name : tableMembers())
            for (int language = 0; language < 3; ++language)
                QTest::addRow("%s/%d", qPrintable(name), language) << name << language;
    }

    void textsInEachLanguage()
    {
        QFETCH(QString, name);
        QFETCH(int, language);
        const Member m = members().value(name);
        // Set before make(), because the first round of checks runs without any language signal.
        languageIndex = language;
        std::unique_ptr<NoticeDialog> d(m.make());

        // A failed check in here leaves just the lambda: the test is marked as failed but still
        // goes on to the language switch.
        auto expectTexts = [&](int lang) {
            if (m.table) {
                const QString message = languageText(*m.table, m.key, lang);
                // Without this a missing table entry would match an empty label and pass.
                QVERIFY2(!message.isEmpty(), qPrintable(m.key));
                QCOMPARE(labelText(d.get()), message);
            }
            for (const auto &b : m.buttons) {
                // NewHong and OK both expect the common text OK; Cancel alone has another key.
                const QString text
                    = languageText(LanguageTables::common, b.first == "Cancel" ? "Cancel" : "OK", lang);
                QVERIFY(!text.isEmpty());
                QCOMPARE(button(d.get(), b.first)->text(), text);
            }
            // The check box is optional: a notice without it passes.
            if (auto *box = d->findChild<QCheckBox *>("NoApear"))
                QCOMPARE(box->text(), languageText(LanguageTables::home, "NoApear", lang));
        };
        expectTexts(language);
        // A language switch elsewhere reaches an open notice.
        const int next = (language + 1) % 3;
        // languageIndex keeps its old value here, so the new language must come from the signal's
        // argument. As 2 wraps to 0, each language serves once as the start and once as the
        // target.
        emit PostMsg::Instance()->SigAllLanguage(next);
        expectTexts(next);
    }

    void missingKeyGivesEmptyMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("reason");
        // The reason goes into offlineNoticeKind. It matters for the last row, where 1 makes
        // TimeOut the key to remove instead of the one in members().
        QTest::newRow("LeftButtonOnly") << "LeftButtonOnly" << 0;
        QTest::newRow("QuestiondialogB") << "QuestiondialogB" << 0;
        QTest::newRow("ContainReset") << "ContainReset" << 0;
        QTest::newRow("MouseOffLine TimeOut") << "MouseOffLine" << 1;
    }

    void missingKeyGivesEmptyMessage()
    {
        QFETCH(QString, name);
        QFETCH(int, reason);
        offlineNoticeKind = reason;
        Member m = members().value(name);
        const QString key = reason == 1 ? QStringLiteral("TimeOut") : m.key;
        // The table is shared by the whole test program, so the entry is removed for language 0
        // alone and put back from the saved copy.
        auto *table = const_cast<LanguageTable *>(m.table);
        const LanguageTable saved = *table;
        (*table)[0].remove(key);
        // The key is missing just while the notice is built. The table is restored before the
        // comparison, since a failing QCOMPARE returns at once and would leave later tests without
        // the text.
        std::unique_ptr<NoticeDialog> d(m.make());
        *table = saved;
        QCOMPARE(labelText(d.get()), QString());
    }

    void messageFollowsItsReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("expected");
        const QString en0 = languageText(LanguageTables::key, "DialogConfigError", 0);
        QTest::newRow("import 1") << "InportFail" << 1
                                  << languageText(LanguageTables::key, "DialogConfigError", 0);
        QTest::newRow("import 2") << "InportFail" << 2
                                  << languageText(LanguageTables::key, "DialogEConfigMismatch", 0);
        QTest::newRow("import 3") << "InportFail" << ImportMouseSwitched
                                  << languageText(LanguageTables::key, "DialogImportSwitched", 0);
        // For this reason and for offline 5 the expected text is a fixed English one, not a table
        // entry. The three spaces at the start of the offline text are part of the comparison.
        QTest::newRow("import 0") << "InportFail" << 0 << "Config does not match the device";
        QTest::newRow("offline 0") << "MouseOffLine" << 0
                                   << languageText(LanguageTables::infoTips, "DialogOffline", 0);
        QTest::newRow("offline 1") << "MouseOffLine" << 1
                                   << languageText(LanguageTables::infoTips, "TimeOut", 0);
        QTest::newRow("offline 5") << "MouseOffLine" << 5 << "   The mouse is offline. Please move first";
    }

    void messageFollowsItsReason()
    {
        QFETCH(QString, name);
        QFETCH(int, reason);
        QFETCH(QString, expected);
        // Both globals get the reason, so one body serves both notices. They must be set before
        // the notice is built, as no signal follows that could change its message.
        importResult = reason;
        offlineNoticeKind = reason;
        std::unique_ptr<NoticeDialog> d(members().value(name).make());
        // An empty expectation means a missing table key, and it could match an empty label.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(labelText(d.get()), expected);
        QCOMPARE(button(d.get(), "NewHong")->text(), QString("OK"));
    }

    void callerTextsStay()
    {
        UpDateWarning warning;
        QCOMPARE(labelText(&warning), QString("Confirm Delete"));
        // A text set by the caller survives the language switch, while the OK button still follows
        // it to language 1.
        warning.SetWarningText("Wired mode");
        emit PostMsg::Instance()->SigAllLanguage(1);
        QCOMPARE(labelText(&warning), QString("Wired mode"));
        QCOMPARE(button(&warning, "NewHong")->text(), languageText(LanguageTables::common, "OK", 1));

        ContainReset question;
        // SetText replaces the message alone; both buttons keep their texts from the common table.
        question.SetText("Start the firmware update?");
        QCOMPARE(labelText(&question), QString("Start the firmware update?"));
        QCOMPARE(button(&question, "OK")->text(), languageText(LanguageTables::common, "OK", 0));
        QCOMPARE(button(&question, "Cancel")->text(), languageText(LanguageTables::common, "Cancel", 0));

        SameMacro same;
        same.SetMessageText("exists");
        QCOMPARE(labelText(&same), QString("exists"));
    }

    // A notice naming a folder grows by whole lines as the folder needs, downwards: the
    // frame and its picture cover the whole notice, the message gets the room and OK keeps
    // its place below it. A short folder leaves the notice as its form is. Each notice
    // that names a folder: the storage notice and the two reasons no copy can start.
    void aNoticeNamingAFolderGrows_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("grows");
        const QPair<const char *, QString> folders[] = {
            { "short", QStringLiteral("/srv/VARNDEL") },
            { "55 characters", QStringLiteral("/tmp/home.of.alexandr/.local/share/VARNDEL Driver/data1") },
            { "60 characters",
                QStringLiteral("/home/alexandr.petrov/.local/share/VARNDEL Driver/Simulation") },
        };
        // Three notices by three folders give nine rows. The short folder has exactly 12
        // characters, so the size test is false for it and true for the ones of 55 and 60.
        for (const char *notice : { "UpDateWarning", "NoLockPlace", "NoLockInRuntime" })
            for (const auto &folder : folders)
                QTest::addRow("%s, %s", notice, folder.first)
                    << QString(notice) << folder.second << (folder.second.size() > 12);
    }
    void aNoticeNamingAFolderGrows()
    {
        QFETCH(QString, notice);
        QFETCH(QString, folder);
        QFETCH(bool, grows);
        std::unique_ptr<NoticeDialog> dialog;
        QString frameName = QStringLiteral("WarningFrame");
        if (notice == "UpDateWarning") {
            auto *warning = new UpDateWarning(nullptr);
            // Ownership goes to dialog at once, so a failed check below still frees the notice;
            // the typed pointer stays for the setter of its own class.
            dialog.reset(warning);
            warning->SetWarningText(languageText(LanguageTables::infoTips, "DialogStorageRefused"), folder);
        } else {
            auto *noLock = new ExeIsRun(nullptr);
            dialog.reset(noLock);
            // ENOTDIR is the errno for a path part that is not a directory. The last value tells
            // the two reasons apart and is true for NoLockInRuntime.
            noLock->ShowNoLockPlace({ folder, ENOTDIR, notice == "NoLockInRuntime" });
            frameName = QStringLiteral("DeleteConfirmA");
        }
        const QLabel *label = dialog->findChild<QLabel *>("label");
        QVERIFY2(asRead(label->text()).contains(folder), qPrintable(asRead(label->text())));
        // 140 is the height of the form. With a line spacing of 17 and two extra lines grown is
        // 34: the notice is 174 high, the label 71 + 34 = 105, and OK sits at 110 + 34 = 144.
        const int grown = dialog->height() - 140;
        QCOMPARE(grown > 0, grows);
        QCOMPARE(grown % label->fontMetrics().lineSpacing(), 0);
        QCOMPARE(dialog->width(), 300);
        QCOMPARE(dialog->findChild<QFrame *>(frameName)->geometry(), QRect(0, 0, 300, 140 + grown));
        QCOMPARE(label->geometry(), QRect(12, 30, 276, 71 + grown));
        QCOMPARE(button(dialog.get(), "NewHong")->geometry(), okAt.translated(0, grown));
        QCOMPARE(button(dialog.get(), "CloseButton")->geometry(), closeAt);

        // The picture drawn over the whole notice, its fill up to the bottom rim.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QImage shot = dialog->grab().toImage();
        // Three samples down the middle column: for an image 174 high they lie at 6, 87 and 170.
        // Alpha 255 means opaque, so a picture that stops short of the bottom fails at the last
        // one.
        for (const int y : { 6, shot.height() / 2, shot.height() - 4 })
            QVERIFY2(qAlpha(shot.pixel(shot.width() / 2, y)) == 255,
                qPrintable(QStringLiteral("no picture at %1 of %2").arg(y).arg(shot.height())));
    }

    // The settings page keeps one warning and shows it again with each new text.
    void keptWarningHidesAndShowsAgain()
    {
        UpDateWarning warning;
        // Modal but opened with show(), which returns at once, so the clicks can follow in plain
        // order without a nested event loop.
        warning.setModal(true);
        warning.SetWarningText("first");
        warning.show();
        // The click hides the notice without destroying it, so the same object can take a new text
        // and be shown again. The second round does the same with the close button.
        QTest::mouseClick(button(&warning, "NewHong"), Qt::LeftButton);
        QVERIFY(!warning.isVisible());
        warning.SetWarningText("second");
        warning.show();
        QVERIFY(warning.isVisible());
        QCOMPARE(labelText(&warning), QString("second"));
        QTest::mouseClick(button(&warning, "CloseButton"), Qt::LeftButton);
        QVERIFY(!warning.isVisible());
    }

    void endings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("confirmed"); // -1: the notice has no flag

        // Kept in a variable because begin() and end() have to come from the same map.
        const QMap<QString, Member> all = members();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QString &name = it.key();
            // These are the classes confirmedOf() knows; a new question has to be added in both
            // places, or its flag is expected to be -1.
            const bool question = name == "DeleteConfirm" || name == "ContainReset" || name == "RePair";
            const int no = question ? 0 : -1;
            QTest::addRow("%s/close", qPrintable(name)) << name << "CloseButton" << true << no;
            QTest::addRow("%s/escape", qPrintable(name)) << name << "Escape" << true << no;
            for (const auto &b : it.value().buttons) {
                // OK and NewHong confirm, Cancel does not: RePair/OK expects 1, RePair/Cancel 0
                // and MakeMacro/NewHong -1.
                const int result = question ? (b.first == "Cancel" ? 0 : 1) : -1;
                QTest::addRow("%s/%s", qPrintable(name), qPrintable(b.first))
                    << name << b.first << true << result;
            }
            // Return works only where the OK button carries it as a shortcut.
            const bool returnCloses = name == "ContainReset" || name == "UpDateWarning";
            // Where Return does nothing, the test ends the notice with Escape, so RePair/return
            // expects the flag 0 and MakeMacro/return -1.
            QTest::addRow("%s/return", qPrintable(name))
                << name << "Return" << returnCloses << (name == "ContainReset" ? 1 : no);
        }
    }

    void endings()
    {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        QFETCH(int, confirmed);
        std::unique_ptr<NoticeDialog> d(members().value(name).make());
        bool stayedOpen = false;
        ModalButler butler;
        // exec() blocks, so the answer is registered beforehand and runs while the dialog is open;
        // the class name selects the dialog it is meant for.
        butler.setAnswer(QString::fromLatin1(d->metaObject()->className()), [&](QWidget *w) {
            // Shortcuts need an active window. If the wait fails, just the lambda returns, and the
            // deadline below reports the dialog that stayed open.
            QVERIFY(QTest::qWaitForWindowActive(w));
            if (action == "Escape" || action == "Return")
                QTest::keyClick(w, action == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
            else
                QTest::mouseClick(button(w, action), Qt::LeftButton);
            // A shortcut clicks with a short animation; give it time before deciding.
            for (int i = 0; i < 30 && w->isVisible(); ++i)
                QTest::qWait(10);
            // Read after at most 30 waits of 10 ms. A notice still open is then ended with Escape,
            // as exec() would otherwise not return.
            stayedOpen = w->isVisible();
            if (stayedOpen)
                QTest::keyClick(w, Qt::Key_Escape);
        });
        // Has to exist before exec(), which does not return until the dialog ends.
        const ModalDeadline deadline(d.get());
        d->exec();
        QVERIFY2(!deadline.expired(), "the dialog stayed open until the test's limit");
        QVERIFY(!d->isVisible());
        QCOMPARE(stayedOpen, !closes);
        // The dialog object outlives its closing, so the flag can still be read after exec().
        QCOMPARE(confirmedOf(d.get()), confirmed);
    }

    void offlineNoticeClosesWhenTheMouseAnswers()
    {
        MouseOffLine notice;
        // The timer fires from the event loop that exec() runs, so the signal arrives with the
        // notice already open.
        QTimer::singleShot(50, [] { emit PostMsg::Instance()->SigCloseOffOnline(); });
        const ModalDeadline deadline(&notice, 4000);
        notice.exec();
        QVERIFY2(!deadline.expired(), "the signal did not close the notice");
        QVERIFY(!notice.isVisible());
        // With no notice open the signal finds nobody; nothing may break.
        emit PostMsg::Instance()->SigCloseOffOnline();
    }

    void fontsFollowTheScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("labelPoints");
        QTest::addColumn<double>("okPoints");
        // Points times dpi stays constant, so text keeps its pixel size: 11 * 96 / 120 = 8.8, 11 *
        // 96 / 192 = 5.5, and 9 * 96 / 120 = 7.2 for the smaller LessThree label.
        QTest::newRow("96 dpi") << "DeleteConfirm" << 96 << 11.0 << 11.0;
        QTest::newRow("120 dpi") << "DeleteConfirm" << 120 << 8.8 << 8.8;
        QTest::newRow("192 dpi") << "MakeMacro" << 192 << 5.5 << 5.5;
        QTest::newRow("LessThree 96") << "LessThree" << 96 << 9.0 << 11.0;
        QTest::newRow("LessThree 120") << "LessThree" << 120 << 7.2 << 8.8;
    }

    void fontsFollowTheScreen()
    {
        QFETCH(QString, name);
        QFETCH(int, dpi);
        QFETCH(double, labelPoints);
        QFETCH(double, okPoints);
        Screen::pin(1920, dpi);
        std::unique_ptr<NoticeDialog> d(members().value(name).make());
        // The dpi counts while the notice is built. The usual 96 returns before the checks, since
        // a failed one leaves the function and later tests would run with the wrong value.
        Screen::pin(1920, 96);
        QVERIFY(qAbs(d->findChild<QLabel *>("label")->font().pointSizeF() - labelPoints) < 0.01);
        QVERIFY(qAbs(button(d.get(), "NewHong")->font().pointSizeF() - okPoints) < 0.01);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("caller");
        QTest::addColumn<QPoint>("offset");
        // A default QSize is invalid and stands for the notice's own size of 300 by 140.
        QTest::addColumn<QSize>("assumed");
        QTest::addColumn<QPoint>("expected");
        // Caller position plus half the size difference plus offset: x = 100 + (800 - 300) / 2 -
        // 100 = 250, y = 200 + (600 - 140) / 2 - 50 = 380.
        QTest::newRow("macro page") << QRect(100, 200, 800, 600) << QPoint(-100, -50) << QSize()
                                    << QPoint(250, 380);
        // Placed as if 110 high: 15 pixels lower than with the notice's own height.
        QTest::newRow("macro import")
            << QRect(100, 200, 800, 600) << QPoint(-100, -50) << QSize(300, 110) << QPoint(250, 395);
        // Odd differences lose their half: (1021 - 300) / 2 gives 360 for x, and (701 - 140) / 2
        // gives 280, less 20 makes 260 for y.
        QTest::newRow("top window") << QRect(0, 0, 1021, 701) << QPoint(0, -20) << QSize()
                                    << QPoint(360, 260);
        // A caller narrower than the notice: the halves truncate toward zero.
        QTest::newRow("narrow caller")
            << QRect(10, 10, 101, 41) << QPoint(0, 0) << QSize() << QPoint(-89, -39);
    }

    void placement()
    {
        QFETCH(QRect, caller);
        QFETCH(QPoint, offset);
        QFETCH(QSize, assumed);
        QFETCH(QPoint, expected);
        QWidget page;
        // The page has no parent, so its rectangle is in screen coordinates, and it is never
        // shown, so no window manager moves it.
        page.setGeometry(caller);
        DeleteConfirm notice;
        // For the narrow caller (101 - 300) / 2 = -99.5 becomes -99, so x is 10 - 99 = -89;
        // rounding down would give -90.
        placeDialogOver(&notice, &page, offset.x(), offset.y(), assumed);
        QCOMPARE(notice.pos(), expected);
    }
};

// Creates the application object that widgets need, then runs the slots in the order of their
// declaration, with init() before each data row.
QTEST_MAIN(TestNoticeFrame)
#include "tst_noticeframe.moc"
