// The upgrade progress notice: its phases, and what closing it asks for.
#include "widgets/dialogs/Progress.h"

#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

// A new dialog is built for each test and each data row, and the process-wide PostMsg instance is
// how it is heard from outside. Widgets are reached by object name, so renaming a child in the
// dialog means renaming it here.
class TestProgress : public QObject
{
    Q_OBJECT

    Progress *dialog = nullptr;
    // Each recorded signal is kept as text with its argument, such as "SigContinue(0)", so one
    // list comparison covers which signals came, their order and their values.
    QStringList hub;

    QString label() { return dialog->findChild<QLabel *>("label")->text(); }
    QProgressBar *bar() { return dialog->findChild<QProgressBar *>("progressBar_2"); }
    QToolButton *button(const char *name) { return dialog->findChild<QToolButton *>(name); }
    // The last percent sign is followed by no digit, so arg leaves it alone: 37 gives the loaded
    // text followed by ": 37%".
    static QString percentLine(int n)
    {
        return languageText(LanguageTables::update, "DialogUpgradeUpgrading") + QString(": %1%").arg(n);
    }

private slots:
    void initTestCase()
    {
        LanguageLoader().LoadLanguageTexts(AppDir() + "/Language");
        // Connected once for the whole run. In init() the connections would pile up and every
        // later signal would be logged several times.
        connect(PostMsg::Instance(), &PostMsg::SigChangeMainDialog, this,
            [this](int i) { hub << QString("SigChangeMainDialog(%1)").arg(i); });
        connect(PostMsg::Instance(), &PostMsg::SigContinue, this,
            [this](int i) { hub << QString("SigContinue(%1)").arg(i); });
    }

    void init()
    {
        ResetGlobals();
        // Emptied before the construction, so the comparison after it sees only connections that
        // this dialog failed to make.
        PostMsg::ClearFailedConnections();
        dialog = new Progress;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Cleared last, so signals sent while the dialog was built and shown do not count.
        hub.clear();
    }

    void cleanup()
    {
        // Destroying the dialog also ends its connections to PostMsg, so the next test's signals
        // reach only the next dialog.
        delete dialog;
        dialog = nullptr;
    }

    void startsAtOnePercentWithAnEmptyBar()
    {
        // With an empty text, the label comparison would still pass on ": 1%" alone.
        QVERIFY(!languageText(LanguageTables::update, "DialogUpgradeUpgrading").isEmpty());
        QCOMPARE(label(), percentLine(1));
        QCOMPARE(bar()->value(), 0);
        QVERIFY(!button("NewHong")->isVisible());
        QCOMPARE(button("NewHong")->text(), languageText(LanguageTables::Settings, "OK"));
    }

    void phases_data()
    {
        QTest::addColumn<int>("schedue");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<bool>("okShown");
        QTest::newRow("progress") << 37 << 0 << percentLine(37) << 37 << false;
        QTest::newRow("failure") << 20 << 1 << languageText(LanguageTables::update, "DialogUpgradeFail") << 20
                                 << true;
        // A progress of 0 goes in and 100 comes out: phase 2 sets the bar itself, while a failure
        // keeps the 20 it was given.
        QTest::newRow("success fills the bar")
            << 0 << 2 << languageText(LanguageTables::update, "DialogUpgradeSuccess") << 100 << true;
        // Phase 4 ignores the 60 it is given and puts both label and bar at 0.
        QTest::newRow("reset") << 60 << 4 << percentLine(0) << 0 << false;
        // For a phase such as 9 the bar follows the number, 12, but the label goes to 1%.
        QTest::newRow("other") << 12 << 9 << percentLine(1) << 12 << false;
    }
    void phases()
    {
        QFETCH(int, schedue);
        QFETCH(int, phase);
        QFETCH(QString, text);
        QFETCH(int, barValue);
        QFETCH(bool, okShown);
        dialog->SlotProgress(schedue, phase);
        QCOMPARE(label(), text);
        QCOMPARE(bar()->value(), barValue);
        QCOMPARE(button("NewHong")->isVisible(), okShown);
        if (okShown)
            QCOMPARE(button("NewHong")->shortcut(), QKeySequence(Qt::Key_Return));
    }

    void closing_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("languageSwitch");
        QTest::newRow("close after a failure")
            << 1 << false << "CloseButton" << QStringList { "SigChangeMainDialog(0)" } << true << false;
        // Another language chosen after the result: the result still decides.
        QTest::newRow("OK after a failure, then a language switch")
            << 1 << false << "NewHong" << QStringList { "SigChangeMainDialog(0)" } << true << true;
        QTest::newRow("OK after a success, then a language switch")
            << 2 << false << "NewHong" << QStringList { "SigContinue(0)" } << true << true;
        QTest::newRow("close after a success")
            << 2 << false << "CloseButton" << QStringList { "SigContinue(0)" } << true << false;
        QTest::newRow("OK after a success")
            << 2 << false << "NewHong" << QStringList { "SigContinue(0)" } << true << false;
        QTest::newRow("close while a run is on")
            << 0 << true << "CloseButton" << QStringList() << false << false;
        QTest::newRow("the hub's close while a run is on")
            << 0 << true << "SigCloseProgress" << QStringList() << false << false;
        QTest::newRow("the hub's close")
            << 0 << false << "SigCloseProgress" << QStringList() << true << false;
        QTest::newRow("OK works while a run is on")
            << 1 << true << "NewHong" << QStringList { "SigChangeMainDialog(0)" } << true << false;
    }
    void closing()
    {
        QFETCH(int, phase);
        QFETCH(bool, running);
        QFETCH(QString, via);
        QFETCH(QStringList, emitted);
        QFETCH(bool, closes);
        QFETCH(bool, languageSwitch);
        // Phases 1 and 2 put up a result here; phase 0 leaves the dialog at 40%, so a later 0
        // shows that closing did the reset.
        dialog->SlotProgress(40, phase);
        if (languageSwitch) {
            // Steps through three languages and wraps, so 2 leads to 0.
            const int other = (languageIndex + 1) % 3;
            // If both languages had the same text, a dialog that decided by its label would pass
            // unnoticed.
            QVERIFY(languageText(LanguageTables::update, "DialogUpgradeFail", other)
                != languageText(LanguageTables::update, "DialogUpgradeFail"));
            // The index changes before the signal, so slots that look up texts through it get the
            // new language.
            languageIndex = other;
            emit PostMsg::Instance()->SigAllLanguage(other);
        }
        // While this is true, the close button and the hub's close are refused, but OK still
        // closes.
        settingsUpgradeRunning = running;
        if (via == "SigCloseProgress")
            emit PostMsg::Instance()->SigCloseProgress();
        else
            QTest::mouseClick(button(qPrintable(via)), Qt::LeftButton);
        QCOMPARE(hub, emitted);
        QCOMPARE(dialog->isVisible(), !closes);
        // Closed without a failure, it is ready for the next run at 0.
        if (closes && phase != 1) {
            // After a language switch percentLine looks up the new language, so the reset label
            // must be in it too.
            QCOMPARE(label(), percentLine(0));
            QCOMPARE(bar()->value(), 0);
        }
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
