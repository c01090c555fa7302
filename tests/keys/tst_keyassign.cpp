// The key page's selection, function panel and assignments against the simulated
// mouse: which key a row selects, where the panel opens, and the bytes each
// assignment leaves in the mouse's settings image.
#include "DeviceTableCopy.h"
#include "ImageFixtures.h"
#include "ModalButler.h"
#include "app/Globals.h"
#include "app/PostMsg.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "keys/Buttoninterface.h"
#include "keys/FireKey.h"
#include "keys/KeyCodec.h"
#include "macro/MacroFolder.h"
#include "platform/AppPaths.h"
#include "settings/ConfigIni.h"
#include "settings/LanguageLoader.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <memory>

typedef std::function<void(FlashDataMap &)> ImagePatch;
Q_DECLARE_METATYPE(ImagePatch)
Q_DECLARE_METATYPE(KeyFunction)

namespace
{
const QString MouseId = QStringLiteral("m1");
// No register table: a DPI-lock code stands for (code + 1) * 50 DPI.
const QString NoTableSensor = QStringLiteral("OTk5OQ=="); // "9999"

const char *const rowsTopDown[] = { "FireKey", "RightKey", "BackKey", "StartPause", "TopMusic", "BackMusic",
    "Button7", "Button8", "Button9", "Button10", "Button11", "Button12" };

// Keys 0 and 1 click left, key 2 is the middle button, key 3 a report-rate switch,
// key 4 a profile switch, the rest disabled.
FlashDataMap baseImage()
{
    FlashDataMap image = storablePatternImage();
    for (int k = 0; k < FlashDataMap::KeyCount; ++k) {
        image.keyFunction[k] = { 0, 0, 0 };
        std::memset(&image.keyEvents[k], 0, sizeof image.keyEvents[k]);
    }
    image.keyFunction[0] = { 1, 1, 0 };
    image.keyFunction[1] = { 1, 1, 0 };
    image.keyFunction[2] = { 1, 4, 0 };
    image.keyFunction[3] = { 7, 0, 0 };
    image.keyFunction[4] = { 9, 0, 0 };
    return image;
}
} // namespace

class TestKeyAssign : public QObject
{
    Q_OBJECT

    QByteArray receiverPath;
    std::unique_ptr<DeviceTableCopy> table;
    Buttoninterface *page = nullptr;
    ModalButler *butler = nullptr;

    template <typename T = QAbstractButton> T *child(const QString &name)
    {
        T *found = page->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    QString text(const QString &name) { return child(name)->text(); }
    QWidget *shownPage(const char *stack)
    {
        return child<QStackedWidget>(QLatin1String(stack))->currentWidget();
    }
    // The key list's scroll bar as the user sees it: none, or its width.
    int shownScrollBarWidth()
    {
        auto *list = child<QScrollArea>(QStringLiteral("scrollArea_11"));
        QScrollBar *bar = list->verticalScrollBar();
        return bar->isVisibleTo(list) ? bar->width() : 0;
    }
    int scroll(const char *area)
    {
        return child<QScrollArea>(QLatin1String(area))->verticalScrollBar()->value();
    }
    QStringList checkedRows()
    {
        QStringList rows;
        for (const char *row : rowsTopDown)
            if (child(QLatin1String(row))->isChecked())
                rows << QLatin1String(row);
        return rows;
    }
    void click(const QString &name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    void useDeviceTable(int keyNumber)
    {
        QString ini = DeviceTableCopy::shippedText();
        QVERIFY(!ini.isEmpty());
        const int drive = ini.indexOf(QStringLiteral("[Drive1]"));
        const int keys = ini.indexOf(QStringLiteral("KeyNumber=6"), drive);
        QVERIFY(drive >= 0 && keys > drive);
        ini.replace(keys, int(strlen("KeyNumber=6")), QStringLiteral("KeyNumber=%1").arg(keyNumber));
        ini.replace(ini.indexOf(QStringLiteral("Sensor="), drive), int(strlen("Sensor=MzM5NQ==")),
            QStringLiteral("Sensor=") + NoTableSensor);
        table.reset();
        table = std::make_unique<DeviceTableCopy>(ini);
        QVERIFY(table->installed());
    }

    // The mouse holds `image`, and the page shows it.
    void start(const FlashDataMap &image, int keyNumber = 6)
    {
        useDeviceTable(keyNumber);
        delete page;
        page = new Buttoninterface;
        // The page's worker starts with no device; the test opens the mouse.
        devicePath = receiverPath;
        flashDataMap = image;
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        emit PostMsg::Instance()->SigAllLanguage(0);
        page->SlotUpDataButtonUIB(image);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        SimulationControl::resetCallCounts();
    }

    void compareStored(const FlashDataMap &expected)
    {
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(MouseId.toLatin1(), &stored));
        const QString difference = firstDifference(stored, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

private slots:
    void initTestCase()
    {
        LanguageLoader().LoadLanguageTexts(AppDir() + QStringLiteral("/Language"));
        SimulationControl::reset();
        SimulationControl::addMouse(MouseId, 1, true);
        receiverPath = SimulationControl::addDevice(SimulationControl::DeviceKind::Receiver, MouseId, 4, 1);
        devicePath = receiverPath;
        QVERIFY(UsbServerC_Start(receiverPath.constData(), receiverPath.constData(), nullptr));
        butler = new ModalButler;
    }

    void cleanupTestCase()
    {
        delete butler;
        table.reset();
    }

    void init()
    {
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        ResetGlobals();
        devicePath = receiverPath;
        QDir(MacroFolder::path()).removeRecursively();
        butler->clear();
    }

    void cleanup()
    {
        delete page;
        page = nullptr;
    }

    // Where the panel opens for each kind of function, on the row that holds the key.
    void panelOpensOnFunction_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<ImagePatch>("patch");
        QTest::addColumn<QString>("subPage"); // empty: the panel stays closed
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("categoryScroll");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("listScroll");

        auto on = [](int key, KeyFunction f) {
            return ImagePatch([=](FlashDataMap &m) { m.keyFunction[key] = f; });
        };
        auto media = [](int key, const KeyEventsRecord &r) {
            return ImagePatch([=](FlashDataMap &m) {
                m.keyFunction[key] = { 5, 0, 0 };
                m.keyEvents[key] = r;
            });
        };
        // Row 4 holds key 4, row 5 key 3: each row gets the other key's function wrong if crossed.
        QTest::newRow("0 disabled, row 4") << "StartPause" << on(4, { 0, 0, 0 }) << "page_9"
                                           << "DPI_5"
                                           << "" << 135 << "scrollArea_10" << 0;
        QTest::newRow("1 forward, row 5") << "TopMusic" << on(3, { 1, 16, 0 }) << "page_9"
                                          << "ForWardKey"
                                          << "" << 60 << "scrollArea_10" << 0;
        QTest::newRow("1 unknown button") << "TopMusic" << on(3, { 1, 3, 0 }) << "page_9"
                                          << ""
                                          << "" << 0 << "scrollArea_10" << 0;
        QTest::newRow("2 DPI -") << "StartPause" << on(4, { 2, 3, 0 }) << "page_7"
                                 << "DPI_7"
                                 << "VolumeUp_10" << 195 << "scrollArea_10" << 0;
        QTest::newRow("3 scroll right") << "StartPause" << on(4, { 3, 2, 0 }) << "page_4"
                                        << "DPI_11"
                                        << "VolumeDown_2" << 150 << "scrollArea_10" << 0;
        QTest::newRow("4 fire") << "StartPause" << on(4, { 4, 30, 2 }) << "page_9"
                                << "DPI_6"
                                << "" << 105 << "scrollArea_10" << 0;
        QTest::newRow("5 browser stop")
            << "StartPause" << media(4, KeyCodec::BuildConsumerKey(0x0226)) << "page_3"
            << "DPI_12"
            << "VolumeDown_12" << 240 << "scrollArea_3" << 225;
        // A combination starting with the key "4" (usage 0x21) is no search key.
        QTest::newRow("5 combination 4+A")
            << "StartPause" << media(4, KeyCodec::BuildKeyCombination(4, QStringLiteral("4+A"))) << "page_9"
            << "DPI_8"
            << "" << 120 << "scrollArea_3" << 0;
        // Only the full usage names a multimedia function, not its low byte.
        QTest::newRow("5 consumer 0x0021")
            << "StartPause" << media(4, KeyCodec::BuildConsumerKey(0x0021)) << "page_9"
            << "DPI_8"
            << "" << 120 << "scrollArea_3" << 0;
        QTest::newRow("7 report rate, row 5") << "TopMusic" << on(3, { 7, 0, 0 }) << "page_9"
                                              << "DPI_2"
                                              << "" << 75 << "scrollArea_10" << 0;
        QTest::newRow("8 light strip") << "StartPause" << on(4, { 8, 3, 0 }) << "page_6"
                                       << "DPI_9"
                                       << "VolumeUp_6" << 180 << "scrollArea_10" << 0;
        QTest::newRow("8 no such light") << "StartPause" << on(4, { 8, 2, 0 }) << "page_6"
                                         << "DPI_9"
                                         << "" << 180 << "scrollArea_10" << 0;
        QTest::newRow("9 profile, row 4") << "StartPause" << on(4, { 9, 0, 0 }) << "page_9"
                                          << "DPI_3"
                                          << "" << 90 << "scrollArea_10" << 0;
        QTest::newRow("10 lock 1200") << "StartPause" << on(4, { 10, 23, 0 }) << "page_8"
                                      << "DPI_4"
                                      << "VolumeUp_21" << 225 << "scrollArea_10" << 165;
        QTest::newRow("11 scroll down") << "StartPause" << on(4, { 11, 2, 0 }) << "page_10"
                                        << "DPI_13"
                                        << "VolumeDown_14" << 150 << "scrollArea_10" << 0;
        QTest::newRow("12 unknown") << "StartPause" << on(4, { 12, 0, 0 }) << ""
                                    << ""
                                    << "" << 0 << "scrollArea_10" << 0;
        QTest::newRow("255 unknown") << "StartPause" << on(4, { 255, 1, 0 }) << ""
                                     << ""
                                     << "" << 0 << "scrollArea_10" << 0;
    }

    void panelOpensOnFunction()
    {
        QFETCH(QString, row);
        QFETCH(ImagePatch, patch);
        QFETCH(QString, subPage);
        QFETCH(QString, category);
        QFETCH(QString, entry);
        QFETCH(int, categoryScroll);
        QFETCH(QString, list);
        QFETCH(int, listScroll);

        FlashDataMap image = baseImage();
        patch(image);
        start(image);
        // Scroll away first so that a list the page leaves alone shows.
        child<QScrollArea>(QStringLiteral("scrollArea_4"))->verticalScrollBar()->setValue(30);
        child<QScrollArea>(list)->verticalScrollBar()->setValue(30);

        click(row);
        QCOMPARE(checkedRows(), QStringList { row });
        QVERIFY(butler->seen.isEmpty());
        if (subPage.isEmpty()) {
            QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
            QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_9"));
        } else {
            QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page_2"));
            QCOMPARE(shownPage("stackedWidget_2")->objectName(), subPage);
        }
        QStringList checked;
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
            if (b->isChecked() && !checkedRows().contains(b->objectName()))
                checked << b->objectName();
        QStringList expected;
        if (!category.isEmpty())
            expected << category;
        if (!entry.isEmpty())
            expected << entry;
        checked.sort();
        expected.sort();
        QCOMPARE(checked, expected);
        // A value past the end of a list stops at its end.
        QCOMPARE(scroll("scrollArea_4"),
            qMin(categoryScroll,
                child<QScrollArea>(QStringLiteral("scrollArea_4"))->verticalScrollBar()->maximum()));
        QCOMPARE(scroll(qPrintable(list)),
            qMin(listScroll, child<QScrollArea>(list)->verticalScrollBar()->maximum()));
    }

    // Before the first image the mirrors hold no key: a selected row opens the panel on
    // no entry, not on "Disable key".
    void panelBeforeTheFirstImage()
    {
        useDeviceTable(6);
        page = new Buttoninterface;
        devicePath = receiverPath;
        emit PostMsg::Instance()->SigAllLanguage(0);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QCOMPARE(page->mirroredKeys(), 0);

        click(QStringLiteral("BackKey"));
        QCOMPARE(checkedRows(), QStringList { "BackKey" });
        QVERIFY(butler->seen.isEmpty());
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page_2"));
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_9"));
        QStringList checked;
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
            if (b->isChecked() && !checkedRows().contains(b->objectName()))
                checked << b->objectName();
        QCOMPARE(checked, QStringList());
    }

    // Rows 1 and 7..12 widen the key list's scroll bar, rows 2..6 hide it.
    void rowSetsScrollBarWidth()
    {
        start(baseImage());
        auto *list = child<QScrollArea>(QStringLiteral("scrollArea_11"));
        click(QStringLiteral("BackMusic"));
        QCOMPARE(shownScrollBarWidth(), 0);
        QCOMPARE(list->viewport()->width(), 480);
        click(QStringLiteral("FireKey"));
        QCOMPARE(shownScrollBarWidth(), 10);
        QCOMPARE(list->viewport()->width(), 470);
    }

    // The last key that clicks left stays so; hidden rows count.
    void lastLeftClickKeyIsKept_data()
    {
        QTest::addColumn<int>("keyNumber");
        QTest::addColumn<bool>("hiddenLeftClick");
        QTest::addColumn<bool>("refused");
        QTest::newRow("only left click") << 6 << false << true;
        QTest::newRow("a hidden row also clicks left") << 7 << true << false;
    }

    void lastLeftClickKeyIsKept()
    {
        QFETCH(int, keyNumber);
        QFETCH(bool, hiddenLeftClick);
        QFETCH(bool, refused);
        FlashDataMap image = baseImage();
        image.keyFunction[1] = { 1, 2, 0 };
        image.keyFunction[6] = hiddenLeftClick ? KeyFunction { 1, 1, 0 } : KeyFunction { 0, 0, 0 };
        start(image, keyNumber);
        QVERIFY(!child(QStringLiteral("Button7"))->isVisible());
        click(QStringLiteral("RightKey")); // the panel is open on another key first

        click(QStringLiteral("FireKey"));
        if (refused) {
            QCOMPARE(butler->seen, QStringList { QStringLiteral("LeftButtonOnly") });
            QCOMPARE(checkedRows(), QStringList());
            QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
            // With no key selected a function click writes nothing.
            click(QStringLiteral("MidKey"));
            QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
        } else {
            QCOMPARE(butler->seen, QStringList());
            QCOMPARE(checkedRows(), QStringList { QStringLiteral("FireKey") });
            QVERIFY(child(QStringLiteral("LeftKey_3"))->isChecked());
            QCOMPARE(scroll("scrollArea_4"), 0);
        }
    }

    // Each assignment: the bytes the mouse stores, the row's new text, the panel closed.
    void assignmentReachesMouse_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("subPage"); // switch to it first; empty for the main panel
        QTest::addColumn<QString>("button");
        QTest::addColumn<ImagePatch>("patch");
        QTest::addColumn<QString>("label"); // empty: the button's caption

        auto key
            = [](int k, KeyFunction f) { return ImagePatch([=](FlashDataMap &m) { m.keyFunction[k] = f; }); };
        QTest::newRow("forward on row 4 is key 4") << "StartPause"
                                                   << ""
                                                   << "ForWardKey" << key(4, { 1, 16, 0 }) << "";
        QTest::newRow("forward on row 5 is key 3") << "TopMusic"
                                                   << ""
                                                   << "ForWardKey" << key(3, { 1, 16, 0 }) << "";
        QTest::newRow("disabled") << "BackKey"
                                  << ""
                                  << "DPI_5" << key(2, { 0, 0, 0 }) << "";
        QTest::newRow("DPI +") << "BackMusic"
                               << "DPI_7"
                               << "VolumeUp_9" << key(5, { 2, 2, 0 }) << "";
        QTest::newRow("scroll left") << "BackMusic"
                                     << "DPI_11"
                                     << "VolumeUp_2" << key(5, { 3, 1, 0 }) << "";
        QTest::newRow("scroll down") << "BackMusic"
                                     << "DPI_13"
                                     << "VolumeDown_14" << key(5, { 11, 2, 0 }) << "";
        QTest::newRow("next light effect") << "BackMusic"
                                           << "DPI_9"
                                           << "VolumeUp_7" << key(5, { 8, 4, 0 }) << "";
        // The sensor code of 800 DPI (800 / 50 - 1), never 800 itself.
        QTest::newRow("DPI lock 800") << "BackMusic"
                                      << "DPI_4"
                                      << "VolumeUp_22" << key(5, { 10, 15, 0 }) << "-800";
        QTest::newRow("play/pause on key 0")
            << "FireKey"
            << "DPI_12"
            << "StartPause_2" << ImagePatch([](FlashDataMap &m) {
                   m.keyFunction[0] = { 5, 0, 0 };
                   const uint8_t record[20] = { 0x02, 0, 0, 0, 0x00, 0x02, 0xCD, 0x00, 0x0A, 0, 0, 0, 0x01,
                       0x02, 0xCD, 0x00, 0x0A, 0, 0, 0 };
                   std::memcpy(m.bytes() + 144, record, sizeof record);
               })
            << "";
        // Every entry of every sub-page, one row each, on the row of key 5.
        struct Entry {
            const char *subPage;
            const char *button;
            KeyFunction function;
        };
        const Entry entries[] = { { "", "LeftKey_3", { 1, 1, 0 } }, { "", "RightKey_3", { 1, 2, 0 } },
            { "", "MidKey", { 1, 4, 0 } }, { "", "BackKey_2", { 1, 8, 0 } },
            { "", "ForWardKey", { 1, 16, 0 } }, { "", "DPI_2", { 7, 0, 0 } }, { "", "DPI_3", { 9, 0, 0 } },
            { "DPI_7", "VolumeUp_8", { 2, 1, 0 } }, { "DPI_7", "VolumeUp_9", { 2, 2, 0 } },
            { "DPI_7", "VolumeUp_10", { 2, 3, 0 } }, { "DPI_11", "VolumeUp_2", { 3, 1, 0 } },
            { "DPI_11", "VolumeDown_2", { 3, 2, 0 } }, { "DPI_13", "VolumeUp_14", { 11, 1, 0 } },
            { "DPI_13", "VolumeDown_14", { 11, 2, 0 } }, { "DPI_9", "VolumeUp_4", { 8, 0, 0 } },
            { "DPI_9", "VolumeUp_5", { 8, 1, 0 } }, { "DPI_9", "VolumeUp_6", { 8, 3, 0 } },
            { "DPI_9", "VolumeUp_7", { 8, 4, 0 } } };
        for (const Entry &entry : entries)
            QTest::newRow(qPrintable(QStringLiteral("entry %1").arg(QLatin1String(entry.button))))
                << "BackMusic" << entry.subPage << entry.button << key(5, entry.function) << "";
        for (const ConsumerKey &media : KeyCodec::ConsumerKeys()) {
            const KeyEventsRecord record = KeyCodec::BuildConsumerKey(media.usage);
            QTest::newRow(qPrintable(QStringLiteral("entry %1").arg(QLatin1String(media.button))))
                << "BackMusic"
                << "DPI_12" << media.button << ImagePatch([=](FlashDataMap &m) {
                       m.keyFunction[5] = { 5, 0, 0 };
                       m.keyEvents[5] = record;
                   })
                << "";
        }
        const std::pair<int, const char *> locks[] = { { 100, "VolumeUp_11" }, { 200, "VolumeUp_12" },
            { 300, "VolumeUp_13" }, { 400, "VolumeUp_16" }, { 500, "VolumeUp_15" }, { 600, "VolumeUp_19" },
            { 700, "VolumeUp_20" }, { 800, "VolumeUp_22" }, { 900, "VolumeUp_18" }, { 1000, "VolumeUp_24" },
            { 1100, "VolumeUp_23" }, { 1200, "VolumeUp_21" } };
        for (const auto &lock : locks)
            QTest::newRow(qPrintable(
                QStringLiteral("entry %1, lock %2").arg(QLatin1String(lock.second)).arg(lock.first)))
                << "BackMusic"
                << "DPI_4" << lock.second << key(5, { 10, uint8_t(lock.first / 50 - 1), 0 })
                << QStringLiteral("-%1").arg(lock.first);
        QTest::newRow("mail on key 1") << "RightKey"
                                       << "DPI_12"
                                       << "VolumeDown_5" << ImagePatch([](FlashDataMap &m) {
                                              m.keyFunction[1] = { 5, 0, 0 };
                                              m.keyEvents[1] = KeyCodec::BuildConsumerKey(0x018A);
                                          })
                                       << "";
    }

    void assignmentReachesMouse()
    {
        QFETCH(QString, row);
        QFETCH(QString, subPage);
        QFETCH(QString, button);
        QFETCH(ImagePatch, patch);
        QFETCH(QString, label);
        const FlashDataMap base = baseImage();
        start(base);
        FlashDataMap expected = base;
        patch(expected);

        click(row);
        if (!subPage.isEmpty())
            click(subPage);
        click(button);
        compareStored(expected);
        QCOMPARE(text(row), label.startsWith('-') ? text(QStringLiteral("DPI_4")) + label : text(button));
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_9"));
        QCOMPARE(shownScrollBarWidth(), 10);
        // The mirrors follow: selecting the row again opens the panel on the new function.
        click(QStringLiteral("BackKey") == row ? QStringLiteral("RightKey") : QStringLiteral("BackKey"));
        click(row);
        QVERIFY(child(button)->isChecked());
    }

    // A lock at a DPI the sensor's table lacks stores the table's nearest DPI, and the
    // row shows that one at once.
    void lockAtADpiTheTableLacks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("driver_sensor.h"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#define SENSOR_9999_DPI_100\t1\n#define SENSOR_9999_DPI_250\t4\n");
        file.close();
        SensorTable::pinShippedPath(path);
        const FlashDataMap base = baseImage();
        start(base);
        SensorTable::unpinShippedPath();

        click(QStringLiteral("BackMusic"));
        click(QStringLiteral("DPI_4"));
        click(QStringLiteral("VolumeUp_12")); // 200
        FlashDataMap expected = base;
        expected.keyFunction[5] = { 10, 4, 0 };
        compareStored(expected);
        QCOMPARE(text(QStringLiteral("BackMusic")), text(QStringLiteral("DPI_4")) + QStringLiteral("-250"));
    }

    // Offline: one notice, the row keeps its text, nothing stored, the panel closes.
    void offlineAssignmentChangesNothing()
    {
        const FlashDataMap base = baseImage();
        start(base);
        click(QStringLiteral("StartPause"));
        const QString before = text(QStringLiteral("StartPause"));
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        click(QStringLiteral("MidKey"));
        QCOMPARE(offline.count(), 1);
        QCOMPARE(text(QStringLiteral("StartPause")), before);
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
        compareStored(base);
        // Nor does the mirror change: the panel opens on the old function.
        click(QStringLiteral("BackKey"));
        click(QStringLiteral("StartPause"));
        QVERIFY(child(QStringLiteral("DPI_3"))->isChecked());
    }

    void bindKeyCombination()
    {
        const FlashDataMap base = baseImage();
        start(base);
        QStringList rowTexts;
        for (const char *row : rowsTopDown)
            rowTexts << text(QLatin1String(row));

        page->BindKeyCombination(9, QStringLiteral("Alt+F4"));
        FlashDataMap expected = base;
        const uint8_t function[3] = { 5, 0, 0 };
        std::memcpy(expected.bytes() + 122, function, 3);
        const KeyEventsRecord record = KeyCodec::BuildKeyCombination(9, QStringLiteral("Alt+F4"));
        QCOMPARE(record.count, uint8_t(4));
        std::memcpy(expected.bytes() + 612, &record, 52);
        compareStored(expected);
        rowTexts[9] = QStringLiteral("Alt+F4");
        for (int i = 0; i < 12; ++i)
            QCOMPARE(text(QLatin1String(rowsTopDown[i])), rowTexts.at(i));
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page_2"));

        // A key outside the page only resets the panel.
        SimulationControl::resetCallCounts();
        page->BindKeyCombination(12, QStringLiteral("A"));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);

        // A name no key has is refused before anything is written.
        for (const char *refused : { "CTRL+X", "", "Alt++X" }) {
            page->BindKeyCombination(9, QLatin1String(refused));
            QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
            compareStored(expected);
            QCOMPARE(text(QLatin1String(rowsTopDown[9])), QStringLiteral("Alt+F4"));
        }

        // The record keeps three names: the row shows those three.
        page->BindKeyCombination(9, QStringLiteral("Ctrl+Alt+Shift+A"));
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(MouseId.toLatin1(), &stored));
        QCOMPARE(KeyCodec::CombinationText(stored.keyEvents[9]), QStringLiteral("Ctrl+Alt+Shift"));
        QCOMPARE(text(QLatin1String(rowsTopDown[9])), QStringLiteral("Ctrl+Alt+Shift"));
    }

    void bindConsumerKey()
    {
        const FlashDataMap base = baseImage();
        start(base);
        page->BindConsumerKey(0, 0x183); // a full usage is no selector
        page->BindConsumerKey(12, 0x83);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);

        page->BindConsumerKey(0, 0x83);
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(MouseId.toLatin1(), &stored));
        QCOMPARE(stored.bytes()[95], uint8_t(5));
        QCOMPARE(stored.bytes()[150], uint8_t(0x83));
        QCOMPARE(stored.bytes()[151], uint8_t(0x01));
        QCOMPARE(text(QStringLiteral("FireKey")), text(QStringLiteral("Player")));
        // The panel is not touched.
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
    }

    void fireKeyHoldsValuesToRange()
    {
        FireKey dialog;
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("Time"))->value(), 10);
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("Count"))->value(), 3);
        dialog.SetInterval(5);
        dialog.SetCount(7);
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("Time"))->value(), 10);
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("Count"))->value(), 3);
        dialog.SetInterval(300);
        QCOMPARE(dialog.findChild<QSpinBox *>(QStringLiteral("Time"))->value(), 255);
    }

    // The dialog opens on the key's own values when it already fires, else on 10 and 3;
    // OK reaches the mouse as {4, interval, count}, Cancel writes nothing.
    void fireKeyDialogAssigns_data()
    {
        QTest::addColumn<KeyFunction>("before");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("shownInterval");
        QTest::addColumn<int>("shownCount");
        QTest::newRow("not a fire key") << KeyFunction { 0, 0, 0 } << true << 10 << 3;
        QTest::newRow("a fire key") << KeyFunction { 4, 40, 2 } << true << 40 << 2;
        QTest::newRow("cancelled") << KeyFunction { 0, 0, 0 } << false << 10 << 3;
    }

    void fireKeyDialogAssigns()
    {
        QFETCH(KeyFunction, before);
        QFETCH(bool, accept);
        QFETCH(int, shownInterval);
        QFETCH(int, shownCount);
        FlashDataMap base = baseImage();
        base.keyFunction[5] = before;
        start(base);
        int shown[2] = { -1, -1 };
        butler->setAnswer(QStringLiteral("FireKey"), [&](QWidget *dialog) {
            auto *time = dialog->findChild<QSpinBox *>(QStringLiteral("Time"));
            auto *count = dialog->findChild<QSpinBox *>(QStringLiteral("Count"));
            shown[0] = time->value();
            shown[1] = count->value();
            time->setValue(25);
            count->setValue(0);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(
                                  accept ? QStringLiteral("NewHong") : QStringLiteral("NewHong_2")),
                Qt::LeftButton);
        });
        click(QStringLiteral("BackMusic"));
        click(QStringLiteral("DPI_6"));
        QCOMPARE(butler->seen, QStringList { QStringLiteral("FireKey") });
        QCOMPARE(shown[0], shownInterval);
        QCOMPARE(shown[1], shownCount);
        FlashDataMap expected = base;
        if (accept) {
            expected.keyFunction[5] = { 4, 25, 0 };
            QCOMPARE(text(QStringLiteral("BackMusic")), text(QStringLiteral("DPI_6")));
        }
        compareStored(expected);
    }

    // Offline and not filling: the panel closes without the dialog.
    void fireKeyOfflineShowsNoDialog()
    {
        start(baseImage());
        click(QStringLiteral("BackMusic"));
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        click(QStringLiteral("DPI_6"));
        QCOMPARE(butler->seen, QStringList());
        QCOMPARE(offline.count(), 0);
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
    }

    void subPageSwitches_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("subPage");
        QTest::newRow("DPI_13") << "DPI_13"
                                << "page_10";
        QTest::newRow("DPI_11") << "DPI_11"
                                << "page_4";
        QTest::newRow("DPI_4") << "DPI_4"
                               << "page_8";
        QTest::newRow("DPI_7") << "DPI_7"
                               << "page_7";
        QTest::newRow("DPI_12") << "DPI_12"
                                << "page_3";
    }

    void subPageSwitches()
    {
        QFETCH(QString, entry);
        QFETCH(QString, subPage);
        start(baseImage());
        click(QStringLiteral("BackMusic"));
        click(entry);
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), subPage);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // The model index places the hotspots and names the picture.
    void mouseIndexPlacesHotspots_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("number1");
        QTest::addColumn<QPoint>("number5");
        QTest::newRow("0") << 0 << QPoint(157, 71) << QPoint(120, 181);
        QTest::newRow("1") << 1 << QPoint(157, 71) << QPoint(111, 181);
        QTest::newRow("2 is like 1") << 2 << QPoint(157, 71) << QPoint(111, 181);
    }

    void mouseIndexPlacesHotspots()
    {
        QFETCH(int, index);
        QFETCH(QPoint, number1);
        QFETCH(QPoint, number5);
        start(baseImage());
        emit PostMsg::Instance()->SigMouseIndex(index);
        QCOMPARE(child<QWidget>(QStringLiteral("Number1"))->pos(), number1);
        QCOMPARE(child<QWidget>(QStringLiteral("Number5"))->pos(), number5);
        QCOMPARE(child<QWidget>(QStringLiteral("widget"))->styleSheet(),
            "#widget{border:0px;background-position:center;background-repeat:no-repeat;background-image: url("
                + AppDir() + "/Picture/Buttoninterface/mouse" + QString::number(index) + ".png);}");
    }

    // A hotspot marks its row (row 5 is key 3) without opening the panel; offline it
    // also raises the notice.
    void hotspotMarksRow()
    {
        start(baseImage());
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        QSignalSpy offline(PostMsg::Instance(), SIGNAL(SigMouseOffLineo(int)));
        click(QStringLiteral("Number5"));
        QCOMPARE(checkedRows(), QStringList { QStringLiteral("TopMusic") });
        QCOMPARE(offline.count(), 1);
        QScrollBar *bar = child<QScrollArea>(QStringLiteral("scrollArea_11"))->verticalScrollBar();
        QCOMPARE(bar->value(), qMin(80, bar->maximum()));
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // The profile list follows the device without switching its profile.
    void profileListFollowsDevice()
    {
        start(baseImage());
        auto *combo = child<QComboBox>(QStringLiteral("ProjectChoose"));
        QSignalSpy activated(combo, SIGNAL(activated(int)));
        QSignalSpy announced(PostMsg::Instance(), SIGNAL(SigAddConfig(QString)));
        page->SlotUpDataConfigUI(4, 2, true);
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->currentIndex(), 2);
        QVERIFY(combo->isEnabled());
        QVERIFY(combo->itemText(2).endsWith(QLatin1Char('3')));
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), combo->itemText(2));
        page->SlotUpDataConfigUI(0, 0, false);
        QCOMPARE(combo->count(), 1);
        QVERIFY(!combo->isEnabled());
        QVERIFY(combo->itemText(0).endsWith(QLatin1Char('1')));
        QCOMPARE(activated.count(), 0);
    }

    // A left press on the background closes an open sub-page and clears the key;
    // another button does nothing.
    void backgroundPressClosesPanel()
    {
        start(baseImage());
        click(QStringLiteral("Number6"));
        click(QStringLiteral("BackMusic"));
        click(QStringLiteral("DPI_7"));
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_7"));
        auto *stack = child<QWidget>(QStringLiteral("stackedWidget"));
        auto *keyList = child<QWidget>(QStringLiteral("scrollArea_11"));
        auto stackOnTop = [&] {
            const QObjectList siblings = stack->parentWidget()->children();
            return siblings.indexOf(stack) > siblings.indexOf(keyList);
        };
        QVERIFY(stackOnTop());

        QTest::mousePress(page, Qt::RightButton, {}, QPoint(100, 100));
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_7"));
        QCOMPARE(checkedRows(), QStringList { QStringLiteral("BackMusic") });

        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_9"));
        QCOMPARE(checkedRows(), QStringList());
        QVERIFY(!stackOnTop());
    }

    // With the panel closed, a press on the mouse picture clears the selected row.
    void pressOnPictureClearsRow()
    {
        start(baseImage());
        click(QStringLiteral("Number6"));
        QCOMPARE(checkedRows(), QStringList { QStringLiteral("BackMusic") });
        const QRect picture = child<QWidget>(QStringLiteral("widget"))->geometry();
        QTest::mousePress(page, Qt::LeftButton, {}, picture.topLeft() + QPoint(5, 5));
        QCOMPARE(checkedRows(), QStringList());
    }

    // A macro key opens the macro list on its macro: the third of three here.
    void macroKeyOpensOnItsMacro()
    {
        QDir().mkpath(MacroFolder::path());
        for (const char *name : { "alpha", "beta", "gamma" }) {
            QFile file(MacroFolder::filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("1\r\n");
        }
        FlashDataMap image = baseImage();
        image.keyFunction[5] = { 6, 0, 1 };
        std::memset(&image.macro[5], 0, sizeof image.macro[5]);
        std::memcpy(image.macro[5].name, "gamma", 5);
        image.macro[5].nameLength = 5;
        start(image);
        click(QStringLiteral("BackMusic"));
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_5"));
        QVERIFY(child(QStringLiteral("DPI_10"))->isChecked());
        QAbstractButton *checked = nullptr;
        for (QToolButton *b :
            child<QScrollArea>(QStringLiteral("scrollArea_7"))->widget()->findChildren<QToolButton *>())
            if (b->isChecked())
                checked = b;
        QVERIFY(checked);
        QCOMPARE(checked->text(), QStringLiteral("gamma"));
        QScrollBar *bar = child<QScrollArea>(QStringLiteral("scrollArea_7"))->verticalScrollBar();
        QCOMPARE(bar->value(), qMin(45, bar->maximum()));
    }

    // Without a macro the macro entry asks for one first.
    void macroEntryNeedsMacro()
    {
        start(baseImage());
        click(QStringLiteral("BackMusic"));
        click(QStringLiteral("DPI_10"));
        QCOMPARE(butler->seen, QStringList { QStringLiteral("MakeMacro") });
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_9"));
    }
};

QTEST_MAIN(TestKeyAssign)
#include "tst_keyassign.moc"
