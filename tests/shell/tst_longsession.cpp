// A session kept open for days: the window opened and left again and again, languages
// switched, receivers pulled and plugged, the mouse asleep and awake, dialogs opened and
// closed, the window hidden to the tray and back, in a seeded mix. The hundredth time
// behaves like the first: a click on a control sends exactly one image to the mouse, the
// one it then holds; no object, connection or running timer is left over from a step
// (counted in every window and on the hub, each in the same state of the window as the
// last time), every opening's wait notice ends with the read as the first one did, memory
// stays within a small bound, and no step costs more work as the session goes on. A failed run is replayed with LONGSESSION_SEED set to the seed it printed.

#include "ImageFixtures.h"
#include "core/devicelink/DeviceInfoFile.h"
#include "core/devicelink/OpenedDevice.h"
#include "core/devicelink/SettingsImage.h"
#include "core/devicelink/Worker.h"
#include "core/hub/Globals.h"
#include "core/hub/PostMsg.h"
#include "core/settings/MacroIni.h"
#include "hidusb/SimulationControl.h"
#include "widgets/firmware/FormSetting.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/platform/SystemTray.h"
#include "widgets/sensor/Sensor.h"
#include "widgets/sensor/StageSwatch.h"
#include "widgets/shell/DeviceTiles.h"
#include "widgets/shell/DialogChange.h"
#include "widgets/shell/DialogMain.h"

#include "ComboChoice.h"
#include "FloodWatch.h"
#include "GuiThreadSpy.h"
#include "MixRun.h"
#include "ModalButler.h"
#include "OneTile.h"
#include "SimDevicesMix.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QVector>
#include <algorithm>
#include <ctime>
#include <functional>

namespace
{
// What the device library counts of the calls that change a device.
const char *const WriteCalls[] = { "ProtocolDataUpdate", "UsbServer_SetCurrentConfig",
    "UsbServer_SetBatteryOptimizeEnable", "UsbServer_SetClearSetting", "UsbServer_EnterDonglePairOnlyCid",
    "UsbFinderC_Set4KDongleRGB", "UsbFinderC_SetDongleRGBBarMode", "UsbFinderC_SetDongleIndicatorLed",
    "UsbFinderC_SetLongRangeMode", "UsbFinderC_SetDongleIDToMouse", "UsbFinderC_ReadWriteDeviceData" };

QMap<QString, int> writesSoFar()
{
    QMap<QString, int> writes;
    for (const char *call : WriteCalls)
        if (const int count = SimulationControl::callCount(call))
            writes.insert(QLatin1String(call), count);
    return writes;
}

QByteArray named(const QMap<QString, int> &writes)
{
    QStringList calls;
    for (auto w = writes.cbegin(); w != writes.cend(); ++w)
        calls << QStringLiteral("%1 %2").arg(w.key()).arg(w.value());
    return calls.join(QStringLiteral(", ")).toUtf8();
}

// The connections made to an object's signals: QObject keeps that count to itself.
class SignalPeek : public QObject
{
public:
    static int receiversOf(const QObject *object, const QByteArray &signal)
    {
        return (object->*(&SignalPeek::receivers))(signal.constData());
    }
};

// Everything a session could pile up, by what it is: objects by class, connections by
// the class and signal they are made to, running timers by the class that holds them,
// top-level windows by class.
QMap<QString, int> census()
{
    QSet<QObject *> all;
    auto add = [&all](QObject *root) {
        if (!root)
            return;
        all.insert(root);
        for (QObject *child : root->findChildren<QObject *>())
            all.insert(child);
    };
    for (QWidget *w : QApplication::topLevelWidgets())
        add(w);
    add(qApp);
    add(PostMsg::Instance());
    add(workerThread);
    QMap<QString, int> counts;
    for (QObject *object : qAsConst(all)) {
        const QMetaObject *meta = object->metaObject();
        const QString className = QLatin1String(meta->className());
        ++counts[QStringLiteral("objects ") + className];
        if (auto *timer = qobject_cast<QTimer *>(object); timer && timer->isActive())
            ++counts[QStringLiteral("running timers under ")
                + (timer->parent() ? QLatin1String(timer->parent()->metaObject()->className())
                                   : QLatin1String("nothing"))];
        if (object->isWidgetType() && static_cast<QWidget *>(object)->isWindow())
            ++counts[QStringLiteral("windows ") + className];
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Qt's style caches follow each widget they styled by its destroyed(), as it
            // is first shown: those come with the pages a step happens to show.
            if (method.methodType() != QMetaMethod::Signal || method.name() == "destroyed")
                continue;
            if (const int n = SignalPeek::receiversOf(object, "2" + method.methodSignature()))
                counts[QStringLiteral("connections to ") + className + QStringLiteral("::")
                    + QString::fromLatin1(method.methodSignature())]
                    += n;
        }
    }
    return counts;
}

// The CPU time the whole process has used: the work a step costs, which a busy machine does
// not stretch as it stretches the step's wall-clock time.
qint64 processCpuMs()
{
    timespec now {};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

enum Op { Write, Reopen, Language, PullAndPlug, SleepOrWake, DialogOpened, Tray, OwnChange, Ops };
const char *const OpNames[Ops] = { "write click", "leave and open", "language", "pull and plug", "sleep or wake",
    "dialog", "tray", "mouse's own change" };
// How often each is drawn.
const int OpWeights[Ops] = { 5, 2, 2, 1, 1, 4, 1, 2 };

// An opening's wait notice ends once the pages show the read, at its next look (every
// 500 ms): what the GUI thread sleeps between the two stays within this. Its wall time
// would also hold what a loaded machine makes the thread wait for a core.
const int NoticeEndsWithinMs = 1500;
// The key page's debounce times past those it warns about.
const int QuietDebounceFrom = 8;
} // namespace

class TestLongSession : public SimDevicesMix
{
    Q_OBJECT

    // Runs an opening and returns how long its wait notice stood after every page showed
    // the read, as the GUI thread's sleep (FloodWatch::sleptUs), not the wall time; -1 when no notice stood while they filled (a mouse asleep shows none), or
    // when the wait asked was a re-read's, for a change reported just before (that wait
    // lets the mouse settle).
    qint64 noticeStoodAfterTheRead(const std::function<void()> &opening)
    {
        GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        GuiThreadSpy offline(PostMsg::Instance(), &PostMsg::SigMouseOffLineo);
        bool filled = false;
        bool closed = false;
        FloodWatch::Clocks filledAt;
        FloodWatch::Clocks closedAt;
        FloodWatch::Clocks lastStanding;
        bool noticeSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            const bool standing = modal && modal->inherits("UpDataParam");
            noticeSeen = noticeSeen || standing;
            if (standing)
                lastStanding = FloodWatch::threadClocks();
            if (standing && !filled && lightPageRefreshed && sensorPageRefreshed && keyPageRefreshed) {
                filled = true;
                filledAt = FloodWatch::threadClocks();
            }
            if (noticeSeen && !standing && !closed) {
                closed = true;
                closedAt = FloodWatch::threadClocks();
            }
        });
        watch.start(2);
        opening();
        watch.stop();
        // Closed as the opening's wait returned, before the watch looked again.
        if (!closed)
            closedAt = FloodWatch::threadClocks();
        QCoreApplication::processEvents();
        for (int i = 0; i < waits.count(); ++i)
            if (waits.at(i).value(0).toInt() != 0)
                return -1;
        // The pages filled and the notice closed at its look between two ticks of the watch
        // (a busy machine gives the thread a core seldom): it stood at most since the last
        // tick that saw it. A notice that closed without the read says the mouse is offline.
        if (noticeSeen && !filled && offline.count() == 0) {
            filled = true;
            filledAt = lastStanding;
        }
        return noticeSeen && filled ? FloodWatch::sleptUs(filledAt, closedAt) / 1000 : -1;
    }

    void reopen(QRandomGenerator &random) override
    {
        if (mainPageActive != 0)
            backToTheList(top, listedCount());
        if (QTest::currentTestFailed())
            return;
        WAIT_VERIFY2_WITH_TIMEOUT(tileButtons.size() == listedCount(), log + ": the list is not what is plugged", 10000);
        // Now and then the language, or the tray, from the list.
        const int onTheList = random.bounded(6);
        if (onTheList == 0)
            chooseLanguage(random);
        else if (onTheList == 1)
            tray(random);
        if (QTest::currentTestFailed())
            return;
        const qint64 stood = noticeStoodAfterTheRead([&] { openAtRandom(random, 10000); });
        if (QTest::currentTestFailed())
            return;
        // Each opening's wait is the first's: it ends with the read.
        QVERIFY2(stood < NoticeEndsWithinMs,
            log + ": the opening's notice stood " + QByteArray::number(stood) + " ms (slept) after the pages were filled");
        if (answered)
            untilAnswered();
    }

    int listedCount()
    {
        int n = 0;
        for (const SimDevice &d : devices)
            n += d.plugged ? 1 : 0;
        return n;
    }

    // Nothing on its way, no dialog up, and what was let go deleted: the state a census
    // is taken in. A step is measured up to here: a re-read the mouse's report asked for
    // comes when the poll and its throttle let it, which is no step's own time.
    void rest()
    {
        SettleRule rule;
        rule.leavesChangeUnread = true;
        ::settle(rule, log);
        if (QTest::currentTestFailed())
            return;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What rest() left owed, waited for before the next step: the re-read a change the
    // mouse reported asks comes when the poll and its throttle let it, and its wait
    // notice, over whatever the next step has open, would close a list it clicks in or
    // stand over a dialog it opens. `waits` has recorded the window's waits since before
    // the rest. When a re-read was still owed, its notice was raised, and the window then
    // settles on what the mouse holds. A re-read the throttle put off is owed only once
    // the poll has decided on it: a read asked after the change (the one a profile turn
    // owes) may have brought the change, and then none comes.
    void owedReadDone(const GuiThreadSpy &waits)
    {
        auto reread = [&waits] {
            for (int i = 0; i < waits.count(); ++i)
                if (waits.at(i).value(0).toInt() == 1)
                    return true;
            return false;
        };
        if (answers() && rereadDeferred)
            WAIT_VERIFY2_WITH_TIMEOUT(!rereadDeferred, log + ": the re-read put off was never decided", 15000);
        const bool owed = answers() && (rereadWhenOnline || deviceStatusChanged || reread());
        if (owed)
            WAIT_VERIFY2_WITH_TIMEOUT(reread(), log + ": the re-read owed never raised its wait notice", 15000);
        settle();
    }

    // One click on a control that changes the mouse: exactly one image goes to it, the
    // one it then holds, and nothing else is written.
    void writeClick(QRandomGenerator &random)
    {
        settle();
        if (QTest::currentTestFailed())
            return;
        const QByteArray path = devices[opened].path;
        FlashDataMap held = stored(path);
        // The online poll's own sending back of a read comes at its own pace.
        onlineTimer->stop();
        const auto restart = qScopeGuard([] { onlineTimer->start(); });
        const QMap<QString, int> writes = writesSoFar();
        SimulationControl::takeImagesTaken();
        const int control = random.bounded(3);
        std::function<bool()> landed;
        if (control == 0 && held.dpiStageCount > 1) {
            int stage = random.bounded(held.dpiStageCount - 1);
            if (stage >= held.dpiStageCurrent)
                ++stage;
            log += " stage " + QByteArray::number(stage);
            QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
            QTest::qWait(0);
            QTest::mouseClick(
                top->findChild<Sensor *>()->findChild<QAbstractButton *>(QLatin1String(StageNames[stage])),
                Qt::LeftButton);
            landed = [=] { return stored(path).dpiStageCurrent == stage; };
        } else if (control == 1) {
            QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
            QTest::qWait(0);
            QList<QAbstractButton *> rates;
            for (int i = 0; i < RateCount; ++i)
                for (QAbstractButton *b : top->findChild<Sensor *>()->findChildren<QAbstractButton *>(
                         QStringLiteral("Button%1HZ").arg(RateHz[i])))
                    if (b->isVisible() && b->isEnabled() && !b->isChecked() && RateCodes[i] != held.reportRate
                        && (RateHz[i] <= 1000 || devices[opened].drive == 1))
                        rates << b;
            if (rates.isEmpty())
                return;
            QAbstractButton *rate = rates[random.bounded(rates.size())];
            log += " " + rate->objectName().toLatin1();
            const uint8_t before = held.reportRate;
            QTest::mouseClick(rate, Qt::LeftButton);
            landed = [=] { return stored(path).reportRate != before; };
        } else {
            int ms = random.bounded(QuietDebounceFrom, 16);
            if (ms == held.debounceMs)
                ms = ms == 15 ? QuietDebounceFrom : ms + 1;
            log += " debounce " + QByteArray::number(ms);
            QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
            QTest::qWait(0);
            QVERIFY2(chooseComboItem(top->findChild<Buttoninterface *>()->findChild<QComboBox *>("Debunce"), ms),
                log.constData());
            landed = [=] { return stored(path).debounceMs == ms; };
        }
        if (!landed)
            return;
        WAIT_VERIFY2_WITH_TIMEOUT(landed(), log + ": the click changed nothing on the mouse", 5000);
        WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::eventsDelivered(), log.constData(), 5000);
        QCoreApplication::processEvents();
        QMap<QString, int> expected = writes;
        ++expected[QStringLiteral("ProtocolDataUpdate")];
        QVERIFY2(writesSoFar() == expected,
            log + ": one click wrote " + named(writesSoFar()) + " after " + named(writes));
        const QList<FlashDataMap> taken = SimulationControl::takeImagesTaken();
        QVERIFY2(taken.size() == 1, log + ": one click sent " + QByteArray::number(taken.size()) + " images");
        QVERIFY2(sameImage(taken.first(), stored(path)), log + ": the image sent is not what the mouse holds");
        QVERIFY2(sameImage(SettingsImage::snapshot(), stored(path)), log + ": the window holds another image");
    }

    void chooseLanguage(QRandomGenerator &random)
    {
        const int language = (languageIndex + 1 + random.bounded(2)) % 3;
        log += " language " + QByteArray::number(language);
        QComboBox *box = nullptr;
        if (mainPageActive == 0) {
            box = top->findChild<DialogChange *>()->findChild<QComboBox *>("comboBox");
        } else {
            QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
            box = top->findChild<FormSetting *>()->findChild<QComboBox *>("comboBox");
        }
        QTest::qWait(0);
        QVERIFY2(chooseComboItem(box, language), log.constData());
        QCOMPARE(languageIndex, language);
    }

    // The opened receiver pulled out and plugged again, or another device plugged or
    // pulled while the list shows.
    void pullAndPlug(QRandomGenerator &random)
    {
        WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
        SimDevice &d = devices[opened];
        log += " pull " + d.path;
        d.plugged = false;
        QVERIFY(SimulationControl::unplug(d.path));
        WAIT_VERIFY2_WITH_TIMEOUT(mainPageActive == 0, log + ": still on the receiver pulled", 10000);
        WAIT_VERIFY2_WITH_TIMEOUT(
            tileButtons.size() == listedCount(), log + ": the list still shows the receiver pulled", 10000);
        d.plugged = true;
        log += " plug";
        QVERIFY(SimulationControl::plug(d.path));
        WAIT_VERIFY2_WITH_TIMEOUT(tileButtons.size() == listedCount(), log + ": the list misses the receiver", 10000);
        reopen(random);
    }

    // A dialog or list of the pages opened and closed unanswered.
    static const int DialogKinds = 6;
    void dialog(QRandomGenerator &random, int kind = -1)
    {
        const int which = kind >= 0 ? kind : random.bounded(DialogKinds);
        if (which == 0) {
            log += " colour dialog";
            QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
            QAbstractButton *selected = nullptr;
            for (QAbstractButton *swatch : top->findChildren<QAbstractButton *>())
                if (dynamic_cast<StageSwatch *>(swatch) && swatch->isVisible() && swatch->isChecked())
                    selected = swatch;
            if (!selected)
                return;
            QTest::mouseClick(selected, Qt::LeftButton);
            auto *colours = top->findChild<QColorDialog *>();
            QVERIFY2(colours && colours->isVisible(), log + ": no colour dialog");
            QTest::keyClick(colours, Qt::Key_Escape);
            QVERIFY2(!colours->isVisible(), log + ": the colour dialog stayed");
        } else if (which == 1) {
            log += " reset question";
            QTest::mouseClick(top->findChild<QAbstractButton *>("FormSetting"), Qt::LeftButton);
            butler->seen.clear();
            QTest::mouseClick(
                top->findChild<QWidget *>("FrameSetting")->findChild<QAbstractButton *>("Reset"), Qt::LeftButton);
            // A mouse asleep is told about instead.
            WAIT_VERIFY2(butler->seen.contains(answers() ? "ContainReset" : "MouseOffLine"), log + ": no reset question, seen " + butler->seen.join(QLatin1Char(',')).toUtf8());
        } else if (which == 2 || which == 3) {
            log += which == 2 ? " combination dialog" : " rapid-fire dialog";
            auto *keys = top->findChild<Buttoninterface *>();
            QTest::mouseClick(top->findChild<QAbstractButton *>("ButtonMain"), Qt::LeftButton);
            QTest::mouseClick(keys->findChild<QAbstractButton *>("BackKey"), Qt::LeftButton);
            butler->seen.clear();
            auto *entry = keys->findChild<QAbstractButton *>(which == 2 ? "DPI_8" : "DPI_6");
            if (!entry->isVisible())
                return;
            entry->click();
            // A mouse asleep takes no rapid fire: the panel closes.
            QVERIFY2(butler->seen.contains(which == 2 ? "GroupKey" : "FireKey") || (which == 3 && !answers()),
                log + ": no key dialog");
        } else if (which == 4) {
            log += " pairing dialog";
            butler->seen.clear();
            QTest::keyClick(top, Qt::Key_Space);
            QVERIFY2(butler->seen.contains("Match"), log + ": no pairing dialog");
        } else {
            log += " stage count list";
            QTest::mouseClick(top->findChild<QAbstractButton *>("SensorButton"), Qt::LeftButton);
            QComboBox *box = nullptr;
            for (QComboBox *b : top->findChildren<QComboBox *>(QStringLiteral("ChooseEvent")))
                if (b->isVisible())
                    box = b;
            if (!box)
                return;
            box->showPopup();
            WAIT_VERIFY2_WITH_TIMEOUT(box->view()->isVisible(), log + ": the list did not open", 2000);
            QTest::keyClick(box->view(), Qt::Key_Escape);
            WAIT_VERIFY2_WITH_TIMEOUT(!box->view()->isVisible(), log + ": the list did not close", 2000);
        }
    }

    void tray(QRandomGenerator &random)
    {
        log += " tray";
        WAIT_VERIFY2(!QApplication::activeModalWidget(), log.constData());
        QAbstractButton *minimise = shownButton(top, "MinButton");
        QVERIFY2(minimise, log + ": no minimise button");
        QTest::mouseClick(minimise, Qt::LeftButton);
        QVERIFY2(!top->isVisible(), log + ": still shown");
        emit top->tray()->activated(random.bounded(2) ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick);
        QVERIFY2(top->isVisible(), log + ": not back from the tray");
        QVERIFY(QTest::qWaitForWindowExposed(top));
    }

    void sleepOrWake()
    {
        SimMouse &m = openedMouse();
        if (m.online && answered) {
            WAIT_VERIFY2_WITH_TIMEOUT(SimulationControl::libraryIdle() && workerThread->isFinished()
                    && !SettingsImage::awaitsAnswers() && !rereadWhenOnline && !rereadDeferred,
                log.constData(), 15000);
            readBeforeSleep = SettingsImage::snapshot();
        }
        m.online = !m.online;
        log += m.online ? " wakes" : " sleeps";
        QVERIFY(SimulationControl::setOnline(m.id, m.online));
        if (m.online) {
            untilAnswered();
            answered = true;
        }
    }

private slots:
    // The window's wait notice is shown again for every wait. Once it has waited for the
    // read a settings change reported by the mouse asks for, an opening's wait is still
    // an opening's: it ends once the pages show the opened mouse's read, and a model's
    // first opening leaves its cache behind then, as in a session that never saw a
    // reported change.
    void anOpeningAfterAReportedChangeWaitsAsTheFirst()
    {
        QRandomGenerator random(1);
        log = "reported change";
        openTheFirstOfTwoModels();
        if (QTest::currentTestFailed())
            return;
        GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
        mouseOwnChange(5, random, 4, stored(devices[0].path));
        // The re-read's wait (a settings change is read again at most once in 3 s).
        WAIT_VERIFY2_WITH_TIMEOUT(waits.count() == 1 && waits.first().value(0).toInt() == 1,
            "the reported change was never read again", 10000);
        settle();
        if (QTest::currentTestFailed())
            return;
        backToTheList(top, 2);
        if (QTest::currentTestFailed())
            return;

        const qint64 stood = noticeStoodAfterTheRead([this] { open(1, 10000); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(stood >= 0, "the opening's notice never saw the pages filled");
        QVERIFY2(stood < NoticeEndsWithinMs,
            qPrintable(QStringLiteral("the opening's notice stood %1 ms (slept) after the pages were filled").arg(stood)));
        // Still in the window: the model's cache was left by the opening.
        FlashDataMap cached;
        QVERIFY2(ReadDeviceInfoFile(OpenedDevice::cacheNameRead(), &cached),
            "the model's first opening left no cache behind");
        QVERIFY(sameImage(cached, stored(devices[1].path)));
    }

    void hundredsOfCyclesLikeTheFirst()
    {
        MixRun mix("LONGSESSION_SEED", log);
        if (QTest::currentTestFailed())
            return;
        QRandomGenerator &random = mix.random();
        SystemTray::pin(true);
        const auto unpin = qScopeGuard([] { SystemTray::unpin(); });
        MacroIni::Instance()->WriteValue("Language", "Language", "0");
        const auto english = qScopeGuard([] { MacroIni::Instance()->WriteValue("Language", "Language", "0"); });

        // Two mice of one model, each on its own receiver.
        mice = { { "mouse1" }, { "mouse4" } };
        devices = { { "sim:receiver4:0", 0, false, true, 1 }, { "sim:receiver8:4", 1, false, true, 1 } };
        randomBatteries(random);
        if (QTest::currentTestFailed())
            return;
        startWithOneTile(&top);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(SimulationControl::plug(devices[1].path));
        WAIT_COMPARE(tileButtons.size(), 2);
        open(0, 10000);
        if (QTest::currentTestFailed())
            return;
        untilAnswered();
        // Every dialog once first: a dialog made on first use is made.
        for (int kind = 0; kind < DialogKinds && !QTest::currentTestFailed(); ++kind) {
            GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
            dialog(random, kind);
            if (QTest::currentTestFailed())
                break;
            rest();
            if (QTest::currentTestFailed())
                break;
            owedReadDone(waits);
        }
        if (QTest::currentTestFailed())
            return;

        int weightSum = 0;
        for (int w : OpWeights)
            weightSum += w;
        // Each step once first: what a step makes once, on first use, is made.
        QList<int> order;
        for (int op = 0; op < Ops; ++op)
            order << op;
        const int warmUp = order.size() * 2;
        // The least each count was seen at, by state of the window.
        QHash<QString, QMap<QString, int>> least;
        QMap<QByteArray, QList<qint64>> durations;
        qint64 memoryAfterWarmUp = 0;
        // At least the 60 cycles the checks below need, however slow the build: the budget
        // only bounds how many more.
        for (mix.startRounds(60000, 400, 60); mix.nextRound();) {
            const int cycle = mix.round();
            int op = cycle < warmUp ? order[cycle % order.size()] : -1;
            if (op < 0) {
                int draw = random.bounded(weightSum);
                for (op = 0; draw >= OpWeights[op]; ++op)
                    draw -= OpWeights[op];
            }
            // A sleeping mouse takes no write and has nothing of its own to report.
            if ((op == Write || op == OwnChange) && !answers())
                op = SleepOrWake;
            log = QStringLiteral("seed %1, cycle %2, %3:")
                      .arg(mix.seed())
                      .arg(cycle)
                      .arg(QLatin1String(devices[opened].path))
                      .toUtf8();
            const qint64 cpuAtStart = processCpuMs();
            switch (op) {
            case Write:
                writeClick(random);
                break;
            case Reopen:
                log += " back";
                WAIT_VERIFY2(SimulationControl::libraryIdle(), log.constData());
                reopen(random);
                break;
            case Language:
                chooseLanguage(random);
                break;
            case PullAndPlug:
                pullAndPlug(random);
                break;
            case SleepOrWake:
                sleepOrWake();
                break;
            case DialogOpened:
                dialog(random);
                break;
            case Tray:
                tray(random);
                break;
            case OwnChange: {
                // Its stage or profile button, its report rate, its battery, or settings
                // made elsewhere (sleep is a step of its own).
                const int steps[] = { 0, 1, 2, 3, 5 };
                mouseOwnChange(steps[random.bounded(5)], random, 4, stored(devices[opened].path));
                break;
            }
            }
            qInfo("%s", log.constData());
            if (QTest::currentTestFailed())
                return;
            GuiThreadSpy waits(PostMsg::Instance(), &PostMsg::SigUpDataParam);
            rest();
            if (QTest::currentTestFailed())
                return;
            // A sleep or a wake first waits for what earlier steps left owed (a reported
            // change's read takes seconds): its time says nothing of this step's own.
            if (op != SleepOrWake)
                durations[OpNames[op]] << processCpuMs() - cpuAtStart;
            owedReadDone(waits);
            if (QTest::currentTestFailed())
                return;

            const QMap<QString, int> now = census();
            if (cycle + 1 == warmUp)
                memoryAfterWarmUp = residentKb();
            if (cycle + 1 < warmUp)
                continue;
            // The same state of the window holds the same things each time.
            const QString state = QStringLiteral("page %1, %2 tiles, %3, language %4")
                                      .arg(mainPageActive)
                                      .arg(tileButtons.size())
                                      .arg(QLatin1String(devices[opened].path))
                                      .arg(languageIndex);
            QMap<QString, int> &seenLeast = least[state];
            if (seenLeast.isEmpty()) {
                seenLeast = now;
                continue;
            }
            QStringList grew;
            QSet<QString> keys;
            for (auto k = now.cbegin(); k != now.cend(); ++k)
                keys.insert(k.key());
            for (auto k = seenLeast.cbegin(); k != seenLeast.cend(); ++k)
                keys.insert(k.key());
            for (const QString &key : qAsConst(keys)) {
                const int was = seenLeast.value(key);
                const int is = now.value(key);
                // A few may come and go with what a step left standing.
                if (is > was + 3)
                    grew << QStringLiteral("%1: %2 -> %3").arg(key).arg(was).arg(is);
                seenLeast[key] = qMin(was, is);
            }
            QVERIFY2(grew.isEmpty(),
                qPrintable(log + QStringLiteral(" after \"%1\" (%2) grew:\n").arg(QLatin1String(OpNames[op]), state)
                    + grew.join(QLatin1Char('\n'))));
        }
        const int cycles = mix.rounds();
        qInfo("%d cycles in %lld ms", cycles, mix.elapsed());
        QVERIFY2(cycles >= 60, qPrintable(QStringLiteral("only %1 cycles").arg(cycles)));
        const qint64 memoryNow = residentKb();
        qInfo("resident %lld kB after the first steps, %lld kB at the end", memoryAfterWarmUp, memoryNow);
#ifndef VARNDEL_SANITIZED_BUILD
        // (A sanitizer holds freed memory back for a while: its resident size grows.)
        QVERIFY2(memoryNow - memoryAfterWarmUp < 16 * 1024,
            qPrintable(log + QStringLiteral(": memory grew from %1 kB to %2 kB").arg(memoryAfterWarmUp).arg(memoryNow)));
#endif
        // No step costs more work as the session goes on: the middle CPU time of its last
        // third against that of its first. (Its wall-clock time says how busy the machine
        // was.)
        auto middle = [](QList<qint64> times) {
            std::sort(times.begin(), times.end());
            return times[times.size() / 2];
        };
        for (auto it = durations.cbegin(); it != durations.cend(); ++it) {
            const QList<qint64> &times = it.value();
            if (times.size() < 6)
                continue;
            const int third = times.size() / 3;
            const qint64 early = middle(times.mid(0, third));
            const qint64 late = middle(times.mid(times.size() - third));
            qInfo("%s: %lld ms of CPU early, %lld ms late", it.key().constData(), early, late);
            QVERIFY2(late <= 2 * early + 500,
                qPrintable(log + QStringLiteral(": \"%1\" took %2 ms of CPU at first, %3 ms at the end")
                                     .arg(QLatin1String(it.key()))
                                     .arg(early)
                                     .arg(late)));
        }
    }
};

QTEST_MAIN(TestLongSession)
#include "tst_longsession.moc"
