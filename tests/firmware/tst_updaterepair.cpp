// The repair dialog: its looks and buttons, and the repair check against listed devices
// and boot-mode devices.
#include "RepairDialogFixture.h"

#include <QFrame>

// Plays scripted steps on the repair dialog and compares what a user would see or trigger: a
// one-line description of the look, the signals collected in hub, the dialog's geometry, and the
// repair check's answer. The data functions supply rows and the test of the same name plays them,
// so a new case is normally a new row. The check tests also write a failure record, list devices,
// create images and add simulated boot-mode devices before they ask the dialog for its verdict.
// Dialog, record, device lists and simulation are shared state, set up before the action whose
// result is compared.
class TestUpDateRepair : public QObject, RepairDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestCase(this); }
    // Qt Test calls init and cleanup around every data row, not just around a test function, so a
    // row gets its own setUpDialog and tearDownDialog.
    void init() { setUpDialog(); }
    void cleanup() { tearDownDialog(); }

    // The steps are played in order and expected describes the final look only. In "phase 37 0"
    // the first number is the bar value and the second the phase code, so the bar ends at 37.
    void looks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reset") << QStringList { "reset" }
                               << "start Start shown, cancel shown, close shown, msg -, bar hidden 0";
        QTest::newRow("ready") << QStringList { "reset",
            "ready" } << "start Start shown, cancel shown, close shown, msg ReadyUpdate, bar hidden 0";
        QTest::newRow("idle keeps the message") << QStringList { "ready",
            "idle" } << "start OK shown, cancel shown, close shown, msg ReadyUpdate, bar hidden 0";
        QTest::newRow("a refusal is an error")
            << QStringList { "reset", "message", "idle" }
            << "start OK shown, cancel shown, close shown, msg No device red, bar hidden 0";
        // The message says what is going on; the instruction above stays as it is.
        QTest::newRow("running") << QStringList {
            "reset", "running"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 0";
        QTest::newRow("progress 37") << QStringList {
            "reset", "running", "phase 37 0"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 37";
        // A finished run offers OK alone.
        QTest::newRow("failure") << QStringList { "reset", "running", "phase 20 0", "phase 0 1" }
                                 << "start OK shown, cancel hidden disabled, close shown, msg Fail red, bar shown 20";
        // The step passes 0 along with code 2, yet the bar must end at 100: success sets the bar
        // itself instead of taking the value it was sent.
        QTest::newRow("success shows 100") << QStringList { "reset", "running",
            "phase 0 2" } << "start OK shown, cancel hidden disabled, close shown, msg Success green, bar shown 100";
        // No run was started here, so Cancel is hidden but not disabled, and Start stays visible.
        // Only the running look disables Cancel.
        QTest::newRow("phase 3 hides cancel") << QStringList { "reset",
            "phase 0 3" } << "start Start shown, cancel hidden, close shown, msg -, bar hidden 0";
        // Neither the earlier 60 nor the 9 sent with code 4 may remain on the bar. Apart from the
        // value, the running look stays as it was.
        QTest::newRow("phase 4 hides cancel, bar to 0") << QStringList {
            "reset", "running", "phase 60 0", "phase 9 4"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 0";
        // Nothing moved the bar before code 5, so the 50 comes from the code itself. It is the
        // point where the mouse half of a two-image run begins.
        QTest::newRow("mouse run refused at its start") << QStringList { "reset", "running",
            "phase 0 5" } << "start OK shown, cancel hidden disabled, close shown, msg Fail red, bar shown 50";
        // Same look as code 5, except that the bar stands at 0 and not at half way.
        QTest::newRow("repair failure") << QStringList { "reset", "running",
            "phase 0 6" } << "start OK shown, cancel hidden disabled, close shown, msg Fail red, bar shown 0";
        // Nothing of the refused start was flashed, whatever an image before it showed.
        QTest::newRow("record refused at the start")
            << QStringList { "reset", "running", "phase 50 0", "phase 0 7" }
            << "start OK shown, cancel hidden disabled, close shown, msg RecordRefused red, bar shown 0";
        QTest::newRow("repaired, record kept")
            << QStringList { "reset", "running", "phase 0 8" }
            << "start OK shown, cancel hidden disabled, close shown, msg RecordKept green, bar shown 100";
        // The receiver flashed, the mouse not: a result that is not whole.
        QTest::newRow("updated, the receiver's record kept")
            << QStringList { "reset", "running", "phase 0 9" }
            << "start OK shown, cancel hidden disabled, close shown, msg UpdateRecordKept amber, bar shown 100";
        QTest::newRow("updated, its record kept")
            << QStringList { "reset", "running", "phase 0 10" }
            << "start OK shown, cancel hidden disabled, close shown, msg UpdatedRecordKept green, bar shown 100";
        QTest::newRow("repaired the receiver, the mouse left, record kept")
            << QStringList { "reset", "running", "phase 0 11" }
            << "start OK shown, cancel hidden disabled, close shown, msg MouseLeft amber, bar shown 100";
        // Code 11 is the highest one with a look of its own in these rows. A code beyond it must
        // leave the running look untouched, with its buttons still locked.
        QTest::newRow("phase 12 changes nothing")
            << QStringList { "reset", "running", "phase 0 12" }
            << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 0";
        // Repair results use their own numbers: 0 is success and 2 is failure, while among the
        // phase codes 0 is progress and 2 is success. The two cannot be swapped.
        QTest::newRow("repair result: success") << QStringList { "reset",
            "auto 0" } << "start OK shown, cancel hidden, close shown, msg Success green, bar hidden 0";
        QTest::newRow("repair result: failure") << QStringList { "reset",
            "auto 2" } << "start OK shown, cancel hidden, close shown, msg Fail red, bar hidden 0";
        // A repair's progress reaches the bar by its own step, but must give the same look as a
        // phase step with code 0.
        QTest::newRow("repair progress") << QStringList {
            "reset", "running", "progress 42"
        } << "start Start hidden, cancel hidden disabled, close shown disabled, msg Upgrading, bar shown 42";
    }
    // Only the look after the last step is compared. To pin an intermediate look, add a row that
    // ends there.
    void looks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        play(steps);
        QCOMPARE(look(), expected);
    }

    // A result naming the config folder (this test's own, of some 90 characters) grows the
    // dialog by whole lines, the bar and the buttons moved down below the message; the next
    // look that names none stands in the form's size again, and so does the look after it;
    // the next such result grows it as much as the first, not more.
    void aGrownDialogGoesBackToItsSize_data()
    {
        // The one column is the step that follows the long result. The five rows cover looks with
        // and without a message, and both visible and hidden start buttons.
        QTest::addColumn<QString>("next");
        for (const char *next : { "reset", "running", "ready", "idle", "message" })
            QTest::newRow(next) << QString(next);
    }
    // The form's own size is 460 by 289, with the bar at y 200 and the buttons at y 240. All later
    // positions are measured from these numbers.
    void aGrownDialogGoesBackToItsSize()
    {
        QFETCH(QString, next);
        auto *label = child<QLabel>(dialog, "ToolText_2");
        auto *frame = child<QFrame>(dialog, "AutoRepair");
        auto *bar = child<QProgressBar>(dialog, "progressBar_2");
        auto *ok = child<QToolButton>(dialog, "NewHong_2");
        auto *cancel = child<QToolButton>(dialog, "NewHong");
        // Taken before the first step, because the label is one of the widgets that grows and its
        // form geometry could not be read afterwards.
        const QRect labelAt = label->geometry();
        play({ "reset", "running", "phase 0 8" });
        // With a line spacing of 17, for example, two extra lines give 34: the frame is then 323
        // high, the bar sits at 234 and the buttons at 274.
        const int grown = dialog->height() - 289;
        // Without growth the checks below would hold trivially, since 0 is a multiple of any line
        // height. The message is printed to show which text fitted after all.
        QVERIFY2(grown > 0, qPrintable(label->text()));
        QCOMPARE(grown % label->fontMetrics().lineSpacing(), 0);
        QCOMPARE(dialog->width(), 460);
        QCOMPARE(frame->geometry(), QRect(0, 0, 460, 289 + grown));
        QCOMPARE(label->geometry(), labelAt.adjusted(0, 0, 0, grown));
        QCOMPARE(bar->y(), 200 + grown);
        QCOMPARE(ok->y(), 240 + grown);
        QCOMPARE(cancel->y(), 240 + grown);
        QVERIFY(dialog->rect().contains(ok->geometry()));
        // The same line again grows it no more.
        play({ "phase 0 8" });
        // No reset lies between the two results, so the height has to be worked out from the
        // form's size and not from the current, already grown one.
        QCOMPARE(dialog->height(), 289 + grown);

        // The second pass catches a shrink that is applied once too often: taking the growth off
        // again would leave the dialog below 289.
        for (int look = 0; look < 2; ++look) {
            play({ next });
            QCOMPARE(dialog->size(), QSize(460, 289));
            QCOMPARE(frame->geometry(), QRect(0, 0, 460, 289));
            QCOMPARE(label->geometry(), labelAt);
            QCOMPARE(bar->y(), 200);
            QCOMPARE(cancel->y(), 240);
            // The start button back beside Cancel.
            if (next != "running" && next != "message")
                QCOMPARE(ok->pos(), QPoint(90, 240));
        }

        // Growth that added up over results would show here as a height of 289 plus twice the
        // first growth.
        play({ "running", "phase 0 8" });
        QCOMPARE(dialog->height(), 289 + grown);
        QCOMPARE(ok->y(), 240 + grown);
    }

    // A language change reaches the standing instruction at once, the rest at the next look.
    void languageChangeWaitsForTheNextLook()
    {
        dialog->ResetUi();
        dialog->ShowReadyState();
        // The comparison follows without a return to the event loop, so the instruction has to
        // change while the signal is being emitted.
        emit PostMsg::Instance()->SigAllLanguage(2);
        QCOMPARE(
            child<QLabel>(dialog, "ToolText")->text(), languageText(LanguageTables::home, "WarnUpdate", 2));
        // The message still reads in language 0, because it was set by ShowReadyState before the
        // change and is only looked up again by the next call.
        QCOMPARE(message(), languageText(LanguageTables::home, "ReadyUpdate", 0));
        dialog->ShowReadyState();
        QCOMPARE(message(), languageText(LanguageTables::home, "ReadyUpdate", 2));
        // Makes sure the two languages really differ for this key; with equal texts the
        // comparisons above would prove nothing.
        QVERIFY(message() != languageText(LanguageTables::home, "ReadyUpdate", 0));
        // PostMsg is one shared instance, so language 0 is announced again for the tests that
        // follow.
        emit PostMsg::Instance()->SigAllLanguage(0);
    }

    // The action is either a key, Return or Escape, or the object name of the button to click.
    // mainPage is the page shown in the main window, which decides the signal sent after a run
    // that ended below 100 %.
    void buttons_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("mainPage");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<bool>("closes");
        // Page 0 here and page 1 in the next row give the same signal: once the bar stands at 100
        // the page no longer matters.
        QTest::newRow("OK at 100 %") << QStringList { "reset", "running", "phase 0 2" } << 0 << "NewHong_2"
                                     << QStringList { "SigSetNewVer()" } << true;
        QTest::newRow("close at 100 %") << QStringList { "reset", "running", "phase 0 2" } << 1
                                        << "CloseButton" << QStringList { "SigSetNewVer()" } << true;
        QTest::newRow("OK below 100 %, configuration window shown")
            << QStringList { "reset", "running", "phase 0 5" } << 1 << "NewHong_2"
            << QStringList { "SigChangeMainDialog(0)" } << true;
        QTest::newRow("close below 100 %, device list shown")
            << QStringList { "reset", "running", "phase 0 6" } << 0 << "CloseButton" << QStringList() << true;
        // The bar is below 100 and page 1 is shown, but no signal may go out: the page change
        // belongs to the end of a run, and none was started since the reset.
        QTest::newRow("no run since the reset only closes")
            << QStringList { "reset" } << 1 << "NewHong" << QStringList() << true;
        QTest::newRow("Return in the ready look on the settings page starts its run")
            << QStringList { "reset", "ready" } << 1 << "Return" << QStringList { "SigUpdateStart()" }
            << false;
        QTest::newRow("Escape in the ready look cancels")
            << QStringList { "reset", "ready" } << 1 << "Escape" << QStringList() << true;
        // In this look the same button reads OK, so Return must close the dialog and not start a
        // run as it does in the ready look.
        QTest::newRow("Return on OK closes")
            << QStringList { "ready", "idle" } << 1 << "Return" << QStringList() << true;
        // Page 1 below 100 % would otherwise ask for the page change, as in the row with code 5.
        // With progress seen, closing is all that happens.
        QTest::newRow("OK ends a failed repair while progress is seen")
            << QStringList { "reset", "running", "seen", "phase 0 6" } << 1 << "NewHong_2" << QStringList()
            << true;
        // Even a finished run at 100 % gives neither a signal nor a close here, unlike the same
        // steps without "seen".
        QTest::newRow("nothing closes while progress is seen")
            << QStringList { "reset", "running", "seen", "phase 0 2" } << 1 << "CloseButton" << QStringList()
            << false;
        // Every way out of an ending answers it: Escape as OK.
        QTest::newRow("Escape at 100 %") << QStringList { "reset", "running", "phase 0 2" } << 1 << "Escape"
                                         << QStringList { "SigSetNewVer()" } << true;
        QTest::newRow("Escape below 100 %, configuration window shown")
            << QStringList { "reset", "running", "phase 0 5" } << 1 << "Escape"
            << QStringList { "SigChangeMainDialog(0)" } << true;
        // Two separate conditions lock Escape: a running repair, and in the next row a run of the
        // settings page. Both need their own row.
        QTest::newRow("Escape does nothing while a repair runs")
            << QStringList { "reset", "running", "repairing" } << 0 << "Escape" << QStringList() << false;
        QTest::newRow("Escape does nothing while the settings page flashes")
            << QStringList { "reset", "running", "settings run" } << 1 << "Escape" << QStringList() << false;
    }
    void buttons()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, mainPage);
        QFETCH(QString, action);
        QFETCH(QStringList, emitted);
        QFETCH(bool, closes);
        dialog->show();
        dialog->activateWindow();
        // Key shortcuts only reach an active window, so the rows with Return and Escape depend on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        play(steps);
        mainPageActive = mainPage;
        // Cleared after the steps, which may emit signals themselves, so that only the signals of
        // the action are compared.
        hub.clear();
        if (action == "Return")
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (action == "Escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(button(qPrintable(action)), Qt::LeftButton);
        // A shortcut clicks its button a moment later.
        QTest::qWait(250);
        // The whole list is compared, so an extra or repeated signal fails the row just as a
        // missing one does.
        QCOMPARE(hub, emitted);
        QCOMPARE(dialog->isVisible(), !closes);
    }

    // Each row: the record, the listed devices, the images in bin and the devices in boot
    // mode waiting for the failed image; the answer and the message.
    void check_data()
    {
        // A record holds image type, receiver class, CID and MID: "211,4,23,4" is a failed class 4
        // receiver of the model with MID 4, and 210 in front means the mouse. In the device column
        // W4 is a wired mouse with MID 4 and R4/2 a receiver with MID 4 and class 2.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<int>("bootDevices");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QString>("messageKey");

        const QStringList both { "M", "R4" };
        // Everything a repair needs is present except the fourth field. An incomplete record
        // leaves the message empty and the button at Start.
        QTest::newRow("three parts: nothing changes")
            << "211,4,23" << QStringList { "W4" } << both << 1 << false << QString();
        QTest::newRow("receiver failed, nothing listed")
            << "211,4,23,4" << QStringList() << both << 1 << false << "NoUSB";
        QTest::newRow("mouse failed, nothing listed")
            << "210,4,23,4" << QStringList() << both << 1 << false << "NoRecieve";
        // With nothing listed the record's type alone picks the message: 211 gives NoUSB, 210
        // NoRecieve and any type like this one NotDevice.
        QTest::newRow("unknown type, nothing listed")
            << "212,4,23,4" << QStringList() << both << 1 << false << "NotDevice";
        QTest::newRow("two wired mice")
            << "211,4,23,4" << QStringList { "W4", "W4" } << both << 1 << false << "MultiMouse";
        QTest::newRow("two receivers")
            << "211,4,23,4" << QStringList { "R4/4", "R4/4" } << both << 1 << false << "MultiDongle";
        // Only one wired mouse is listed, but its MID 5 differs from the record's 4, and that is
        // answered like two mice.
        QTest::newRow("mouse failed, wired mouse of another model")
            << "210,4,23,4" << QStringList { "R4/4", "W5" } << both << 1 << false << "MultiMouse";
        QTest::newRow("receiver failed, receiver of another model")
            << "211,4,23,4" << QStringList { "W4", "R5/4" } << both << 1 << false << "MultiDongle";
        // The list is not empty, but a failed receiver needs the wired mouse listed first, so a
        // receiver alone counts as nothing found.
        QTest::newRow("receiver failed, receiver listed first")
            << "211,4,23,4" << QStringList { "R4/4" } << both << 1 << false << "NoUSB";
        QTest::newRow("mouse failed, wired mouse listed first")
            << "210,4,23,4" << QStringList { "W4" } << both << 1 << false << "NoRecieve";
        // The listed mouse has the record's MID 99, so the device checks have nothing to object
        // to, and the missing model is what ends the check.
        QTest::newRow("no model has the MID")
            << "211,4,23,99" << QStringList { "W99" } << both << 1 << false << "ErrorFile";
        QTest::newRow("no image of the failed receiver")
            << "211,4,23,4" << QStringList { "W4" } << QStringList { "M" } << 1 << false << "ErrorFile";
        QTest::newRow("image of another receiver class only")
            << "211,4,23,4" << QStringList { "W4" } << QStringList { "M", "R2" } << 1 << false << "ErrorFile";
        QTest::newRow("nothing in boot mode")
            << "211,4,23,4" << QStringList { "W4" } << both << 0 << false << "NotDevice";
        QTest::newRow("two in boot mode")
            << "211,4,23,4" << QStringList { "W4" } << both << 2 << false << "SameDevice";
        // Boot-mode devices and listed receivers of the failed class count together: 1 + 1 makes
        // two possible targets, so the check refuses. In the next row the listed receiver has
        // class 2 and is left out, which leaves one.
        QTest::newRow("one in boot mode and a listed receiver of the class")
            << "211,4,23,4" << QStringList { "W4", "R4/4" } << both << 1 << false << "SameDevice";
        QTest::newRow("a listed receiver of another class is no target")
            << "211,4,23,4" << QStringList { "W4", "R4/2" } << both << 1 << true << "ReadyUpdate";
        QTest::newRow("a listed receiver of the class is the target")
            << "211,4,23,4" << QStringList { "W4", "R4/4" } << both << 0 << true << "ReadyUpdate";
        QTest::newRow("receiver record ready")
            << "211,4,23,4" << QStringList { "W4" } << both << 1 << true << "ReadyUpdate";
        // The receiver's image is absent on purpose: a mouse repair needs only the mouse image.
        QTest::newRow("mouse record ready")
            << "210,4,23,4" << QStringList { "R4/4" } << QStringList { "M" } << 1 << true << "ReadyUpdate";
    }
    void check()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, devices);
        QFETCH(QStringList, images);
        QFETCH(int, bootDevices);
        QFETCH(bool, ready);
        QFETCH(QString, messageKey);

        openFirmwareRecord(QString());
        openFirmwareRegistry()->setValue("UpdateFailInfo", record);
        for (const QString &d : devices)
            selectionDeviceList << listed(d);
        selectionDeviceMirror = selectionDeviceList;
        writeImages(images);
        // Any record not starting with 210, the one with type 212 included, gets boot devices of
        // type 211.
        const int bootType = record.startsWith("210") ? 210 : 211;
        for (int i = 0; i < bootDevices; ++i)
            SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, bootType);
        // Reset after the devices are added, so that the counts below contain only calls made by
        // the check.
        SimulationControl::resetCallCounts();

        dialog->ResetUi();
        emit PostMsg::Instance()->SigRepairCheckUpdate();
        QCOMPARE(message(), messageKey.isEmpty() ? QString() : homeText(qPrintable(messageKey)));
        // A key without a text would give an empty string on both sides of the comparison above
        // and pass. This line catches that.
        QVERIFY(!message().isEmpty() || messageKey.isEmpty());
        // The condition groups as ready or no message: both keep Start on the button, and a
        // refusal turns it into OK.
        const QString startKey = ready || messageKey.isEmpty() ? "Start" : "OK";
        QVERIFY2(look().startsWith("start " + startKey + " shown"), qPrintable(look()));
        if (ready || messageKey == "ErrorFile")
            QCOMPARE(dialog->check.imageReady, ready);
        // The check only reads the record. It has to survive, or a later attempt would no longer
        // know what to repair.
        QCOMPARE(openFirmwareRegistry()->value("UpdateFailInfo"), record);
        // The boot-mode query is only made with an image to ask about.
        if (messageKey == "ErrorFile" || SimulationControl::callCount("UsbUpgradeC_FindBootDevices") > 0)
            QCOMPARE(SimulationControl::callCount("UsbUpgradeC_FindBootDevices"),
                messageKey == "ErrorFile" ? 0 : 1);
        // The row is found by its tag, so renaming it in check_data would silently skip these
        // comparisons.
        if (QTest::currentDataTag() == QLatin1String("receiver record ready")) {
            QCOMPARE(repairPlan, 2);
            QCOMPARE(repairLastStage, 0);
            QCOMPARE(dialog->check.driveGroup, QString("Drive1"));
            QCOMPARE(dialog->check.receiverModel, drive1("D4M"));
        }
        // The mouse record gives plan 1 and last stage 1, against plan 2 and last stage 0 for the
        // receiver record.
        if (QTest::currentDataTag() == QLatin1String("mouse record ready")) {
            QCOMPARE(repairPlan, 1);
            QCOMPARE(repairLastStage, 1);
        }
    }

    // A later check starts from nothing: a record of a model no group has gets no image
    // of the model an earlier check found.
    void laterCheckForgetsTheEarlierModel()
    {
        openFirmwareRecord("211,4,23,4");
        selectionDeviceList << listed("W4");
        writeImages({ "M", "R4" });
        SimulationControl::addDevice(Kind::Boot, QString(), 4, 1, 211);
        // This first check must succeed, since it is what fills in the model and the image that
        // the second one has to forget.
        QVERIFY(dialog->CheckFailedUpgrade());
        // Images and the boot-mode device stay as they were. Only the record and the listed mouse
        // change, so anything found now could only be left over from the first check.
        openFirmwareRegistry()->setValue("UpdateFailInfo", "211,2,23,99");
        selectionDeviceList = { listed("W99") };
        QVERIFY(!dialog->CheckFailedUpgrade());
        QCOMPARE(message(), homeText("ErrorFile"));
        QCOMPARE(dialog->check.driveGroup, QString());
        QCOMPARE(dialog->check.receiverModel, QString());
        QVERIFY(!dialog->check.imageReady);
        // Its start button cannot flash anything either.
        dialog->ResetUi();
        SimulationControl::resetCallCounts();
        // After ResetUi the button is the start button again, so this click asks for a run and not
        // for a close.
        QTest::mouseClick(button("NewHong_2"), Qt::LeftButton);
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        QVERIFY(!repairRunning);
    }
};

QTEST_MAIN(TestUpDateRepair)
#include "tst_updaterepair.moc"
