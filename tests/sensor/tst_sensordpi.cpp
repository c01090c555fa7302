// The DPI stage editor: its row of stages, the marker, the defaults from the device
// table, and stage colours written to the simulated mouse.
#include "ImageFixtures.h"
#include "PanelMouse.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/common/MyConmboBox.h"
#include "widgets/platform/DialogSeam.h"
#include "widgets/sensor/SensorDPI.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace
{
const QString MouseId = QStringLiteral("m1");
// Object names of the stage buttons in stage order, index 0 to 7. The swatch under each button has
// the same name with an "A" added.
const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };

// Reads what the simulated mouse holds, not the program's own copy in flashDataMap, so a test can
// compare the two. A failure aborts the run through qFatal, because QVERIFY cannot be used in a
// function that returns a value.
FlashDataMap storedImage()
{
    FlashDataMap image;
    if (!SimulationControl::storedImage(MouseId.toLatin1(), &image))
        qFatal("the simulated mouse has no image");
    return image;
}
} // namespace

// Each test gets a new editor and a mouse that holds a known image. The helpers find the child
// widgets by object name and read colours and frames from rendered pixels, so the checks cover
// what is painted as well as what the editor stores. Stage indexes run from 0 to 7, except in
// MoveMarker, which counts from 1.
class TestSensorDPI : public QObject
{
    Q_OBJECT

    PanelMouse mouse;
    SensorDPI *editor = nullptr;

    // Looked up again on every call. A name that matches no child gives null, which the callers do
    // not check.
    QToolButton *stage(int i) const { return editor->findChild<QToolButton *>(StageNames[i]); }
    QToolButton *swatch(int i) const
    {
        return editor->findChild<QToolButton *>(QString(StageNames[i]) + "A");
    }
    // What the user sees of a swatch: the colour in its middle, and whether the large
    // white frame of the selected stage is drawn around it.
    QImage swatchPicture(int i) const { return swatch(i)->grab().toImage(); }
    QColor shownColour(int i) const
    {
        // grab() renders the swatch even when the editor is not on screen, so a test can read
        // colours without calling show(). The middle pixel lies clear of the frame.
        return swatchPicture(i).pixelColor(swatch(i)->width() / 2, swatch(i)->height() / 2);
    }
    bool largeFrame(int i) const
    {
        // Samples the middle of the top pixel row: it is white only when the large frame is drawn,
        // so a swatch colour that is itself white would make this test meaningless.
        return swatchPicture(i).pixelColor(swatch(i)->width() / 2, 0) == QColor(Qt::white);
    }
    static QColor colourOf(const QString &triple)
    {
        // Splits "R,G,B" as StageColor returns it. A missing part reads as 0, so a short text
        // gives a darker colour instead of an out-of-range access.
        const QStringList parts = triple.split(',');
        return QColor(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt());
    }
    QSlider *slider() const { return editor->findChild<QSlider *>("horizontalSliderC"); }
    QSpinBox *spin() const { return editor->findChild<QSpinBox *>("spinBoxA"); }
    QLabel *marker() const { return editor->findChild<QLabel *>("label_8"); }
    MyConmboBox *count() const { return editor->findChild<MyConmboBox *>("ChooseEvent"); }

    // Needs eight texts, since at(i) does not accept an index beyond the end of the list.
    void setTexts(const QStringList &texts)
    {
        for (int i = 0; i < 8; ++i)
            editor->SetStageText(i, texts.at(i));
    }

private slots:
    // Runs once, before the first init(), which needs the receiver path of the started mouse.
    void initTestCase() { QVERIFY(mouse.start()); }

    void init()
    {
        // Some tests take the mouse offline, so it is put back online before the image is written
        // to it.
        SimulationControl::setOnline(MouseId.toLatin1(), true);
        // The reset comes before the assignments below, so that it cannot undo them.
        ResetGlobals();
        devicePath = mouse.receiverPath;
        flashDataMap = storablePatternImage();
        // Puts the mouse and flashDataMap on the same image, so a later difference can only come
        // from the test itself.
        QVERIFY(ProtocolDataUpdate(&flashDataMap));
        // The write above is a counted call. Clearing the counts here lets cancelledColorDialog
        // expect exactly one write.
        SimulationControl::resetCallCounts();
        uiInputEnabled = true;
        editor = new SensorDPI;
        editor->SetDPIMinimum(50);
        editor->SetDPIMaximum(26000);
    }

    void cleanup()
    {
        // Qt Test runs this after every data row, also when a check failed. The editor has no
        // parent, so nothing else deletes it.
        delete editor;
        editor = nullptr;
    }

    // Before any fill: default colours, stage 1 current, the marker where the form puts it.
    void construction()
    {
        QCOMPARE(editor->CurrentStage(), 1);
        QCOMPARE(editor->Count(), 1);
        QCOMPARE(marker()->geometry(), QRect(103, 154, 30, 30));
        QCOMPARE(editor->StageColor(0), QString("255,0,0"));
        QCOMPARE(editor->StageColor(7), QString("0,212,252"));
        for (int i = 0; i < 8; ++i) {
            QVERIFY(!stage(i)->isHidden() && !swatch(i)->isHidden());
            QVERIFY(!stage(i)->isChecked());
            // Unselected buttons stand 91 pixels apart, so the last one starts at 15 + 91 * 7 =
            // 652. The swatches use the same step from 17.
            QCOMPARE(stage(i)->geometry(), QRect(15 + 91 * i, 99, 54, 56));
            QCOMPARE(swatch(i)->geometry(), QRect(17 + 91 * i, 141, 50, 12));
        }
        QCOMPARE(slider()->maximum(), 26000);
        QVERIFY(!slider()->hasTracking());
        QVERIFY(spin()->isReadOnly());
    }

    void showSelectedStage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QRect>("swatchRect");
        QTest::addColumn<QPoint>("markerAt");
        // A selected button grows by 7 pixels on each side: 15 - 7 = 8, 99 - 7 = 92, 54 + 14 = 68
        // and 56 + 14 = 70. Its swatch moves 8 left and 6 down and becomes 66 x 14.
        QTest::newRow("stage 0") << 0 << QRect(8, 92, 68, 70) << QRect(9, 147, 66, 14) << QPoint(27, 154);
        // The marker positions are listed and not computed, because they do not follow the 91
        // pixel step exactly: 27 + 91 * 5 is 482, but stage 5 has 483. Stage 7 does match, with 27
        // + 91 * 7 = 664.
        QTest::newRow("stage 5") << 5 << QRect(463, 92, 68, 70) << QRect(464, 147, 66, 14)
                                 << QPoint(483, 154);
        QTest::newRow("stage 7") << 7 << QRect(645, 92, 68, 70) << QRect(646, 147, 66, 14)
                                 << QPoint(664, 154);
    }

    // The row shows the stage; the slider takes its DPI without its value slot running,
    // so the DPI can never be written to the stage checked before.
    void showSelectedStage()
    {
        QFETCH(int, index);
        QFETCH(QRect, button);
        QFETCH(QRect, swatchRect);
        QFETCH(QPoint, markerAt);
        setTexts({ "400", "800", "1600", "3200", "6400", "12800", "16000", "26000" });
        // Stage 3 is selected first so that there is an old selection to undo. It is in none of
        // the data rows, so the next call is always a real change.
        editor->ShowSelectedStage(3);
        QSignalSpy valueChanges(slider(), &QSlider::valueChanged);
        // Watches the stage that loses its check mark: it must be unchecked without a toggled
        // signal. Both spies start after the first selection and so see only the second.
        QSignalSpy toggles(stage(3), &QToolButton::toggled);

        editor->ShowSelectedStage(index);

        QCOMPARE(stage(index)->geometry(), button);
        QCOMPARE(swatch(index)->geometry(), swatchRect);
        QCOMPARE(marker()->pos(), markerAt);
        QVERIFY(stage(index)->isChecked() && swatch(index)->isChecked());
        QVERIFY(stage(index)->styleSheet().contains("MaxA.png"));
        QVERIFY(largeFrame(index));
        for (int i = 0; i < 8; ++i) {
            if (i == index)
                continue;
            QVERIFY(!stage(i)->isChecked() && !swatch(i)->isChecked());
            QCOMPARE(stage(i)->geometry(), QRect(15 + 91 * i, 99, 54, 56));
            QCOMPARE(swatch(i)->geometry(), QRect(17 + 91 * i, 141, 50, 12));
            QVERIFY(!largeFrame(i));
            QVERIFY(stage(i)->styleSheet().contains("MinA.png"));
        }
        // The expected DPI is read from the button after the call, so this also shows that the
        // slider and spin box agree with the text on display.
        const int dpi = stage(index)->text().toInt();
        QCOMPARE(slider()->value(), dpi);
        QCOMPARE(spin()->value(), dpi);
        QCOMPARE(valueChanges.count(), 0);
        QCOMPARE(toggles.count(), 0);
        // The signals must be free again afterwards, or later moves of the slider by the user
        // would go unnoticed.
        QVERIFY(!slider()->signalsBlocked() && !stage(index)->signalsBlocked());
        // The stage left behind keeps its own DPI and does not receive that of the new one.
        QCOMPARE(stage(3)->text(), QString("3200"));
    }

    // A stage without a DPI shows the slider's lowest value, on the slider and the stage.
    void showSelectedStageEmptyText()
    {
        // Differs from the 50 set in init(), so the result shows that the current minimum is used.
        editor->SetDPIMinimum(100);
        editor->SetStageText(2, QString());
        editor->ShowSelectedStage(2);
        QCOMPARE(slider()->value(), 100);
        QCOMPARE(spin()->value(), 100);
        QCOMPARE(stage(2)->text(), QString("100"));
    }

    void showSelectedStageOutside()
    {
        editor->ShowSelectedStage(4);
        const QPoint markerAt = marker()->pos();
        // Blocked on purpose: the check after the loop expects the signals to be free again even
        // though both indexes are rejected.
        editor->BlockSliderSignals(true);
        for (int index : { -1, 8 }) {
            editor->ShowSelectedStage(index);
            QVERIFY(stage(4)->isChecked());
            QCOMPARE(marker()->pos(), markerAt);
            // Stage 4 normally starts at 15 + 91 * 4 = 379. It must keep its enlarged shape, 7
            // pixels further left.
            QCOMPARE(stage(4)->geometry(), QRect(379 - 7, 92, 68, 70));
        }
        QVERIFY(!slider()->signalsBlocked() && !swatch(7)->signalsBlocked());
    }

    void updateStageStyle()
    {
        // Gives stage 6 the large swatch, so the next call has one to shrink.
        editor->ShowSelectedStage(6);
        editor->UpdateStageStyle(3);
        QVERIFY(largeFrame(3));
        // The swatch gets the large frame but keeps the small size: 17 + 91 * 3 = 290. Only
        // ShowSelectedStage enlarges it.
        QCOMPARE(swatch(3)->geometry(), QRect(290, 141, 50, 12));
        for (int i : { 0, 6, 7 }) {
            QCOMPARE(swatch(i)->geometry(), QRect(17 + 91 * i, 141, 50, 12));
            QVERIFY(!largeFrame(i));
        }
        // A device byte beyond the eight stages changes nothing.
        const QImage before = swatchPicture(3);
        for (int index : { 8, 255, -1 })
            editor->UpdateStageStyle(index);
        QCOMPARE(swatchPicture(3), before);

        editor->ShowSelectedStage(2);
        const QRect kept = swatch(2)->geometry();
        const QImage keptPicture = swatchPicture(2);
        // Moves one swatch out of place, so that its return to 17 + 91 * 5 = 472 proves it was
        // reset, while swatch 2 must stay untouched.
        swatch(5)->setGeometry(0, 0, 10, 10);
        editor->ResetOtherSwatches(2);
        QCOMPARE(swatch(5)->geometry(), QRect(472, 141, 50, 12));
        QVERIFY(!largeFrame(5));
        QCOMPARE(swatch(2)->geometry(), kept);
        QCOMPARE(swatchPicture(2), keptPicture);
        swatch(5)->setGeometry(0, 0, 10, 10);
        // With an index outside the row no swatch is reset, so swatch 5 stays where the test put
        // it.
        editor->ResetOtherSwatches(8);
        QCOMPARE(swatch(5)->geometry(), QRect(0, 0, 10, 10));
    }

    void loadDefaults_data()
    {
        QTest::addColumn<int>("colorItems");
        QTest::addColumn<int>("gradeItems");
        QTest::addColumn<int>("coloured"); // stages that take a colour from the list
        // Three items make one colour, so two items colour no stage.
        QTest::newRow("2 colour items") << 2 << 8 << 0;
        QTest::newRow("9 colour items") << 9 << 8 << 3;
        // The tenth item starts a triple that is not complete and is dropped: 10 / 3 gives 3
        // stages.
        QTest::newRow("10 colour items") << 10 << 8 << 3;
        QTest::newRow("24 colour items") << 24 << 8 << 8;
        // Ten full triples, of which the first eight are used.
        QTest::newRow("30 colour items") << 30 << 8 << 8;
        // Too few grades leave the stage texts alone, but the colours are still taken.
        QTest::newRow("7 grades") << 24 << 7 << 8;
    }

    // Whole colour triples only, at most eight; eight grades or none.
    void loadDefaults()
    {
        QFETCH(int, colorItems);
        QFETCH(int, gradeItems);
        QFETCH(int, coloured);
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        {
            // The inner block ends the life of this QSettings, which writes the file before
            // ConfigIni opens it.
            QSettings ini(path, QSettings::IniFormat);
            QStringList colors;
            // The items count up from 10, so stage 0 gets "10,11,12" and stage 1 gets "13,14,15".
            // A shifted or mixed triple would show.
            for (int i = 0; i < colorItems; ++i)
                colors << QString::number(i + 10);
            QStringList grades;
            for (int i = 0; i < gradeItems; ++i)
                grades << QString::number(1000 * (i + 1));
            ini.setValue("Drive2/DPIColor", colors);
            ini.setValue("Drive2/DPIGrade", grades);
        }
        ConfigIni store(path);
        ConfigIni::ReplaceInstance(&store);
        // The index counts from 0 and the group names from 1, so index 1 reads "Drive2".
        currentDevice.driveIndex = 1;
        const QString defaultColors[8] = { "255,0,0", "0,0,255", "0,255,0", "255,255,0", "0,255,255",
            "255,0,255", "159,0,0", "0,212,252" };
        // Leaves an enlarged swatch behind, to see whether loading the defaults shrinks it.
        editor->ShowSelectedStage(4);

        editor->LoadDefaults();
        // Undone before the checks, because a failed QCOMPARE returns at once and would leave the
        // instance pointing at the destroyed local store.
        ConfigIni::ReplaceInstance(nullptr);

        for (int i = 0; i < 8; ++i) {
            const QString expected = i < coloured
                ? QString("%1,%2,%3").arg(10 + 3 * i).arg(11 + 3 * i).arg(12 + 3 * i)
                : defaultColors[i];
            QCOMPARE(editor->StageColor(i), expected);
            if (gradeItems >= 8) {
                QCOMPARE(stage(i)->text(), QString::number(1000 * (i + 1)));
                QCOMPARE(swatch(i)->geometry(), QRect(17 + 91 * i, 141, 50, 12));
                QCOMPARE(shownColour(i), colourOf(expected));
                QVERIFY(!largeFrame(i));
            } else {
                QVERIFY(stage(i)->text() != QString::number(1000 * (i + 1)));
            }
        }
        // Without a usable grade list the row is not redrawn, so swatch 4 is still enlarged at 381
        // - 8 = 373.
        if (gradeItems < 8)
            QCOMPARE(swatch(4)->geometry(), QRect(381 - 8, 147, 66, 14));
        QCOMPARE(editor->CurrentStage(), 1);
    }

    // A picture of the editor as the default mouse fills it, for people reviewing a change.
    void picture()
    {
        currentDevice.driveIndex = 0;
        editor->LoadDefaults();
        for (int i = 0; i < 8; ++i)
            editor->InsertCountItem(i, QString::number(i + 1));
        editor->SetCountIndex(5);
        editor->SetStageCount(5);
        // MoveMarker counts from 1 and SetCurrentStage from 0, so both calls mean the third stage.
        editor->MoveMarker(3);
        editor->SetCurrentStage(2);
        editor->resize(728, 194);
        const QString folder = AppDir() + "/../screenshots";
        QDir().mkpath(folder);
        // Only the saving is checked. The look of the picture is left to the reader.
        QVERIFY(editor->grab().save(folder + "/dpi-editor.png"));
    }

    void setCurrentStage()
    {
        setTexts({ "400", "800", "1600", "3200", "6400", "12800", "16000", "26000" });
        QSignalSpy announced(PostMsg::Instance(), &PostMsg::SigAddSensor);
        QSignalSpy valueChanges(slider(), &QSlider::valueChanged);

        editor->SetCurrentStage(6);

        QCOMPARE(announced.count(), 1);
        // The signal carries the DPI on the button of stage 6, not the stage index.
        QCOMPARE(announced.at(0).at(0).toInt(), 16000);
        QCOMPARE(slider()->value(), 16000);
        QCOMPARE(valueChanges.count(), 0);
        QVERIFY(largeFrame(6));
        for (int i = 0; i < 6; ++i)
            QVERIFY(!largeFrame(i));

        // Indexes on both sides of the row are ignored: no second signal is sent and stage 6 stays
        // checked.
        editor->SetCurrentStage(8);
        editor->SetCurrentStage(-1);
        QCOMPARE(announced.count(), 1);
        QVERIFY(stage(6)->isChecked());
    }

    // Device bytes outside the eight stages leave the count, the stage and the marker.
    void stageAndCountIndexes()
    {
        editor->MoveMarker(1);
        QCOMPARE(marker()->pos(), QPoint(27, 154));
        // MoveMarker(1) means the first stage, which CurrentStage reports as 0.
        QCOMPARE(editor->CurrentStage(), 0);
        editor->MoveMarker(8);
        QCOMPARE(marker()->pos(), QPoint(664, 154));
        QCOMPARE(editor->CurrentStage(), 7);
        for (int n : { 0, 9, 10, -3 })
            editor->MoveMarker(n);
        editor->SetCurrentIndex(9);
        QCOMPARE(marker()->pos(), QPoint(664, 154));
        QCOMPARE(editor->CurrentStage(), 7);

        editor->SetCount(4);
        // Counts below 1 and above 8 are ignored, so the 4 set before remains.
        editor->SetCount(0);
        editor->SetCount(9);
        QCOMPARE(editor->Count(), 4);

        // The argument is the index of the last visible stage, not a number of stages: 0 shows one
        // stage and 7 shows all eight.
        editor->SetStageCount(0);
        QVERIFY(!stage(0)->isHidden() && !swatch(0)->isHidden());
        for (int i = 1; i < 8; ++i)
            QVERIFY(stage(i)->isHidden() && swatch(i)->isHidden());
        // A hidden button keeps its place in a layout, while a hidden swatch gives its place up.
        QVERIFY(stage(5)->sizePolicy().retainSizeWhenHidden());
        QVERIFY(!swatch(5)->sizePolicy().retainSizeWhenHidden());
        editor->SetStageCount(8);
        // 8 is rejected, so stage 7 is still hidden from the call with 0.
        QVERIFY(stage(7)->isHidden());
        editor->SetStageCount(7);
        for (int i = 0; i < 8; ++i)
            QVERIFY(!stage(i)->isHidden() && !swatch(i)->isHidden());

        // Blocked first to show that ClearCount leaves the signals of the box free.
        count()->blockSignals(true);
        editor->ClearCount();
        QVERIFY(!count()->signalsBlocked());
        for (int i = 0; i < 8; ++i)
            editor->InsertCountItem(i, QString::number(i + 1));
        editor->SetCountIndex(2);
        // There are eight items, so 8 is one past the end and the choice stays at 2.
        editor->SetCountIndex(8);
        QCOMPARE(count()->currentIndex(), 2);
    }

    void setStageColor_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        // Each pair of digits is one part of the colour: 0a is 10, 0b is 11 and 0c is 12.
        QTest::newRow("hex pairs") << 2 << "#0a0b0c"
                                   << "10,11,12";
        QTest::newRow("upper and lower case") << 0 << "#FF8000"
                                              << "255,128,0";
        // A pair with any character that is not a hexadecimal digit counts as 0 as a whole, so
        // "g1" does not become 1.
        QTest::newRow("not hexadecimal") << 1 << "#zz00g1"
                                         << "0,0,0";
        // Pairs that are absent count as 0, and 12 in hexadecimal is 18.
        QTest::newRow("short text") << 3 << "#12"
                                    << "18,0,0";
        QTest::newRow("stage 9") << 9 << "#010203"
                                 << "";
    }

    void setStageColor()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, color);
        editor->SetStageColor(index, text);
        QCOMPARE(editor->StageColor(index), color);
        // Not shown until the swatch is refreshed.
        if (index >= 0 && index < 8) {
            // SetStageColor changes only the stored colour. A caller that wants it on screen must
            // call RefreshSwatch afterwards.
            QVERIFY(shownColour(index) != colourOf(color));
            editor->RefreshSwatch(index);
            QCOMPARE(shownColour(index), colourOf(color));
        }
    }

    void setColor_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("notices");
        QTest::newRow("online") << "online" << true << true << 0;
        QTest::newRow("offline") << "offline" << false << false << 1;
        QTest::newRow("send refused") << "refused" << false << false << 1;
        // While the page is being filled the colour is shown but not sent, and this is not
        // reported as an offline mouse.
        QTest::newRow("page filling") << "filling" << false << true << 0;
        QTest::newRow("no swatch checked") << "unchecked" << false << false << 0;
    }

    // The colour chosen for the checked swatch reaches the mouse as R, G, B of its
    // stage; when the mouse does not take it, the swatch keeps the old colour.
    void setColor()
    {
        QFETCH(QString, situation);
        QFETCH(bool, written);
        QFETCH(bool, shown);
        QFETCH(int, notices);
        editor->show();
        if (situation != "unchecked")
            QTest::mouseClick(swatch(3), Qt::LeftButton);
        QCOMPARE(swatch(3)->isChecked(), situation != "unchecked");
        if (situation == "offline")
            SimulationControl::setOnline(MouseId.toLatin1(), false);
        // Set after the click above, because selecting a stage writes to the mouse too and would
        // use up the planned failure.
        if (situation == "refused")
            SimulationControl::failNextSend();
        sensorPageLoading = situation == "filling";
        // Taken after the click, so that the stage selection is already in the image and only the
        // colour can make a difference.
        const FlashDataMap before = storedImage();
        const QImage oldPicture = swatchPicture(3);
        QSignalSpy offline(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);

        // The answer must be in place before ShowColorDialog runs, since that call asks for it.
        answerNextColorDialog(QColor(5, 128, 250));
        editor->ShowColorDialog();
        // Cleared before the checks, which return early on failure and would leave the flag set.
        sensorPageLoading = false;

        FlashDataMap expected = before;
        if (written) {
            // The colour of stage 3 occupies bytes 57 to 59, as red, green and blue. The
            // comparison covers the whole image, so a change to any other byte fails too.
            expected.bytes()[57] = 5;
            expected.bytes()[58] = 128;
            expected.bytes()[59] = 250;
        }
        QCOMPARE(bytesOf(storedImage()), bytesOf(expected));
        // The program's own copy must match the mouse in every case, so a refused or unsent colour
        // may not stay in it.
        QCOMPARE(bytesOf(flashDataMap), bytesOf(expected));
        QCOMPARE(editor->StageColor(3), shown ? QString("5,128,250") : QString("255,255,0"));
        if (shown) {
            QCOMPARE(shownColour(3), QColor(5, 128, 250));
            QVERIFY(largeFrame(3));
        } else if (situation != "refused") {
            QCOMPARE(swatchPicture(3), oldPicture);
        } else {
            // After a refused send only the colour in the middle is compared, not the whole
            // picture as in the other cases.
            QCOMPARE(shownColour(3), QColor(255, 255, 0));
        }
        QCOMPARE(offline.count(), notices);
    }

    void cancelledColorDialog()
    {
        // The click selects stage 1 (one write) and opens the dialog, which is cancelled.
        answerNextColorDialog(QColor());
        QTest::mouseClick(swatch(1), Qt::LeftButton);
        QCOMPARE(SimulationControl::callCount("ProtocolDataUpdate"), 1);
        QCOMPARE(storedImage().dpiStageCurrent, uint8_t(1));
        QCOMPARE(editor->StageColor(1), QString("0,0,255"));
    }

    // The marker's stage is only taken while the mouse answers, unless input is off.
    void selectStageByMarker()
    {
        SimulationControl::setOnline(MouseId.toLatin1(), false);
        QSignalSpy offline(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        editor->SelectStageByMarker(4);
        QVERIFY(!stage(4)->isChecked());
        QCOMPARE(offline.count(), 1);

        // The mouse is still offline. With input off the stage is taken all the same, and no
        // further notice is sent.
        uiInputEnabled = false;
        editor->SelectStageByMarker(4);
        QVERIFY(stage(4)->isChecked());
        QCOMPARE(offline.count(), 1);
        editor->SelectStageByMarker(8);
        QVERIFY(stage(4)->isChecked());
    }
};

QTEST_MAIN(TestSensorDPI)
#include "tst_sensordpi.moc"
