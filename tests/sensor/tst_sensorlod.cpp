// The lift-off list against the simulated mouse: the code byte 5 of its settings takes
// for each item of the two- and three-item lists, what the home page is told, and what
// the list shows for each distance the device reports.
#include "core/hub/Globals.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/SensorLOD.h"

#include "ComboChoice.h"
#include "HubRecorder.h"
#include "PanelMouse.h"
#include "SensorPanelFixture.h"
#include "TextFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace
{
// The lift-off byte before each test: no distance.
const uint8_t StoredCode = 0x00;
} // namespace

class TestSensorLOD : public QObject, SensorPanelFixture
{
    Q_OBJECT

    SensorLOD *panel = nullptr;
    QComboBox *list = nullptr;

    // The sensor page shows the device's distance while it fills itself.
    void fill(int index, bool withLOD07)
    {
        sensorPageLoading = true;
        if (withLOD07)
            panel->AddLOD07();
        else
            panel->RemoveLOD07();
        panel->SetLOD(index);
        sensorPageLoading = false;
    }
    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }

private slots:
    void initTestCase() { QVERIFY(startMouse()); }

    void cleanupTestCase() { delete hub; }

    void init()
    {
        ResetGlobals();
        QVERIFY(openWindow([](FlashDataMap &image) { image.liftOffDistance = StoredCode; }, 300, 200));
        panel = new SensorLOD(window);
        panel->SetEnabled(true);
        QVERIFY(showWindow());
        list = panel->findChild<QComboBox *>(QStringLiteral("LOD"));
        QVERIFY(list);
        hub->clear();
    }

    void cleanup() { delete window; }

    void choice_data()
    {
        QTest::addColumn<bool>("withLOD07");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("three items: 0.7mm") << true << 0 << 3 << "0.7mm";
        QTest::newRow("three items: 1mm") << true << 1 << 1 << "1mm";
        QTest::newRow("three items: 2mm") << true << 2 << 2 << "2mm";
        QTest::newRow("two items: 1mm") << false << 0 << 1 << "1mm";
        QTest::newRow("two items: 2mm") << false << 1 << 2 << "2mm";
    }

    // Online the mouse stores the distance's code and the home page hears its text; the
    // chosen distance is the confirmed one, which a refused choice then shows again.
    void choice()
    {
        QFETCH(bool, withLOD07);
        QFETCH(int, item);
        QFETCH(int, code);
        QFETCH(QString, text);
        // Start from another distance, so the choice changes the selection.
        fill(text == QLatin1String("2mm") ? 0 : 1, withLOD07);
        hub->clear();

        QVERIFY(chooseComboItem(list, item));

        QCOMPARE(int(mouse.stored().liftOffDistance), code);
        QCOMPARE(int(flashDataMap.liftOffDistance), code);
        QCOMPARE(PanelMouse::sends(), 1);
        QCOMPARE(hub->log, QStringList { "SigAddLOD(" + text + ")" });

        mouse.setOnline(false);
        QVERIFY(chooseComboItem(list, item == 0 ? 1 : 0));
        QCOMPARE(list->currentIndex(), item);
        QCOMPARE(int(mouse.stored().liftOffDistance), code);
        QCOMPARE(list->currentText(), text);
    }

    void refusedChoice_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("filling");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("offline") << true << false << QStringList { "SigMouseOffLineo(0)" };
        QTest::newRow("offline while a page fills") << true << true << QStringList();
        QTest::newRow("send refused") << false << false << QStringList { "SigMouseOffLineo(0)" };
    }

    // A refused choice shows the confirmed distance again without a change signal and
    // tells the home page nothing; the mouse and the image keep their byte.
    void refusedChoice()
    {
        QFETCH(bool, offline);
        QFETCH(bool, filling);
        QFETCH(QStringList, notices);
        fill(1, true); // 2 mm, item 2 of three
        hub->clear();
        if (offline)
            mouse.setOnline(false);
        else
            SimulationControl::failNextSend();
        QSignalSpy changes(list, QOverload<int>::of(&QComboBox::currentIndexChanged));
        // The key page filling stands for "a page fills": the lift-off slot itself only
        // holds back while the sensor page fills.
        keyPageLoading = filling;

        QVERIFY(chooseComboItem(list, 1));

        QCOMPARE(list->currentIndex(), 2);
        QCOMPARE(changes.count(), 1); // the user's change only
        QCOMPARE(int(mouse.stored().liftOffDistance), int(StoredCode));
        QCOMPARE(int(flashDataMap.liftOffDistance), int(StoredCode));
        QCOMPARE(hub->log, notices);
    }

    void deviceDistance_data()
    {
        QTest::addColumn<bool>("withLOD07");
        QTest::addColumn<int>("index"); // the device's code less one
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("three items, 1 mm") << true << 0 << 1 << QStringList { "SigAddLOD(1mm)" };
        QTest::newRow("three items, 2 mm") << true << 1 << 2 << QStringList { "SigAddLOD(2mm)" };
        QTest::newRow("three items, 0.7 mm") << true << 2 << 0 << QStringList { "SigAddLOD(0.7mm)" };
        QTest::newRow("two items, 1 mm") << false << 0 << 0 << QStringList { "SigAddLOD(1mm)" };
        QTest::newRow("two items, 2 mm") << false << 1 << 1 << QStringList { "SigAddLOD(2mm)" };
        // The device's own distance, though the list does not offer it.
        QTest::newRow("two items, 0.7 mm") << false << 2 << -1 << QStringList { "SigAddLOD(0.7mm)" };
        // Codes 0 and 4: no distance; the list keeps 2 mm and nothing is announced.
        QTest::newRow("three items, code 0") << true << -1 << 2 << QStringList();
        QTest::newRow("three items, code 4") << true << 3 << 2 << QStringList();
        QTest::newRow("two items, code 0") << false << -1 << 1 << QStringList();
        QTest::newRow("two items, code 255") << false << 254 << 1 << QStringList();
    }

    // What the list shows and the home page hears for each distance the device reports;
    // showing it writes nothing.
    void deviceDistance()
    {
        QFETCH(bool, withLOD07);
        QFETCH(int, index);
        QFETCH(int, item);
        QFETCH(QStringList, announced);
        fill(1, withLOD07);
        hub->clear();

        fill(index, withLOD07);

        QCOMPARE(list->currentIndex(), item);
        QCOMPARE(hub->log, announced);
        QCOMPARE(PanelMouse::sends(), 0);
    }

    // The home page hears the distance on every fill, even an unchanged one.
    void sameDistanceAnnouncedAgain()
    {
        fill(1, false);
        fill(1, false);
        QCOMPARE(hub->log, (QStringList { "SigAddLOD(2mm)", "SigAddLOD(2mm)" }));
    }

    // Before any distance is confirmed a refused choice keeps the selection. With
    // 0.7 mm confirmed on a list without it, a refused choice goes back to no item.
    void refusedWithoutItemToRestore()
    {
        mouse.setOnline(false);
        QVERIFY(chooseComboItem(list, 1));
        QCOMPARE(list->currentIndex(), 1);

        fill(2, false);
        QCOMPARE(list->currentIndex(), -1);
        QSignalSpy changes(list, QOverload<int>::of(&QComboBox::currentIndexChanged));
        QVERIFY(chooseComboItem(list, 0));
        QCOMPARE(list->currentIndex(), -1);
        QCOMPARE(changes.count(), 1); // the user's change only
        QCOMPARE(int(mouse.stored().liftOffDistance), int(StoredCode));
    }

    // Adding and removing "0.7mm" keeps the list at two or three items; removing the
    // selected one selects "1mm". While the sensor page fills, the moves write nothing.
    void addAndRemove07()
    {
        sensorPageLoading = true;
        QCOMPARE(items(), (QStringList { "1mm", "2mm" }));
        panel->RemoveLOD07();
        QCOMPARE(items(), (QStringList { "1mm", "2mm" }));
        panel->AddLOD07();
        panel->AddLOD07();
        QCOMPARE(items(), (QStringList { "0.7mm", "1mm", "2mm" }));
        sensorPageLoading = false;

        fill(2, true);
        QCOMPARE(list->currentIndex(), 0);
        fill(2, false); // removes the selected "0.7mm" first
        QCOMPARE(items(), (QStringList { "1mm", "2mm" }));
        QCOMPARE(PanelMouse::sends(), 0);
    }

    // Without input enabled a choice writes nothing.
    void inputDisabled()
    {
        uiInputEnabled = false;
        QVERIFY(chooseComboItem(list, 1));
        QCOMPARE(PanelMouse::sends(), 0);
        QCOMPARE(hub->log, QStringList());
    }

    // The list starts with two items, disabled; its skin shows black text while disabled,
    // its pictures exist, and the open list marks the selection in Config.ini's colour.
    void construction()
    {
        SensorLOD fresh;
        QComboBox *freshList = fresh.findChild<QComboBox *>(QStringLiteral("LOD"));
        QVERIFY(!freshList->isEnabled());
        QCOMPARE(freshList->count(), 2);
        fresh.SetEnabled(true);
        QVERIFY(freshList->isEnabled());

        const QString sheet = list->styleSheet();
        QVERIFY(sheet.endsWith(QStringLiteral("); }QComboBox:disabled{color: rgb(128, 134, 146);}")));
        QStringList missing;
        const QStringList pictures = sheetPictures(sheet, &missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        QCOMPARE(pictures,
            QStringList({ "Sensor/ComboboxBack.png", "Sensor/Menu.png", "Sensor/MenuClicked.png",
                "Sensor/ComboboxTextBack.png" }));
        QCOMPARE(list->view()->styleSheet(),
            QStringLiteral("QListView::item:selected{background-color: rgb(79,195,247);}"
                           "QListView::item:hover{background-color: rgb(79,195,247);}"));

        QLabel *tips = panel->findChild<QLabel *>(QStringLiteral("label_2"));
        QVERIFY(QFile::exists(
            tips->styleSheet().section(QStringLiteral("url("), 1).section(QLatin1Char(')'), 0, 0)));
        QLabel *title = panel->findChild<QLabel *>(QStringLiteral("label"));
        panel->SetText(QStringLiteral("Lift-off distance"));
        panel->SetTips(QStringLiteral("How high"));
        QCOMPARE(title->text(), QStringLiteral("Lift-off distance"));
        QCOMPARE(iconAfterTitleFault(tips, title), QString());
        // A shorter title takes the icon along.
        panel->SetText(QStringLiteral("静默高度"));
        QCOMPARE(iconAfterTitleFault(tips, title), QString());
        QCOMPARE(tips->size(), QSize(16, 16));
        QCOMPARE(tips->toolTip(), QStringLiteral("How high"));
    }
};

QTEST_MAIN(TestSensorLOD)
#include "tst_sensorlod.moc"
