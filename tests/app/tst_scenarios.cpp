// The scenarios of ./run.sh --scenario NAME, as start-up loads them: each shows the
// flow the README promises for it.
#include "core/app/StartupScenario.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImageSearch.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ModalButler.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

namespace
{
QString scenarioFolder()
{
    return AppDir() + QStringLiteral("/../scenarios");
}

QString pictureOf(const QWidget *w)
{
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("background-image: ?url\\(\"?[^)\"]*/([^/)\"]+)\"?\\)"))
              .match(w->styleSheet());
    return m.hasMatch() ? m.captured(1) : QString();
}

template <class List> QStringList sortedPictures(const List &widgets, bool shownOnly)
{
    QStringList pictures;
    for (const QWidget *w : widgets) {
        if (!shownOnly || !w->isHidden())
            pictures << pictureOf(w);
    }
    pictures.sort();
    return pictures;
}
} // namespace

class TestScenarios : public QObject
{
    Q_OBJECT

    DialogMain *top = nullptr;
    ModalButler *butler = nullptr;
    // What the upgrade and repair dialog said each time it opened.
    QStringList dialogTexts;

    bool shown(const char *name) const { return !top->findChild<QWidget *>(QLatin1String(name))->isHidden(); }

    // Start-up's two readers of the scenario: the device library's and the application's.
    void startOn(const QString &name)
    {
        const QString file = scenarioFolder() + QLatin1Char('/') + name + QStringLiteral(".json");
        QVERIFY2(SimulationControl::loadScenarioFile(file), qPrintable("the simulation refused " + file));
        QVERIFY2(StartupScenario::apply(file), qPrintable("start-up refused " + file));
        PostMsg::ClearFailedConnections();
        top = new DialogMain(nullptr);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

private slots:
    void initTestCase()
    {
        Clock::setManual(true);
        butler = new ModalButler;
    }

    void cleanupTestCase() { delete butler; }

    void init()
    {
        ResetGlobals();
        FirmwareRegistry::RemoveUpdateFailInfo();
        dialogTexts.clear();
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("UpDateRepair", [this](QWidget *dialog) {
            dialogTexts << dialog->findChild<QLabel *>("ToolText_2")->text();
            dialog->close();
        });
    }

    void cleanup()
    {
        // The key page stops a worker pass still running, with a limit.
        delete top;
        top = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FirmwareImageSearch::SetBinFolder(QString());
        FirmwareRegistry::RemoveUpdateFailInfo();
        SimulationControl::reset();
    }

    void scenarioShowsItsFlow_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<bool>("moreOnNextPage");
        QTest::addColumn<QStringList>("rateBadges");
        QTest::addColumn<QStringList>("linkIcons"); // of the tiles shown online
        QTest::addColumn<int>("offlineTiles");
        QTest::addColumn<QString>("click"); // "tile" opens the first tile, "repair" the repair button
        QTest::addColumn<bool>("updateMarks"); // the home page marks new mouse and receiver firmware
        QTest::addColumn<bool>("readyToFlash"); // the upgrade or repair dialog opens ready to start

        const QString wifi = QStringLiteral("OnLineWifi.png");
        QTest::newRow("several-receivers")
            << 5 << true << QStringList { "1KHz.png", "2KHz.png", "4KHz.png", "4KHz.png", "8KHz.png" }
            << QStringList { wifi, wifi, wifi, wifi } << 1 << "" << false << false;
        // The mouse's receiver is plugged too: its tile gives way to the cable's.
        QTest::newRow("cable") << 1 << false << QStringList() << QStringList { "OnLineUsb.png" } << 0 << ""
                               << false << false;
        // The mouse is upgraded over its cable, the receiver beside it.
        QTest::newRow("upgrade") << 1 << false << QStringList() << QStringList { "OnLineUsb.png" } << 0
                                 << "tile" << true << true;
        // The receiver waits in boot mode, unseen; the mouse on its cable is listed.
        QTest::newRow("repair") << 1 << false << QStringList() << QStringList { "OnLineUsb.png" } << 0
                                << "repair" << false << true;
    }

    void scenarioShowsItsFlow()
    {
        QFETCH(int, tiles);
        QFETCH(bool, moreOnNextPage);
        QFETCH(QStringList, rateBadges);
        QFETCH(QStringList, linkIcons);
        QFETCH(int, offlineTiles);
        QFETCH(QString, click);
        QFETCH(bool, updateMarks);
        QFETCH(bool, readyToFlash);

        startOn(QString::fromLatin1(QTest::currentDataTag()));
        if (QTest::currentTestFailed())
            return;
        WAIT_COMPARE(tileButtons.size(), tiles);
        QCOMPARE(shown("RightButton"), moreOnNextPage);
        QCOMPARE(sortedPictures(tileRateBadges, false), rateBadges);
        QCOMPARE(sortedPictures(tileLinkIcons, true), linkIcons);
        int offline = 0;
        for (const QLabel *mark : tileOfflineMarks)
            offline += !mark->isHidden();
        QCOMPARE(offline, offlineTiles);
        QCOMPARE(shown("Repair"), click == "repair");

        if (click == "tile")
            QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
        else if (click == "repair")
            QTest::mouseClick(top->findChild<QAbstractButton *>("Repair"), Qt::LeftButton);
        if (updateMarks) {
            WAIT_VERIFY2(shown("MouseUp"), "the home page marks no new mouse firmware");
            WAIT_VERIFY2(shown("DongleUp"), "the home page marks no new receiver firmware");
        }
        const QStringList ready = readyToFlash
            ? QStringList { languageText(LanguageTables::home, QStringLiteral("ReadyUpdate"), languageIndex) }
            : QStringList();
        WAIT_COMPARE(dialogTexts, ready);
    }

    // The README names every scenario there is, and each is a row above.
    void readmeNamesEveryScenario()
    {
        QFile readme(QStringLiteral(VARNDEL_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList named;
        auto it = QRegularExpression(QStringLiteral("\\./run\\.sh --scenario ([a-z0-9-]+)"))
                      .globalMatch(QString::fromUtf8(readme.readAll()));
        while (it.hasNext())
            named << it.next().captured(1);
        named.removeDuplicates();
        named.sort();
        QStringList files;
        for (const QString &f : QDir(scenarioFolder()).entryList({ QStringLiteral("*.json") }, QDir::Files))
            files << f.chopped(5);
        files.sort();
        QCOMPARE(named, files);
        QCOMPARE(files, (QStringList { "cable", "repair", "several-receivers", "upgrade" }));
    }
};

QTEST_MAIN(TestScenarios)
#include "tst_scenarios.moc"
