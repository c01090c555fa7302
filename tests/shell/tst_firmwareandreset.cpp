// A firmware upgrade and a factory reset run from the opened window: afterwards the
// window shows what the devices hold (versions, the upgrade offered, every page, the
// profile), and the mouse's four profiles hold what the user set, or the factory values
// after a reset, and nothing else.

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/firmware/FirmwareImage.h"
#include "core/firmware/FirmwareRegistry.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/UpDateRepair.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ComboChoice.h"
#include "FirmwareFiles.h"
#include "FloodWatch.h"
#include "ImageFixtures.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "ReadOnlyFolder.h"
#include "Settle.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <memory>

namespace
{
const QByteArray Receiver("sim:receiver4:0");
const QByteArray Mouse("mouse1");
const QByteArray Wired("sim:wired:1");
const QByteArray OtherReceiver("sim:receiver8:4");

FlashDataMap storedProfile(int profile)
{
    FlashDataMap image;
    SimulationControl::storedProfileImage(Mouse, profile, &image);
    return image;
}

QList<FlashDataMap> storedProfiles()
{
    QList<FlashDataMap> all;
    for (int p = 0; p < 4; ++p)
        all << storedProfile(p);
    return all;
}

} // namespace

class TestFirmwareAndReset : public WindowTest
{
    Q_OBJECT

public:
    // The upgrade run steps on real timers and the online poll must come in real time.
    TestFirmwareAndReset()
        : WindowTest(false)
    {
    }

private:
    QString text(const char *label) { return top->findChild<QLabel *>(QLatin1String(label))->text(); }
    QComboBox *profiles() { return top->findChild<QComboBox *>("ProjectChoose"); }
    // The battery gauge's level, shown in the configuration window's frame.
    QString gauge() { return frameChild<QLabel>(top, "label_2")->text(); }
    QWidget *settingsPage() { return top->findChild<QWidget *>("FrameSetting"); }
    QString settingsLabel(const char *name)
    {
        return settingsPage()->findChild<QLabel *>(QLatin1String(name))->text();
    }

    // The profile the mouse runs, found where a mark put into its active profile lands
    // (after a reset every profile holds the same image); the mark is taken back.
    static int runningProfile()
    {
        FlashDataMap held;
        if (!SimulationControl::storedImage(Mouse, &held))
            return -1;
        FlashDataMap marked = held;
        marked.debounceMs = uint8_t(held.debounceMs + 1);
        SimulationControl::setStoredImage(Mouse, marked);
        int running = -1;
        for (int p = 0; p < 4; ++p)
            if (sameImage(storedProfile(p), marked))
                running = p;
        SimulationControl::setStoredImage(Mouse, held);
        return running;
    }

    // The one settle, with no upgrade running and the profile list enabled again.
    void settle(const char *what)
    {
        SettleRule rule;
        rule.also = [this] { return upgradeIdle && profiles()->isEnabled(); };
        rule.limitMs = 20000;
        ::settle(rule, what);
    }

    // Firmware of this version for the first model's mouse or receiver, in the bin folder.
    void offerMouseImage(quint32 version)
    {
        writeFirmwareFile(bin->path(), "m.bin",
            makeFirmwareImage(
                210, 23, 4, ConfigIni::Instance()->ReadValue("Drive1", "MM").toLatin1(), version));
    }
    void offerReceiverImage(quint32 version)
    {
        writeFirmwareFile(bin->path(), "r.bin",
            makeFirmwareImage(
                211, 23, 4, ConfigIni::Instance()->ReadValue("Drive1", "D4M").toLatin1(), version));
    }

    // The mouse plugged in by its cable beside its receiver: the window goes over to the
    // cabled mouse, the same mouse, and reads it.
    void toTheCable()
    {
        QVERIFY(SimulationControl::plug(Wired));
        WAIT_VERIFY2_WITH_TIMEOUT(
            currentDevice.wired && mainPageActive == 1, "the window never took the cabled mouse", 10000);
        settle("the cabled mouse was never read");
    }

    // The one tile opened, then the mouse put on its cable beside its receiver; false once
    // either has failed the case.
    bool openOnTheCable()
    {
        openTheOneTile();
        if (!QTest::currentTestFailed())
            toTheCable();
        return !QTest::currentTestFailed();
    }

    void toProfile(int profile)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        QVERIFY(chooseComboItem(profiles(), profile));
        WAIT_VERIFY2_WITH_TIMEOUT(sameImage(SettingsImage::snapshot(), storedProfile(profile)),
            "the chosen profile was never read", 10000);
        settle("the profile switch never settled");
    }

    // How the reset before the receiver's pull comes: asked from the settings page, the
    // mouse's own reported while the window holds it, or the mouse's own whose report the
    // library hands over only as the window leaves the mouse pulled out.
    enum class ResetWay { FromThePage, MouseOwn, MouseOwnAsTheWindowLeaves };

    // A reset, asked from the settings page or the mouse's own, whose new image is slow
    // to come: the receiver is pulled out before it. A slow answer asked just before our
    // clear holds back the mouse's report of it too, which then never comes. Ends back at
    // the list with every answer in.
    void pullTheReceiverDuringAReset(ResetWay way)
    {
        if (way == ResetWay::FromThePage) {
            butler->setAnswer("ContainReset", [](QWidget *w) {
                SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
                SettingsImage::requestFullRead();
                w->findChild<QAbstractButton *>("OK")->click();
            });
            butler->setAnswer("UpDataParam", [](QWidget *) { QVERIFY(SimulationControl::unplug(Receiver)); });
            QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
            QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        } else if (way == ResetWay::MouseOwn) {
            SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
            QVERIFY(UsbServer_SetClearSetting());
            WAIT_VERIFY2_WITH_TIMEOUT(resetReadPending, "the mouse's reset was never reported", 5000);
            QVERIFY(SimulationControl::unplug(Receiver));
        } else {
            pullTheReceiverAsTheResetIsReported();
        }
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0 && !QApplication::activeModalWidget(),
            "the window never went back to the list", 15000);
        SimulationControl::setAnswerDelay(0);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the library stayed busy", 10000);
    }

    // The mouse clears itself and the receiver is pulled out at once; the library thread,
    // held in a battery report, hands the clear's report over only once the hot-plug run
    // has saved the model's cache and taken the window back to the list, before the window
    // lets the library go. The report is the window's mouse's, which it no longer holds as
    // opened.
    void pullTheReceiverAsTheResetIsReported()
    {
        struct Hold {
            std::atomic<bool> holding { false };
            std::atomic<bool> go { false };
        };
        const auto hold = std::make_shared<Hold>();
        const QMetaObject::Connection held = connect(
            PostMsg::Instance(), &PostMsg::SigBattery, this,
            [hold] {
                // On the library thread, once the window's gauge has taken the level.
                hold->holding = true;
                QElapsedTimer waited;
                waited.start();
                while (!hold->go && waited.elapsed() < 30000)
                    QThread::usleep(200);
            },
            Qt::DirectConnection);
        bool reportHandled = false;
        bool windowHeldTheMouse = true;
        const QMetaObject::Connection leaving = connect(PostMsg::Instance(), &PostMsg::SigMainPageChange,
            this, [&reportHandled, &windowHeldTheMouse, hold] {
                windowHeldTheMouse = !currentDevice.path.isEmpty();
                hold->go = true;
                // Runs no events: the window lets the library go once this returns.
                QElapsedTimer waited;
                waited.start();
                while (!SimulationControl::libraryIdle() && waited.elapsed() < 20000)
                    QThread::usleep(200);
                reportHandled = SimulationControl::libraryIdle();
            });
        // The library thread is let go whatever way this ends.
        const auto letGo = qScopeGuard([hold, held, leaving] {
            hold->go = true;
            QObject::disconnect(held);
            QObject::disconnect(leaving);
        });
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, 64));
        WAIT_VERIFY2_WITH_TIMEOUT(hold->holding, "the library thread never reached the hold", 20000);
        QVERIFY(UsbServer_SetClearSetting());
        QVERIFY(SimulationControl::unplug(Receiver));
        WAIT_VERIFY2_WITH_TIMEOUT(hold->go, "the window never left the mouse pulled out", 15000);
        QVERIFY2(!windowHeldTheMouse, "the window still held the mouse as it left it");
        QVERIFY2(reportHandled, "the library never handed the clear's report over");
    }

    // The opened mouse, once quiet, with each profile holding images of its own and
    // profile 2 active.
    void ownProfilesOnceSettled()
    {
        settle("the opening never settled");
        giveEachProfileItsOwnImage(2);
    }
    void openWithOwnProfiles()
    {
        openTheOneTile();
        if (!QTest::currentTestFailed())
            ownProfilesOnceSettled();
    }
    // The mouse's four profiles hold a different image each, so one landing on another
    // shows; the window ends on `last`, read.
    void giveEachProfileItsOwnImage(int last)
    {
        QList<int> order { 0, 1, 3, 2 };
        order.removeAll(last);
        order << last;
        for (int p : order) {
            if (p != 0)
                toProfile(p);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(SimulationControl::setStoredImage(Mouse, userImage(p)));
        }
        SettingsImage::requestFullRead();
        WAIT_VERIFY2_WITH_TIMEOUT(sameImage(SettingsImage::snapshot(), storedProfile(last)),
            "the profile's own image was never read", 10000);
        settle("the read never settled");
    }

    // What the user set on each profile, held whole by the mouse; the profiles differ.
    static FlashDataMap userImage(int profile)
    {
        FlashDataMap image = storablePatternImage();
        fitToRanges(image);
        image.debounceMs = uint8_t(5 + profile);
        image.dpiStageCurrent = uint8_t(profile % qMax(1, int(image.dpiStageCount)));
        return image;
    }

    // A click on the one tile while its mouse sleeps, until the window has filled its
    // pages without it.
    void openTileAsleep()
    {
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("MouseOffLine",
            [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
        QCoreApplication::processEvents();
        QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
                && SimulationControl::libraryIdle() && !QApplication::activeModalWidget(),
            "the tile never opened", 20000);
        QTest::qWait(ShortTimers::ms(500));
        WAIT_VERIFY2_WITH_TIMEOUT(workerThread->isFinished() && !QApplication::activeModalWidget(),
            "the opening never settled", 10000);
    }

    void answerTheRepairDialog(QString *result)
    {
        butler->setAnswer("UpDateRepair", [result](QWidget *w) {
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            start->click();
            // The OK button comes back, as the text of the button, once the run has ended.
            WAIT_VERIFY_WITH_TIMEOUT(start->isVisible() && !settingsUpgradeRunning && upgradeIdle, 20000);
            *result = w->findChild<QLabel *>("ToolText_2")->text();
            start->click();
        });
    }

private slots:
    // Firmware flashed from the opened window while the mouse is on its third profile,
    // the mouse on its cable beside its receiver: the versions shown are the ones the
    // devices report, the upgrade offered is what is left to do, and the mouse's profiles
    // and the pages are as they were.
    void upgradeKeepsWhatTheMouseHolds_data()
    {
        QTest::addColumn<int>("receiverImage");
        QTest::addColumn<int>("mouseImage");
        QTest::addColumn<int>("failsAt");
        QTest::addColumn<QString>("receiverShown");
        QTest::addColumn<QString>("mouseShown");
        QTest::newRow("receiver") << 0x0103 << 0 << -1 << "v1.03"
                                  << "v1.05";
        QTest::newRow("mouse") << 0 << 0x0106 << -1 << "v1.02"
                               << "v1.06";
        QTest::newRow("both") << 0x0103 << 0x0106 << -1 << "v1.03"
                              << "v1.06";
        QTest::newRow("mouse fails") << 0 << 0x0106 << 40 << "v1.02"
                                     << "v1.05";
        QTest::newRow("receiver fails") << 0x0103 << 0x0106 << 40 << ""
                                        << "v1.05";
    }

    void upgradeKeepsWhatTheMouseHolds()
    {
        const ShortTimers shortTimers;
        QFETCH(int, receiverImage);
        QFETCH(int, mouseImage);
        QFETCH(int, failsAt);
        QFETCH(QString, receiverShown);
        QFETCH(QString, mouseShown);
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        // The upgrade wants the mouse on its cable beside the receiver.
        toTheCable();
        if (QTest::currentTestFailed())
            return;
        const QList<FlashDataMap> before = storedProfiles();
        const QMap<QString, QString> shownBefore = pagesShown(top);
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 3"));
        const QString level = gauge();
        QVERIFY(!level.isEmpty());

        if (receiverImage)
            offerReceiverImage(quint32(receiverImage));
        if (mouseImage)
            offerMouseImage(quint32(mouseImage));
        SimulationControl::setTimings(0, ShortTimers::ms(20));
        SimulationControl::setUpgradeFailsAt(failsAt);
        QString result;
        answerTheRepairDialog(&result);
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("UpDateRepair"), "no upgrade dialog", 10000);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), "the run never ended", 30000);
        settle("the window never settled after the run");

        // A receiver whose flash broke waits in boot mode, with no version to show.
        int receiverWord = 0;
        const bool receiverAnswers = UsbFinderC_GetSlaveVersion(Receiver.constData(), &receiverWord);
        QCOMPARE(
            receiverAnswers ? FirmwareImage::VersionText(quint32(receiverWord)) : QString(), receiverShown);
        QCOMPARE(FirmwareImage::VersionText(UsbFinderC_GetVersion(Wired.constData())), mouseShown);
        QCOMPARE(settingsLabel("label_5"), receiverShown);
        QCOMPARE(text("DongleValue"), receiverShown);
        QCOMPARE(settingsLabel("label_7"), mouseShown);
        QCOMPARE(text("MouseValue"), mouseShown);
        // Only a failure leaves something to do: the repair, on record.
        const bool failed = failsAt >= 0;
        QCOMPARE(!FirmwareRegistry::ReadUpdateFailInfo().isEmpty(), failed);
        if (!failed) {
            QVERIFY(top->findChild<QLabel *>("DongleUp")->isHidden());
            QVERIFY(top->findChild<QLabel *>("MouseUp")->isHidden());
        }
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 3"));
        QCOMPARE(profiles()->currentIndex(), 2);
        const QList<FlashDataMap> after = storedProfiles();
        for (int p = 0; p < 4; ++p)
            QVERIFY2(sameImage(after[p], before[p]),
                qPrintable(
                    QStringLiteral("profile %1: %2").arg(p).arg(firstDifference(after[p], before[p]))));
        const QMap<QString, QString> shownAfter = pagesShown(top);
        QVERIFY2(shownBefore == shownAfter, qPrintable(shownDifferences(shownBefore, shownAfter)));
        QCOMPARE(gauge(), level);
    }

    // An update whose record the config folder will not take (none stands, the key's
    // folder read-only) is not started: nothing is flashed, and its OK leaves the window
    // where it was, on the opened mouse's settings page, not on the device list.
    void updateNotStartedKeepsTheWindow()
    {
        const ShortTimers shortTimers;
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        toTheCable();
        if (QTest::currentTestFailed())
            return;
        offerReceiverImage(0x0103);
        int receiverBefore = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(Receiver.constData(), &receiverBefore));
        // A failure an earlier case left on record would be the very record the start needs.
        QVERIFY(FirmwareRegistry::RemoveUpdateFailInfo());
        ReadOnlyFolder readOnly(FirmwareRegistry::Folder());
        QVERIFY(readOnly.holds());
        SimulationControl::resetCallCounts();
        QString result;
        int offers = 0;
        butler->setAnswer("UpDateRepair", [&result, &offers](QWidget *w) {
            // Opened again by itself after the run: declined, and counted below.
            if (++offers > 1) {
                w->findChild<QAbstractButton *>("NewHong")->click();
                return;
            }
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            start->click();
            WAIT_VERIFY_WITH_TIMEOUT(start->isVisible() && !settingsUpgradeRunning && upgradeIdle, 20000);
            result = w->findChild<QLabel *>("ToolText_2")->text();
            start->click();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("UpDateRepair"), "no upgrade dialog", 10000);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), "the run never ended", 30000);
        const QString refused = languageText(LanguageTables::update, "DialogUpgradeRecordRefused");
        QVERIFY2(result.startsWith(refused.section("%1", 0, 0)), qPrintable(result));
        settle("the window never settled after the refused start");
        QCOMPARE(SimulationControl::callCount("UsbUpgrade_Start"), 0);
        auto *stack = top->findChild<QStackedWidget *>("stackedWidgetMain");
        QVERIFY2(
            stack->currentIndex() != 0 && mainPageActive == 1, "OK sent the window back to the device list");
        QVERIFY(settingsPage()->isVisible());
        QCOMPARE(offers, 1);
        int receiverAfter = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(Receiver.constData(), &receiverAfter));
        QCOMPARE(receiverAfter, receiverBefore);
    }

    // The update of the receiver and the mouse, the config folder turned read-only once the
    // run has written its record: the receiver is flashed and the run stops before the
    // mouse, saying so in the tone of a result that is not whole. Answered, the settings page
    // and the home page show the receiver's new version and the mouse's old one, and offer
    // the mouse's update; the folder writable again, the page's button opens that update and
    // its Update flashes the mouse, after which nothing is offered.
    void updateStoppedBeforeTheMouseOffersIt()
    {
        const ShortTimers shortTimers;
        if (!openOnTheCable())
            return;
        offerReceiverImage(0x0103);
        offerMouseImage(0x0106);
        SimulationControl::setTimings(0, ShortTimers::ms(20));
        QVERIFY(FirmwareRegistry::RemoveUpdateFailInfo());
        std::unique_ptr<ReadOnlyFolder> readOnly;
        QObject context;
        connect(PostMsg::Instance(), &PostMsg::SigProgress, &context, [&readOnly](int, int phase) {
            if (phase == 0 && !readOnly)
                readOnly = std::make_unique<ReadOnlyFolder>(FirmwareRegistry::Folder());
        });
        const QString kept = languageText(LanguageTables::update, "DialogUpgradeRecordKept");
        const QString succeeded = languageText(LanguageTables::update, "DialogUpgradeSuccess");
        QStringList results;
        QList<QColor> tones;
        int openedByItself = 0;
        butler->setAnswer("UpDateRepair", [&](QWidget *w) {
            // Opened while the folder still keeps the record, after the run: only the
            // version report of the read after the run could have opened it.
            if (readOnly && !results.isEmpty()) {
                ++openedByItself;
                w->findChild<QAbstractButton *>("NewHong")->click();
                return;
            }
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            auto *message = w->findChild<QLabel *>("ToolText_2");
            QCOMPARE(message->text(), languageText(LanguageTables::home, "ReadyUpdate"));
            start->click();
            WAIT_VERIFY2_WITH_TIMEOUT(start->isVisible() && !settingsUpgradeRunning && upgradeIdle,
                "the update never ended", 20000);
            // The user reads the ending while the devices are read again after the run.
            WAIT_VERIFY2_WITH_TIMEOUT(!SettingsImage::awaitsAnswers() && SimulationControl::libraryIdle(),
                "the mouse was never read after the run", 20000);
            results << message->text();
            message->ensurePolished();
            tones << message->palette().color(QPalette::WindowText);
            start->click();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(results.size() == 1, "the run never ended", 30000);
        QVERIFY2(results.first().startsWith(kept.section("%1", 0, 0)), qPrintable(results.first()));
        QCOMPARE(tones.first(), QColor(255, 180, 0));
        settle("the window never settled after the run");
        QVERIFY(readOnly && readOnly->holds());
        int receiverWord = 0;
        QVERIFY(UsbFinderC_GetSlaveVersion(Receiver.constData(), &receiverWord));
        QCOMPARE(FirmwareImage::VersionText(quint32(receiverWord)), QString("v1.03"));
        QCOMPARE(FirmwareImage::VersionText(UsbFinderC_GetVersion(Wired.constData())), QString("v1.05"));
        QCOMPARE(settingsLabel("label_5"), QString("v1.03"));
        QCOMPARE(text("DongleValue"), QString("v1.03"));
        QCOMPARE(settingsLabel("label_7"), QString("v1.05"));
        QCOMPARE(text("MouseValue"), QString("v1.05"));
        QVERIFY2(!top->findChild<QLabel *>("MouseUp")->isHidden(), "the home page marks no mouse update");
        QVERIFY2(top->findChild<QLabel *>("DongleUp")->isHidden(), "the home page marks a receiver update");
        QCOMPARE(update->text(), languageText(LanguageTables::update, "Upgrade"));
        QVERIFY(update->styleSheet().contains("WaitUpdate.png"));
        QCOMPARE(mainPageActive.load(), 1);
        QCOMPARE(openedByItself, 0);

        QObject::disconnect(PostMsg::Instance(), &PostMsg::SigProgress, &context, nullptr);
        readOnly.reset();
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(results.size() == 2, "the page's offer ran no update", 30000);
        QCOMPARE(results.last(), succeeded);
        QCOMPARE(tones.last(), QColor(80, 240, 0));
        settle("the window never settled after the mouse's update");
        QCOMPARE(FirmwareImage::VersionText(UsbFinderC_GetVersion(Wired.constData())), QString("v1.06"));
        QCOMPARE(settingsLabel("label_5"), QString("v1.03"));
        QCOMPARE(settingsLabel("label_7"), QString("v1.06"));
        QCOMPARE(text("MouseValue"), QString("v1.06"));
        QVERIFY(top->findChild<QLabel *>("MouseUp")->isHidden());
        QVERIFY(top->findChild<QLabel *>("DongleUp")->isHidden());
        QCOMPARE(update->text(), languageText(LanguageTables::keyboardUpdate, "newTips"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // An update's ending answered the moment it shows, before the run's last steps have
    // come: its first OK closes it and does what the ending says, whole. A failure takes
    // the window back to the device list with no dialog left over it; a success leaves the
    // page up to date. Nothing opens again by itself.
    void theEndingsFirstOkAnswersIt_data()
    {
        QTest::addColumn<int>("failsAt");
        QTest::newRow("updated") << -1;
        QTest::newRow("failed at 50 %") << 50;
    }
    void theEndingsFirstOkAnswersIt()
    {
        const ShortTimers shortTimers;
        QFETCH(int, failsAt);
        if (!openOnTheCable())
            return;
        offerMouseImage(0x0106);
        SimulationControl::setTimings(0, ShortTimers::ms(20));
        SimulationControl::setUpgradeFailsAt(failsAt);
        int offers = 0;
        bool answered = false;
        bool closedAtOnce = false;
        // An ending left open would stand over every case after this one.
        const auto closeWhatIsLeft = qScopeGuard([] {
            if (repairDialog && repairDialog->isVisible())
                repairDialog->hide();
        });
        butler->setAnswer("UpDateRepair", [&offers](QWidget *w) {
            if (++offers == 1)
                w->findChild<QAbstractButton *>("NewHong_2")->click();
        });
        // The user's click comes the moment the ending shows, as the event loop takes it.
        QObject context;
        connect(PostMsg::Instance(), &PostMsg::SigProgress, &context, [&](int, int phase) {
            if (phase == 0)
                return;
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    if (answered || !repairDialog->isVisible() || !repairDialog->ShowsResult())
                        return;
                    answered = true;
                    QTest::mouseClick(
                        repairDialog->findChild<QAbstractButton *>("NewHong_2"), Qt::LeftButton);
                    closedAtOnce = !repairDialog->isVisible();
                },
                Qt::QueuedConnection);
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(answered, "the update showed no ending", 30000);
        QVERIFY2(closedAtOnce, "the ending's first OK did not close it");
        settle("the window never settled after the update");
        QVERIFY2(!repairDialog->isVisible(), "a firmware dialog stands over the window");
        QCOMPARE(offers, 1);
        if (failsAt >= 0) {
            QCOMPARE(mainPageActive.load(), 0);
            QCOMPARE(top->findChild<QStackedWidget *>("stackedWidgetMain")->currentIndex(), 0);
            QVERIFY(!FirmwareRegistry::ReadUpdateFailInfo().isEmpty());
        } else {
            QCOMPARE(mainPageActive.load(), 1);
            QCOMPARE(settingsLabel("label_7"), QString("v1.06"));
            QCOMPARE(update->text(), languageText(LanguageTables::keyboardUpdate, "newTips"));
            QVERIFY(top->findChild<QLabel *>("MouseUp")->isHidden());
        }
    }

    // The update tried again after its flash failed. The failed run's OK takes the window
    // back to the device list, and the mouse's version report, read before the OK let the
    // mouse go, arrives after it: no offer opens over the list, where its Update would
    // start no run. The mouse opened again offers the update, and its Update flashes it.
    void updateAgainAfterAFailedFlash()
    {
        const ShortTimers shortTimers;
        if (!openOnTheCable())
            return;
        offerMouseImage(0x0106);
        SimulationControl::setTimings(0, ShortTimers::ms(20));
        SimulationControl::setUpgradeFailsAt(40);
        const QString failed = languageText(LanguageTables::update, "DialogUpgradeFail");
        const QString succeeded = languageText(LanguageTables::update, "DialogUpgradeSuccess");
        QStringList results;
        QList<int> pageAtOffer;
        bool lateReportTaken = false;
        butler->setAnswer("UpDateRepair", [&](QWidget *w) {
            pageAtOffer << mainPageActive;
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            auto *message = w->findChild<QLabel *>("ToolText_2");
            QCOMPARE(message->text(), languageText(LanguageTables::home, "ReadyUpdate"));
            start->click();
            // Ended, the run names its result; the offer's text never gives way to it
            // when no run starts.
            WAIT_VERIFY2_WITH_TIMEOUT((message->text() == failed || message->text() == succeeded)
                    && !settingsUpgradeRunning && upgradeIdle,
                "the offer's Update started no run", 20000);
            results << message->text();
            if (results.size() == 1) {
                QMetaObject::invokeMethod(
                    PostMsg::Instance(),
                    [&lateReportTaken] {
                        emit PostMsg::Instance()->SigSetver(0);
                        lateReportTaken = true;
                    },
                    Qt::QueuedConnection);
            }
            start->click();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(lateReportTaken, "the first run never ended", 30000);
        QCOMPARE(results, QStringList { failed });
        QCOMPARE(mainPageActive.load(), 0);
        QCOMPARE(FirmwareImage::VersionText(UsbFinderC_GetVersion(Wired.constData())), QString("v1.05"));
        QVERIFY2(!repairDialog->isVisible(), "the update was offered over the device list");
        QCOMPARE(pageAtOffer, QList<int> { 1 });

        // The user opens the mouse again; its flash goes through this time.
        SimulationControl::setUpgradeFailsAt(-1);
        QAbstractButton *tile = tileOf(Wired);
        QVERIFY2(tile, "the cabled mouse is not listed");
        QTest::mouseClick(tile, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(results.size() == 2, "the mouse opened again offered no update", 30000);
        settle("the window never settled after the second run");
        QCOMPARE(results, (QStringList { failed, succeeded }));
        QCOMPARE(pageAtOffer, (QList<int> { 1, 1 }));
        QCOMPARE(FirmwareImage::VersionText(UsbFinderC_GetVersion(Wired.constData())), QString("v1.06"));
        QCOMPARE(settingsLabel("label_7"), QString("v1.06"));
        QCOMPARE(FirmwareRegistry::ReadUpdateFailInfo(), QString());
    }

    // A factory reset, asked from the settings page or made by the mouse itself (its
    // "settings cleared" report), while the mouse is on its third profile and the window
    // on another page: the mouse is on its first profile with the factory values, and
    // the window shows that profile and what a fresh read of it shows.
    void resetShowsWhatTheMouseHoldsNow_data()
    {
        QTest::addColumn<bool>("fromThePage");
        QTest::addColumn<QString>("pageButton");
        QTest::addColumn<bool>("switchUnderWay");
        QTest::addColumn<bool>("upgradeOnOffer");
        QTest::newRow("settings page") << true << "FormSetting" << false << false;
        QTest::newRow("the mouse, window on the sensor page") << false << "SensorButton" << false << false;
        QTest::newRow("the mouse, window on the home page") << false << "PreButton" << false << true;
        QTest::newRow("settings page, a profile switch's read on its way")
            << true << "FormSetting" << true << false;
        QTest::newRow("the mouse, a profile switch's read on its way")
            << false << "PreButton" << true << false;
        QTest::newRow("settings page, an upgrade on offer") << true << "FormSetting" << false << true;
    }

    void resetShowsWhatTheMouseHoldsNow()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, fromThePage);
        QFETCH(QString, pageButton);
        QFETCH(bool, switchUnderWay);
        QFETCH(bool, upgradeOnOffer);
        // The upgrade dialog opens by itself at each version the mouse reports; declined.
        if (upgradeOnOffer)
            offerMouseImage(0x0106);
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 3"));
        const QMap<QString, QString> shownBefore = pagesShown(top);
        const QString level = gauge();
        QVERIFY(!level.isEmpty());

        if (switchUnderWay) {
            // The fourth profile chosen, its image slow to come.
            SimulationControl::setAnswerDelay(ShortTimers::ms(400));
            QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
            QVERIFY(chooseComboItem(profiles(), 3));
        }
        QTest::mouseClick(top->findChild<QAbstractButton *>(pageButton), Qt::LeftButton);
        if (fromThePage) {
            butler->setAnswer(
                "ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
            QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        } else {
            // The mouse clears itself: the window learns of it only from its report.
            QVERIFY(UsbServer_SetClearSetting());
        }
        WAIT_VERIFY2_WITH_TIMEOUT(
            sameImage(storedProfile(1), storedProfile(3)) && !sameImage(storedProfile(2), userImage(2)),
            "the mouse was never reset", 10000);
        QTest::qWait(ShortTimers::ms(500));
        SimulationControl::setAnswerDelay(0);
        settle("the window never settled after the reset");

        const FlashDataMap held = storedProfile(0);
        QVERIFY2(sameImage(SettingsImage::snapshot(), held),
            qPrintable(firstDifference(SettingsImage::snapshot(), held)));
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QCOMPARE(profiles()->currentIndex(), 0);
        const QMap<QString, QString> shownAfterReset = pagesShown(top);
        QVERIFY2(shownAfterReset != shownBefore, "the pages still show the settings before the reset");
        // A fresh read of the mouse changes nothing shown.
        SettingsImage::requestFullRead();
        QTest::qWait(ShortTimers::ms(200));
        settle("the fresh read never settled");
        const QMap<QString, QString> shownRead = pagesShown(top);
        QVERIFY2(shownAfterReset == shownRead, qPrintable(shownDifferences(shownAfterReset, shownRead)));
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QCOMPARE(gauge(), level);
        if (upgradeOnOffer)
            QVERIFY2(butler->seen.contains("UpDateRepair"), "the upgrade was never offered");
    }

    // The receiver pulled out while the mouse's firmware goes through it: the run ends as
    // failed and the mouse keeps its old firmware. The same mouse, through its receiver
    // plugged in again, shows its own version, profile and settings, and the repair is
    // offered.
    void receiverPulledDuringTheMouseFlash()
    {
        const ShortTimers shortTimers;
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> shownOnReceiver = pagesShown(top);
        toTheCable();
        if (QTest::currentTestFailed())
            return;
        const QList<FlashDataMap> before = storedProfiles();

        offerMouseImage(0x0106);
        SimulationControl::setTimings(0, ShortTimers::ms(100));
        QObject pull;
        connect(PostMsg::Instance(), &PostMsg::SigProgress, &pull, [](int value, int phase) {
            if (phase == 0 && value >= 20)
                SimulationControl::unplug(Receiver);
        });
        QString result;
        answerTheRepairDialog(&result);
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), "the run never ended", 30000);
        QCOMPARE(result, languageText(LanguageTables::update, "DialogUpgradeFail"));
        WAIT_VERIFY2_WITH_TIMEOUT(
            upgradeIdle && SimulationControl::libraryIdle() && !QApplication::activeModalWidget(),
            "the run never ended", 10000);
        const QList<FlashDataMap> after = storedProfiles();
        for (int p = 0; p < 4; ++p)
            QVERIFY2(sameImage(after[p], before[p]),
                qPrintable(
                    QStringLiteral("profile %1: %2").arg(p).arg(firstDifference(after[p], before[p]))));
        // Back on the list after the failure: the receiver plugged in again is opened.
        WAIT_COMPARE_WITH_TIMEOUT(mainPageActive.load(), 0, 5000);
        QVERIFY(SimulationControl::unplug(Wired));
        QVERIFY(SimulationControl::plug(Receiver));
        WAIT_VERIFY2_WITH_TIMEOUT(selectionDeviceList.size() == 1
                && selectionDeviceList.first().path == QString::fromLatin1(Receiver)
                && tileButtons.size() == 1,
            "the list never showed the receiver alone", 10000);
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        QCoreApplication::processEvents();
        QAbstractButton *tile = tileOf(Receiver);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
        // The repair of the mouse is offered at the opening, and declined.
        WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("UpDateRepair"), "the repair was not offered", 10000);
        settle("the receiver opened after the failure never settled");
        QCOMPARE(currentDevice.path, QString::fromLatin1(Receiver));
        QCOMPARE(text("MouseValue"), QStringLiteral("v1.05"));
        QCOMPARE(text("DongleValue"), QStringLiteral("v1.02"));
        QCOMPARE(settingsLabel("label_7"), QStringLiteral("v1.05"));
        QCOMPARE(settingsLabel("label_5"), QStringLiteral("v1.02"));
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 3"));
        const QMap<QString, QString> shownAfter = pagesShown(top);
        QVERIFY2(shownOnReceiver == shownAfter, qPrintable(shownDifferences(shownOnReceiver, shownAfter)));
    }

    // The ways out of a flash the device side has, met while the image goes to the
    // receiver or to the mouse on its cable: the run ends within its limit, nothing is written to a device while it
    // flashes, a failure leaves the repair on record (and only a failure), and a window
    // still on the mouse shows the profile the mouse runs.
    void waysOutOfAFlash_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("mouseImage");
        for (const bool mouseImage : { true, false }) {
            const QByteArray image = mouseImage ? "mouse image, " : "receiver image, ";
            QTest::newRow(image + "the mouse's cable pulled") << "cable" << mouseImage;
            QTest::newRow(image + "the receiver pulled") << "receiver" << mouseImage;
            QTest::newRow(image + "the mouse asleep") << "asleep" << mouseImage;
            QTest::newRow(image + "the mouse's profile button") << "profile" << mouseImage;
        }
    }
    void waysOutOfAFlash()
    {
        const ShortTimers shortTimers;
        QFETCH(QString, way);
        QFETCH(bool, mouseImage);
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        toTheCable();
        if (QTest::currentTestFailed())
            return;

        if (mouseImage)
            offerMouseImage(0x0106);
        else
            offerReceiverImage(0x0103);
        SimulationControl::setTimings(0, ShortTimers::ms(100));
        // The writes counted from the flash's first progress to the run's result, both
        // taken as the run reports them, on the thread it reports on: once the result is
        // in, the run ends and the mouse is read, and what goes to it then (the image sent
        // back once it names its profile) is no write during the flash.
        std::atomic<int> writesAtStart { -1 };
        std::atomic<int> writesDuringFlash { 0 };
        std::atomic<bool> ended { false };
        QByteArray countsAtStart;
        QByteArray countsAtEnd;
        QObject watch;
        connect(
            PostMsg::Instance(), &PostMsg::SigProgress, &watch,
            [&](int value, int phase) {
                if (phase == 0 && value >= 20 && writesAtStart < 0) {
                    countsAtStart = FloodWatch::deviceWriteCounts();
                    writesAtStart = FloodWatch::deviceWritesMade();
                } else if (phase != 0 && writesAtStart >= 0 && !ended) {
                    writesDuringFlash = FloodWatch::deviceWritesMade() - writesAtStart;
                    countsAtEnd = FloodWatch::deviceWriteCounts();
                    ended = true;
                }
            },
            Qt::DirectConnection);
        // The way out, once the flash is under way.
        bool wayTaken = false;
        connect(PostMsg::Instance(), &PostMsg::SigProgress, &watch, [&](int value, int phase) {
            if (phase != 0 || value < 20 || wayTaken)
                return;
            wayTaken = true;
            if (way == "cable")
                SimulationControl::unplug(Wired);
            else if (way == "receiver")
                SimulationControl::unplug(Receiver);
            else if (way == "asleep")
                SimulationControl::setOnline(Mouse, false);
            else
                UsbServer_SetCurrentConfig(0);
        });
        // The profile button's press is itself a library call: it is not the window's.
        const int ownPresses = way == "profile" ? 1 : 0;
        QString result;
        answerTheRepairDialog(&result);
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), "the run never ended", 40000);
        WAIT_VERIFY2_WITH_TIMEOUT(
            upgradeIdle && SimulationControl::libraryIdle() && !QApplication::activeModalWidget(),
            "the window never came out of the run", 10000);
        QVERIFY2(writesAtStart >= 0, "the flash never got under way");
        QVERIFY2(ended, "the run never reported its result");
        QVERIFY2(writesDuringFlash <= ownPresses,
            qPrintable(QStringLiteral("written during the flash: before %1, after %2")
                           .arg(QString::fromLatin1(countsAtStart), QString::fromLatin1(countsAtEnd))));
        const bool failed = result == languageText(LanguageTables::update, "DialogUpgradeFail");
        QVERIFY2(failed || result == languageText(LanguageTables::update, "DialogUpgradeSuccess"),
            qPrintable(result));
        QCOMPARE(!FirmwareRegistry::ReadUpdateFailInfo().isEmpty(), failed);

        if (way == "asleep")
            QVERIFY(SimulationControl::setOnline(Mouse, true));
        if (mainPageActive == 1 && UsbFinderC_GetDeviceOnLine(devicePath.constData())) {
            settle("the window never settled after the run");
            FlashDataMap held;
            QVERIFY(SimulationControl::storedImage(Mouse, &held));
            QVERIFY2(sameImage(SettingsImage::snapshot(), held),
                qPrintable(firstDifference(SettingsImage::snapshot(), held)));
            int running = -1;
            for (int p = 0; p < 4; ++p)
                if (sameImage(storedProfile(p), held))
                    running = p;
            QCOMPARE(profiles()->currentIndex(), running);
        }
    }

    // After the mouse's upgrade, another mouse of the model, still on the old firmware,
    // is opened through its own receiver: the window shows that mouse's version, and
    // offers it the upgrade.
    void anotherMouseOfTheModelAfterAnUpgrade()
    {
        const ShortTimers shortTimers;
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle("the opening never settled");
        toTheCable();
        if (QTest::currentTestFailed())
            return;
        offerMouseImage(0x0106);
        SimulationControl::setTimings(0, ShortTimers::ms(20));
        QString result;
        answerTheRepairDialog(&result);
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), "the run never ended", 30000);
        settle("the window never settled after the run");
        QCOMPARE(text("MouseValue"), QStringLiteral("v1.06"));

        QVERIFY(SimulationControl::unplug(Wired));
        QVERIFY(SimulationControl::unplug(Receiver));
        WAIT_COMPARE_WITH_TIMEOUT(mainPageActive.load(), 0, 10000);
        QVERIFY(SimulationControl::plug(OtherReceiver));
        WAIT_VERIFY2_WITH_TIMEOUT(selectionDeviceList.size() == 1
                && selectionDeviceList.first().path == QString::fromLatin1(OtherReceiver)
                && tileButtons.size() == 1,
            "the list never showed the other receiver alone", 10000);
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        bool offered = false;
        butler->setAnswer("UpDateRepair", [&offered](QWidget *w) {
            offered = true;
            static_cast<QDialog *>(w)->reject();
            w->close();
        });
        butler->setAnswer("UpDateWarning", [&offered](QWidget *w) {
            offered = true;
            static_cast<QDialog *>(w)->reject();
        });
        QCoreApplication::processEvents();
        QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && butler->seen.contains("UpDataParam"),
            "the other receiver never opened", 20000);
        settle("the other receiver never settled");
        QVERIFY2(offered, "the other mouse was not offered the upgrade");
        const QString own = FirmwareImage::VersionText(UsbFinderC_GetVersion(OtherReceiver.constData()));
        QCOMPARE(text("MouseValue"), own);
        QCOMPARE(settingsLabel("label_7"), own);
    }

    // The mouse falls asleep as the reset is confirmed: nothing is reset, the offline
    // notice says why, and once it wakes the window shows the profile and settings it
    // kept; a reset asked then goes through.
    void resetAnsweredAsTheMouseSleeps()
    {
        const ShortTimers shortTimers;
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        const QList<FlashDataMap> before = storedProfiles();
        const QMap<QString, QString> shownBefore = pagesShown(top);
        butler->setAnswer("ContainReset", [](QWidget *w) {
            QVERIFY(SimulationControl::setOnline(Mouse, false));
            w->findChild<QAbstractButton *>("OK")->click();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("MouseOffLine"), "no offline notice", 10000);
        QTest::qWait(ShortTimers::ms(500));
        QVERIFY(SimulationControl::setOnline(Mouse, true));
        settle("the mouse woken never settled");
        const QList<FlashDataMap> after = storedProfiles();
        for (int p = 0; p < 4; ++p)
            QVERIFY2(sameImage(after[p], before[p]),
                qPrintable(
                    QStringLiteral("profile %1: %2").arg(p).arg(firstDifference(after[p], before[p]))));
        QVERIFY(sameImage(SettingsImage::snapshot(), before[2]));
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 3"));
        const QMap<QString, QString> shownAfter = pagesShown(top);
        QVERIFY2(shownBefore == shownAfter, qPrintable(shownDifferences(shownBefore, shownAfter)));

        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
        QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        QCOMPARE(butler->seen, (QStringList { "ContainReset", "UpDataParam" }));
        settle("the reset never settled");
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QVERIFY(sameImage(SettingsImage::snapshot(), storedProfile(0)));
        QVERIFY(!sameImage(storedProfile(2), before[2]));
    }

    // The ways out of the factory reset's wait, from the settings page while the mouse runs
    // its third profile: the wait ends within its limit, and the window shows the profile
    // the mouse runs afterwards, as the mouse holds it.
    void waysOutOfTheResetWait_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("the mouse's profile button") << "profile";
        QTest::newRow("the mouse asleep, then woken") << "asleep";
        QTest::newRow("the notice closed with Escape") << "escape";
        QTest::newRow("Escape, then the profile button") << "escape profile";
    }
    void waysOutOfTheResetWait()
    {
        const ShortTimers shortTimers;
        QFETCH(QString, way);
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        butler->setAnswer("ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
        bool waitShown = false;
        butler->setAnswer("UpDataParam", [&](QWidget *w) {
            // The way out is taken at the reset's wait only. The wait notices after it are
            // the window's re-reads (the woken mouse's), which run to their end: put to sleep
            // again at its wake's notice, the mouse would stay asleep for good, its
            // questions awaited for ever.
            if (waitShown)
                return;
            waitShown = true;
            if (way.startsWith("escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            if (way.endsWith("profile"))
                QVERIFY(UsbServer_SetCurrentConfig(1));
            else if (way == "asleep")
                QVERIFY(SimulationControl::setOnline(Mouse, false));
        });
        // Late answers (as on a busy machine) keep the reset's read on its way as the mouse
        // falls asleep: the window takes the mouse for away, and its re-read once the mouse
        // wakes raises a wait notice of its own, which the late answers keep up a while.
        if (way == "asleep")
            SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(waitShown, "no wait notice", 10000);
        if (way == "asleep") {
            QTest::qWait(ShortTimers::ms(500));
            QVERIFY(SimulationControl::setOnline(Mouse, true));
        }
        WAIT_VERIFY2_WITH_TIMEOUT(!QApplication::activeModalWidget() || butler->seen.contains("MouseOffLine"),
            "the wait never ended", 20000);
        SimulationControl::setAnswerDelay(0);
        settle("the window never settled after the reset");
        QCOMPARE(mainPageActive.load(), 1);
        FlashDataMap held;
        QVERIFY(SimulationControl::storedImage(Mouse, &held));
        const int running = runningProfile();
        QVERIFY2(sameImage(SettingsImage::snapshot(), held),
            qPrintable(firstDifference(SettingsImage::snapshot(), held)));
        QCOMPARE(profiles()->currentIndex(), running);
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile %1").arg(running + 1));
        // A fresh read of the mouse changes nothing shown.
        const QMap<QString, QString> shown = pagesShown(top);
        SettingsImage::requestFullRead();
        QTest::qWait(ShortTimers::ms(200));
        settle("the fresh read never settled");
        const QMap<QString, QString> shownRead = pagesShown(top);
        QVERIFY2(shown == shownRead, qPrintable(shownDifferences(shown, shownRead)));
    }

    // The receiver upgraded from the device list (the Space key's offer), then opened:
    // the window shows the version the receiver runs now, and offers nothing more.
    void receiverUpgradedFromTheListThenOpened()
    {
        const ShortTimers shortTimers;
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        offerReceiverImage(0x0103);
        FirmwareRegistry::WriteMouseVersion(0, "v1.05");
        butler->setAnswer("ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
        QString result;
        butler->setAnswer("UpDateRepair", [&result](QWidget *w) {
            auto *ok = w->findChild<QAbstractButton *>("NewHong_2");
            WAIT_VERIFY_WITH_TIMEOUT(ok->isVisible() && !repairRunning, 10000);
            result = w->findChild<QLabel *>("ToolText_2")->text();
            ok->click();
        });
        SimulationControl::setTimings(0, ShortTimers::ms(20));
        QTest::keyClick(top, Qt::Key_Space);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(), "the run never ended", 20000);
        QCOMPARE(result, languageText(LanguageTables::update, "DialogUpgradeSuccess"));
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && tileButtons.size() == 1
                && selectionDeviceList.size() == 1 && selectionDeviceList.first().usbVersion == "v1.03",
            "the list never showed the receiver again", 10000);
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        QCoreApplication::processEvents();
        clickTheOneTile(butler);
        settle("the opening never settled");
        QCOMPARE(text("DongleValue"), QStringLiteral("v1.03"));
        QCOMPARE(settingsLabel("label_5"), QStringLiteral("v1.03"));
        QCOMPARE(text("MouseValue"), QStringLiteral("v1.05"));
        QVERIFY(top->findChild<QLabel *>("DongleUp")->isHidden());
        QCOMPARE(butler->seen, QStringList { "UpDataParam" });
    }

    // The reset mouse does not answer its reads for a while: the wait notice ends with
    // the offline notice rather than standing, and once the mouse answers the window
    // shows its first profile's factory values. A read answered just before the clear,
    // whose page fills wait for the notice's event loop, does not count as the reset's.
    void resetWhoseReadsGoUnanswered_data()
    {
        QTest::addColumn<bool>("readJustBefore");
        QTest::newRow("nothing on its way") << false;
        QTest::newRow("a read answered just before the clear") << true;
    }

    void resetWhoseReadsGoUnanswered()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, readJustBefore);
        openWithOwnProfiles();
        if (QTest::currentTestFailed())
            return;
        butler->setAnswer("ContainReset", [readJustBefore](QWidget *w) {
            if (readJustBefore) {
                // Answered at once: the library thread waits in its page fills for the
                // GUI thread, which runs no event before the wait notice.
                SettingsImage::requestFullRead();
                QThread::msleep(300);
            }
            SimulationControl::failReads(1000);
            w->findChild<QAbstractButton *>("OK")->click();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(butler->seen.contains("MouseOffLine"), "the wait never ended", 20000);
        QVERIFY2(!QApplication::activeModalWidget(), "a notice still stands");
        SimulationControl::failReads(0);
        settle("the reset mouse was never read");
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QVERIFY(sameImage(SettingsImage::snapshot(), storedProfile(0)));
        const QMap<QString, QString> shown = pagesShown(top);
        SettingsImage::requestFullRead();
        QTest::qWait(ShortTimers::ms(200));
        settle("the fresh read never settled");
        const QMap<QString, QString> shownRead = pagesShown(top);
        QVERIFY2(shown == shownRead, qPrintable(shownDifferences(shown, shownRead)));
    }

    // The receiver pulled out after the mouse's reset, before its new image came: the
    // window goes back to the list with no notice left standing, and the receiver plugged
    // in again and opened shows the model's values while the mouse sleeps, never the
    // settings the reset removed (the model's cache held them), and the mouse's first
    // profile with the factory values once it wakes. So also when the mouse's report of
    // its reset is handled after the window's leaving saved the cache.
    void receiverPulledBeforeTheResetRead_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("asked from the settings page") << int(ResetWay::FromThePage);
        QTest::newRow("the mouse's own") << int(ResetWay::MouseOwn);
        QTest::newRow("the mouse's own, reported as the window leaves it")
            << int(ResetWay::MouseOwnAsTheWindowLeaves);
    }

    void receiverPulledBeforeTheResetRead()
    {
        const ShortTimers shortTimers;
        QFETCH(int, way);
        // What the window shows of the model while its mouse sleeps and no cache is kept.
        QVERIFY(SimulationControl::setOnline(Mouse, false));
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        openTileAsleep();
        const QMap<QString, QString> modelValues = pagesShown(top);
        backToTheList(top, 1);
        QVERIFY(SimulationControl::setOnline(Mouse, true));

        // This opening leaves the model's cache: the first profile as the user set it,
        // which the reset below removes from the mouse.
        QVERIFY(SimulationControl::setStoredImage(Mouse, userImage(0)));
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        QCoreApplication::processEvents();
        clickTheOneTile(butler);
        ownProfilesOnceSettled();
        if (QTest::currentTestFailed())
            return;
        pullTheReceiverDuringAReset(ResetWay(way));
        if (QTest::currentTestFailed())
            return;

        // Opened again while the mouse sleeps: the model's values, not the settings the
        // reset removed; once it wakes, its first profile's factory values.
        QVERIFY(SimulationControl::setOnline(Mouse, false));
        QVERIFY(SimulationControl::plug(Receiver));
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 1, 10000);
        openTileAsleep();
        // The receiver's own records (long-range mode, status LED) are read from it, awake.
        const auto ofTheMouse = [](QMap<QString, QString> shown) {
            for (auto it = shown.begin(); it != shown.end();)
                it = it.key().contains("FrameLongMode") || it.key().contains("FrameOneLed") ? shown.erase(it)
                                                                                            : ++it;
            return shown;
        };
        const QMap<QString, QString> shownAsleep = ofTheMouse(pagesShown(top));
        QVERIFY2(shownAsleep == ofTheMouse(modelValues),
            qPrintable("the model's values, then shown asleep:\n"
                + shownDifferences(ofTheMouse(modelValues), shownAsleep)));
        QVERIFY(SimulationControl::setOnline(Mouse, true));
        settle("the woken mouse was never read");
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QVERIFY2(sameImage(SettingsImage::snapshot(), storedProfile(0)),
            qPrintable(firstDifference(SettingsImage::snapshot(), storedProfile(0))));
        QVERIFY(!sameImage(storedProfile(2), userImage(2)));
    }

    // Our clear's report held back and lost with the receiver pulled out: a later reset
    // the mouse makes itself, once opened again, is taken for what it is and shows, also
    // right after the opening's read, a moment after the lost report was due.
    void ownResetAfterAClearWhoseReportWasLost_data()
    {
        QTest::addColumn<bool>("rightAfterTheOpening");
        QTest::newRow("profiles set first") << false;
        QTest::newRow("right after the opening's read") << true;
    }

    void ownResetAfterAClearWhoseReportWasLost()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, rightAfterTheOpening);
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle("the opening never settled");
        pullTheReceiverDuringAReset(ResetWay::FromThePage);
        if (QTest::currentTestFailed())
            return;
        // Settings the mouse got elsewhere meanwhile, read by the opening.
        if (rightAfterTheOpening)
            QVERIFY(SimulationControl::setStoredImage(Mouse, userImage(0)));
        QVERIFY(SimulationControl::plug(Receiver));
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 1, 10000);
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        QCoreApplication::processEvents();
        clickTheOneTile(butler);
        if (rightAfterTheOpening)
            QVERIFY(sameImage(SettingsImage::snapshot(), userImage(0)));
        else
            ownProfilesOnceSettled();
        if (QTest::currentTestFailed())
            return;

        // A slow mouse: its report of the reset comes while the lost one might still.
        if (rightAfterTheOpening)
            SimulationControl::setAnswerDelay(ShortTimers::ms(1500));
        QVERIFY(UsbServer_SetClearSetting());
        const int own = rightAfterTheOpening ? 0 : 2;
        WAIT_VERIFY2_WITH_TIMEOUT(
            !sameImage(storedProfile(own), userImage(own)), "the mouse was never reset", 5000);
        QTest::qWait(ShortTimers::ms(2000));
        SimulationControl::setAnswerDelay(0);
        settle("the window never settled after the reset");
        QCOMPARE(text("ConfigValue"), QStringLiteral("Profile 1"));
        QVERIFY2(sameImage(SettingsImage::snapshot(), storedProfile(0)),
            qPrintable(firstDifference(SettingsImage::snapshot(), storedProfile(0))));
        for (int p = 1; p < 4; ++p)
            QVERIFY2(
                !sameImage(storedProfile(p), userImage(p)), qPrintable(QStringLiteral("profile %1").arg(p)));
    }

    // The mouse's own clear reported while a firmware run flashes its receiver, the window
    // on the mouse's cable as a run needs: what the clear writes beside the image is owed to
    // the run's end. The window leaves right after the run, before the mouse's read, by the
    // back arrow or with the cable pulled out. The receiver keeps the options it had (a
    // cabled mouse's clear writes none of them), and the receiver opened later shows them.
    void resetDuringARunThenLeft_data()
    {
        QTest::addColumn<bool>("pulled");
        QTest::newRow("back arrow") << false;
        QTest::newRow("cable pulled") << true;
    }
    void resetDuringARunThenLeft()
    {
        const ShortTimers shortTimers;
        QFETCH(bool, pulled);
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        settle("the opening never settled");
        if (QTest::currentTestFailed())
            return;
        toTheCable();
        if (QTest::currentTestFailed())
            return;
        // The receiver's options off the model's factory values.
        const int longRangeDefault = ConfigTable::longRangeDefault(currentDevice.driveIndex);
        const int statusLedDefault = ConfigTable::statusLedDefault(currentDevice.driveIndex);
        QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), longRangeDefault != 1));
        DongleRGB option {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &option));
        const uint8_t ownOption = uint8_t(statusLedDefault == 3 ? 2 : 3);
        option.bytes[0] = ownOption;
        QVERIFY(UsbFinderC_Set4KDongleRGB(Receiver.constData(), &option));

        offerReceiverImage(0x0103);
        // The mouse's version report has the settings page look into the bin folder again.
        SimulationControl::injectEvent(SimulationControl::eventHeader(18), QByteArray(2, '\0'));
        settle("the version report never settled");
        SimulationControl::setTimings(0, ShortTimers::ms(50));
        bool resetOwed = false;
        butler->setAnswer("UpDateRepair", [&resetOwed](QWidget *w) {
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            start->click();
            WAIT_VERIFY2_WITH_TIMEOUT(!upgradeIdle, "the run never started", 5000);
            // The mouse's read after the run is slow to come. Made slow before the run
            // ends, not after: the run's end asks for it at once, and on a loaded machine
            // it came before the test looked, taking the owed clear with it.
            SimulationControl::setAnswerDelay(ShortTimers::ms(2500));
            SimulationControl::injectEvent(SimulationControl::eventHeader(9), QByteArray());
            WAIT_VERIFY2(SimulationControl::eventsDelivered(), "the clear was never reported");
            resetOwed = SettingsImage::awaitsResetRead();
            WAIT_VERIFY_WITH_TIMEOUT(start->isVisible() && !settingsUpgradeRunning && upgradeIdle, 20000);
            start->click();
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY2(update->isVisible(), "no upgrade offered");
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(
            butler->seen.contains("UpDateRepair") && upgradeIdle && !QApplication::activeModalWidget(),
            "the run never ended", 30000);
        QVERIFY2(resetOwed, "the clear during the run was not taken");
        if (pulled) {
            QVERIFY(SimulationControl::unplug(Wired));
            WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0 && !QApplication::activeModalWidget(),
                "the window never went back to the list", 15000);
        } else {
            backToTheList(top, 1);
            QVERIFY(SimulationControl::unplug(Wired));
        }
        SimulationControl::setAnswerDelay(0);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), "the library stayed busy", 10000);
        WAIT_COMPARE_WITH_TIMEOUT(tileButtons.size(), 1, 10000);

        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        QCoreApplication::processEvents();
        clickTheOneTile(butler);
        settle("the receiver's opening never settled");
        uint8_t longRange = 0x73;
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &longRange));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &option));
        QCOMPARE(int(longRange), longRangeDefault != 1 ? 1 : 0);
        QCOMPARE(int(option.bytes[0]), int(ownOption));
        auto *box = top->findChild<QWidget *>("FrameLongMode")->findChild<QAbstractButton *>("checkBox");
        QCOMPARE(box->isChecked(), longRange != 0);
    }
};

QTEST_MAIN(TestFirmwareAndReset)
#include "tst_firmwareandreset.moc"
