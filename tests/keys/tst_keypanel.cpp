// The key page's selection and function panel against the simulated mouse: which key
// a row or hotspot selects, where the panel opens, and what a press elsewhere closes.
#include "KeyAssignFixture.h"

#include <QScopeGuard>

class TestKeyPanel : public KeyAssignFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void cleanupTestCase() { tearDownCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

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
        // The category list scrolls to whole entries (28 px apart) at or above the place
        // given, so none sits cut at its top; a value past the end stops at its end.
        QCOMPARE(scroll("scrollArea_4"),
            qMin(categoryScroll / 28 * 28,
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

    // In a language whose file is missing every row reads the same empty text: the last
    // key that clicks left is still found by what it holds, and kept.
    void lastLeftClickKeyIsKeptWithoutCaptions()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const char *name : { "en.json", "zh-CN.json", "Net.xml" })
            QVERIFY(QFile::copy(AppDir() + "/Language/" + name, folder.filePath(name)));
        LanguageLoader().LoadLanguageTexts(folder.path());
        const auto shippedTexts
            = qScopeGuard([] { LanguageLoader().LoadLanguageTexts(AppDir() + "/Language"); });
        FlashDataMap image = baseImage();
        image.keyFunction[1] = { 1, 2, 0 };
        start(image);
        languageIndex = 2;
        emit PostMsg::Instance()->SigAllLanguage(2);
        page->SlotUpDataButtonUIB(image);
        SimulationControl::resetCallCounts();
        QCOMPARE(text(QStringLiteral("FireKey")), text(QStringLiteral("RightKey")));
        click(QStringLiteral("RightKey"));
        QCOMPARE(butler->seen, QStringList());

        click(QStringLiteral("FireKey"));
        QCOMPARE(butler->seen, QStringList { QStringLiteral("LeftButtonOnly") });
        QCOMPARE(checkedRows(), QStringList());
        click(QStringLiteral("MidKey"));
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 0);
    }

    // A read whose key 0 holds a function no entry assigns: its row no longer reads left
    // click, so key 1 is the last left-click key and keeps it.
    void unknownFunctionLeavesNoOldLabel()
    {
        start(baseImage());
        const QString leftClick = text(QStringLiteral("LeftKey_3"));
        QCOMPARE(text(QStringLiteral("FireKey")), leftClick);
        FlashDataMap read = baseImage();
        read.keyFunction[0] = { 12, 0, 0 };
        page->SlotUpDataButtonUIButton(read);
        QVERIFY(text(QStringLiteral("FireKey")) != leftClick);

        click(QStringLiteral("RightKey"));
        QCOMPARE(butler->seen, QStringList { QStringLiteral("LeftButtonOnly") });
        QCOMPARE(checkedRows(), QStringList());
    }

    // The panel open on key 1's multimedia function, then key 0, whose function no entry
    // assigns, is selected: the panel stays where it was with no entry checked, never
    // showing key 1's function as key 0's.
    void panelShowsNoFunctionOfAnotherKey()
    {
        FlashDataMap image = baseImage();
        image.keyFunction[0] = { 12, 0, 0 };
        image.keyFunction[1] = { 5, 0, 0 };
        image.keyEvents[1] = KeyCodec::BuildConsumerKey(0x00CD);
        image.keyFunction[2] = { 1, 1, 0 }; // the left click the guard keeps
        start(image);
        click(QStringLiteral("RightKey"));
        QVERIFY(child(QStringLiteral("StartPause_2"))->isChecked());

        click(QStringLiteral("FireKey"));
        QCOMPARE(checkedRows(), QStringList { "FireKey" });
        QStringList checked;
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
            if (b->isChecked() && !checkedRows().contains(b->objectName()))
                checked << b->objectName();
        QCOMPARE(checked, QStringList());
        QCOMPARE(shownPage("stackedWidget_2")->objectName(), QStringLiteral("page_3"));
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
    // A hotspot marks its row while the panel is open on another key: the panel closes,
    // so an entry cannot reach the marked row past the left-click guard.
    void hotspotClosesThePanel()
    {
        FlashDataMap image = baseImage();
        image.keyFunction[1] = { 1, 2, 0 };
        start(image);
        click(QStringLiteral("RightKey"));
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page_2"));
        click(QStringLiteral("Number1"));
        QCOMPARE(checkedRows(), QStringList { QStringLiteral("FireKey") });
        QCOMPARE(shownPage("stackedWidget")->objectName(), QStringLiteral("page"));
        QVERIFY(!child(QStringLiteral("MidKey"))->isVisible());
    }

    // An 8-key model showed a left click on key 6; then a 6-key mouse whose only left
    // click is key 0 fills the same page. The hidden row's old label does not count.
    void hiddenRowOfAMouseOpenedBefore()
    {
        FlashDataMap eight = baseImage();
        eight.keyFunction[6] = { 1, 1, 0 };
        start(eight, 8);
        QCOMPARE(text(QStringLiteral("Button7")), text(QStringLiteral("LeftKey_3")));

        FlashDataMap six = baseImage();
        six.keyFunction[1] = { 1, 2, 0 };
        six.keyFunction[6] = { 0, 0, 0 };
        useDeviceTable(6);
        flashDataMap = six;
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        page->SlotUpDataButtonUIB(six);
        click(QStringLiteral("FireKey"));
        QCOMPARE(butler->seen, QStringList { QStringLiteral("LeftButtonOnly") });
    }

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

    // The mouse switched itself to profile 3 after the user's last press on the list; a
    // choice by the keyboard is refused (mouse away): the list goes back to profile 3.
    void refusedChoiceGoesBackToTheMouseProfile()
    {
        start(baseImage());
        auto *list = child<QComboBox>(QStringLiteral("ProjectChoose"));
        page->SlotUpDataConfigUI(4, 0, true);
        QTest::mouseClick(list, Qt::LeftButton);
        list->hidePopup();
        page->SlotUpDataConfigUI(4, 2, true);
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), 2);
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

QTEST_MAIN(TestKeyPanel)
#include "tst_keypanel.moc"
