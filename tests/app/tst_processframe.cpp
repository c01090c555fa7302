/*
 * Checks the helpers around the application's frame: purging old files, choosing a scale factor
 * from a width, scaling widget fonts and preparing the data folders. QTest runs each private slot
 * as a test, and a slot ending in _data first fills the rows its partner fetches. The purge tests
 * work on real files whose modification times are set back or forward, so no clock is faked.
 */
#include "widgets/common/ProcessFrame.h"

#include "core/platform/AppPaths.h"
#include "core/platform/Screen.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

class TestProcessFrame : public QObject
{
    Q_OBJECT
private:
    // The age is subtracted from now, so a negative one dates the file in the future: -3 days
    // gives a time three days ahead.
    static void makeFile(const QString &path, qint64 ageSeconds)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Written out before the time is set, since a buffered byte reaching the disk at close
        // would make the file new again.
        f.flush();
        QVERIFY(f.setFileTime(
            QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

private slots:
    void purgeKeepsWhatIsNotOlderThanSevenDays()
    {
        QTemporaryDir dir;
        const qint64 day = 86400;
        // Two minutes short of 8 days is still 7 whole days, so it stays; the margin absorbs the
        // time the test itself takes.
        makeFile(dir.filePath("a_just_under_8_days.log"), 8 * day - 120);
        makeFile(dir.filePath("b_exactly_8_days.log"), 8 * day);
        makeFile(dir.filePath("c_old.dmp"), 30 * day);
        makeFile(dir.filePath("d_old.dmp"), 9 * day);
        makeFile(dir.filePath("e_future.log"), -3 * day);
        makeFile(dir.filePath("f_new.log"), 60);
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        makeFile(dir.filePath("sub/old_inside.log"), 30 * day);

        PurgeOldFiles(dir.path());

        // Lists plain files of the top folder only, sorted by name to match the expected order, so
        // the nested file needs its own check.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left, QStringList({ "a_just_under_8_days.log", "e_future.log", "f_new.log" }));
        QVERIFY(QFile::exists(dir.filePath("sub/old_inside.log")));
    }

    void purgeOfAMissingFolderDoesNothing() { PurgeOldFiles(QStringLiteral("/nonexistent/varndel")); }

    void scaleFactorRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("factor");
        QTest::newRow("1920") << 1920 << QString();
        QTest::newRow("1366") << 1366 << QString();
        // The rows follow whole multiples of 1920 once the width exceeds it: 3839 / 1920 gives 1,
        // 3840 gives 2. Up to 1920 the text is empty.
        QTest::newRow("1921") << 1921 << "1";
        QTest::newRow("2560") << 2560 << "1";
        QTest::newRow("3839") << 3839 << "1";
        QTest::newRow("3840") << 3840 << "2";
        QTest::newRow("7680") << 7680 << "4";
    }
    void scaleFactorRule()
    {
        QFETCH(int, width);
        QFETCH(QString, factor);
        QCOMPARE(ProcessFrame::scaleFactorText(width), factor);
    }

    void fontScaling_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<float>("factor");
        QTest::newRow("96") << 96 << 1.0f;
        // 96 / 120 = 0.8, so a 10 point font becomes 8 points.
        QTest::newRow("120") << 120 << 0.8f;
        QTest::newRow("144") << 144 << 1.0f / 1.5f;
    }
    void fontScaling()
    {
        QFETCH(int, dpi);
        QFETCH(float, factor);
        Screen::pin(1920, dpi);
        QCOMPARE(ProcessFrame::fontScaleFactor(Screen::logicalDpiX()), factor);

        QWidget top;
        QFont base = top.font();
        base.setPointSizeF(10);
        top.setFont(base);
        auto *label = new QLabel("text", &top);
        auto *kept = new QWidget(&top);
        kept->setObjectName("Receive_2");
        auto *inner = new QLabel("inner", kept);
        auto *noApear = new QLabel("tip", &top);
        noApear->setObjectName("NoApear");
        // Each widget gets its own size, so none merely inherits its parent's scaled font.
        label->setFont(base);
        kept->setFont(base);
        inner->setFont(base);
        noApear->setFont(base);

        ScaleWidgetFonts(&top, ProcessFrame::fontScaleFactor(dpi));
        // The float is widened, not replaced by 8.0: QCOMPARE on doubles is too strict to accept
        // 0.8f as 0.8.
        QCOMPARE(top.font().pointSizeF(), 10.0 * double(factor));
        QCOMPARE(label->font().pointSizeF(), 10.0 * double(factor));
        QCOMPARE(kept->font().pointSizeF(), 10.0);
        QCOMPARE(inner->font().pointSizeF(), 10.0 * double(factor));
        // The "do not show again" box sets the tool-tip font of the whole application.
        QCOMPARE(QToolTip::font().pointSizeF(), 10.0 * double(factor));
        Screen::unpin();
    }

    void dataFoldersAreCreatedAndMacroIniKept()
    {
        const QString base = AppDataDir();
        QDir(base).removeRecursively();
        ProcessFrame::prepareDataFolders();
        for (const QString &sub : ProcessFrame::dataSubFolders())
            QVERIFY2(QDir(base + sub).exists(), qPrintable(sub));
        QFile macro(base + "/Macro.ini");
        QCOMPARE(macro.size(), 0);
        QVERIFY(macro.open(QIODevice::WriteOnly));
        macro.write("[Language]\nLanguage=2\n");
        macro.close();
        ProcessFrame::prepareDataFolders();
        // Both lines written are 11 bytes, so 22 shows the second call left the content in place.
        QCOMPARE(QFileInfo(base + "/Macro.ini").size(), qint64(22));
    }
};

QTEST_MAIN(TestProcessFrame)
#include "tst_processframe.moc"
