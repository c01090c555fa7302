// The model's cache after factory resets, mixed with profile switches, settings changed
// away from the window and the ways a window leaves its mouse: whatever happened, the cache
// holds nothing the mouse no longer has, so an opening while the mouse sleeps never shows
// settings a reset removed. Seeded: a failing run prints its seed, which RESETCACHE_SEED
// replays (OPENHOME_SEED too when RESETCACHE_SEED is not set: it named the first part's
// seed when that part was a mix of its own).

#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/SettingsImage.h"
#include "core/hub/Globals.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ComboChoice.h"
#include "ImageFixtures.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "OpenHomeTest.h"
#include "Settle.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>
#include <limits>

namespace
{
const QByteArray Mouse("mouse1");
// The mix stops starting rounds after this long.
constexpr qint64 MixLimitMs = 45000;

FlashDataMap storedProfile(int profile)
{
    FlashDataMap image;
    SimulationControl::storedProfileImage(Mouse, profile, &image);
    return image;
}

// What the user set on a profile, held whole by the mouse; the profiles differ.
FlashDataMap userImage(int profile)
{
    FlashDataMap image = storablePatternImage();
    fitToRanges(image);
    image.debounceMs = uint8_t(5 + profile);
    image.dpiStageCurrent = uint8_t(profile % qMax(1, int(image.dpiStageCount)));
    return image;
}
} // namespace

class TestResetCacheMix : public OpenHomeTest
{
    Q_OBJECT

public:
    TestResetCacheMix()
        : OpenHomeTest(false)
    {
    }

private:
    QByteArray log;
    // The model's cache: the mouse behind the receiver is of one model throughout.
    QString cacheName;
    QComboBox *profiles() { return top->findChild<QComboBox *>("ProjectChoose"); }

    // The one settle, with the profile list enabled again.
    void settle()
    {
        SettleRule rule;
        rule.also = [this] { return profiles()->isEnabled(); };
        ::settle(rule, log);
    }

    void open()
    {
        WAIT_VERIFY2_WITH_TIMEOUT(tileButtons.size() == 1, log.constData(), 10000);
        butler->clear();
        butler->answerWaitNoticeOncePagesFilled();
        butler->setAnswer("ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
        QCoreApplication::processEvents();
        clickTheOneTile(butler);
        settle();
    }

    void toProfile(int profile)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
        QVERIFY2(chooseComboItem(profiles(), profile), log.constData());
        settle();
    }

    // The cache, when there is one, is an image the mouse holds on one of its profiles.
    void checkCache()
    {
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle(), log.constData(), 10000);
        QCoreApplication::processEvents();
        FlashDataMap cached;
        if (!ReadDeviceInfoFile(cacheName, &cached))
            return;
        bool held = false;
        for (int p = 0; p < 4 && !held; ++p)
            held = sameImage(cached, storedProfile(p));
        QVERIFY2(held, log + ": the model's cache holds settings the mouse no longer has");
    }

    // Openings and leavings of the mouse mixed at random with profile switches (their read
    // coming or not) and factory resets whose read does not come, the mouse's settings
    // changed away from the window in between: each time the window is left, the model's
    // cache stays as it was, goes, or takes what the mouse holds then.
    void switchesAndResetsNotRead(MixRun &mix)
    {
        QRandomGenerator &random = mix.random();
        auto stored = [] {
            FlashDataMap image;
            SimulationControl::storedImage(Receiver, &image);
            return image;
        };
        auto heldIs = [](const FlashDataMap &image) {
            return std::memcmp(SettingsImage::snapshot().bytes(), image.bytes(), FlashDataMapSize) == 0;
        };
        const uint8_t rates[] = { 0x08, 0x02, 0x10, 0x20 };
        // Eight rounds whatever they take, so a seed replays them whole.
        for (mix.startRounds(std::numeric_limits<qint64>::max(), 8); mix.nextRound();) {
            log = QStringLiteral("seed %1, round %2").arg(mix.seed()).arg(mix.round()).toUtf8();
            // Changed away from the window: its own buttons, another computer.
            QVERIFY2(SimulationControl::setOnline("mouse1", true), log.constData());
            FlashDataMap away = stored();
            away.reportRate = rates[random.bounded(4)];
            QVERIFY2(SimulationControl::setStoredImage(Receiver, away), log.constData());
            butler->clear();
            butler->answerWaitNoticeOncePagesFilled();
            butler->setAnswer("MouseOffLine",
                [](QWidget *notice) { notice->findChild<QAbstractButton *>("CloseButton")->click(); });
            clickTheOneTile(butler);
            if (QTest::currentTestFailed())
                return;
            onlineTimer->start();
            WAIT_VERIFY2_WITH_TIMEOUT(heldIs(stored()), log.constData(), 10000);
            const QString cacheName = DeviceInfoFile::CacheName(currentDevice);

            const int step = random.bounded(3);
            if (step == 0) {
                const bool readComes = random.bounded(2) == 0;
                auto *profiles = top->findChild<QComboBox *>("ProjectChoose");
                WAIT_VERIFY2(profiles->isEnabled() && profiles->count() == 4, log.constData());
                QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
                if (!readComes)
                    onlineTimer->stop();
                QVERIFY2(chooseComboItem(profiles, (profiles->currentIndex() + 1 + random.bounded(3)) % 4),
                    log.constData());
                if (readComes)
                    WAIT_VERIFY2_WITH_TIMEOUT(heldIs(stored()), log.constData(), 10000);
            } else if (step == 1) {
                resetAndSleepBeforeTheRead();
                if (QTest::currentTestFailed())
                    return;
            }

            FlashDataMap before;
            const bool cachedBefore = ReadDeviceInfoFile(cacheName, &before);
            const FlashDataMap holds = stored();
            backToTheList(top, 1);
            FlashDataMap after;
            const bool cachedAfter = ReadDeviceInfoFile(cacheName, &after);
            auto same = [](const FlashDataMap &a, const FlashDataMap &b) {
                return std::memcmp(a.bytes(), b.bytes(), FlashDataMapSize) == 0;
            };
            QVERIFY2(!cachedAfter || (cachedBefore && same(after, before)) || same(after, holds),
                log + ": the cache holds settings the mouse does not hold");
        }
    }

    // Factory resets (none, asked from the settings page, the mouse's own) with their read
    // slow or not, after a profile switch or not, the window left by the back arrow or by
    // the receiver pulled out: the cache holds only an image the mouse holds on one of its
    // profiles, and a reset shows the mouse's first profile as it is now.
    void resetsAndLeavings(MixRun &mix)
    {
        QRandomGenerator &random = mix.random();
        open();
        if (QTest::currentTestFailed())
            return;
        cacheName = DeviceInfoFile::CacheName(currentDevice);
        for (int p : { 1, 2, 3, 0 }) {
            if (p != 0)
                toProfile(p);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(SimulationControl::setStoredImage(Mouse, userImage(p)));
        }
        SettingsImage::requestFullRead();
        settle();
        // Left by the back arrow: the cache holds the first profile as the user set it.
        backToTheList(top, 1);

        for (mix.startRounds(MixLimitMs); mix.nextRound();) {
            open();
            if (QTest::currentTestFailed())
                return;
            if (random.bounded(2) == 0) {
                const int profile = random.bounded(4);
                log += QByteArray(", profile ") + QByteArray::number(profile);
                toProfile(profile);
                if (QTest::currentTestFailed())
                    return;
            }
            // 0: no reset; 1: asked from the settings page; 2: the mouse's own.
            const int reset = random.bounded(3);
            // 0: the back arrow; 1: the receiver pulled out.
            const int leave = random.bounded(2);
            log += QByteArray(", reset ") + QByteArray::number(reset) + ", leave "
                + QByteArray::number(leave);
            // The reset's read may be slow to come, and the window left before it.
            const int delay = random.bounded(2) * 1500;
            SimulationControl::setAnswerDelay(delay);
            if (reset == 1) {
                // A slow answer asked just before the clear holds back its report too.
                butler->setAnswer("ContainReset", [delay](QWidget *w) {
                    if (delay)
                        SettingsImage::requestFullRead();
                    w->findChild<QAbstractButton *>("OK")->click();
                });
                if (leave == 1)
                    butler->setAnswer(
                        "UpDataParam", [](QWidget *) { QVERIFY(SimulationControl::unplug(Receiver)); });
                QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
                QTest::mouseClick(
                    top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"),
                    Qt::LeftButton);
            } else if (reset == 2) {
                QVERIFY(UsbServer_SetClearSetting());
                // The report reaches the window before the leaving: its read awaited, or every
                // event in. The window lets the library go as it leaves a receiver pulled out: a
                // report not handed over by then never comes, and nothing tells of the reset.
                WAIT_VERIFY2_WITH_TIMEOUT(
                    resetReadPending || SimulationControl::eventsDelivered(), log.constData(), 5000);
            }
            if (leave == 0) {
                settle();
                if (QTest::currentTestFailed())
                    return;
                // A reset shows: the window holds the mouse's first profile as it is now.
                if (reset != 0)
                    QVERIFY2(sameImage(SettingsImage::snapshot(), storedProfile(0))
                            && profiles()->currentIndex() == 0,
                        log + ": the window does not show the reset mouse");
                backToTheList(top, 1);
            } else {
                if (reset != 1)
                    QVERIFY(SimulationControl::unplug(Receiver));
                WAIT_VERIFY2_WITH_TIMEOUT(
                    mainPageActive == 0 && !QApplication::activeModalWidget(), log.constData(), 15000);
            }
            SimulationControl::setAnswerDelay(0);
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), log.constData(), 10000);
            checkCache();
            if (QTest::currentTestFailed())
                return;
            if (leave == 1)
                QVERIFY(SimulationControl::plug(Receiver));
        }
    }

private slots:
    // The two parts run one after the other on one window and one seed: the first ends
    // after its eight rounds, the second starts rounds until its time is up, so a seed
    // replays the first part whole whatever the machine's speed.
    void cacheMixedWithSwitchesAndResets()
    {
        const char *variable
            = qEnvironmentVariableIsSet("RESETCACHE_SEED") || !qEnvironmentVariableIsSet("OPENHOME_SEED")
            ? "RESETCACHE_SEED"
            : "OPENHOME_SEED";
        // The helpers' checks do not know the seed: it is named once any check failed.
        MixRun mix(variable, log);
        if (QTest::currentTestFailed())
            return;
        log += " (RESETCACHE_SEED replays it)";
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        switchesAndResetsNotRead(mix);
        if (QTest::currentTestFailed())
            return;
        // The first part may leave the mouse asleep and the online poll stopped.
        log = "seed " + QByteArray::number(mix.seed()) + " (RESETCACHE_SEED replays it), second part";
        QVERIFY2(SimulationControl::setOnline("mouse1", true), log.constData());
        onlineTimer->start();
        resetsAndLeavings(mix);
    }
};

QTEST_MAIN(TestResetCacheMix)
#include "tst_resetcachemix.moc"
