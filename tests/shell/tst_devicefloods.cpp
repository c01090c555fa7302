// A mouse that floods the window with well-formed reports (its status changes, battery,
// profile and stage reports, clears of its settings, pairings, versions), answers a
// question twice or answers what nobody asked, while the user moves between the pages:
// the window stays responsive, asks back a bounded number of questions, writes nothing
// the user did not change, and once the flood ends shows what the mouse holds.
// A failed mix is replayed with FLOODS_SEED set to the seed it printed.

#include "FloodWatch.h"
#include "ImageFixtures.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogMain.h"

#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <cstring>

using namespace FloodWatch;

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const char *const NavButtons[] = { "PreButton", "ButtonMain", "SensorButton", "MacroButton", "LightsButton",
    "Advanced", "FormSetting" };
const int NavCount = int(sizeof NavButtons / sizeof NavButtons[0]);

enum class Flood { StatusChanges, Battery, Profiles, Stages, Cleared, Paired, Versions };
const int FloodKinds = 7;
// Reports of one kind sent at once, in each batch of a flood.
const int BatchReports = 10;

const char *const StageNames[8] = { "BlueButton", "BrightRedButton", "RedButton", "YellowButton",
    "GreenButton", "PurpleButton", "LightBlueButton", "LightYellowButton" };
const char *const RateButtons[4] = { "Button125HZ", "Button250HZ", "Button500HZ", "Button1000HZ" };
const int RateCodes[4] = { 0x08, 0x04, 0x02, 0x01 };

FlashDataMap stored(int profile = -1)
{
    FlashDataMap image;
    if (profile < 0)
        SimulationControl::storedImage(Receiver, &image);
    else
        SimulationControl::storedProfileImage(Receiver, profile, &image);
    return image;
}

} // namespace

class TestDeviceFloods : public WindowTest
{
    Q_OBJECT

public:
    // The device's reports must come in real time.
    TestDeviceFloods() : WindowTest(false) { }

private:
    QByteArray log;
    int battery = 64;
    int profile = 0;

    QString text(const char *label) { return top->findChild<QLabel *>(QLatin1String(label))->text(); }

    QMap<QString, QString> shown()
    {
        QMap<QString, QString> values = pagesShown(top);
        for (const char *label : { "DpiValue", "ReportValue", "LodValue", "DebunceValue", "ConfigValue",
                 "MouseValue" })
            values.insert(QStringLiteral("PreVier/") + QLatin1String(label), text(label));
        values.insert(QStringLiteral("gauge"),
            QStringLiteral("%1 %2").arg(frameChild<QProgressBar>(top, "progressBar")->value())
                .arg(frameChild<QLabel>(top, "label_2")->text()));
        auto *settings = top->findChild<FormSetting *>();
        values.insert(QStringLiteral("FormSetting/versions"),
            settings->findChild<QLabel *>(QStringLiteral("label_7"))->text() + QLatin1Char(' ')
                + settings->findChild<QLabel *>(QStringLiteral("label_5"))->text());
        return values;
    }

    void nav(int page)
    {
        QTest::mouseClick(top->findChild<QAbstractButton *>(NavButtons[page % NavCount]), Qt::LeftButton);
    }

    // One batch of ten reports of a kind, as the mouse sends them.
    void sendBatch(Flood kind, int batch)
    {
        switch (kind) {
        case Flood::StatusChanges:
            SimulationControl::injectBurst(
                SimulationControl::eventHeader(10), QByteArray(7, '\1'), BatchReports);
            break;
        case Flood::Battery: {
            QByteArray level(4, '\0');
            level[0] = char(battery);
            SimulationControl::injectBurst(SimulationControl::eventHeader(4), level, BatchReports);
            break;
        }
        case Flood::Profiles:
            // The profile button pressed again and again between two profiles.
            for (int i = 0; i < BatchReports; ++i) {
                profile = (batch + i) % 2;
                UsbServer_SetCurrentConfig(uint8_t(profile));
            }
            break;
        case Flood::Stages:
            SimulationControl::injectBurst(SimulationControl::eventHeader(8, 4),
                QByteArray(1, char(stored().dpiStageCurrent)), BatchReports);
            break;
        case Flood::Cleared:
            // The mouse clears itself (its own reset combination) and says so each time.
            for (int i = 0; i < BatchReports; ++i)
                UsbServer_SetClearSetting();
            profile = 0;
            break;
        case Flood::Paired:
            SimulationControl::injectBurst(
                SimulationControl::eventHeader(6), QByteArray(1, '\3'), BatchReports);
            break;
        case Flood::Versions:
            SimulationControl::injectBurst(
                SimulationControl::eventHeader(18), QByteArray(2, '\0'), BatchReports);
            break;
        }
    }

    // The one settle, on the image the mouse holds.
    static SettleRule settleRule(int timeoutMs = 20000)
    {
        SettleRule rule;
        rule.held = [] { return stored(); };
        rule.limitMs = timeoutMs;
        return rule;
    }
    // Everything asked has been answered and shown, the re-read a settings change put off
    // included.
    void settle(int timeoutMs = 20000)
    {
        const bool failedBefore = QTest::currentTestFailed();
        ::settle(settleRule(timeoutMs), log);
        if (QTest::currentTestFailed() && !failedBefore)
            qWarning("questions asked:%s", questionCounts().constData());
    }

    // The window shows what the mouse holds, the same as after a fresh read of it.
    void checkShowsTheMouse()
    {
        ::checkShowsTheMouse(
            settleRule(), [this] { return shown(); }, log);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(sameImage(SettingsImage::snapshot(), stored()), log + ": the image is not the mouse's");
        QCOMPARE(text("ConfigValue") + log, QStringLiteral("Profile %1").arg(profile + 1) + log);
        QCOMPARE(top->findChild<QComboBox *>("ProjectChoose")->currentIndex(), profile);
        auto *sensor = top->findChild<Sensor *>();
        QCOMPARE(text("DpiValue") + log, sensor->findChild<QAbstractSpinBox *>("spinBoxA")->text() + log);
        const QString level = QString::number(battery) + (showBatteryValue == 1 ? QStringLiteral("%") : QString());
        QCOMPARE(frameChild<QLabel>(top, "label_2")->text() + log, level + log);
    }

    void openAndSettle()
    {
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, battery));
        settle();
    }

private slots:
    void init()
    {
        WindowTest::init();
        log.clear();
        battery = 64;
        profile = 0;
    }

    // Ten reports every 5 ms for a second and a half, the pages changed now and then.
    void floodOfOneKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("status changes") << int(Flood::StatusChanges);
        QTest::newRow("battery") << int(Flood::Battery);
        QTest::newRow("profile switches") << int(Flood::Profiles);
        QTest::newRow("stage reports") << int(Flood::Stages);
        QTest::newRow("settings cleared") << int(Flood::Cleared);
        QTest::newRow("mouse paired") << int(Flood::Paired);
        QTest::newRow("versions") << int(Flood::Versions);
    }
    void floodOfOneKind()
    {
        const ShortTimers shortTimers;
        QFETCH(int, kind);
        log = QTest::currentDataTag();
        openAndSettle();
        if (QTest::currentTestFailed())
            return;
        if (Flood(kind) == Flood::Cleared) {
            UsbServer_SetClearSetting();
            settle();
        }
        FlashDataMap profilesBefore[4];
        for (int p = 0; p < 4; ++p)
            profilesBefore[p] = stored(p);

        SimulationControl::resetCallCounts();
        LoopGaps gaps;
        QElapsedTimer flood;
        flood.start();
        int batches = 0;
        while (flood.elapsed() < ShortTimers::ms(1500)) {
            sendBatch(Flood(kind), batches);
            if (++batches % 30 == 0)
                nav(batches / 30);
            QTest::qWait(5);
        }
        settle();
        if (QTest::currentTestFailed())
            return;
        log += " batches " + QByteArray::number(batches) + questionCounts();
        qDebug("%s, %s", log.constData(), gaps.report().constData());
        QVERIFY2(gaps.kept(), log + ": the window froze: " + gaps.report());
        // At most one question of a kind on its way: the mouse answers after whatever made
        // the window ask again. So questions and the image sent back after their answers
        // follow the bursts (a stale answer may ask once more, and more of them come stale
        // on a loaded machine), not the reports in them: a storm asks at least once a report.
        const int bound = BatchReports / 2 * batches + 10;
        for (const char *question : Questions)
            QVERIFY2(SimulationControl::callCount(question) <= bound, log + ": a storm of " + question);
        QVERIFY2(SimulationControl::callCount("ProtocolDataUpdate") <= bound, log + ": a storm of writes");
        // Nothing the user did not change reached the mouse.
        for (int p = 0; p < 4; ++p)
            QVERIFY2(sameImage(stored(p), profilesBefore[p]),
                log + ": profile " + QByteArray::number(p) + " was written");
        checkShowsTheMouse();
    }

    // An answer delivered twice, answers nobody asked for, and answers held back and then
    // delivered in one burst: the window takes each once, writes nothing new, and shows
    // what the mouse holds.
    void repeatedAnswers_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("full image twice") << 0;
        QTest::newRow("part answers twice") << 1;
        QTest::newRow("profile answer twice") << 2;
        QTest::newRow("unasked profile and stage") << 3;
        QTest::newRow("burst after a silence") << 4;
    }
    void repeatedAnswers()
    {
        const ShortTimers shortTimers;
        QFETCH(int, what);
        log = QTest::currentDataTag();
        openAndSettle();
        if (QTest::currentTestFailed())
            return;
        // The mouse holds another stage and rate than the window has read, and says so
        // except where only its profile is asked.
        FlashDataMap held = stored();
        if (what != 2) {
            held.dpiStageCurrent = uint8_t((held.dpiStageCurrent + 1) % qMax(1, int(held.dpiStageCount)));
            held.reportRate = uint8_t(held.reportRate == RateCodes[2] ? RateCodes[1] : RateCodes[2]);
            QVERIFY(SimulationControl::setStoredImage(Receiver, held));
        }
        FlashDataMap profilesBefore[4];
        for (int p = 0; p < 4; ++p)
            profilesBefore[p] = stored(p);
        SimulationControl::resetCallCounts();
        LoopGaps gaps;
        QByteArray flags(7, '\0');
        flags[0] = flags[1] = 1;
        switch (what) {
        case 0:
            SimulationControl::repeatNextAnswers(1);
            SettingsImage::requestFullRead();
            break;
        case 1:
            SimulationControl::repeatNextAnswers(3);
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            break;
        case 2:
            SimulationControl::repeatNextAnswers(1);
            SettingsImage::askDeviceState(SettingsImage::DeviceState::Profile);
            break;
        case 3:
            SimulationControl::injectBurst(SimulationControl::eventHeader(14), QByteArray(1, char(profile)), 5);
            SimulationControl::injectBurst(
                SimulationControl::eventHeader(8, 4), QByteArray(1, char(held.dpiStageCurrent)), 5);
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            break;
        case 4:
            // Everything asked is answered late, all at once, ahead of the answer limit.
            SimulationControl::setAnswerDelay(ShortTimers::ms(2500));
            SimulationControl::repeatNextAnswers(2);
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            SettingsImage::requestFullRead();
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), flags);
            QTest::qWait(ShortTimers::ms(300));
            SimulationControl::setAnswerDelay(0);
            break;
        }
        settle();
        if (QTest::currentTestFailed())
            return;
        log += questionCounts();
        QVERIFY2(gaps.kept(), log + ": the window froze: " + gaps.report());
        // The image read goes back once at most for each answer taken, unchanged.
        QVERIFY2(SimulationControl::callCount("ProtocolDataUpdate") <= 4, log + ": written again and again");
        for (int p = 0; p < 4; ++p)
            QVERIFY2(sameImage(stored(p), profilesBefore[p]),
                log + ": profile " + QByteArray::number(p) + " was written");
        checkShowsTheMouse();
    }

    // Floods and repeats of random kinds between the user's changes on the sensor page,
    // for a limited time: after each step the window settles on what the mouse holds, the
    // user's last change included unless the mouse has cleared itself or left the profile.
    void floodsAndRepeatsMix()
    {
        MixRun mix("FLOODS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        openAndSettle();
        if (QTest::currentTestFailed())
            return;

        int userStage = -1;
        int userRate = -1;
        for (mix.startRounds(25000, 40); mix.nextRound();) {
            const int action = random.bounded(4);
            if (action == 0) {
                // The user's change on the sensor page, the flood's pages aside.
                nav(2);
                settle();
                if (QTest::currentTestFailed())
                    return;
                const FlashDataMap held = stored();
                auto *sensor = top->findChild<Sensor *>();
                if (random.bounded(2) == 0) {
                    userStage = random.bounded(qBound(1, int(held.dpiStageCount), 8));
                    log += " stage " + QByteArray::number(userStage);
                    QTest::mouseClick(sensor->findChild<QAbstractButton *>(StageNames[userStage]), Qt::LeftButton);
                } else {
                    userRate = random.bounded(4);
                    log += " rate " + QByteArray::number(userRate);
                    QTest::mouseClick(sensor->findChild<QAbstractButton *>(RateButtons[userRate]), Qt::LeftButton);
                }
            } else if (action == 1) {
                const int count = 1 + random.bounded(3);
                log += " repeats " + QByteArray::number(count);
                SimulationControl::repeatNextAnswers(count);
                if (random.bounded(2) == 0)
                    SettingsImage::requestFullRead();
                else
                    SimulationControl::injectEvent(SimulationControl::eventHeader(10), QByteArray(7, '\1'));
            } else {
                const Flood kind = Flood(random.bounded(FloodKinds));
                const int ms = 100 + random.bounded(400);
                log += " flood " + QByteArray::number(int(kind)) + " for " + QByteArray::number(ms);
                LoopGaps gaps;
                QElapsedTimer flood;
                flood.start();
                for (int batch = 0; flood.elapsed() < ms; ++batch) {
                    sendBatch(kind, batch + mix.round());
                    if (batch % 20 == 19)
                        nav(random.bounded(NavCount));
                    QTest::qWait(5);
                }
                if (kind == Flood::Cleared || kind == Flood::Profiles)
                    userStage = userRate = -1;
                QVERIFY2(gaps.kept(), log + ": the window froze: " + gaps.report());
            }
            settle();
            if (QTest::currentTestFailed())
                return;
            const FlashDataMap held = stored();
            if (userStage >= 0)
                QVERIFY2(held.dpiStageCurrent == userStage, log + ": the user's stage was lost");
            if (userRate >= 0)
                QVERIFY2(held.reportRate == RateCodes[userRate], log + ": the user's rate was lost");
            QVERIFY2(sameImage(SettingsImage::snapshot(), held), log + ": the image is not the mouse's");
            QCOMPARE(text("ConfigValue") + log, QStringLiteral("Profile %1").arg(profile + 1) + log);
        }
        checkShowsTheMouse();
    }
};

QTEST_MAIN(TestDeviceFloods)
#include "tst_devicefloods.moc"
