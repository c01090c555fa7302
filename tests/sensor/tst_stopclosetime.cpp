// The sleep-time list against the simulated mouse: the code byte 8 of its settings
// takes for each item, and when a choice is not written or is put back.
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/common/ComboBoxSkin.h"
#include "widgets/sensor/StopCloseTime.h"

#include "ComboChoice.h"
#include "HubRecorder.h"
#include "PanelMouse.h"
#include "SensorPanelFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace
{
// The sleep byte before each test: a time the list does not offer.
const uint8_t StoredCode = 7;
} // namespace

class TestStopCloseTime : public QObject, SensorPanelFixture
{
    Q_OBJECT

    StopCloseTime *panel = nullptr;
    QComboBox *list = nullptr;

private slots:
    void initTestCase() { QVERIFY(startMouse()); }

    void cleanupTestCase() { delete hub; }

    void init()
    {
        ResetGlobals();
        QVERIFY(openWindow([](FlashDataMap &image) { image.sleepTime = StoredCode; }, 300, 500));
        panel = new StopCloseTime(window);
        QVERIFY(showWindow());
        list = panel->findChild<QComboBox *>(QStringLiteral("StopClose"));
        QVERIFY(list);
        hub->clear();
    }

    void cleanup() { delete window; }

    void choice_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("code");
        QTest::newRow("10 s") << 0 << 1;
        QTest::newRow("30 s") << 1 << 3;
        QTest::newRow("1 min") << 2 << 6;
        QTest::newRow("2 min") << 3 << 12;
        QTest::newRow("3 min") << 4 << 18;
        QTest::newRow("5 min") << 5 << 30;
        QTest::newRow("10 min") << 6 << 60;
        QTest::newRow("15 min") << 7 << 90;
    }

    // Online the mouse stores the time in units of 10 s; the panel tells nobody. The
    // chosen item is the confirmed one, which a refused choice then shows again.
    void choice()
    {
        QFETCH(int, item);
        QFETCH(int, code);
        panel->SetIndex(item == 2 ? 3 : 2);

        QVERIFY(chooseComboItem(list, item));

        QCOMPARE(int(mouse.stored().sleepTime), code);
        QCOMPARE(int(flashDataMap.sleepTime), code);
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(hub->log, QStringList());

        mouse.setOnline(false);
        QVERIFY(chooseComboItem(list, item == 0 ? 1 : 0));
        QCOMPARE(list->currentIndex(), item);
    }

    // The list reports every choice: the item already shown is written again.
    void sameItemRewrites()
    {
        panel->SetIndex(5);
        QCOMPARE(PanelMouse::sends(), 0);
        QVERIFY(chooseComboItem(list, 5));
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(int(mouse.stored().sleepTime), 30);
    }

    // While the key page fills, a choice writes nothing and confirms nothing: a refused
    // choice afterwards goes back to the item confirmed before.
    void keyPageFillingHoldsTheWrite()
    {
        panel->SetIndex(2);
        keyPageLoading = true;
        QVERIFY(chooseComboItem(list, 6));
        keyPageLoading = false;
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(int(mouse.stored().sleepTime), int(StoredCode));

        mouse.setOnline(false);
        QVERIFY(chooseComboItem(list, 0));
        QCOMPARE(list->currentIndex(), 2);
    }

    void refusedChoice_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("filling");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("offline") << true << false << QStringList { "SigMouseOffLineo(0)" };
        QTest::newRow("offline while the sensor page fills") << true << true << QStringList();
        QTest::newRow("send refused") << false << false << QStringList { "SigMouseOffLineo(0)" };
    }

    // A refused choice shows the confirmed item again without a change signal; the mouse
    // and the image keep their byte.
    void refusedChoice()
    {
        QFETCH(bool, offline);
        QFETCH(bool, filling);
        QFETCH(QStringList, notices);
        panel->SetIndex(2);
        if (offline)
            mouse.setOnline(false);
        else
            SimulationControl::failNextSend();
        sensorPageLoading = filling;
        QSignalSpy changes(list, QOverload<int>::of(&QComboBox::currentIndexChanged));

        QVERIFY(chooseComboItem(list, 0));

        QCOMPARE(list->currentIndex(), 2);
        QCOMPARE(changes.count(), 1); // the user's change only
        QCOMPARE(int(mouse.stored().sleepTime), int(StoredCode));
        QCOMPARE(int(flashDataMap.sleepTime), int(StoredCode));
        QCOMPARE(hub->log, notices);
    }

    // Before any time is confirmed a refused choice has nothing to go back to.
    void refusedBeforeFirstTime()
    {
        mouse.setOnline(false);
        QVERIFY(chooseComboItem(list, 4));
        QCOMPARE(list->currentIndex(), 4);
        QCOMPARE(int(mouse.stored().sleepTime), int(StoredCode));
    }

    // Showing the device's time selects silently and writes nothing; an index outside
    // the list changes nothing, and codes map to their items.
    void setIndex()
    {
        QSignalSpy changes(list, QOverload<int>::of(&QComboBox::currentIndexChanged));
        panel->SetIndex(3);
        QCOMPARE(list->currentIndex(), 3);
        panel->SetIndex(8);
        panel->SetIndex(-1);
        QCOMPARE(list->currentIndex(), 3);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(PanelMouse::sends(), 0);

        QCOMPARE(StopCloseTime::itemOfCode(90), 7);
        QCOMPARE(StopCloseTime::itemOfCode(1), 0);
        QCOMPARE(StopCloseTime::itemOfCode(7), -1);
        QCOMPARE(StopCloseTime::itemOfCode(120), -1);
    }

    // Eight items whose texts the page sets, up to 15 shown at once, the lighting skin
    // without a disabled rule, and the shared skin's open list.
    void listAndSkin()
    {
        QCOMPARE(list->count(), 8);
        panel->SetItemText(7, QStringLiteral("15 min"));
        QCOMPARE(list->itemText(7), QStringLiteral("15 min"));
        QCOMPARE(list->maxVisibleItems(), 15);
        const QString sheet = list->styleSheet();
        QVERIFY(sheet.endsWith(QStringLiteral("selection-background-color: rgb(79,195,247); }")));
        QStringList missing;
        const QStringList pictures = sheetPictures(sheet, &missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        QCOMPARE(pictures,
            QStringList({ "Light/ComboboxBack.png", "Light/Menu.png", "Light/MenuClicked.png",
                "Light/ComboboxTextBack.png" }));
        QCOMPARE(list->view()->styleSheet(), ComboBoxSkin::popupStyleSheet());
    }
};

QTEST_MAIN(TestStopCloseTime)
#include "tst_stopclosetime.moc"
