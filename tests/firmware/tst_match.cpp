// The pairing dialog on the simulated receiver: results, a lost receiver, a refused
// start, closing mid-pairing and the callbacks it leaves behind.
#include "widgets/firmware/Match.h"

#include "core/devicelink/DeviceEventDispatcher.h"
#include "core/devicelink/DeviceRecords.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/SettingsWriters.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/platform/AppPaths.h"
#include "core/settings/LanguageLoader.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include "GuiThreadSpy.h"
#include "ImageFixtures.h"
#include "ListedReceiver.h"
#include "WaitUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using Kind = SimulationControl::DeviceKind;

// A pairing time no run reaches: the test ends the pairing itself (SimulationControl::endPairing).
const int PairingOutlastsTheTestMs = 3600 * 1000;

class TestMatch : public QObject
{
    Q_OBJECT

    QByteArray receiver;
    Match *dialog = nullptr;

    QPushButton *button() { return dialog->findChild<QPushButton *>("MatchButton"); }
    static QString pairText(const char *key)
    {
        return languageText(LanguageTables::pair, QLatin1String(key));
    }
    static int calls(const char *f) { return SimulationControl::callCount(f); }

    // The receiver as discovery lists it, opened on the configuration window.
    void openReceiver() { openListedReceiver(&receiver); }

    void openDialog()
    {
        dialog = new Match;
        dialog->PreparePairing();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        WAIT_VERIFY2_WITH_TIMEOUT(dialog->pairingAllowed, "pairing was never allowed", 2000);
    }

    static FlashDataMap stored(const QByteArray &pathOrMouse)
    {
        FlashDataMap image {};
        if (!SimulationControl::storedImage(pathOrMouse, &image))
            qWarning("nothing stored for %s", pathOrMouse.constData());
        return image;
    }

    // Binds the receiver as the worker's pass does and waits until its image is the
    // application's.
    void readOpenedMouse()
    {
        QVERIFY(SettingsImage::bind(receiver, currentDevice, DeviceDataCallback));
        SettingsImage::requestFullRead();
        const QByteArray expected = bytesOf(stored(receiver));
        WAIT_VERIFY2_WITH_TIMEOUT(
            bytesOf(SettingsImage::snapshot()) == expected, "the image never arrived", 5000);
        // The image goes back to the mouse once it has named its profile after the read:
        // a mouse paired before that answer would get the old mouse's image as any write.
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered() && !SettingsImage::awaitsAnswers(),
            "the answers after the read never came", 5000);
    }

    void closeTheDialog()
    {
        QTest::mouseClick(dialog->findChild<QToolButton *>("CloseButton"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    void startPairing()
    {
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(pairState, 1);
    }

private slots:
    void initTestCase() { LanguageLoader().LoadLanguageTexts(AppDir() + "/Language"); }

    void init()
    {
        SimulationControl::reset();
        SimulationControl::setTimings(200, 5);
        SimulationControl::setPairingSucceeds(true);
        ResetGlobals();
        openReceiver();
        SimulationControl::resetCallCounts();
    }

    void cleanup()
    {
        delete dialog;
        dialog = nullptr;
    }

    void resultOfThePairing_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("paired") << true << 2 << pairText("PairSuccess");
        QTest::newRow("failed") << false << 3 << pairText("PairFail");
    }
    void resultOfThePairing()
    {
        QFETCH(bool, succeeds);
        QFETCH(int, state);
        QFETCH(QString, text);
        SimulationControl::setPairingSucceeds(succeeds);
        openDialog();
        startPairing();
        // The rest of the application behaves as if the configuration window were away.
        QCOMPARE(mainPageActive.load(), 0);
        QVERIFY(pairingActive);
        QCOMPARE(calls("UsbServerC_Start"), 1);
        QCOMPARE(calls("UsbServer_EnterDonglePairOnlyCid"), 1);

        WAIT_VERIFY2_WITH_TIMEOUT(pairState == state, "no pairing result arrived", 5000);
        QCOMPARE(button()->text(), text);
        QVERIFY(!pairingActive);
        // Given back as the dialog closes: nothing binds or reads the mouse under it.
        QCOMPARE(mainPageActive.load(), 0);
        QVERIFY(pairRestoreMainPage);
        QVERIFY(!dialog->pollTimer->isActive());
        QVERIFY(!dialog->textTimer->isActive());

        // Enabled again by the next tick either way; only a failure can be retried.
        WAIT_VERIFY2_WITH_TIMEOUT(button()->isEnabled(), "the button stayed disabled", 2000);
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(calls("UsbServerC_Start"), succeeds ? 1 : 2);
        QCOMPARE(calls("UsbServer_EnterDonglePairOnlyCid"), succeeds ? 1 : 2);
        QCOMPARE(pairState, succeeds ? 2 : 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(mainPageActive.load(), 1);
        QVERIFY(!pairRestoreMainPage);
    }

    // The opened mouse "m" holding mine and read, and a second mouse "m2" holding theirs,
    // unlike mine in bytes a write or a read shows; false when a step failed.
    bool openedMouseAndAnother(FlashDataMap *mine, FlashDataMap *theirs)
    {
        *mine = storablePatternImage();
        *theirs = *mine;
        theirs->debounceMs = uint8_t(mine->debounceMs + 3);
        theirs->dpiStage[0].red = uint8_t(mine->dpiStage[0].red + 1);
        if (!SimulationControl::setStoredImage("m", *mine))
            return false;
        SimulationControl::addMouse("m2", 1, true);
        if (!SimulationControl::setStoredImage("m2", *theirs))
            return false;
        readOpenedMouse();
        return !QTest::currentTestFailed();
    }

    void writesAroundAPairing_data()
    {
        QTest::addColumn<bool>("fromList");
        QTest::newRow("the opened receiver pairs another mouse") << false;
        QTest::newRow("another receiver paired from the device list") << true;
    }

    // The pairing binds the library to its receiver for itself. Until the opened
    // device is bound again and its image read anew, a write is refused: neither the
    // mouse the opened receiver paired nor another receiver's mouse gets the opened
    // mouse's image. Afterwards a write lands on what the opened receiver talks to now.
    void writesAroundAPairing()
    {
        QFETCH(bool, fromList);
        FlashDataMap mine;
        FlashDataMap theirs;
        QVERIFY(openedMouseAndAnother(&mine, &theirs));

        const QByteArray paired = fromList ? SimulationControl::addDevice(Kind::Receiver, "m2", 4, 1) : receiver;
        if (fromList) {
            // As the device list's tile click does: the configuration window is away.
            pairingDeviceSet = true;
            pairingDevice = currentDevice;
            pairingDevice.path = QString::fromLatin1(paired);
            mainPageActive = 0;
        }
        openDialog();
        startPairing();
        if (!fromList)
            QVERIFY(SimulationControl::setPairedMouse(receiver, "m2"));
        QVERIFY(!SetFlashDebounce(9));
        WAIT_VERIFY2_WITH_TIMEOUT(pairState == 2, "no pairing result arrived", 5000);
        QVERIFY(!SetFlashDebounce(9));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        QCOMPARE(firstDifference(stored("m2"), theirs), QString());
        QCOMPARE(firstDifference(stored("m"), mine), QString());

        // The opened device bound again, as the callers do once the dialog is closed.
        mainPageActive = 1;
        QVERIFY(SettingsImage::rebindAfterPairing(receiver, DeviceDataCallback));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        const FlashDataMap now = fromList ? mine : theirs;
        WAIT_VERIFY2_WITH_TIMEOUT(
            bytesOf(SettingsImage::snapshot()) == bytesOf(now), "no image after the pairing", 5000);
        QVERIFY(SetFlashDebounce(9));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        FlashDataMap expected = now;
        expected.debounceMs = 9;
        QCOMPARE(firstDifference(stored(receiver), expected), QString());
        QCOMPARE(firstDifference(stored(fromList ? "m2" : "m"), fromList ? theirs : mine), QString());
    }

    // Closed by Escape while the receiver still pairs, the window has its receiver bound
    // again and the old mouse's image read; then the receiver pairs another mouse. The
    // window's image is the old mouse's: a write must not carry it to the new one, and
    // the window comes to show what the new mouse holds.
    void pairingThatEndsAfterTheDialogClosed()
    {
        // The receiver pairs until the test ends the pairing, after the steps that must
        // come before its end, however long a busy machine takes for them.
        SimulationControl::setTimings(PairingOutlastsTheTestMs, 5);
        FlashDataMap mine;
        FlashDataMap theirs;
        QVERIFY(openedMouseAndAnother(&mine, &theirs));

        openDialog();
        startPairing();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!pairingActive);
        QCOMPARE(mainPageActive.load(), 1);
        // As the callers do once the dialog is closed.
        QVERIFY(SettingsImage::rebindAfterPairing(receiver, DeviceDataCallback));
        // Read again and taken: a write of what the mouse holds goes through.
        WAIT_VERIFY2_WITH_TIMEOUT(
            bytesOf(SettingsImage::snapshot()) == bytesOf(mine) && SetFlashDebounce(mine.debounceMs),
            "the opened mouse's image was never read again", 5000);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        QCOMPARE(firstDifference(stored("m"), mine), QString());

        // The receiver's pairing ends now, with the other mouse.
        QVERIFY(SimulationControl::setPairedMouse(receiver, "m2"));
        QVERIFY2(SimulationControl::endPairing(), "the receiver's pairing ended before the test ended it");
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the pairing never ended", 5000);
        SetFlashDebounce(9);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        FlashDataMap got = stored("m2");
        got.debounceMs = theirs.debounceMs;
        QCOMPARE(firstDifference(got, theirs), QString());
        WAIT_VERIFY2_WITH_TIMEOUT(SettingsImage::snapshot().dpiStage[0].red == theirs.dpiStage[0].red,
            "the window never showed the paired mouse", 5000);
    }

    // Closed by Escape while the receiver still pairs; the window then goes back to the
    // list and opens another receiver. The pairing's result is its own receiver's
    // report: the other receiver's window neither drops nor reads again its mouse's
    // image, nor stops showing that mouse's profile, gauge and version.
    void pairingThatEndsAfterAnotherDeviceWasOpened()
    {
        // Ended by the test after the steps before it, as above.
        SimulationControl::setTimings(PairingOutlastsTheTestMs, 5);
        FlashDataMap mine;
        FlashDataMap theirs;
        QVERIFY(openedMouseAndAnother(&mine, &theirs));
        const QByteArray second = SimulationControl::addDevice(Kind::Receiver, "m2", 4, 1);

        openDialog();
        startPairing();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!pairingActive);
        // As the window does on its way back to the list and into the other receiver.
        SettingsImage::release();
        mainPageActive = 0;
        DeviceAllInfo other = currentDevice;
        other.path = QString::fromLatin1(second);
        OpenedDevice::select(other);
        devicePath = second;
        mainPageActive = 1;
        QVERIFY(SettingsImage::bind(second, other, DeviceDataCallback));
        SettingsImage::requestFullRead();
        WAIT_VERIFY2_WITH_TIMEOUT(bytesOf(SettingsImage::snapshot()) == bytesOf(theirs)
                && !SettingsImage::awaitsAnswers() && SimulationControl::eventsDelivered(),
            "the other receiver's mouse was never read", 5000);
        const int reads = calls("UsbServer_ReadAllFlashData");
        GuiThreadSpy battery(PostMsg::Instance(), &PostMsg::SigBattery);

        QVERIFY2(SimulationControl::endPairing(), "the receiver's pairing ended before the test ended it");
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the pairing never ended", 5000);
        QCOMPARE(calls("UsbServer_ReadAllFlashData"), reads);
        QCOMPARE(battery.count(), 0);
        QVERIFY2(
            SetFlashDebounce(uint8_t(theirs.debounceMs + 1)), "the other mouse's image is no longer taken");
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        FlashDataMap expected = theirs;
        expected.debounceMs = uint8_t(theirs.debounceMs + 1);
        QCOMPARE(firstDifference(stored(second), expected), QString());
        QCOMPARE(firstDifference(stored("m"), mine), QString());
    }

    void pairedToAnotherModel_data()
    {
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("the pairing ends with the dialog open") << true;
        QTest::newRow("a pairing left running ends later") << false;
    }

    // The receiver pairs a mouse of another model. The window's record, pages and cache
    // are the opened model's: it goes back to the list, and nothing of the new mouse is
    // read under them, nor is anything written to either mouse.
    void pairedToAnotherModel()
    {
        QFETCH(bool, dialogOpen);
        const FlashDataMap mine = storablePatternImage();
        QVERIFY(SimulationControl::setStoredImage("m", mine));
        SimulationControl::addMouse("other", 2);
        const FlashDataMap theirs = stored("other");
        readOpenedMouse();
        // Emitted on the library thread for a pairing that ends later.
        GuiThreadSpy page(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        const int readsBefore = calls("UsbServer_ReadAllFlashData");

        if (dialogOpen) {
            openDialog();
            startPairing();
            QVERIFY(SimulationControl::setPairedMouse(receiver, "other"));
            WAIT_VERIFY2_WITH_TIMEOUT(pairState == 2, "no pairing result arrived", 5000);
            delete dialog;
            dialog = nullptr;
            QCOMPARE(mainPageActive.load(), 1);
            QVERIFY(!RebindAfterPairing(receiver));
        } else {
            QVERIFY(SimulationControl::setPairedMouse(receiver, "other"));
            SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, 3));
        }
        WAIT_VERIFY2_WITH_TIMEOUT(page.count() == 1, "the window stayed on the other model's mouse", 5000);
        QCOMPARE(page.first().first().toInt(), 0);
        QVERIFY(!SetFlashDebounce(9));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        QCOMPARE(calls("UsbServer_ReadAllFlashData"), readsBefore);
        QCOMPARE(firstDifference(SettingsImage::snapshot(), mine), QString());
        QCOMPARE(firstDifference(stored("other"), theirs), QString());
        QCOMPARE(firstDifference(stored("m"), mine), QString());
    }

    // Only a pairing event with its result byte ends the pairing.
    void eventsWithoutAResultChangeNothing()
    {
        SimulationControl::setTimings(60000, 5);
        openDialog();
        startPairing();
        SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray());
        SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, 1));
        SimulationControl::injectEvent(SimulationControl::eventHeader(5), QByteArray(1, 3));
        SimulationControl::injectEvent(QByteArray(1, 6), QByteArray(1, 3));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        QTest::qWait(50);
        QCOMPARE(pairState, 1);
        QVERIFY(pairingActive);

        SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, 3));
        WAIT_VERIFY2_WITH_TIMEOUT(pairState == 2, "the injected success never arrived", 5000);
        QCOMPARE(mainPageActive.load(), 0);
        closeTheDialog();
        QCOMPARE(mainPageActive.load(), 1);
    }

    void unpluggedReceiverFailsThePairing()
    {
        SimulationControl::setTimings(60000, 5);
        openDialog();
        startPairing();
        QVERIFY(SimulationControl::unplug(receiver));
        WAIT_VERIFY2_WITH_TIMEOUT(pairState == 3, "the lost receiver was never noticed", 3000);
        QCOMPARE(button()->text(), pairText("PairFail"));
        QVERIFY(!pairingActive);
        QCOMPARE(mainPageActive.load(), 0);
        QVERIFY(!dialog->pollTimer->isActive());
        closeTheDialog();
        QCOMPARE(mainPageActive.load(), 1);
    }

    // A receiver pulled out before the click is not asked to pair, nor is whatever the
    // library still talks to, and there is no endless "Pairing".
    void refusedStartEndsAsFailed()
    {
        openDialog();
        QVERIFY(SimulationControl::unplug(receiver));
        QTest::mouseClick(button(), Qt::LeftButton);
        QCOMPARE(calls("UsbServer_EnterDonglePairOnlyCid"), 0);
        QCOMPARE(pairState, 3);
        QCOMPARE(button()->text(), pairText("PairFail"));
        QVERIFY(!pairingActive);
        QCOMPARE(mainPageActive.load(), 0);
        QVERIFY(!dialog->pollTimer->isActive());
        QVERIFY(!dialog->textTimer->isActive());
        closeTheDialog();
        QCOMPARE(mainPageActive.load(), 1);
    }

    void escapeMidPairingLeavesCleanFlags()
    {
        SimulationControl::setTimings(60000, 5);
        openDialog();
        startPairing();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!pairingActive);
        QCOMPARE(mainPageActive.load(), 1);
        QVERIFY(!pairRestoreMainPage);
        QVERIFY(!dialog->pollTimer->isActive() && !dialog->textTimer->isActive()
            && !dialog->usbTimer->isActive());
        // A late answer finds no pairing to end.
        SimulationControl::injectEvent(SimulationControl::eventHeader(6), QByteArray(1, 3));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), "the library stayed busy", 5000);
        QTest::qWait(50);
        QCOMPARE(pairState, 1);
        delete dialog;
        dialog = nullptr;

        // The next dialog can pair at once.
        SimulationControl::setTimings(100, 5);
        openDialog();
        QCOMPARE(pairState, 0);
        startPairing();
        WAIT_VERIFY2_WITH_TIMEOUT(pairState == 2, "the second dialog never paired", 5000);
    }

    void closeButtonWaitsForTheResult()
    {
        openDialog();
        startPairing();
        auto *close = dialog->findChild<QToolButton *>("CloseButton");
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        WAIT_VERIFY2_WITH_TIMEOUT(pairState == 2, "no pairing result arrived", 5000);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    void closeButtonInstallsTheShownPagesHotPlug_data()
    {
        QTest::addColumn<bool>("paired");
        QTest::newRow("no pairing") << false;
        QTest::newRow("after a pairing") << true;
    }

    // Closed on the configuration window, after a pairing too (which had taken the
    // window), the window's hot-plug callback is back: the unplugged device leads back
    // to the list.
    void closeButtonInstallsTheShownPagesHotPlug()
    {
        QFETCH(bool, paired);
        openDialog();
        if (paired) {
            startPairing();
            WAIT_VERIFY2_WITH_TIMEOUT(pairState == 2, "no pairing result arrived", 5000);
        }
        closeTheDialog();
        QSignalSpy back(PostMsg::Instance(), &PostMsg::SigChangeMainDialog);
        QVERIFY(SimulationControl::unplug(receiver));
        WAIT_VERIFY2_WITH_TIMEOUT(!back.isEmpty(), "unplugging did not return to the list", 5000);
        QCOMPARE(back.first().first().toInt(), 0);
    }

    void spaceKeyAndDots()
    {
        SimulationControl::setTimings(60000, 5);
        openDialog();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_Space);
        // A shortcut presses the button for a moment before it clicks.
        WAIT_VERIFY2_WITH_TIMEOUT(pairState == 1, "Space did not start the pairing", 2000);
        QCOMPARE(calls("UsbServer_EnterDonglePairOnlyCid"), 1);
        const QString p = pairText("Pairing");
        QStringList seen;
        for (int i = 0; i < 6; ++i) {
            dialog->onTextTimeupDestroy();
            seen << button()->text();
        }
        QCOMPARE(seen, QStringList({ p, p + ".", p + "..", p + "...", p, p + "." }));
    }

    void wiredOrMissingDeviceCannotPair_data()
    {
        QTest::addColumn<bool>("wired");
        QTest::newRow("wired") << true;
        QTest::newRow("empty device list") << false;
    }
    void wiredOrMissingDeviceCannotPair()
    {
        QFETCH(bool, wired);
        if (wired) {
            currentDevice.wired = true;
        } else {
            mainPageActive = 0;
            selectionDeviceList.clear();
        }
        dialog = new Match;
        dialog->PreparePairing();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        WAIT_VERIFY2_WITH_TIMEOUT(dialog->findChild<QLabel *>("label")->isVisible(), "no wired notice", 2000);
        QVERIFY(!dialog->findChild<QTextEdit *>("textEdit")->isVisible());
        QVERIFY(!button()->isEnabled());
        dialog->on_MatchButton_clicked();
        QCOMPARE(pairState, 0);
        QCOMPARE(calls("UsbServer_EnterDonglePairOnlyCid"), 0);
    }
};

QTEST_MAIN(TestMatch)
#include "tst_match.moc"
