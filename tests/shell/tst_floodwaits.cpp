// A mouse that floods the window with well-formed reports, or answers twice, while the
// window itself waits on it: the opening's read (also of a mouse opened asleep that wakes
// into the flood), a macro save's wait before its keys take the steps, the pairing
// dialog, the factory reset's wait and a firmware upgrade. The window stays responsive,
// asks back a bounded number of questions, ends each wait as it should (not early on a
// repeat, not never), and afterwards shows what the mouse holds, whose four profiles hold
// what the user set and nothing else. A failed mix is replayed with FLOODWAITS_SEED set to
// the seed it printed.

#include "core/devicelink/KeyMacroBindings.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "core/settings/ConfigIni.h"
#include "core/settings/LanguageTables.h"
#include "core/settings/MacroIni.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/macro/Macro.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/Dialog.h"
#include "widgets/shell/DialogMain.h"
#include "widgets/shell/mytoolButtonEnter.h"

#include "ComboChoice.h"
#include "FirmwareFiles.h"
#include "FloodWatch.h"
#include "ImageFixtures.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "PagesShown.h"
#include "Settle.h"
#include "ShortTimers.h"
#include "WaitUntil.h"

#include "../macro/MacroPageFixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

using namespace FloodWatch;
using namespace MacroPageFixture;

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const QByteArray Mouse = "mouse1";
// The mouse the window is on: the first, or one of its model paired during a run.
QByteArray shownMouse = Mouse;

enum class Flood { StatusChanges, Battery, Profiles, Stages, Cleared, Paired, Versions, ProfileReports, Repeats };
const int FloodKinds = 9;
const char *const FloodNames[FloodKinds] = { "status changes", "battery", "profile switches", "stage reports",
    "settings cleared", "mouse paired", "versions", "profile reports", "answers twice" };
// Reports of one kind sent at once, in each batch of a flood.
const int BatchReports = 10;

FlashDataMap stored(int profile = -1)
{
    FlashDataMap image;
    if (profile < 0)
        SimulationControl::storedImage(shownMouse, &image);
    else
        SimulationControl::storedProfileImage(shownMouse, profile, &image);
    return image;
}

int activeProfile()
{
    const FlashDataMap held = stored();
    for (int p = 0; p < 4; ++p)
        if (sameImage(stored(p), held))
            return p;
    return -1;
}

// A flood run from the event loop, so it goes on while the window waits in a modal loop
// or in its own event-pumping wait: one batch every 5 ms until its time is up.
class FloodDriver
{
public:
    FloodDriver()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // At least one batch: on a busy machine the first tick may come after the
            // flood's time is up, and a flood that sent nothing checks nothing.
            if (m_batches > 0 && m_running.elapsed() >= m_ms) {
                m_timer.stop();
                return;
            }
            send(m_kind, m_batches++);
        });
    }
    // A flood as long as `ms` is against the window's waits at full length.
    void start(Flood kind, int ms)
    {
        m_batches = 0;
        m_kind = kind;
        m_ms = ShortTimers::ms(ms);
        m_running.start();
        m_timer.start(5);
    }
    void stop() { m_timer.stop(); }
    bool running() const { return m_timer.isActive(); }
    int batches() const { return m_batches; }

    // One batch of reports of a kind, as the mouse sends them.
    static void send(Flood kind, int batch)
    {
        switch (kind) {
        case Flood::StatusChanges:
            SimulationControl::injectBurst(SimulationControl::eventHeader(10), QByteArray(7, '\1'), BatchReports);
            break;
        case Flood::Battery: {
            QByteArray level(4, '\0');
            level[0] = char(64);
            SimulationControl::injectBurst(SimulationControl::eventHeader(4), level, BatchReports);
            break;
        }
        case Flood::Profiles:
            // The profile button pressed again and again between two profiles.
            for (int i = 0; i < BatchReports; ++i)
                UsbServer_SetCurrentConfig(uint8_t((batch + i) % 2));
            break;
        case Flood::Stages:
            SimulationControl::injectBurst(
                SimulationControl::eventHeader(8, 4), QByteArray(1, char(stored().dpiStageCurrent)), BatchReports);
            break;
        case Flood::Cleared:
            // The mouse says again and again that its settings were cleared.
            SimulationControl::injectBurst(SimulationControl::eventHeader(9), QByteArray(1, '\0'), BatchReports);
            break;
        case Flood::Paired:
            SimulationControl::injectBurst(SimulationControl::eventHeader(6), QByteArray(1, '\3'), BatchReports);
            break;
        case Flood::Versions:
            SimulationControl::injectBurst(SimulationControl::eventHeader(18), QByteArray(2, '\0'), BatchReports);
            break;
        case Flood::ProfileReports: {
            const int profile = activeProfile();
            if (profile >= 0)
                SimulationControl::injectBurst(
                    SimulationControl::eventHeader(14), QByteArray(1, char(profile)), BatchReports);
            break;
        }
        case Flood::Repeats:
            SimulationControl::repeatNextAnswers(3);
            if (batch % 20 == 0)
                SimulationControl::injectEvent(SimulationControl::eventHeader(10), QByteArray(7, '\1'));
            break;
        }
    }

private:
    QTimer m_timer;
    QElapsedTimer m_running;
    Flood m_kind = Flood::Battery;
    int m_ms = 0;
    int m_batches = 0;
};
} // namespace

class TestFloodWaits : public WindowTest
{
    Q_OBJECT

public:
    // The device's reports, the waits and the online poll must come in real time.
    TestFloodWaits() : WindowTest(false) { }

private:
    QByteArray log;
    FloodDriver flood;

    QString text(const char *label) { return top->findChild<QLabel *>(QLatin1String(label))->text(); }
    QWidget *settingsPage() { return top->findChild<QWidget *>("FrameSetting"); }

    QMap<QString, QString> shown()
    {
        QMap<QString, QString> values = pagesShown(top);
        for (const char *label : { "DpiValue", "ReportValue", "LodValue", "DebunceValue", "ConfigValue", "MouseValue" })
            values.insert(QStringLiteral("PreVier/") + QLatin1String(label), text(label));
        values.insert(QStringLiteral("gauge"),
            QStringLiteral("%1 %2")
                .arg(frameChild<QProgressBar>(top, "progressBar")->value())
                .arg(frameChild<QLabel>(top, "label_2")->text()));
        return values;
    }

    // At most one question of a kind on its way, whatever the flood: the questions follow
    // the bursts, not the reports in them. A quick mouse may answer between the reports
    // of one burst, and the next report then asks once more (about half the reports in a
    // macro save's flood); a storm asks at every report.
    void checkQuestionsBounded()
    {
        const int bound = BatchReports * 3 / 4 * qMax(1, flood.batches()) + 20;
        for (const char *question : Questions)
            QVERIFY2(SimulationControl::callCount(question) <= bound, log + ": a storm of " + question + questionCounts());
        QVERIFY2(SimulationControl::callCount("ProtocolDataUpdate") <= bound, log + ": a storm of writes" + questionCounts());
    }

    // The flood just ended never froze the window, and what it made the window ask back
    // stayed in bounds.
    void checkTheFlood(const LoopGaps &gaps)
    {
        log += " batches " + QByteArray::number(flood.batches()) + questionCounts();
        QVERIFY2(gaps.kept(), log + ": the window froze: " + gaps.report());
        checkQuestionsBounded();
    }

    // The one settle, on what the mouse holds, with no flood running and no upgrade.
    SettleRule settleRule(int timeoutMs = 25000)
    {
        SettleRule rule;
        rule.held = [] { return stored(); };
        rule.also = [this] { return !flood.running() && upgradeIdle; };
        rule.limitMs = timeoutMs;
        return rule;
    }

    // Everything asked has been answered and shown, no wait stands and no flood runs.
    void settle(int timeoutMs = 25000)
    {
        const bool failedBefore = QTest::currentTestFailed();
        ::settle(settleRule(timeoutMs), log);
        if (QTest::currentTestFailed() && !failedBefore)
            qWarning("questions asked:%s", questionCounts().constData());
    }

    // The window shows what the mouse holds, the same as after a fresh read of it.
    void checkShowsTheMouse()
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(sameImage(SettingsImage::snapshot(), stored()),
            log + ": the image is not the mouse's: " + firstDifference(SettingsImage::snapshot(), stored()).toUtf8());
        const int profile = activeProfile();
        QCOMPARE(text("ConfigValue") + log, QStringLiteral("Profile %1").arg(profile + 1) + log);
        QCOMPARE(top->findChild<QComboBox *>("ProjectChoose")->currentIndex(), profile);
        auto *sensor = top->findChild<Sensor *>();
        QCOMPARE(text("DpiValue") + log, sensor->findChild<QAbstractSpinBox *>("spinBoxA")->text() + log);
        const QString level = QStringLiteral("64") + (showBatteryValue == 1 ? QStringLiteral("%") : QString());
        QCOMPARE(frameChild<QLabel>(top, "label_2")->text() + log, level + log);
        ::checkShowsTheMouse(
            settleRule(), [this] { return shown(); }, log);
    }

    void takeProfiles(FlashDataMap (&profiles)[4])
    {
        for (int p = 0; p < 4; ++p)
            profiles[p] = stored(p);
    }
    void checkProfilesKept(const FlashDataMap (&before)[4], const QByteArray &mouse = shownMouse)
    {
        for (int p = 0; p < 4; ++p) {
            FlashDataMap now;
            QVERIFY(SimulationControl::storedProfileImage(mouse, p, &now));
            QVERIFY2(sameImage(now, before[p]),
                log + ": " + mouse + "'s profile " + QByteArray::number(p)
                    + " was written: " + firstDifference(now, before[p]).toUtf8());
        }
    }

    // The mouse opened and read, its first two profiles holding an image of their own (so
    // one landing on the other shows), on its first profile.
    void openAndSettle()
    {
        openTheOneTile();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::setBatteryLevel(Receiver, 64));
        settle();
        for (int p = 1; p >= 0 && !QTest::currentTestFailed(); --p) {
            // The mouse's own profile button.
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(p)));
            settle();
            if (QTest::currentTestFailed())
                return;
            FlashDataMap image = stored();
            image.debounceMs = uint8_t(4 + p);
            image.dpiStageCurrent = uint8_t(p % qMax(1, int(image.dpiStageCount)));
            QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        }
        SettingsImage::requestFullRead();
        settle();
    }

    // Key 2 of the mouse's first two profiles plays Jump, whose file the folder holds; the
    // window is open on the first, read.
    void openWithJumpOnTwoProfiles()
    {
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        emptyMacroFolder();
        writeMacro("Jump", "1\r\n0x01 4 0\r\n10ms\r\n0x01 4 1\r\n");
        const std::optional<MacroFile::Contents> jump = MacroFile::load("Jump", MacroFolder::path());
        QVERIFY(jump);
        openAndSettle();
        for (int p : { 1, 0 }) {
            if (QTest::currentTestFailed())
                return;
            QVERIFY(UsbServer_SetCurrentConfig(uint8_t(p)));
            settle();
            if (QTest::currentTestFailed())
                return;
            FlashDataMap image = stored();
            image.keyFunction[2] = { 6, 2, 1 };
            image.macro[2] = MacroFile::recordFromSteps("Jump", jump->steps);
            QVERIFY(SimulationControl::setStoredImage(Receiver, image));
        }
        SettingsImage::requestFullRead();
        settle();
        WAIT_COMPARE(int(SettingsImage::snapshot().keyFunction[2].kind), 6);
    }

    static QByteArray jumpRecordOf(const FlashDataMap &image)
    {
        return QByteArray(reinterpret_cast<const char *>(&image.macro[2]), sizeof(MacroRecord)).toHex(' ');
    }
    static QByteArray savedJump()
    {
        const MacroRecord record
            = MacroFile::recordFromSteps("Jump", MacroFile::load("Jump", MacroFolder::path())->steps);
        return QByteArray(reinterpret_cast<const char *>(&record), sizeof record).toHex(' ');
    }

    // The factory reset from the settings page, with the flood started as its wait notice
    // stands. `endedOnTheReset` tells whether, as the notice went, the window held the
    // mouse's image read since the clear.
    void resetDuringFlood(Flood kind, int ms, bool *endedOnTheReset, FlashDataMap (&afterClear)[4])
    {
        butler->setAnswer("ContainReset", [](QWidget *w) { w->findChild<QAbstractButton *>("OK")->click(); });
        butler->setAnswer("UpDataParam", [this, kind, ms, endedOnTheReset, &afterClear](QWidget *w) {
            takeProfiles(afterClear);
            flood.start(kind, ms);
            QObject::connect(qobject_cast<QDialog *>(w), &QDialog::finished, w, [endedOnTheReset] {
                *endedOnTheReset = !SettingsImage::awaitsResetRead() && sameImage(SettingsImage::snapshot(), stored());
            });
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
    }

    // The pairing dialog of the settings page; the flood starts with the pairing, and the
    // dialog is closed once the pairing has succeeded and the flood has ended.
    void pairDuringFlood(Flood kind, int ms)
    {
        SimulationControl::setTimings(ShortTimers::ms(300), 5);
        SimulationControl::setPairingSucceeds(true);
        butler->setAnswer("Match", [this, kind, ms](QWidget *dialog) {
            auto *timer = new QTimer(dialog);
            QObject::connect(timer, &QTimer::timeout, dialog, [this, dialog, kind, ms, ticks = 0]() mutable {
                auto *button = dialog->findChild<QAbstractButton *>("MatchButton");
                if (pairState == 0 && button->isEnabled()) {
                    button->click();
                    flood.start(kind, ms);
                } else if ((pairState >= 2 && !flood.running()) || ++ticks > 500) {
                    dialog->findChild<QAbstractButton *>("CloseButton")->click();
                }
            });
            timer->start(20);
        });
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        QTest::mouseClick(settingsPage()->findChild<QAbstractButton *>("pushButton_2"), Qt::LeftButton);
    }

private slots:
    void init()
    {
        WindowTest::init();
        log.clear();
        flood.stop();
        shownMouse = Mouse;
        SimulationControl::setBatteryLevel(Receiver, 64);
    }
    void cleanup()
    {
        flood.stop();
        SimulationControl::repeatNextAnswers(0);
        SimulationControl::setAnswerDelay(0);
        WindowTest::cleanup();
    }

    // The tile clicked as the flood starts, the opening's read and the questions after it
    // on their way; or the mouse opened asleep, from the model's cache, and woken into the
    // flood.
    void floodDuringTheOpening_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("asleep");
        for (Flood kind : { Flood::StatusChanges, Flood::Cleared, Flood::Paired, Flood::ProfileReports, Flood::Repeats })
            QTest::newRow(FloodNames[int(kind)]) << int(kind) << false;
        for (Flood kind : { Flood::StatusChanges })
            QTest::newRow(QByteArray(FloodNames[int(kind)]) + ", woken") << int(kind) << true;
    }
    void floodDuringTheOpening()
    {
        const ShortTimers shortTimers;
        QFETCH(int, kind);
        QFETCH(bool, asleep);
        log = QTest::currentDataTag();
        if (asleep) {
            // Read once, so the model's cache holds the mouse's image; then asleep.
            openAndSettle();
            if (QTest::currentTestFailed())
                return;
            backToTheList(top, 1);
            QVERIFY(SimulationControl::setOnline(Mouse, false));
        } else {
            openAndSettle();
            if (QTest::currentTestFailed())
                return;
            backToTheList(top, 1);
        }
        FlashDataMap before[4];
        takeProfiles(before);
        // The wait notice waits its own time, as it does for a user.
        butler->setAnswer("UpDataParam", [](QWidget *) { });
        SimulationControl::resetCallCounts();
        LoopGaps gaps;
        butler->seen.clear();
        if (!asleep)
            flood.start(Flood(kind), 1000);
        QCoreApplication::processEvents();
        QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
        if (asleep) {
            WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 1 && workerThread->isFinished()
                    && !QApplication::activeModalWidget(),
                log + ": the sleeping mouse's window never opened", 20000);
            QTest::qWait(ShortTimers::ms(500));
            WAIT_VERIFY2_WITH_TIMEOUT(workerThread->isFinished() && !QApplication::activeModalWidget(),
                log + ": the opening never settled", 10000);
            QVERIFY(SimulationControl::setOnline(Mouse, true));
            flood.start(Flood(kind), 1000);
        }
        settle();
        if (QTest::currentTestFailed())
            return;
        checkTheFlood(gaps);
        if (QTest::currentTestFailed())
            return;
        // A mouse awake at the click answers the opening's read: no offline notice.
        if (!asleep && Flood(kind) != Flood::Cleared)
            QVERIFY2(!butler->seen.contains("MouseOffLine"), log + ": " + butler->seen.join(',').toUtf8());
        if (Flood(kind) != Flood::Cleared)
            checkProfilesKept(before);
        checkShowsTheMouse();
    }

    // Save on the macro page with Jump on key 2, while the mouse floods: the save's wait
    // ends, key 2 of the profile on show takes the steps and the three cycles (at the
    // latest at a second save, when the flood's reports of changed settings refused the
    // first), the other profile's key 2 keeps its own Jump, and the file is as saved.
    void floodDuringTheMacroSave_data()
    {
        QTest::addColumn<int>("kind");
        for (Flood kind : { Flood::StatusChanges, Flood::Repeats })
            QTest::newRow(FloodNames[int(kind)]) << int(kind);
    }
    void floodDuringTheMacroSave()
    {
        const ShortTimers shortTimers;
        QFETCH(int, kind);
        log = QTest::currentDataTag();
        openWithJumpOnTwoProfiles();
        if (QTest::currentTestFailed())
            return;
        Macro *macros = editJump(top);
        QVERIFY(macros);
        FlashDataMap before[4];
        takeProfiles(before);
        SimulationControl::resetCallCounts();
        LoopGaps gaps;
        // The keys take the steps after a wait, in which the flood's reports of changed
        // settings come. Whether the online poll would start their re-read within the
        // wait depends on how long ago the last re-read was (the throttle): held, none
        // starts, and the write meets the reports unread, as the case means it to.
        onlineTimer->stop();
        flood.start(Flood(kind), 1200);
        QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
        onlineTimer->start();
        const QByteArray file = readMacro("Jump");
        settle();
        if (QTest::currentTestFailed())
            return;
        checkTheFlood(gaps);
        if (QTest::currentTestFailed())
            return;
        // Reports that the settings changed, not read yet as the keys take the steps, refuse
        // the write with the notice, as a mouse away does: the save is kept, and lands once
        // the mouse has been read.
        if (child(macros, "Save")->isEnabled()) {
            QVERIFY2(butler->seen.contains("MouseOffLine"), log + ": the save was kept without the notice");
            QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
            settle();
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(readMacro("Jump"), file);
        QVERIFY2(file.startsWith("3\r\n"), file.constData());
        QVERIFY2(!child(macros, "Save")->isEnabled(), log + ": the save was kept as refused");
        QCOMPARE(jumpRecordOf(stored(0)), savedJump());
        QCOMPARE(int(stored(0).keyFunction[2].p2), 3);
        // Nothing else changed on the first profile, nothing at all on the others.
        FlashDataMap first = before[0];
        first.macro[2] = stored(0).macro[2];
        first.keyFunction[2] = stored(0).keyFunction[2];
        before[0] = first;
        checkProfilesKept(before);
        checkShowsTheMouse();
    }

    // The settings page's pairing with the receiver's mouse paired again: "mouse paired"
    // repeated, and reports of the mouse flooding in while the dialog stands.
    void floodDuringThePairing_data()
    {
        QTest::addColumn<int>("kind");
        for (Flood kind : { Flood::Paired, Flood::StatusChanges })
            QTest::newRow(FloodNames[int(kind)]) << int(kind);
    }
    void floodDuringThePairing()
    {
        const ShortTimers shortTimers;
        QFETCH(int, kind);
        log = QTest::currentDataTag();
        openAndSettle();
        if (QTest::currentTestFailed())
            return;
        FlashDataMap before[4];
        takeProfiles(before);
        SimulationControl::resetCallCounts();
        LoopGaps gaps;
        pairDuringFlood(Flood(kind), 1000);
        settle();
        if (QTest::currentTestFailed())
            return;
        log += " batches " + QByteArray::number(flood.batches()) + questionCounts();
        QCOMPARE(pairState, 2);
        QVERIFY2(gaps.kept(), log + ": the window froze: " + gaps.report());
        checkQuestionsBounded();
        QCOMPARE(int(mainPageActive), 1);
        checkProfilesKept(before);
        checkShowsTheMouse();
    }

    // The settings page's factory reset, the mouse repeating "settings cleared", flooding
    // its status or naming its profile again and again during the wait: the wait ends on
    // the reset's own read, and the mouse keeps the factory values.
    void floodDuringTheResetWait_data()
    {
        QTest::addColumn<int>("kind");
        for (Flood kind : { Flood::Cleared, Flood::StatusChanges, Flood::ProfileReports })
            QTest::newRow(FloodNames[int(kind)]) << int(kind);
    }
    void floodDuringTheResetWait()
    {
        const ShortTimers shortTimers;
        QFETCH(int, kind);
        log = QTest::currentDataTag();
        openAndSettle();
        if (QTest::currentTestFailed())
            return;
        // The mouse on its second profile.
        QVERIFY(UsbServer_SetCurrentConfig(1));
        settle();
        if (QTest::currentTestFailed())
            return;
        SimulationControl::resetCallCounts();
        butler->seen.clear();
        LoopGaps gaps;
        bool endedOnTheReset = false;
        FlashDataMap afterClear[4];
        resetDuringFlood(Flood(kind), 1000, &endedOnTheReset, afterClear);
        settle();
        if (QTest::currentTestFailed())
            return;
        checkTheFlood(gaps);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(endedOnTheReset, log + ": the wait ended before the reset's read");
        QVERIFY2(!butler->seen.contains("MouseOffLine"), log + ": " + butler->seen.join(',').toUtf8());
        QCOMPARE(activeProfile(), 0);
        checkProfilesKept(afterClear);
        checkShowsTheMouse();
    }

    // An upgrade run from the settings page while the mouse floods, of the receiver or
    // of the mouse on its cable (the window on the cabled mouse or on the receiver): the
    // run ends as it would without the flood, nothing is read from, asked of or written to
    // the devices while an image flashes (nor is the library bound again), no wait notice
    // rises over the run's dialog, and afterwards the window shows what the mouse holds. A clear
    // the mouse reported during the run puts the receiver's factory options back once the
    // run has ended. A read asked just before the run and answered during it, and version
    // reports during it, ask nothing either: what they would ask waits for the run's end.
    // So do reports of a mouse paired to the receiver: the receiver is asked which mouse
    // it reaches once the run has ended. With the window on the receiver, a mouse of its
    // model paired during the run is read then, and one of another model sends the window
    // back to the list, nothing of the first written to it.
    void floodDuringTheUpgrade_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("mouseImage");
        QTest::addColumn<bool>("lateRead");
        QTest::addColumn<QByteArray>("pairWith"); // the window on the receiver; none: on the cable
        for (Flood kind : { Flood::StatusChanges, Flood::Cleared, Flood::Paired }) {
            QTest::newRow(FloodNames[int(kind)]) << int(kind) << false << false << QByteArray();
            QTest::newRow(QByteArray(FloodNames[int(kind)]) + ", mouse image")
                << int(kind) << true << false << QByteArray();
        }
        for (Flood kind : { Flood::Versions, Flood::Battery }) {
            QTest::newRow(QByteArray(FloodNames[int(kind)]) + ", late read")
                << int(kind) << false << true << QByteArray();
            QTest::newRow(QByteArray(FloodNames[int(kind)]) + ", late read, mouse image")
                << int(kind) << true << true << QByteArray();
        }
        QTest::newRow("mouse of the model paired, on the receiver")
            << int(Flood::Paired) << false << false << QByteArray("mouse5");
        QTest::newRow("mouse of another model paired, on the receiver")
            << int(Flood::Paired) << false << false << QByteArray("other");
    }
    void floodDuringTheUpgrade()
    {
        const ShortTimers shortTimers;
        QFETCH(int, kind);
        QFETCH(bool, mouseImage);
        QFETCH(bool, lateRead);
        QFETCH(QByteArray, pairWith);
        log = QTest::currentDataTag();
        openAndSettle();
        if (QTest::currentTestFailed())
            return;
        if (!pairWith.isEmpty()) {
            // A mouse of the model on the cable, paired with no receiver: the window stays
            // on the receiver, whose run that mouse lets start.
            SimulationControl::addMouse("cabled", 1);
            SimulationControl::addDevice(SimulationControl::DeviceKind::Wired, "cabled", 4, 1);
            WAIT_VERIFY2_WITH_TIMEOUT(
                workerDeviceList.size() == 2, "the cabled mouse was never listed", 10000);
            settle();
            QCOMPARE(currentDevice.path.toLatin1(), Receiver);
            upgradeDuringFlood(Flood(kind), mouseImage, 1000, false, lateRead, pairWith);
            return;
        }
        // The upgrade wants the mouse on its cable beside the receiver: the window goes
        // over to the cabled mouse, the same mouse.
        QVERIFY(SimulationControl::plug("sim:wired:1"));
        WAIT_VERIFY2_WITH_TIMEOUT(
            currentDevice.wired && mainPageActive == 1, "the window never took the cabled mouse", 10000);
        settle();
        if (QTest::currentTestFailed())
            return;
        upgradeDuringFlood(Flood(kind), mouseImage, 1000, true, lateRead);
    }

    // An upgrade of the receiver or the mouse met by a flood of a random kind and length,
    // maybe after a settings change the poll has not re-read yet: the same rules hold. A
    // failed mix is replayed with UPGRADEFLOOD_SEED set to the seed it printed.
    void upgradeFloodMix()
    {
        QByteArray mixLog;
        MixRun mix("UPGRADEFLOOD_SEED", mixLog);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        openAndSettle();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug("sim:wired:1"));
        WAIT_VERIFY2_WITH_TIMEOUT(
            currentDevice.wired && mainPageActive == 1, "the window never took the cabled mouse", 10000);
        settle();
        // The profile button's flood is the test pressing it through the library: a write.
        const Flood kinds[] = { Flood::StatusChanges, Flood::Battery, Flood::Stages, Flood::Cleared,
            Flood::Versions, Flood::ProfileReports, Flood::Repeats, Flood::Paired };
        const int kindCount = int(sizeof kinds / sizeof kinds[0]);
        const Flood kind = kinds[random.bounded(kindCount)];
        const bool mouseImage = random.bounded(2) == 1;
        const int ms = 200 + random.bounded(1300);
        const bool changeBefore = random.bounded(2) == 1;
        const bool lateRead = random.bounded(2) == 1;
        mixLog += QByteArray(" ") + FloodNames[int(kind)] + " " + QByteArray::number(ms)
            + (mouseImage ? " mouse" : " receiver") + (changeBefore ? " changed" : "")
            + (lateRead ? " late read" : "");
        upgradeDuringFlood(kind, mouseImage, ms, changeBefore, lateRead);
    }

    // The flood and the run of floodDuringTheUpgrade; the window on the cabled mouse. With
    // `lateRead`, a full read is asked as the run starts and answered well inside it. With
    // `pairWith`, the window is on the receiver, which reaches that mouse from the run's
    // start: a mouse of the first's model, or else of another.
    void upgradeDuringFlood(Flood kind, bool mouseImage, int ms, bool changeBefore, bool lateRead = false,
        const QByteArray &pairWith = QByteArray())
    {
        log = QByteArray(FloodNames[int(kind)]) + (mouseImage ? " mouse" : " receiver")
            + (lateRead ? " late read" : "");
        // The receiver's options off the model's factory values (long range on, status LED
        // 2): the cabled mouse's clear leaves them so.
        QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), false));
        DongleRGB option {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &option));
        option.bytes[0] = 3;
        QVERIFY(UsbFinderC_Set4KDongleRGB(Receiver.constData(), &option));
        // A settings change reported just before the run: its re-read is due at the poll.
        if (changeBefore) {
            QTest::qWait(ShortTimers::ms(3100));
            // The online poll takes the re-read as it comes round, sooner with short timers
            // than this looks: held meanwhile.
            onlineTimer->stop();
            SimulationControl::injectEvent(SimulationControl::eventHeader(10), QByteArray(7, '\1'));
            WAIT_VERIFY2_WITH_TIMEOUT(rereadWhenOnline, "the settings change was never taken", 5000);
            onlineTimer->start();
        }
        FlashDataMap before[4];
        takeProfiles(before);
        const bool otherModel = pairWith == "other";
        FlashDataMap theirs[4];
        if (!pairWith.isEmpty()) {
            SimulationControl::addMouse(QString::fromLatin1(pairWith), otherModel ? 2 : 1);
            // The first's battery level, so the gauge checked after the run is the new
            // mouse's either way.
            QVERIFY(SimulationControl::setPairedMouse(Receiver, QString::fromLatin1(pairWith)));
            QVERIFY(SimulationControl::setBatteryLevel(Receiver, 64));
            FlashDataMap image;
            QVERIFY(SimulationControl::storedImage(pairWith, &image));
            image.debounceMs = uint8_t(image.debounceMs + 3);
            QVERIFY(SimulationControl::setStoredImage(pairWith, image));
            QVERIFY(SimulationControl::setPairedMouse(Receiver, QString::fromLatin1(Mouse)));
            for (int p = 0; p < 4; ++p)
                QVERIFY(SimulationControl::storedProfileImage(pairWith, p, &theirs[p]));
        }
        QFile::remove(bin->path() + QStringLiteral("/m.bin"));
        QFile::remove(bin->path() + QStringLiteral("/r.bin"));
        if (mouseImage)
            writeFirmwareFile(bin->path(), "m.bin",
                makeFirmwareImage(210, 23, 4, ConfigIni::Instance()->ReadValue("Drive1", "MM").toLatin1(), 0x0106));
        else
            writeFirmwareFile(bin->path(), "r.bin",
                makeFirmwareImage(
                    211, 23, 4, ConfigIni::Instance()->ReadValue("Drive1", "D4M").toLatin1(), 0x0103));
        // The mouse's version report has the settings page look into the bin folder again.
        SimulationControl::injectEvent(SimulationControl::eventHeader(18), QByteArray(2, '\0'));
        settle();
        // A run long enough for the late read's answer to come in the middle of it.
        SimulationControl::setTimings(0, ShortTimers::ms(lateRead ? 100 : 20));
        QString result;
        QStringList raisedDuringTheRun;
        int readsDuringTheRun = 0;
        qint64 lastRunningMs = 0;
        QByteArray writesDuringTheRun;
        butler->seen.clear();
        butler->setAnswer("UpDateRepair", [&](QWidget *w) {
            auto *start = w->findChild<QAbstractButton *>("NewHong_2");
            const QStringList seenBefore = butler->seen;
            SimulationControl::resetCallCounts();
            // What the run's end owes is asked once it has ended: only what was asked
            // while it ran counts.
            // A run of the receiver with no image for it goes on with the mouse's a second
            // later: only calls between two looks that both found a run count.
            QTimer whileRunning;
            QMap<QByteArray, int> lastSeen;
            bool wasRunning = false;
            QElapsedTimer sinceStart;
            sinceStart.start();
            QObject::connect(&whileRunning, &QTimer::timeout, [&] {
                const bool running = !upgradeIdle;
                if (running)
                    lastRunningMs = sinceStart.elapsed();
                // The flashed device comes back as the flash ends, before the run does:
                // the device list's search identifies every device then.
                const bool searched = SimulationControl::callCount("UsbFinderC_FindHidDevicesByDeviceId")
                        + SimulationControl::callCount("UsbFinderC_FindHidDevicesByDefaultDeviceId")
                    > 0;
                QList<const char *> names(std::begin(DeviceWrites), std::end(DeviceWrites));
                names += QList<const char *>(std::begin(Questions), std::end(Questions));
                names += QList<const char *>(std::begin(DeviceQuestions), std::end(DeviceQuestions));
                for (const char *name : names) {
                    const int now = SimulationControl::callCount(name);
                    const int made = now - lastSeen.value(name, now);
                    const bool searchOwn = searched && qstrcmp(name, "UsbFinderC_GetDeviceInfo") == 0;
                    if (running && wasRunning && made > 0 && !searchOwn) {
                        readsDuringTheRun += made;
                        writesDuringTheRun += QByteArray(" ") + name + " " + QByteArray::number(made);
                    }
                    lastSeen[name] = now;
                }
                wasRunning = running;
            });
            whileRunning.start(2);
            if (lateRead) {
                SimulationControl::setAnswerDelay(ShortTimers::ms(400));
                SettingsImage::requestFullRead();
            }
            start->click();
            if (!pairWith.isEmpty()) {
                QVERIFY(SimulationControl::setPairedMouse(Receiver, QString::fromLatin1(pairWith)));
                if (!otherModel)
                    shownMouse = pairWith;
            }
            flood.start(kind, ms);
            WAIT_VERIFY2_WITH_TIMEOUT(settingsUpgradeRunning || !upgradeIdle, qPrintable(w->findChild<QLabel *>("ToolText_2")->text() + butler->seen.join(',')), 5000);
            WAIT_VERIFY_WITH_TIMEOUT(start->isVisible() && !settingsUpgradeRunning && upgradeIdle, 30000);
            whileRunning.stop();
            SimulationControl::setAnswerDelay(0);
            // The result stands past the online poll's next look.
            QTest::qWait(ShortTimers::ms(1500));
            raisedDuringTheRun = butler->seen.mid(seenBefore.size());
            result = w->findChild<QLabel *>("ToolText_2")->text();
            start->click();
        });
        LoopGaps gaps;
        QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
        auto *update = settingsPage()->findChild<QAbstractButton *>("Receive_2");
        WAIT_VERIFY(update->isVisible());
        QTest::mouseClick(update, Qt::LeftButton);
        WAIT_VERIFY2_WITH_TIMEOUT(!result.isEmpty(),
            log + ": the run never ended; raised " + butler->seen.join(',').toUtf8(), 40000);
        settle();
        if (QTest::currentTestFailed())
            return;
        log += " batches " + QByteArray::number(flood.batches()) + questionCounts();
        QVERIFY2(gaps.kept(), log + ": the window froze: " + gaps.report());
        QCOMPARE(result, languageText(LanguageTables::update, "DialogUpgradeSuccess"));
        QVERIFY2(raisedDuringTheRun.isEmpty(), log + ": raised during the run: " + raisedDuringTheRun.join(',').toUtf8());
        QVERIFY2(readsDuringTheRun == 0,
            log + ": asked or written during the run:" + writesDuringTheRun);
        // The late read's answer came while the run went on.
        QVERIFY2(!lateRead || lastRunningMs > ShortTimers::ms(800),
            log + ": the run ended after " + QByteArray::number(lastRunningMs) + " ms");
        if (otherModel) {
            auto *stack = top->findChild<QStackedWidget *>("stackedWidgetMain");
            WAIT_VERIFY2_WITH_TIMEOUT(stack->currentIndex() == 0 && mainPageActive == 0,
                log + ": the window stayed on the mouse of another model", 5000);
            settle();
            if (QTest::currentTestFailed())
                return;
            // Nothing of it was read either, during the run or after it.
            QVERIFY2(
                questionsAsked() == 0, log + ": the mouse of another model was asked" + questionCounts());
            checkProfilesKept(before);
            checkProfilesKept(theirs, pairWith);
            return;
        }
        if (!pairWith.isEmpty()) {
            // The window reads the new mouse, and writes nothing of the first to it.
            checkShowsTheMouse();
            if (QTest::currentTestFailed())
                return;
            checkProfilesKept(theirs);
            checkProfilesKept(before, Mouse);
            shownMouse = Mouse;
            return;
        }
        if (kind != Flood::Cleared)
            checkProfilesKept(before);
        checkShowsTheMouse();
        uint8_t longRange = 0x73;
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &longRange));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &option));
        QCOMPARE(int(longRange), 0);
        QCOMPARE(int(option.bytes[0]), 3);
        // What the clear writes beside the image went once the run had ended.
        if (kind == Flood::Cleared)
            QVERIFY2(SimulationControl::callCount("UsbServer_SetBatteryOptimizeEnable") > 0, log);
    }

    // The waits above one after another in a random order, each met by a flood or by
    // answers twice of a random kind and length, for a limited time: after each, the
    // window settles on what the mouse holds, and its profiles hold what the user set.
    void floodWaitsMix()
    {
        MixRun mix("FLOODWAITS_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        openWithJumpOnTwoProfiles();
        if (QTest::currentTestFailed())
            return;
        // A press of the profile button races an image read back, which no window can see
        // before the mouse reports it: the mix leaves the profile to the mouse's clears.
        const Flood kinds[] = { Flood::StatusChanges, Flood::Battery, Flood::Stages, Flood::Cleared,
            Flood::Versions, Flood::ProfileReports, Flood::Repeats };
        const int kindCount = int(sizeof kinds / sizeof kinds[0]);
        for (mix.startRounds(25000, 6); mix.nextRound();) {
            const Flood kind = kinds[random.bounded(kindCount)];
            const int ms = 200 + random.bounded(800);
            const int wait = random.bounded(4);
            log += QByteArray(" |") + QByteArray::number(wait) + " " + FloodNames[int(kind)] + " "
                + QByteArray::number(ms);
            FlashDataMap before[4];
            takeProfiles(before);
            SimulationControl::resetCallCounts();
            butler->seen.clear();
            LoopGaps gaps;
            bool endedOnTheReset = true;
            bool keyHeldJump = false;
            if (wait == 0) {
                // The opening.
                backToTheList(top, 1);
                if (QTest::currentTestFailed())
                    return;
                butler->setAnswer("UpDataParam", [](QWidget *) { });
                flood.start(kind, ms);
                QCoreApplication::processEvents();
                QTest::mouseClick(tileButtons.first(), Qt::LeftButton);
            } else if (wait == 1) {
                Macro *macros = editJump(top);
                QVERIFY(macros);
                macros->NumberEdit->setValue(1 + random.bounded(5));
                keyHeldJump = KeyMacroBindings::keysBoundTo(SettingsImage::snapshot(), "Jump").contains(2);
                butler->seen.clear();
                // The poll held during the keys' wait, as in the save's own case.
                onlineTimer->stop();
                flood.start(kind, ms);
                QTest::mouseClick(child(macros, "Save"), Qt::LeftButton);
                onlineTimer->start();
            } else if (wait == 2) {
                pairDuringFlood(kind, ms);
            } else {
                resetDuringFlood(kind, ms, &endedOnTheReset, before);
            }
            settle();
            if (QTest::currentTestFailed())
                return;
            log += " batches " + QByteArray::number(flood.batches());
            QVERIFY2(gaps.kept(), log + ": the window froze: " + gaps.report());
            checkQuestionsBounded();
            QVERIFY2(endedOnTheReset, log + ": the wait ended before the reset's read");
            if (wait == 2)
                QCOMPARE(pairState, 2);
            if (wait == 1) {
                if (kind != Flood::Cleared && keyHeldJump) {
                    // Reports of changed settings not read yet as the keys take the steps
                    // refuse the write with the notice: the save is kept, and lands at the
                    // next save once the mouse has been read.
                    QAbstractButton *save = child(top->findChild<Macro *>(), "Save");
                    if (save->isEnabled()) {
                        QVERIFY2(butler->seen.contains("MouseOffLine"), log + ": the save was kept without the notice");
                        QTest::mouseClick(save, Qt::LeftButton);
                        settle();
                        if (QTest::currentTestFailed())
                            return;
                    }
                    QVERIFY2(!save->isEnabled(), log + ": the save was kept");
                    QCOMPARE(jumpRecordOf(stored()) + log, savedJump() + log);
                    before[0].macro[2] = stored(0).macro[2];
                    before[0].keyFunction[2] = stored(0).keyFunction[2];
                }
            }
            if (kind != Flood::Cleared)
                checkProfilesKept(before);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(sameImage(SettingsImage::snapshot(), stored()), log + ": the image is not the mouse's");
            QCOMPARE(text("ConfigValue") + log, QStringLiteral("Profile %1").arg(activeProfile() + 1) + log);
        }
        checkShowsTheMouse();
    }

    // Reads asked one after another while the mouse answers late and reports a change
    // between each (what "mouse paired" repeated during an opening does): every answer is
    // stale on arrival. Each asks again only while fewer than two reads asked since the
    // last change are on its way, so after each change the window takes stale answers ask
    // two reads at most, and the reads end with the flood, instead of every stale answer
    // keeping another read on its way for as long as changes come.
    void staleAnswersAskOnce()
    {
        const ShortTimers shortTimers;
        log = "stale answers";
        openAndSettle();
        if (QTest::currentTestFailed())
            return;
        // The reads asked between two changes the window takes, the loop's own not
        // counted, on the thread that takes them. How many stale answers come between two
        // changes is the machine's timing, not the window's: answers spread out meet one
        // change each, and ask one read; on a busy machine the reports are taken late and
        // in a burst (each stage report waits for the window to show it, and the loop's
        // waits pass events only every 10 ms), and each change of the burst then meets
        // two stale answers, each asking again. So the reads are counted after each
        // change, not against the loop's turns.
        struct AfterChanges {
            std::mutex lock;
            int asked = 0; // by the loop
            int changes = 0;
            int readsAtChange = 0;
            int askedAtChange = 0;
            int most = 0; // asked by stale answers after one change, at most
            // The reads since the last change, the loop's not counted; the lock keeps the
            // loop's count in step with its read.
            int sinceTheChange()
            {
                return SimulationControl::callCount("UsbServer_ReadAllFlashData") - readsAtChange
                    - (asked - askedAtChange);
            }
            void changeTaken()
            {
                const std::lock_guard<std::mutex> guard(lock);
                most = qMax(most, sinceTheChange());
                readsAtChange = SimulationControl::callCount("UsbServer_ReadAllFlashData");
                askedAtChange = asked;
                ++changes;
            }
        };
        // Shared with the connection: a report taken as the test returns early finds it.
        const auto counted = std::make_shared<AfterChanges>();
        AfterChanges &after = *counted;
        QObject changeCounter;
        connect(PostMsg::Instance(), &PostMsg::SigUpDataDPI, &changeCounter, [counted] { counted->changeTaken(); },
            Qt::DirectConnection);
        SimulationControl::resetCallCounts();
        SimulationControl::setAnswerDelay(ShortTimers::ms(150));
        QElapsedTimer running;
        running.start();
        int asked = 0;
        while (running.elapsed() < ShortTimers::ms(2000)) {
            {
                const std::lock_guard<std::mutex> guard(after.lock);
                SettingsImage::requestFullRead();
                ++after.asked;
            }
            ++asked;
            SimulationControl::injectEvent(
                SimulationControl::eventHeader(8, 4), QByteArray(1, char(stored().dpiStageCurrent)));
            QTest::qWait(ShortTimers::ms(50));
        }
        int readsInTheFlood = 0;
        int changesInTheFlood = 0;
        {
            const std::lock_guard<std::mutex> guard(after.lock);
            readsInTheFlood = SimulationControl::callCount("UsbServer_ReadAllFlashData");
            changesInTheFlood = after.changes;
        }
        SimulationControl::setAnswerDelay(0);
        settle();
        if (QTest::currentTestFailed())
            return;
        int changes = 0;
        int most = 0;
        {
            const std::lock_guard<std::mutex> guard(after.lock);
            changes = after.changes;
            most = qMax(after.most, after.sinceTheChange());
        }
        log += " asked " + QByteArray::number(asked) + " changes taken " + QByteArray::number(changesInTheFlood)
            + " then " + QByteArray::number(changes) + " reads in the flood " + QByteArray::number(readsInTheFlood)
            + " most after a change " + QByteArray::number(most) + questionCounts();
        QVERIFY2(most <= 2, log + ": stale answers asked more than two reads after a change");
        // Two reads for each change taken, not one for each turn of the loop: how many
        // changes meet two stale answers is the machine's timing (above).
        QVERIFY2(readsInTheFlood <= asked + 2 * changesInTheFlood + 5, log + ": stale answers kept asking");
        QVERIFY2(SimulationControl::callCount("UsbServer_ReadAllFlashData") <= asked + 2 * changes + 10, log);
        checkShowsTheMouse();
    }
};

QTEST_MAIN(TestFloodWaits)
#include "tst_floodwaits.moc"
