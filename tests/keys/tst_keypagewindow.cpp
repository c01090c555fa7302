// The key page inside the real window: the mouse is opened from the device list as a
// user does, and the debounce list on the page shows and writes byte 6 of its settings.
#include "app/Globals.h"
#include "app/PostMsg.h"
#include "firmware/FirmwareImageSearch.h"
#include "hidusb/SimulationControl.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "settings/MacroIni.h"
#include "shell/DialogChange.h"
#include "shell/DialogMain.h"

#include "ComboChoice.h"
#include "ModalButler.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QByteArray Receiver("sim:receiver4:0");
} // namespace

class TestKeyPageWindow : public QObject
{
    Q_OBJECT

    DialogMain *top = nullptr;
    ModalButler *butler = nullptr;
    QTemporaryDir *bin = nullptr;

    QComboBox *debounceList() { return top->findChild<QComboBox *>(QStringLiteral("Debunce")); }
    int storedDebounce()
    {
        FlashDataMap stored;
        if (!SimulationControl::storedImage(Receiver, &stored))
            return -1;
        return stored.debounceMs;
    }

    // Start-up as the program makes it with the mouse holding this debounce byte, a
    // click on the one tile, then on the key page's navigation button.
    void openKeyPage(int debounce, int language)
    {
        FlashDataMap image;
        QVERIFY(SimulationControl::storedImage(Receiver, &image));
        image.debounceMs = uint8_t(debounce);
        QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        MacroIni::Instance()->WriteValue("Language", "Language", QString::number(language));

        PostMsg::ClearFailedConnections();
        top = new DialogMain(nullptr);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        QTRY_COMPARE(tileButtons.size(), 1);
        SimulationControl::resetCallCounts();
        QTest::mouseClick(top->findChild<QAbstractButton *>("btn0"), Qt::LeftButton);
        QTRY_VERIFY(butler->seen.contains("UpDataParam"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_VERIFY(SimulationControl::libraryIdle());
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        QTRY_VERIFY(debounceList()->isVisible());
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
        QDir(SimulationControl::flashFolder()).removeRecursively();
        SimulationControl::reset();
        SimulationControl::loadDefaultScenario();
        bin = new QTemporaryDir;
        FirmwareImageSearch::SetBinFolder(bin->path());
        butler->clear();
    }

    void cleanup()
    {
        delete top;
        top = nullptr;
        delete bin;
    }

    void opening_data()
    {
        QTest::addColumn<int>("debounce");
        QTest::addColumn<int>("shownItem");
        QTest::addColumn<int>("sends");
        // Every full read sends the image back once. The list starts on 0 ms: an equal
        // value changes nothing more, another one is written back by the fill (without
        // the warning for short times).
        QTest::newRow("0 ms") << 0 << 0 << 1;
        QTest::newRow("4 ms") << 4 << 4 << 2;
        QTest::newRow("15 ms") << 15 << 15 << 2;
        QTest::newRow("16: no item") << 16 << 0 << 1;
        QTest::newRow("255: no item") << 255 << 0 << 1;
    }

    // The list shows the mouse's byte 6; a byte it has no item for writes nothing.
    void opening()
    {
        QFETCH(int, debounce);
        QFETCH(int, shownItem);
        QFETCH(int, sends);
        openKeyPage(debounce, 0);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(debounceList()->currentIndex(), shownItem);
        QCOMPARE(storedDebounce(), debounce);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), sends);
        QCOMPARE(butler->seen, QStringList { "UpDataParam" });
    }

    // A choice on the page reaches the mouse and the home page, with the warning for a
    // short time.
    void choiceReachesMouse()
    {
        openKeyPage(10, 0);
        if (QTest::currentTestFailed())
            return;
        butler->clear();

        QVERIFY(chooseComboItem(debounceList(), 2));
        QCOMPARE(storedDebounce(), 2);
        QCOMPARE(butler->seen, QStringList { "LessThree" });
        QCOMPARE(top->findChild<QLabel *>(QStringLiteral("DebunceValue"))->text(), QStringLiteral("2ms"));

        QVERIFY(chooseComboItem(debounceList(), 12));
        QCOMPARE(storedDebounce(), 12);
        QCOMPARE(butler->seen, QStringList { "LessThree" });
    }

    void screenshot_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("en") << 0;
        QTest::newRow("zh-CN") << 1;
        QTest::newRow("zh-TW") << 2;
    }

    // A picture of the key page for people reviewing a change.
    void screenshot()
    {
        QFETCH(int, language);
        openKeyPage(6, language);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(debounceList()->currentText(), QStringLiteral("6ms"));
        const QString folder = AppDir() + "/../screenshots";
        QDir().mkpath(folder);
        QVERIFY(top->grab().save(folder + QStringLiteral("/keypage-%1.png").arg(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestKeyPageWindow)
#include "tst_keypagewindow.moc"
