// The key page's assignments against the simulated mouse: the bytes each entry of the
// function panel, the rapid-fire dialog and the two bind operations leave in the
// mouse's settings image.
#include "DeviceRead.h"
#include "KeyAssignFixture.h"

#include <QRandomGenerator>

class TestKeyAssign : public KeyAssignFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void cleanupTestCase() { tearDownCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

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

    // A read of the mouse while the panel is open on a key: the panel showed what the key
    // held before, so the next entry would land on a function the user never saw, or take
    // the last left click away. The read closes the panel and clears the selection.
    void readWhilePanelOpen_data()
    {
        QTest::addColumn<QString>("subPage"); // empty for the main panel
        QTest::addColumn<QString>("button");
        QTest::newRow("main panel") << "" << "RightKey_3";
        QTest::newRow("sub-page") << "DPI_7" << "VolumeUp_9";
    }
    void readWhilePanelOpen()
    {
        QFETCH(QString, subPage);
        QFETCH(QString, button);
        const FlashDataMap base = baseImage(); // keys 0 and 1 click left
        start(base);
        click(QStringLiteral("RightKey")); // two keys click left: key 1 may be selected
        if (!subPage.isEmpty())
            click(subPage);
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page_2"));

        // The mouse was changed meanwhile: key 0 is the middle button, key 1 its last left click.
        FlashDataMap read = base;
        read.keyFunction[0] = { 1, 4, 0 };
        QVERIFY(SimulationControl::setStoredImage(MouseId.toLatin1(), read));
        flashDataMap = read;
        QVERIFY(deliverKeyPageImage(read));
        QCOMPARE(text(QStringLiteral("FireKey")), text(QStringLiteral("MidKey")));

        // An entry clicked now (as the open panel offered it) writes nothing.
        child(button)->click();
        compareStored(read);
        QCOMPARE(text(QStringLiteral("RightKey")), text(QStringLiteral("LeftKey_3")));
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_9"));
        QCOMPARE(checkedRows(), QStringList());
        // The key is the last left click now: the guard holds it.
        butler->clear();
        click(QStringLiteral("RightKey"));
        QCOMPARE(butler->seen, QStringList { "LeftButtonOnly" });
        QCOMPARE(checkedRows(), QStringList());
    }

    // A read that brings the functions shown (a re-read after a change elsewhere on the
    // mouse) leaves the open panel and its key alone: its entry still assigns that key.
    void readOfTheShownFunctionsKeepsThePanel()
    {
        const FlashDataMap base = baseImage();
        start(base);
        click(QStringLiteral("RightKey"));
        FlashDataMap read = base;
        read.debounceMs = uint8_t(base.debounceMs + 2);
        QVERIFY(SimulationControl::setStoredImage(MouseId.toLatin1(), read));
        flashDataMap = read;
        QVERIFY(deliverKeyPageImage(read));
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page_2"));
        QCOMPARE(checkedRows(), QStringList { "RightKey" });

        child(QStringLiteral("RightKey_3"))->click();
        read.keyFunction[1] = { 1, 2, 0 };
        compareStored(read);
    }

    // Reads and assignments mixed: an entry left on screen by a panel a read closed
    // writes nothing, an assignment writes its key alone, and the mouse never loses its
    // last left click.
    void readsAndAssignmentsMixed()
    {
        struct Entry {
            const char *button;
            KeyFunction function;
        };
        const Entry entries[] = { { "LeftKey_3", { 1, 1, 0 } }, { "RightKey_3", { 1, 2, 0 } },
            { "MidKey", { 1, 4, 0 } }, { "DPI_2", { 7, 0, 0 } }, { "DPI_5", { 0, 0, 0 } } };
        const int entryCount = int(sizeof entries / sizeof entries[0]);
        const char *const rowOfKey[] = { "FireKey", "RightKey", "BackKey", "TopMusic", "StartPause", "BackMusic" };
        const FlashDataMap base = baseImage();
        start(base);
        QRandomGenerator random(3105);
        for (int round = 0; round < 40; ++round) {
            FlashDataMap read = base;
            for (int k = 0; k < 6; ++k)
                read.keyFunction[k] = entries[random.bounded(entryCount)].function;
            read.keyFunction[random.bounded(6)] = { 1, 1, 0 };
            QVERIFY(SimulationControl::setStoredImage(MouseId.toLatin1(), read));
            flashDataMap = read;
            QVERIFY(deliverKeyPageImage(read));
            child(entries[random.bounded(entryCount)].button)->click();
            compareStored(read);
            if (QTest::currentTestFailed())
                return;

            const int key = random.bounded(6);
            const Entry &entry = entries[random.bounded(entryCount)];
            butler->clear();
            click(QLatin1String(rowOfKey[key]));
            FlashDataMap expected = read;
            if (checkedRows().isEmpty()) {
                QCOMPARE(butler->seen, QStringList { "LeftButtonOnly" });
            } else {
                click(QLatin1String(entry.button));
                expected.keyFunction[key] = entry.function;
            }
            compareStored(expected);
            if (QTest::currentTestFailed())
                return;
            int leftClicks = 0;
            for (int k = 0; k < 6; ++k)
                leftClicks += expected.keyFunction[k].kind == 1 && expected.keyFunction[k].p1 == 1 ? 1 : 0;
            QVERIFY2(leftClicks > 0, qPrintable(QStringLiteral("round %1").arg(round)));
        }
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

    // The dialog opens on the key's own values when it already fires, else on 10 and 3,
    // whatever the row's caption reads; OK reaches the mouse as {4, interval, count},
    // Cancel writes nothing.
    void fireKeyDialogAssigns_data()
    {
        QTest::addColumn<KeyFunction>("before");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("shownInterval");
        QTest::addColumn<int>("shownCount");
        // The fire entry's caption after the fill: as shipped, alike to the disabled
        // entry's (a language giving both one text), or another text (a language switch
        // the row has not followed).
        QTest::addColumn<QString>("fireCaption");
        QTest::newRow("not a fire key") << KeyFunction { 0, 0, 0 } << true << 10 << 3 << "";
        QTest::newRow("a fire key") << KeyFunction { 4, 40, 2 } << true << 40 << 2 << "";
        QTest::newRow("cancelled") << KeyFunction { 0, 0, 0 } << false << 10 << 3 << "";
        QTest::newRow("disabled key reading as the fire entry")
            << KeyFunction { 0, 0, 0 } << true << 10 << 3 << "DPI_5";
        QTest::newRow("fire key reading otherwise")
            << KeyFunction { 4, 40, 2 } << true << 40 << 2 << "Burst";
    }

    void fireKeyDialogAssigns()
    {
        QFETCH(KeyFunction, before);
        QFETCH(bool, accept);
        QFETCH(int, shownInterval);
        QFETCH(int, shownCount);
        QFETCH(QString, fireCaption);
        FlashDataMap base = baseImage();
        base.keyFunction[5] = before;
        start(base);
        if (fireCaption == QLatin1String("DPI_5")) {
            child(QStringLiteral("DPI_6"))->setText(text(QStringLiteral("DPI_5")));
            QCOMPARE(text(QStringLiteral("BackMusic")), text(QStringLiteral("DPI_6")));
        } else if (!fireCaption.isEmpty()) {
            child(QStringLiteral("DPI_6"))->setText(fireCaption);
        }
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
};

QTEST_MAIN(TestKeyAssign)
#include "tst_keyassign.moc"
