// The debounce list of the key page against the simulated mouse: what byte 6 of the
// mouse's settings becomes, what the home page is told, and when the warning shows.
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/sensor/DebounceTime.h"

#include "ComboChoice.h"
#include "ModalButler.h"
#include "PanelMouse.h"
#include "SensorPanelFixture.h"
#include "WaitUntil.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace
{
const QByteArray MouseId("m1");
// What the mouse holds before each test: a debounce byte no test chooses.
const uint8_t StoredDebounce = 12;
} // namespace

class TestDebounceTime : public QObject
{
    Q_OBJECT

    ModalButler *butler = nullptr;
    PanelMouse mouse;
    QWidget *window = nullptr;
    DebounceTime *panel = nullptr;
    QComboBox *list = nullptr;

    static int storedDebounce()
    {
        FlashDataMap stored;
        if (!SimulationControl::storedImage(MouseId, &stored))
            return -1;
        return stored.debounceMs;
    }
    static int sends() { return SimulationControl::callCount("ProtocolDataUpdate"); }

    // The key page shows the device's time while it fills itself.
    void fillWith(int ms)
    {
        keyPageLoading = true;
        panel->SetDebounce(ms);
        keyPageLoading = false;
    }

    static QStringList texts(const QSignalSpy &spy)
    {
        QStringList result;
        for (const QList<QVariant> &args : spy)
            result << args.at(0).toString();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mouse.start());
        butler = new ModalButler;
    }

    void cleanupTestCase() { delete butler; }

    void init()
    {
        ResetGlobals();
        devicePath = mouse.receiverPath;
        SimulationControl::setOnline(MouseId, true);
        QVERIFY(SimulationControl::storedImage(MouseId, &flashDataMap));
        flashDataMap.debounceMs = StoredDebounce;
        QVERIFY(SimulationControl::setStoredImage(MouseId, flashDataMap));
        SimulationControl::resetCallCounts();
        uiInputEnabled = true;
        butler->clear();

        window = new QWidget;
        window->resize(900, 600);
        panel = new DebounceTime(window);
        panel->move(600, 400);
        for (int i = 0; i < 16; ++i)
            panel->SetItemText(i, QStringLiteral("ms"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        list = panel->findChild<QComboBox *>(QStringLiteral("Debunce"));
        QVERIFY(list);
    }

    void cleanup() { delete window; }

    void userChoice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("warned");
        QTest::newRow("0 ms") << 0 << true;
        QTest::newRow("3 ms") << 3 << true;
        QTest::newRow("7 ms") << 7 << true;
        QTest::newRow("8 ms") << 8 << false;
        QTest::newRow("15 ms") << 15 << false;
    }

    // Online: byte 6 takes the time, the home page gets the item's text, and times up to
    // 7 ms bring the warning after the write, placed over the page.
    void userChoice()
    {
        QFETCH(int, index);
        QFETCH(bool, warned);
        fillWith(10);
        QSignalSpy announced(PostMsg::Instance(), &PostMsg::SigDebunce);
        int storedWhenWarned = -1;
        butler->setAnswer(QStringLiteral("LessThree"), [&](QWidget *dialog) {
            storedWhenWarned = storedDebounce();
            QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("NewHong")), Qt::LeftButton);
        });

        QVERIFY(chooseComboItem(list, index));

        QCOMPARE(storedDebounce(), index);
        QCOMPARE(texts(announced), QStringList { QString::number(index) + QStringLiteral("ms") });
        QCOMPARE(list->currentIndex(), index);
        if (!warned) {
            QCOMPARE(butler->seen, QStringList());
            return;
        }
        QCOMPARE(butler->seen, QStringList { QStringLiteral("LessThree") });
        QCOMPARE(storedWhenWarned, index);
        const QPoint corner = panel->mapToGlobal(QPoint(0, 0));
        const QRect warning = butler->geometries.at(0);
        QCOMPARE(warning.topLeft(),
            corner
                + QPoint((panel->width() - warning.width()) / 2 - 409,
                    (panel->height() - warning.height()) / 2 - 202));
    }

    // Offline the list goes back to the confirmed time: nothing written, nothing announced,
    // one offline notice and no warning.
    void offlineRestoresConfirmed()
    {
        fillWith(4);
        QVERIFY(chooseComboItem(list, 10)); // the user's choice is the confirmed time now
        SimulationControl::setOnline(MouseId, false);
        SimulationControl::resetCallCounts();
        QSignalSpy announced(PostMsg::Instance(), &PostMsg::SigDebunce);
        QSignalSpy offline(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        QSignalSpy changes(list, QOverload<int>::of(&QComboBox::currentIndexChanged));

        QVERIFY(chooseComboItem(list, 2));

        QCOMPARE(list->currentIndex(), 10);
        QCOMPARE(list->currentText(), QStringLiteral("10ms"));
        QCOMPARE(changes.count(), 1); // the user's change only; going back is silent
        QCOMPARE(storedDebounce(), 10);
        QCOMPARE(sends(), 0);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(offline.count(), 1);
        QCOMPARE(butler->seen, QStringList());
    }

    // Before the first time is confirmed there is nothing to go back to: the list keeps
    // the refused choice rather than showing a time the mouse never had.
    void offlineBeforeFirstFillRestoresNothing()
    {
        SimulationControl::setOnline(MouseId, false);
        QVERIFY(chooseComboItem(list, 5));
        QCOMPARE(list->currentIndex(), 5);
        QCOMPARE(storedDebounce(), int(StoredDebounce));
        QCOMPARE(butler->seen, QStringList());
    }

    // Without page input enabled a choice writes nothing.
    void inputDisabledWritesNothing()
    {
        uiInputEnabled = false;
        QSignalSpy announced(PostMsg::Instance(), &PostMsg::SigDebunce);
        QVERIFY(chooseComboItem(list, 4));
        QCOMPARE(sends(), 0);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(butler->seen, QStringList());
    }

    void fill_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("input enabled: written back") << true << 1 << QStringList { "5ms", "5ms" };
        QTest::newRow("input disabled") << false << 0 << QStringList { "5ms" };
    }

    // The key page's fill shows the device's time; with input enabled the changed
    // selection is written back to the mouse, and the warning stays away either way.
    void fill()
    {
        QFETCH(bool, input);
        QFETCH(int, writes);
        QFETCH(QStringList, announced);
        uiInputEnabled = input;
        QSignalSpy spy(PostMsg::Instance(), &PostMsg::SigDebunce);

        fillWith(5);

        QCOMPARE(list->currentIndex(), 5);
        QCOMPARE(texts(spy), announced);
        QCOMPARE(sends(), writes);
        QCOMPARE(storedDebounce(), input ? 5 : int(StoredDebounce));
        QTest::qWait(50); // the butler polls every 10 ms
        QCOMPARE(butler->seen, QStringList());
    }

    // The list opened on one image and answered after the key page showed the next (a
    // profile switched on the mouse): that fill closes the list, so the answer meant for
    // the time shown before is not written over the new one.
    void listOpenAcrossAFill()
    {
        fillWith(StoredDebounce);
        list->showPopup();
        QAbstractItemView *view = list->view();
        WAIT_VERIFY(view->isVisible());

        flashDataMap.debounceMs = 9;
        QVERIFY(SimulationControl::setStoredImage(MouseId, flashDataMap));
        fillWith(9);
        if (view->isVisible()) {
            view->scrollTo(view->model()->index(3, 0));
            const QPoint at = view->visualRect(view->model()->index(3, 0)).center();
            QTest::mouseMove(view->viewport(), at);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        }

        WAIT_VERIFY(!view->isVisible());
        QCOMPARE(list->currentIndex(), 9);
        QCOMPARE(storedDebounce(), 9);
        QTest::qWait(50); // the butler polls every 10 ms
        QCOMPARE(butler->seen, QStringList());
    }

    void valueWithoutItem_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("16") << 16;
        QTest::newRow("255") << 255;
        QTest::newRow("-1") << -1;
    }

    // A byte the list has no item for selects nothing, writes nothing, announces nothing.
    void valueWithoutItem()
    {
        QFETCH(int, value);
        fillWith(9);
        QSignalSpy announced(PostMsg::Instance(), &PostMsg::SigDebunce);

        fillWith(value);

        QCOMPARE(list->currentIndex(), 9);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(sends(), 1); // only the write-back of 9
        QCOMPARE(storedDebounce(), 9);

        // A list that loses its selection writes nothing either.
        list->setCurrentIndex(-1);
        QCOMPARE(sends(), 1);
        QCOMPARE(storedDebounce(), 9);
        list->setCurrentIndex(9);

        // The confirmed time stays 9: a refused choice goes back to it.
        SimulationControl::setOnline(MouseId, false);
        QVERIFY(chooseComboItem(list, 1));
        QCOMPARE(list->currentIndex(), 9);
    }

    // Sixteen items reading "<n>ms", five shown at once, drawn with pictures that exist
    // and the colours of Config.ini.
    void listAndSkin()
    {
        QCOMPARE(list->count(), 16);
        panel->SetItemText(12, QStringLiteral(" ms"));
        QCOMPARE(list->itemText(12), QStringLiteral("12 ms"));
        QCOMPARE(list->itemText(15), QStringLiteral("15ms"));
        QCOMPARE(list->maxVisibleItems(), 5);

        const QString sheet = list->styleSheet();
        QStringList missing;
        const QStringList pictures = sheetPictures(sheet, &missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        QCOMPARE(pictures,
            QStringList({ "Buttoninterface/ComboboxBack.png", "Buttoninterface/Menu.png",
                "Buttoninterface/MenuClicked.png", "Buttoninterface/ComboboxTextBack.png" }));
        QVERIFY(sheet.contains(QStringLiteral("color: rgb(220,224,232)")));
        QVERIFY(sheet.contains(QStringLiteral("background:rgb(38,43,56)")));
        QVERIFY(sheet.endsWith(QStringLiteral("selection-background-color: rgb(79,195,247); }")));
        QCOMPARE(list->view()->styleSheet(),
            QStringLiteral("QListView::item:selected{background-color: rgb(79,195,247);}"
                           "QListView::item:hover{background-color: rgb(79,195,247);}"));

        // The open list shows five items and scrolls to the rest.
        panel->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel->window()));
        list->showPopup();
        WAIT_VERIFY(list->view()->isVisible());
        int shown = 0;
        for (int i = 0; i < list->count(); ++i)
            shown += list->view()->viewport()->rect().contains(list->view()->visualRect(list->model()->index(i, 0)));
        list->hidePopup();
        QCOMPARE(shown, 5);
    }
};

QTEST_MAIN(TestDebounceTime)
#include "tst_debouncetime.moc"
