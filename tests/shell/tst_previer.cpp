/*
 * Drives one PreVier page through the signals of the PostMsg hub and reads the outcome back from
 * its child widgets, found by object name. The page is built once and shared by the test
 * functions, so what one of them announces is still on the page when the next begins. Checks
 * follow each emit directly, with no wait, so the page has to have handled the signal by the time
 * the emit returns. Language texts and pictures are looked up in directories beside the
 * executable.
 */
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/LanguageLoader.h"
#include "widgets/shell/PreVier.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

// The home page shows what the other pages announce through the hub.
class TestPreVier : public QObject
{
    Q_OBJECT

    PreVier *page = nullptr;

    QString text(const QString &label) { return page->findChild<QLabel *>(label)->text(); }
    // The page is never shown here, so isVisible would be false for each of its labels; isHidden
    // gives the label's own state, whatever the page's.
    bool markShown(const QString &label) { return !page->findChild<QLabel *>(label)->isHidden(); }

private slots:
    void initTestCase()
    {
        LanguageLoader().LoadLanguageTexts(QCoreApplication::applicationDirPath() + "/Language");
        // Emptied just before the page is built, so whatever the comparison below finds was
        // recorded while the constructor ran.
        PostMsg::ClearFailedConnections();
        page = new PreVier;
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    void cleanupTestCase() { delete page; }

    void valuesFromSignals_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dpi") << "dpi 3200"
                             << "DpiValue"
                             << "3200";
        // The rate goes out as a bare number and the page adds the Hz; the lift-off and debounce
        // rows carry their unit in the text sent.
        QTest::newRow("report rate 1000") << "report 1000"
                                          << "ReportValue"
                                          << "1000Hz";
        QTest::newRow("report rate 8000") << "report 8000"
                                          << "ReportValue"
                                          << "8000Hz";
        QTest::newRow("lift-off") << "lod 0.7mm"
                                  << "LodValue"
                                  << "0.7mm";
        QTest::newRow("debounce") << "debounce 8ms"
                                  << "DebunceValue"
                                  << "8ms";
        QTest::newRow("profile") << "config Profile 2"
                                 << "ConfigValue"
                                 << "Profile 2";
        QTest::newRow("mouse version") << "ver0 v1.23"
                                       << "MouseValue"
                                       << "v1.23";
        QTest::newRow("receiver version") << "ver1 v2.05"
                                          << "DongleValue"
                                          << "v2.05";
    }

    void valuesFromSignals()
    {
        QFETCH(QString, signal);
        QFETCH(QString, label);
        QFETCH(QString, expected);
        PostMsg *hub = PostMsg::Instance();
        // The first word picks the signal and the rest, spaces included, is its argument: "config
        // Profile 2" gives "config" and "Profile 2".
        const QString kind = signal.section(' ', 0, 0);
        const QString value = signal.section(' ', 1);
        // A kind matching no name falls through to the last branch and goes out as a receiver
        // version, so a new kind of row needs a branch of its own before it.
        if (kind == "dpi")
            emit hub->SigAddSensor(value.toInt());
        else if (kind == "report")
            emit hub->SigAddReport(value.toInt());
        else if (kind == "lod")
            emit hub->SigAddLOD(value);
        else if (kind == "debounce")
            emit hub->SigDebunce(value);
        else if (kind == "config")
            emit hub->SigAddConfig(value);
        else
            emit hub->SigAddVer(kind == "ver0" ? 0 : 1, value);
        QCOMPARE(text(label), expected);
    }

    void versionOfAnUnknownTypeChangesNothing()
    {
        // Both labels get known values first, whatever earlier rows left in them, so a type 2
        // written to either would show.
        emit PostMsg::Instance()->SigAddVer(0, "v1.00");
        emit PostMsg::Instance()->SigAddVer(1, "v2.00");
        emit PostMsg::Instance()->SigAddVer(2, "v9.99");
        QCOMPARE(text("MouseValue"), QStringLiteral("v1.00"));
        QCOMPARE(text("DongleValue"), QStringLiteral("v2.00"));
    }

    void updateMarks()
    {
        // Both marks start hidden, which holds only while no earlier test function sends
        // SigAddUpdate.
        QVERIFY(!markShown("MouseUp"));
        QVERIFY(!markShown("DongleUp"));
        emit PostMsg::Instance()->SigAddUpdate(0, true);
        QVERIFY(markShown("MouseUp"));
        QVERIFY(!markShown("DongleUp"));
        // A page that took any type but 0 for the receiver would show its mark here.
        emit PostMsg::Instance()->SigAddUpdate(2, true);
        QVERIFY(!markShown("DongleUp"));
        emit PostMsg::Instance()->SigAddUpdate(1, true);
        emit PostMsg::Instance()->SigAddUpdate(0, false);
        QVERIFY(!markShown("MouseUp"));
        QVERIFY(markShown("DongleUp"));
        // A mark whose picture is missing would still count as shown, so the file is checked
        // apart.
        QVERIFY(
            QFile::exists(QCoreApplication::applicationDirPath() + "/Picture/Buttoninterface/IsData.png"));
    }

    void skin()
    {
        const QString mark = QCoreApplication::applicationDirPath() + "/Picture/Buttoninterface/IsData.png";
        for (const char *name : { "MouseUp", "DongleUp" }) {
            const QString sheet = page->findChild<QLabel *>(name)->styleSheet();
            // Takes the text from the first "url(" to the next closing bracket:
            // "url(/a/IsData.png)" gives "/a/IsData.png". The sheet must hold the path without
            // quotes.
            QCOMPARE(sheet.section("url(", 1).section(')', 0, 0), mark);
        }
        // Every caption and value is drawn in the configured text colour.
        for (const char *name : { "DpiName", "DongleVer", "DpiValue", "DongleValue" }) {
            QLabel *label = page->findChild<QLabel *>(name);
            // Style sheet colours reach the palette when a widget is polished, normally at its
            // first show, which never comes here.
            label->ensurePolished();
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(220, 224, 232));
        }
    }

    void captions_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("captions"); // report, debounce, profile, mouse, receiver
        QTest::newRow("English") << 0
                                 << QStringList { "Report rate", "Debounce time", "Profile", "Mouse firmware",
                                        "Receiver firmware" };
        QTest::newRow("Simplified Chinese")
            << 1 << QStringList { "回报率", "防抖时间", "配置", "鼠标固件", "接收器固件" };
        QTest::newRow("Traditional Chinese")
            << 2 << QStringList { "回報率", "防抖時間", "設定檔", "滑鼠韌體", "接收器韌體" };
    }

    void captions()
    {
        QFETCH(int, language);
        QFETCH(QStringList, captions);
        emit PostMsg::Instance()->SigAllLanguage(language);
        // Listed in the order of the captions column, which the two must keep alike.
        QCOMPARE((QStringList { text("ReportName"), text("MotionName"), text("ConfigName"), text("MouseVer"),
                     text("DongleVer") }),
            captions);
        // These two read the same in each language, so they have no place in the column.
        QCOMPARE(text("DpiName"), QStringLiteral("DPI"));
        QCOMPARE(text("LodName"), QStringLiteral("LOD"));
    }

    void mousePicture_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("shape 0") << 0;
        QTest::newRow("shape 1") << 1;
    }

    void mousePicture()
    {
        QFETCH(int, shape);
        emit PostMsg::Instance()->SigMouseIndex(shape);
        const QString sheet = page->findChild<QWidget *>("widget")->styleSheet();
        const QString picture = sheet.section("url(", 1).section(')', 0, 0);
        QCOMPARE(picture,
            QCoreApplication::applicationDirPath()
                + QStringLiteral("/Picture/Buttoninterface/mouse%1.png").arg(shape));
        // The comparison above looks at the path alone and would pass with no such file.
        QVERIFY(QFile::exists(picture));
    }
};

QTEST_MAIN(TestPreVier)
#include "tst_previer.moc"
