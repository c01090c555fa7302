// The settings page: its form per language, the version display and the upgrade check.
#include "SettingsPageFixture.h"

#include "WaitUntil.h"
#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "widgets/shell/PreVier.h"

// Each test puts files, globals and simulated devices in place, sends the page a PostMsg signal or
// a click, and then reads the outcome from the widgets, the hub log and the shared upgrade
// globals. Qt Test calls init and cleanup around every data row, not just around every function,
// so a row must set up what it needs itself. QObject has to stay the first base, as moc requires.
class TestFormSetting : public QObject, SettingsPageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestCase(this); }
    void init() { setUpPage(); }
    void cleanup() { tearDownPage(); }

    // versionX is the expected x of both version labels; company and web are indexes into the
    // first CompanyInfo record. Row 2 carries a company index too, but the test takes the
    // traditional name instead. Rows 3 and 9 lie outside the three languages with texts.
    void formPerLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("versionX");
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("web");
        QTest::newRow("English") << 0 << 215 << 0 << 3;
        QTest::newRow("Simplified Chinese") << 1 << 150 << 1 << 2;
        QTest::newRow("Traditional Chinese") << 2 << 150 << 1 << 2;
        QTest::newRow("index 3 places its own row") << 3 << 350 << 0 << 3;
        QTest::newRow("an index without texts") << 9 << 235 << 0 << 3;
    }
    void formPerLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, versionX);
        QFETCH(int, company);
        QFETCH(int, web);
        // The global index is held to 0..2 while the signal carries the raw one: row 9 sets
        // languageIndex to 2 but announces 9.
        languageIndex = qBound(0, language, 2);
        emit PostMsg::Instance()->SigAllLanguage(language);

        QCOMPARE(child<QLabel>("label_5")->x(), versionX);
        QCOMPARE(child<QLabel>("label_7")->x(), versionX);
        QCOMPARE(child<QLabel>("label_7")->y(), 185);
        // Traditional Chinese names the company in traditional characters.
        const QString name
            = language == 2 ? CompanyNameTraditional.value(0) : CompanyInfo.value(0).value(company);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), name);
        QCOMPARE(child<QPushButton>("pushButton_3")->text(), CompanyInfo.value(0).value(web));
        // value() answers a missing entry with an empty string, so the comparison above would also
        // pass if both sides were empty.
        QVERIFY(!name.isEmpty());
        // For language 2 this tells the traditional name from entry 1, the one row 1 expects. For
        // the others value(-1) is empty, so it only asks again for a name.
        QVERIFY(name != CompanyInfo.value(0).value(language == 2 ? 1 : -1));
        QCOMPARE(text("label"), languageText(LanguageTables::home, "Version", language) + "1.0.2.0");
        QCOMPARE(text("label_12"), child<QToolButton>("Reset")->text());
        QCOMPARE(updateButton()->text(), languageText(LanguageTables::update, "Upgrade", language));
        // The update marks and the long-range note wait for the update steps.
        for (const char *name : { "Receive_2", "toolButton_2", "toolButton_3" })
            QVERIFY2(!child<QWidget>(name)->isVisibleTo(page), name);
        QVERIFY(!child<QWidget>("NewLabel")->isVisibleTo(page));
        // Every text of the page has its key in the language files.
        if (language <= 2) {
            // Rows 3 and 9 skip this block, as their indexes have no language file to take these
            // texts from.
            for (const char *name :
                { "label_2", "label_3", "label_4", "label_6", "label_8", "label_9", "label_10" })
                QVERIFY2(!text(name).isEmpty(), name);
            for (const char *name : { "pushButton", "pushButton_2" })
                QVERIFY2(!child<QPushButton>(name)->text().isEmpty(), name);
            QVERIFY(!page->newTipsText.isEmpty());
            QVERIFY(!page->errorText.isEmpty());
            QVERIFY(!child<QToolButton>("Reset")->text().isEmpty());
            const QString folder = AppDir() + "/../screenshots";
            QDir().mkpath(folder);
            // The picture should show a filled page, so the combo gets its language and both
            // version labels a value before the page is drawn.
            emit PostMsg::Instance()->SigLanguageSameB(language);
            emit PostMsg::Instance()->SigLabelTextB("v1.02", "true");
            emit PostMsg::Instance()->SigLabelText(1, "v1.05");
            // On the dark ground of the configuration window.
            QWidget ground;
            ground.setStyleSheet("background-color: rgb(22, 25, 33);");
            ground.resize(page->size());
            QPixmap shot = ground.grab();
            // Only the children are drawn. The default flags would also paint the page's own
            // background over the dark ground already in the pixmap.
            page->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
            QVERIFY(shot.save(folder + QStringLiteral("/settings-%1.png").arg(language)));
        }
        // A language chosen elsewhere moves the combo without announcing it again.
        QSignalSpy activated(child<QComboBox>("comboBox"), SIGNAL(currentIndexChanged(int)));
        emit PostMsg::Instance()->SigLanguageSameB(2);
        QCOMPARE(child<QComboBox>("comboBox")->currentIndex(), 2);
        QCOMPARE(activated.count(), 0);
    }

    // The company block with a labels file that holds no or a short company record.
    void companyBlockOfAShortLabelsFile()
    {
        // Both label lists are globals shared with the other tests, so copies are kept for the
        // end.
        const QList<QStringList> kept = CompanyInfo;
        const QStringList keptTraditional = CompanyNameTraditional;
        // The record has index 0 only. Language 2 reads the emptied traditional list and language
        // 1 asks for index 1, so both get an empty name; language 0 finds "Only a name", but its
        // web entry at index 3 is missing.
        CompanyInfo = { { "Only a name" } };
        CompanyNameTraditional.clear();
        emit PostMsg::Instance()->SigAllLanguage(2);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), QString());
        emit PostMsg::Instance()->SigAllLanguage(1);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), QString());
        emit PostMsg::Instance()->SigAllLanguage(0);
        QCOMPARE(child<QPushButton>("pushButton_4")->text(), QString("Only a name"));
        QCOMPARE(child<QPushButton>("pushButton_3")->text(), QString());
        // With no record at all even the outer lookup finds nothing, and the button must still end
        // up empty.
        CompanyInfo.clear();
        emit PostMsg::Instance()->SigAllLanguage(0);
        QCOMPARE(child<QPushButton>("pushButton_3")->text(), QString());
        CompanyInfo = kept;
        CompanyNameTraditional = keptTraditional;
    }

    // Only the exact text "1" ticks the box; "2" is there to show that not every non-zero number
    // counts as on.
    void autoStartBox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("2") << "2" << false;
    }
    void autoStartBox()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        // The value is stored before the second page is built, and no signal follows: the box must
        // be right from construction alone.
        MacroIni::Instance()->WriteValue("AutoStart", "Enable", stored);
        FormSetting other;
        QCOMPARE(child<QCheckBox>("checkBox", &other)->isChecked(), checked);
    }

    // A device text is W for a wired mouse or R for a receiver, then the MID, and for receivers
    // the kind after the slash: "R4/5" is a receiver of MID 4 and kind 5. The columns devices to
    // bootReceivers are the input, the rest is what the check must leave. The plan counts the
    // images to flash, 0 when the check fails.
    void check_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<int>("bootReceivers"); // class-4 receivers of Drive1 in boot mode
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message"); // language key of the dialog's message, "" none
        QTest::addColumn<int>("plan");
        QTest::addColumn<int>("receiverClass");
        QTest::addColumn<QString>("receiverModelKey"); // the update's receiver model
        QTest::addColumn<bool>("searched"); // an image search ran

        // These images fit a mouse and a class 8 receiver, so only the first row can use them. In
        // the other rows with this list the check must fail before any search, although images lie
        // ready.
        const QStringList both { "M", "R8" };
        QTest::newRow("two: kind 5, both newer")
            << QStringList { "W4", "R4/5" } << "" << both << 0 << true << "" << 2 << 8 << "D8M" << true;
        // The receiver comes first here to show that the order of the list does not matter. Kind 1
        // asks for class 4, and with no mouse image the plan is 1.
        QTest::newRow("two: receiver first, kind 1, one image")
            << QStringList { "R4/1", "W4" } << "" << QStringList { "R4" } << 0 << true << "" << 1 << 4
            << "D4M" << true;
        QTest::newRow("two: kind 0 is class 1") << QStringList { "W4", "R4/0" } << "" << QStringList { "R1" }
                                                << 0 << true << "" << 1 << 1 << "DM" << true;
        QTest::newRow("two: kind 4 is class 2, only the mouse newer")
            << QStringList { "W4", "R4/4" } << "" << QStringList { "M" } << 0 << true << "" << 1 << 2 << "D2M"
            << true;
        QTest::newRow("two: kind 3 has no class") << QStringList { "W4", "R4/3" } << "" << both << 0 << false
                                                  << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("two: MIDs differ, no file read") << QStringList { "W4", "R7/1" } << "" << both << 0
                                                        << false << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("two: nothing wired")
            << QStringList { "R4/1", "R4/5" } << "" << both << 0 << false << "NoUSB" << 0 << 0 << "" << false;
        // Nothing is newer, yet the class and the model are filled in, because the search needs
        // them before it can compare versions.
        QTest::newRow("two: both at the running versions")
            << QStringList { "W4", "R4/1" } << "" << QStringList { "M", "R4" } << 0 << false << "newTips" << 0
            << 4 << "D4M" << true;
        QTest::newRow("none") << QStringList {} << "" << both << 0 << false << "Error" << 0 << 0 << ""
                              << false;
        QTest::newRow("many: two receivers") << QStringList { "W4", "R4/1", "R4/5" } << "" << both << 0
                                             << false << "MultiDongle" << 0 << 0 << "" << false;
        // Three devices leave the pairing of mouse and receiver open, so the message names the
        // kind of which there are too many.
        QTest::newRow("many: two wired") << QStringList { "W4", "W4", "R4/1" } << "" << both << 0 << false
                                         << "MultiMouse" << 0 << 0 << "" << false;
        // A single device without a usable record is refused with the name of the missing partner:
        // the receiver here, the wired mouse in the next row.
        QTest::newRow("one wired, no record")
            << QStringList { "W4" } << "" << both << 0 << false << "NoRecieve" << 0 << 0 << "" << false;
        QTest::newRow("one receiver, no record")
            << QStringList { "R4/1" } << "" << both << 0 << false << "NoUSB" << 0 << 0 << "" << false;
        // A record needs four parts. With three it counts as none, so the result is that of the
        // lone wired mouse above.
        QTest::newRow("record of three parts") << QStringList { "W4" } << "211,4,23" << both << 1 << false
                                               << "NoRecieve" << 0 << 0 << "" << false;
        // A record starts with the type of the device whose update failed, 211 for a receiver and
        // 210 for a mouse, and has the CID in third place. With a valid receiver record the wired
        // mouse alone is enough, and the receiver is looked for in boot mode. Both images are
        // found, so the plan is 2.
        QTest::newRow("receiver repair, mouse image too")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "M", "R4" } << 1 << true << "" << 2 << 4
            << "" << true;
        QTest::newRow("receiver repair alone") << QStringList { "W4" } << "211,4,23,4" << QStringList { "R4" }
                                               << 1 << true << "" << 1 << 4 << "" << true;
        // Two receivers of the same class in boot mode cannot be told apart, so the repair is
        // refused even though its image was found.
        QTest::newRow("receiver repair, two in boot mode")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "R4" } << 2 << false << "SameDevice" << 0
            << 4 << "" << true;
        QTest::newRow("receiver repair, none in boot mode")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "R4" } << 0 << false << "NoDevice" << 0
            << 4 << "" << true;
        // The mouse image alone does not help: the repair is owed to the receiver. One receiver
        // waits in boot mode, so the missing image is the only reason to fail.
        QTest::newRow("receiver repair without its image")
            << QStringList { "W4" } << "211,4,23,4" << QStringList { "M" } << 1 << false << "Error" << 0 << 4
            << "" << true;
        // The mouse the record speaks of is plugged in and running, so the record is passed over
        // and the missing receiver is reported.
        QTest::newRow("mouse record, wired mouse") << QStringList { "W4" } << "210,4,23,4" << both << 0
                                                   << false << "NoRecieve" << 0 << 0 << "" << false;
        // The class is expected from the record even though its CID is turned down; an unknown
        // type, as in the next row, leaves it 0. Neither gets as far as the image search.
        QTest::newRow("receiver record of another CID")
            << QStringList { "W4" } << "211,4,9,4" << both << 1 << false << "Error" << 0 << 4 << "" << false;
        QTest::newRow("record of another type")
            << QStringList { "W4" } << "212,4,23,4" << both << 1 << false << "Error" << 0 << 0 << "" << false;
    }
    void check()
    {
        QFETCH(QStringList, devices);
        QFETCH(QString, record);
        QFETCH(QStringList, images);
        QFETCH(int, bootReceivers);
        QFETCH(bool, result);
        QFETCH(QString, message);
        QFETCH(int, plan);
        QFETCH(int, receiverClass);
        QFETCH(QString, receiverModelKey);
        QFETCH(bool, searched);

        writeImages(images);
        for (int i = 0; i < bootReceivers; ++i)
            SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        // Rows without a record leave the value unwritten instead of storing an empty one.
        if (!record.isEmpty()) {
            auto registry = openFirmwareRegistry();
            registry->setValue("UpdateFailInfo", record);
        }
        for (const QString &d : devices)
            workerDeviceList << listed(d);
        // The row without devices still gets a current device, so its failure must come from the
        // empty list.
        currentDevice = workerDeviceList.value(0, listed("W4"));
        currentDevice.driveIndex = 0;
        configCid = Cid;
        // The labels are the running versions the images are compared with. At v1.00 the images
        // written above are newer; at v1.10 and v1.20 they no longer are.
        if (message == "newTips")
            setLabels("v1.10", "v1.20");
        else
            setLabels("v1.00", "v1.00");
        // The plan starts at 0 and the image list with a marker no search would produce, so what
        // is read afterwards is the work of this check.
        upgradePlan = 0;
        upgradeImageList = { "untouched" };
        // The counters start again here so that the boot-mode query counted below can only come
        // from the check.
        SimulationControl::resetCallCounts();
        repairDialog->ResetUi();

        QCOMPARE(page->ChechIsUpDate(), result);
        QCOMPARE(dialogMessage(),
            message.isEmpty()          ? QString()
                : message == "newTips" ? page->newTipsText
                                       : homeText(qPrintable(message)));
        QCOMPARE(upgradePlan, plan);
        // The scope operator reaches the global; the plain name is the expected value fetched from
        // the row.
        QCOMPARE(::receiverClass, receiverClass);
        // An empty key means that the row says nothing about the model, not that the model must be
        // empty.
        if (!receiverModelKey.isEmpty())
            QCOMPARE(page->receiverModel, drive1(qPrintable(receiverModelKey)));
        // A search replaces the list even when it finds nothing to flash, so a list still holding
        // the marker shows that none ran.
        QCOMPARE(upgradeImageList != QList<QByteArray> { "untouched" }, searched);
        QCOMPARE(page->receiverNoImage, message == "newTips");
        // The boot-mode query needs the failed device's image.
        if (message == "Error" && searched)
            QCOMPARE(SimulationControl::callCount("UsbUpgradeC_FindBootDevices"), 0);
        // The check never changes the record.
        if (record.split(',').size() == 4)
            QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), record);
    }

    // Versions and marks of the opened device, on the page and on the home page.
    void setVer_data()
    {
        QTest::addColumn<QString>("opened"); // "W" wired mouse, "R" receiver, "off" offline receiver
        QTest::addColumn<QStringList>("neighbours");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("receiverVersion");
        QTest::addColumn<QString>("mouseVersion");
        QTest::addColumn<QString>("mouseShown"); // on the page and the home page
        QTest::addColumn<bool>("mouseMark");
        QTest::addColumn<bool>("receiverMark");

        QTest::newRow("receiver, both newer") << "R" << QStringList {} << QStringList { "M", "R4" } << "v1.02"
                                              << "v1.05"
                                              << "v1.05" << true << true;
        QTest::newRow("receiver, nothing newer") << "R" << QStringList {} << QStringList {} << "v1.02"
                                                 << "v1.05"
                                                 << "v1.05" << false << false;
        QTest::newRow("wired mouse with its receiver")
            << "W" << QStringList { "R4/1" } << QStringList { "R4" } << "v1.02"
            << "v1.05"
            << "v1.05" << false << true;
        // With three devices there is no single partner to name, so the receiver's version stays
        // empty and it gets no mark.
        QTest::newRow("wired mouse with two more devices")
            << "W" << QStringList { "R4/1", "R4/5" } << QStringList { "M" } << ""
            << "v1.05"
            << "v1.05" << true << false;
        // The page shows "--" for the unknown version while the hub message carries an empty text.
        // The mouse image is present but earns no mark without a version to compare.
        QTest::newRow("offline: no mouse version, no mouse update")
            << "off" << QStringList {} << QStringList { "M" } << "v1.02"
            << ""
            << "--" << false << false;
    }
    void setVer()
    {
        QFETCH(QString, opened);
        QFETCH(QStringList, neighbours);
        QFETCH(QStringList, images);
        QFETCH(QString, receiverVersion);
        QFETCH(QString, mouseVersion);
        QFETCH(QString, mouseShown);
        QFETCH(bool, mouseMark);
        QFETCH(bool, receiverMark);

        // The home page must exist before the signal, as it learns versions and marks only from
        // what is sent then.
        PreVier home;
        writeImages(images);
        currentDevice = listed(opened == "W" ? "W4" : "R4/1");
        currentDevice.online = opened != "off";
        currentDevice.driveIndex = 0;
        workerDeviceList = { currentDevice };
        for (const QString &n : neighbours)
            workerDeviceList << listed(n);
        hub.clear();

        emit PostMsg::Instance()->SigSetver(0);
        QCOMPARE(text("label_5"), receiverVersion);
        QCOMPARE(text("label_7"), mouseShown);
        // The order counts: both marks come before both versions. The filter drops whatever else
        // is sent on the way.
        QCOMPARE(hub.filter("SigAdd"),
            (QStringList { QString("SigAddUpdate(0,%1)").arg(mouseMark ? "true" : "false"),
                QString("SigAddUpdate(1,%1)").arg(receiverMark ? "true" : "false"),
                "SigAddVer(1," + receiverVersion + ")", "SigAddVer(0," + mouseVersion + ")" }));
        QCOMPARE(child<QLabel>("DongleValue", &home)->text(), receiverVersion);
        QCOMPARE(child<QLabel>("MouseValue", &home)->text(), mouseShown);
        QCOMPARE(child<QWidget>("MouseUp", &home)->isVisibleTo(&home), mouseMark);
        QCOMPARE(child<QWidget>("DongleUp", &home)->isVisibleTo(&home), receiverMark);
        // The update button got its look and can be clicked from now on.
        QVERIFY(updateButton()->isVisibleTo(page));
        const bool waiting = updateButton()->styleSheet().contains("WaitUpdate.png");
        QCOMPARE(waiting, mouseMark || receiverMark);
        // Another update opens the repair dialog at once; none closes it.
        QCOMPARE(repairDialog->isVisible(), mouseMark || receiverMark);

        // State 4 gives the button its offer back, state 6 below clears versions and marks.
        emit PostMsg::Instance()->SigSetver(4);
        QCOMPARE(updateButton()->text(), page->upgradeText);
        QVERIFY(updateButton()->isVisibleTo(page));
        hub.clear();
        emit PostMsg::Instance()->SigSetver(6);
        // Until the opened mouse tells its version, the unknown mark.
        QCOMPARE(text("label_5"), QString());
        QCOMPARE(text("label_7"), QStringLiteral("--"));
        // This list is compared unfiltered, so clearing sends these four messages and no others,
        // here with the versions ahead of the marks.
        QCOMPARE(hub,
            (QStringList { "SigAddVer(1,)", "SigAddVer(0,)", "SigAddUpdate(0,false)", "SigAddUpdate(1,false)" }));
        QCOMPARE(child<QLabel>("MouseValue", &home)->text(), QStringLiteral("--"));
        QVERIFY(!child<QWidget>("MouseUp", &home)->isVisibleTo(&home));
        QVERIFY(!child<QWidget>("DongleUp", &home)->isVisibleTo(&home));
    }

    void labelTextSlots()
    {
        hub.clear();
        // The flag is compared letter by letter: "TRUE" is not "true", so no update is announced
        // and the button gets its plain look.
        emit PostMsg::Instance()->SigLabelTextB("v1.07", "TRUE");
        QCOMPARE(text("label_5"), QString("v1.07"));
        QVERIFY(updateButton()->isVisibleTo(page));
        QVERIFY(updateButton()->styleSheet().contains("Confirm.png"));
        // An update of the mouse alone: the button offers it, the receiver is not marked.
        receiverUpdateAvailable = false;
        emit PostMsg::Instance()->SigLabelTextB("v1.08", "true");
        QVERIFY(updateButton()->styleSheet().contains("WaitUpdate.png"));
        receiverUpdateAvailable = true;
        emit PostMsg::Instance()->SigLabelTextB("v1.08", "true");
        QVERIFY(updateButton()->styleSheet().contains("WaitUpdate.png"));
        QCOMPARE(hub,
            (QStringList { "SigAddVer(1,v1.07)", "SigAddUpdate(1,false)", "SigAddVer(1,v1.08)",
                "SigAddUpdate(1,false)", "SigAddVer(1,v1.08)", "SigAddUpdate(1,true)" }));
        // The first argument selects the target. 2 is ignored, while 1 fills the label and the
        // version kept in currentDevice.
        emit PostMsg::Instance()->SigLabelText(2, "v9.99");
        QCOMPARE(text("label_7"), QString());
        emit PostMsg::Instance()->SigLabelText(1, "v1.30");
        QCOMPARE(text("label_7"), QString("v1.30"));
        QCOMPARE(currentDevice.mouseVersion, QString("v1.30"));
        // A run's end says up to date only when nothing is owed any more: an update still
        // on offer keeps its words, its look and its click.
        emit PostMsg::Instance()->SigSetNewVer();
        QCOMPARE(updateButton()->text(), page->upgradeText);
        QVERIFY(updateButton()->styleSheet().contains("WaitUpdate.png"));
        // The receiver's flag was still set from above and kept the offer alive. Only with both
        // flags cleared may the same signal change the words.
        receiverUpdateAvailable = false;
        mouseUpdateAvailable = false;
        emit PostMsg::Instance()->SigSetNewVer();
        QCOMPARE(updateButton()->text(), page->newTipsText);
    }

    // Up to date: the button says so, and clicks do nothing until the versions are shown again.
    // A version report whose version the mouse no longer answers (it fell asleep, or the
    // receiver went) names no version: the page, the opened device and the model's record
    // keep the one the mouse reported, so the device list does not ask for a mouse upgrade
    // that is not there.
    void unansweredVersionKeepsTheKnownOne_data()
    {
        QTest::addColumn<bool>("receiverPulled");
        QTest::newRow("the mouse asleep") << false;
        QTest::newRow("the receiver pulled out") << true;
    }
    // The first report is answered and sets v1.05; the second carries the same bytes but finds no
    // mouse to ask, and must leave all three places as they are.
    void unansweredVersionKeepsTheKnownOne()
    {
        QFETCH(bool, receiverPulled);
        SimulationControl::addMouse("m", 1, true);
        const QByteArray path = SimulationControl::addDevice(Kind::Receiver, "m", 4, 1);
        currentDevice = listed("R4/1@" + QString::fromLatin1(path));
        currentDevice.driveIndex = 0;
        currentDevice.mouseVersion.clear();
        workerDeviceList = { currentDevice };
        // The device has to be selected and bound before the event is injected, since the callback
        // given to bind is what carries reports to the page.
        OpenedDevice::select(currentDevice);
        QVERIFY(SettingsImage::bind(path, currentDevice, DeviceDataCallback));
        // The image of the version the mouse runs: nothing to upgrade.
        writeFirmwareFile(
            bin->path(), "M.bin", makeFirmwareImage(210, Cid, Mid, drive1("MM").toLatin1(), 0x0105));
        const QByteArray report = SimulationControl::eventHeader(18);
        // The low byte comes first: 05 01 is 0x0105, shown as v1.05 and equal to the image's
        // version. The length is given because the bytes are data, not text.
        SimulationControl::injectEvent(report, QByteArray("\x05\x01", 2));
        WAIT_COMPARE_WITH_TIMEOUT(text("label_7"), QString("v1.05"), 5000);
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QString("v1.05"));

        if (receiverPulled)
            SimulationControl::unplug(path);
        else
            SimulationControl::setOnline("m", false);
        hub.clear();
        SimulationControl::injectEvent(report, QByteArray("\x05\x01", 2));
        // No change is expected, so there is no new value to wait for. The library must run idle
        // and the window's events be handled before the old values prove anything.
        WAIT_VERIFY_WITH_TIMEOUT(SimulationControl::libraryIdle(), 5000);
        settle();
        QCOMPARE(text("label_7"), QString("v1.05"));
        QCOMPARE(currentDevice.mouseVersion, QString("v1.05"));
        QCOMPARE(FirmwareRegistry::ReadMouseVersion(0), QString("v1.05"));
        QVERIFY2(!hub.contains("SigAddUpdate(0,true)"), qPrintable(hub.join(' ')));
        QVERIFY(!firmwareNeedOf(currentDevice).mouse);
        SettingsImage::release();
    }

    // The first click runs the check and turns the button's words to up to date. From then on a
    // click must not even search, which the marker in the image list shows.
    void upToDateButtonDoesNothing()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        setLabels("v1.10", "v1.20");
        emit PostMsg::Instance()->SigLabelTextB("v1.10", "false");
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY(!repairDialog->isVisible());
        QCOMPARE(updateButton()->text(), page->newTipsText);
        upgradeImageList = { "untouched" };
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QCOMPARE(upgradeImageList, QList<QByteArray> { "untouched" });
        // This takes back the up-to-date answer. Without it the next click would be ignored,
        // although the lowered versions now leave both images newer.
        emit PostMsg::Instance()->SigSetver(4);
        setLabels("v1.00", "v1.00");
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY(repairDialog->isVisible());
        QCOMPARE(dialogMessage(), homeText("ReadyUpdate"));
    }

    // A language switch words the button's answer anew and keeps it: up to date stays up
    // to date, and an upgrade on offer still opens the dialog, also in a language whose
    // files name neither answer.
    void updateAnswerThroughALanguageSwitch_data()
    {
        // Index 9 has no texts, so the button's words cannot serve to tell its state there.
        QTest::addColumn<int>("language");
        QTest::newRow("Simplified Chinese") << 1;
        QTest::newRow("an index without texts") << 9;
    }
    void updateAnswerThroughALanguageSwitch()
    {
        QFETCH(int, language);
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        setLabels("v1.10", "v1.20");
        emit PostMsg::Instance()->SigLabelTextB("v1.10", "false");
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QCOMPARE(updateButton()->text(), page->newTipsText);

        // The new language offers the upgrade again; the click asks anew and gets the
        // same answer, in the new words.
        emit PostMsg::Instance()->SigAllLanguage(language);
        QCOMPARE(updateButton()->text(), languageText(LanguageTables::update, "Upgrade", language));
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY(!repairDialog->isVisible());
        QCOMPARE(updateButton()->text(), languageText(LanguageTables::keyboardUpdate, "newTips", language));

        // The button is up to date again after the click above, so the offer has to be restored
        // before the versions are lowered.
        emit PostMsg::Instance()->SigSetver(4);
        setLabels("v1.00", "v1.00");
        emit PostMsg::Instance()->SigAllLanguage(language);
        QCOMPARE(updateButton()->text(), languageText(LanguageTables::update, "Upgrade", language));
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        QVERIFY(repairDialog->isVisible());
        emit PostMsg::Instance()->SigAllLanguage(0);
    }

    // While a run is marked, the click, the check signal, the version report and the dialog's
    // start must all be turned away. The image list stands for the one being flashed: replacing it
    // would change the data under the run.
    void clickDuringARunChangesNothing()
    {
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        emit PostMsg::Instance()->SigLabelTextB("v1.00", "true");
        // The page's own mark of a run is the one the check and the start read.
        page->MarkUpgradeRunning();
        upgradeImageList = { "flashing" };
        QTest::mouseClick(updateButton(), Qt::LeftButton);
        emit PostMsg::Instance()->SigCheckUpdate();
        emit PostMsg::Instance()->SigUpdateFrame(true);
        QCOMPARE(upgradeImageList, QList<QByteArray> { "flashing" });
        QVERIFY(!repairDialog->isVisible());
        QCOMPARE(updateButton()->text(), page->upgradeText);
        // The dialog's start does nothing either.
        emit PostMsg::Instance()->SigUpdateStart();
        // These timers would be running had the start been accepted.
        QVERIFY(!page->dongleCheckTimer->isActive());
        QVERIFY(!page->mouseCheckTimer->isActive());
        // Stopping the timers also ends the run mark, which is a global and would otherwise block
        // the tests that follow.
        page->StopUpgradeTimers();
        QVERIFY(!settingsUpgradeRunning);
    }

    // A version report that comes after the window went back to the list, whether it finds
    // an update or not, leaves the dialog there (the list's repair) as it stands.
    void aLateReportLeavesTheListsDialog_data()
    {
        QTest::addColumn<bool>("updateFound");
        QTest::newRow("update found") << true;
        QTest::newRow("none found") << false;
    }
    void aLateReportLeavesTheListsDialog()
    {
        QFETCH(bool, updateFound);
        openWiredMouseWithReceiver();
        writeImages({ "M", "R4" });
        // 0 means the device list is shown, so the repair dialog now belongs to the list and not
        // to this page.
        mainPageActive = 0;
        // The list's repair, telling why it cannot start.
        repairDialog->ResetUi();
        repairDialog->SetMessage(homeText("NotDevice"));
        repairDialog->ShowIdleState();
        repairDialog->show();
        // The text is read back from the dialog itself, so the comparison after the report holds
        // whatever way the dialog words its message.
        const QString shown = dialogMessage();
        emit PostMsg::Instance()->SigUpdateFrame(updateFound);
        QVERIFY2(repairDialog->isVisible(), "the report closed the list's dialog");
        QCOMPARE(dialogMessage(), shown);
        repairDialog->close();
    }
};

// The macro supplies main with the application object that widgets need. The moc output is
// included after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestFormSetting)
#include "tst_formsetting.moc"
