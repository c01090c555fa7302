#include "Probe.h"
#include "TimedBackend.h"

#include "core/devicelink/SettingsWriters.h"
#include "core/hub/PostMsg.h"
#include "core/macro/MacroFile.h"
#include "core/macro/MacroFolder.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimDeviceTable.h"
#include "widgets/app/Startup.h"
#include "widgets/keys/Buttoninterface.h"
#include "widgets/lighting/SensorEffect.h"
#include "widgets/macro/Macro.h"
#include "widgets/sensor/SensorDPI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/resource.h>

namespace
{
const int SettleMs = 500;
const int ChangeRounds = 200;
// Between two changes the event loop runs, as it does between a user's actions.
const int ChangeIntervalMs = 2;
const int PageSettleMs = 100;
const int AnswersTimeoutMs = 5000;
const char *const BenchMacro = "BenchMacro";

// The close button of the page on show. Found before the leaving is timed: a search
// through the window tree is no part of the click.
QAbstractButton *closeButtonOf(QWidget *window)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>(QStringLiteral("CloseButton")))
        if (button->isVisible())
            return button;
    return nullptr;
}

// Leaves as a user does: the close button, or the window's own close without one.
void clickClose(QWidget *window, QAbstractButton *button)
{
    if (button)
        button->click();
    else
        window->close();
}

// A left click as the window system delivers it: press, then release, in the middle.
void userClick(QWidget *widget, QPoint at = {})
{
    if (at.isNull())
        at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Calls the callback once a visible button of that name exists (polling, the tiles
// come from a hot-plug run), or gives up after ten seconds.
void whenButtonShown(QWidget *window, const QString &name, std::function<void(QAbstractButton *)> callback)
{
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    auto *poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        QAbstractButton *button = window->findChild<QAbstractButton *>(name);
        // The configuration window is built right after the first paint: a click is
        // timed once it is there, as a user's click comes after it.
        const bool built = window->findChild<QWidget *>(QStringLiteral("Dialog")) != nullptr;
        if ((!button || !button->isVisible() || !built) && waited->elapsed() < 10000)
            return;
        poll->deleteLater();
        callback(button && button->isVisible() ? button : nullptr);
    });
    poll->start(5);
}

qint64 threadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// What one change cost the GUI thread, and what else happened meanwhile.
struct Sample {
    int round = 0;
    qint64 startNs = 0;
    qint64 appNs = 0; // wall time minus the device's own
    qint64 deviceNs = 0;
    qint64 cpuNs = 0; // this thread's CPU time, device included
    long waits = 0; // the thread gave up the CPU (a lock, the disk)
    long preempted = 0; // the system took the CPU away
    qint64 systemNs = 0; // CPU time spent in the kernel for this thread
    long faults = 0;
};

template <typename Change> Sample timeChange(Change change)
{
    rusage before {}, after {};
    getrusage(RUSAGE_THREAD, &before);
    const qint64 device = TimedBackend::deviceNs();
    const qint64 cpu = threadCpuNs();
    const qint64 start = Probe::nowNs();
    change();
    const qint64 wall = Probe::nowNs() - start;
    Sample s;
    s.startNs = start;
    s.cpuNs = threadCpuNs() - cpu;
    s.deviceNs = TimedBackend::deviceNs() - device;
    getrusage(RUSAGE_THREAD, &after);
    s.appNs = wall - s.deviceNs;
    s.waits = after.ru_nvcsw - before.ru_nvcsw;
    s.preempted = after.ru_nivcsw - before.ru_nivcsw;
    s.systemNs = (qint64(after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000000
                     + (after.ru_stime.tv_usec - before.ru_stime.tv_usec))
        * 1000;
    s.faults = (after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt);
    return s;
}

void reportSamples(const QByteArray &key, QVector<Sample> samples)
{
    if (samples.isEmpty()) {
        Probe::report(key + "_failed", 1);
        return;
    }
    std::sort(
        samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.appNs < b.appNs; });
    const Sample &worst = samples.last();
    Probe::report(key + "_median_ns", samples[samples.size() / 2].appNs);
    Probe::report(key + "_p99_ns", samples[(samples.size() * 99) / 100].appNs);
    Probe::report(key + "_worst_ns", worst.appNs);
    Probe::report(key + "_worst_device_ns", worst.deviceNs);
    Probe::report(key + "_worst_cpu_ns", worst.cpuNs);
    Probe::report(key + "_worst_waits", worst.waits);
    Probe::report(key + "_worst_preempted", worst.preempted);
    Probe::report(key + "_worst_round", worst.round);
}

// One control of a page: the user goes to its page once (setup, untimed), then each
// round prepares what a user does before the change (untimed) and makes the change
// (timed). A false setup or change counts as a failed control.
struct Control {
    QByteArray key;
    std::function<bool()> setup;
    std::function<void(int round)> prepare;
    std::function<bool(int round)> change;
};

template <typename T> T *find(QWidget *in, const QString &name = QString())
{
    return in ? in->findChild<T *>(name) : nullptr;
}

bool clickNav(QWidget *dialog, const char *name)
{
    auto *button = find<QAbstractButton>(dialog, QLatin1String(name));
    if (!button)
        return false;
    userClick(button);
    return true;
}

// A saved macro with a repeat count, for the macro page to change and save.
void writeBenchMacro()
{
    MacroSteps steps;
    for (char c = 'A'; c < 'K'; ++c) {
        const QString key(QLatin1Char { c });
        steps.append({ key, MacroStep::Press });
        steps.append({ QStringLiteral("12ms"), MacroStep::Press });
        steps.append({ key, MacroStep::Release });
        steps.append({ QStringLiteral("30ms"), MacroStep::Press });
    }
    QDir().mkpath(MacroFolder::path());
    MacroFile::save(QLatin1String(BenchMacro), QStringLiteral("1"), steps, MacroFolder::path());
}

QVector<Control> pageControls(QWidget *window)
{
    QWidget *dialog = find<QWidget>(window, QStringLiteral("Dialog"));
    auto *dpi = find<SensorDPI>(dialog);
    auto *keys = find<Buttoninterface>(dialog);
    auto *effect = find<SensorEffect>(dialog);
    auto *macro = find<Macro>(dialog);
    auto *slider = find<QSlider>(dpi, QStringLiteral("horizontalSliderC"));
    // The colour dialog is made when a swatch is first clicked.
    auto colours = std::make_shared<QColorDialog *>(nullptr);
    auto *brightness = find<QSlider>(effect, QStringLiteral("LightH"));
    auto *macroList = find<QListWidget>(macro, QStringLiteral("listWidgetHong"));
    auto *repeatCount = find<QSpinBox>(macro, QStringLiteral("NumberEdit"));
    auto *save = find<QAbstractButton>(macro, QStringLiteral("Save"));
    // Key 5's row; the function panel opens on it and each entry writes that key.
    auto *keyRow = find<QAbstractButton>(keys, QStringLiteral("BackMusic"));
    auto *macroKeyRow = find<QAbstractButton>(keys, QStringLiteral("TopMusic"));
    QAbstractButton *const functions[2] = { find<QAbstractButton>(keys, QStringLiteral("ForWardKey")),
        find<QAbstractButton>(keys, QStringLiteral("BackKey_2")) };

    QVector<Control> controls;
    // Fixed work of a few microseconds that touches no widget and no device: its worst
    // round shows what the machine alone adds to a round.
    controls.append({ "reference", [] { return true; }, [](int) {},
        [](int) {
            static const FlashDataMap image = SimDeviceTable().factoryImage(1);
            QByteArray dump;
            return SettingsDumpCodec::encode(image, &dump);
        } });
    controls.append({ "setting", [] { return true; }, [](int) {},
        [](int round) { return SetFlashDebounce(round % 2 ? 4 : 8); } });
    controls.append({ "dpi_slider", [=] { return slider && clickNav(dialog, "SensorButton"); }, [](int) {},
        [=](int round) {
            slider->setValue(round % 2 ? 1600 : 800);
            return slider->value() == (round % 2 ? 1600 : 800);
        } });
    controls.append({ "dpi_colour",
        [=] {
            // The colour goes to the stage whose swatch is chosen.
            auto *swatch = find<QAbstractButton>(dpi, QStringLiteral("BlueButtonA"));
            if (!swatch)
                return false;
            userClick(swatch);
            *colours = find<QColorDialog>(dpi);
            return *colours && swatch->isChecked();
        },
        // The user picks the colour in the dialog; the change is the OK.
        [=](int round) { (*colours)->setCurrentColor(round % 2 ? QColor(255, 40, 0) : QColor(0, 90, 255)); },
        [=](int) {
            (*colours)->accept();
            return true;
        } });
    controls.append({ "key_assign",
        [=] { return keyRow && functions[0] && functions[1] && clickNav(dialog, "ButtonMain"); },
        // The row opens the function panel on the key.
        [=](int) { userClick(keyRow); },
        [=](int round) {
            QAbstractButton *entry = functions[round % 2];
            entry->click();
            return keyRow->text() == entry->text();
        } });
    // The same with the mouse: Qt paints a pressed button at once, on the press and again
    // on the release, before the click reaches the page.
    controls.append({ "key_assign_mouse", [] { return true; }, [=](int) { userClick(keyRow); },
        [=](int round) {
            QAbstractButton *entry = functions[round % 2];
            userClick(entry);
            return keyRow->text() == entry->text();
        } });
    controls.append(
        { "light_level", [=] { return brightness && clickNav(dialog, "LightsButton"); }, [](int) {},
            [=](int round) {
                const int level = brightness->minimum() + (round % 2 ? 2 : 6);
                brightness->setValue(level);
                return brightness->value() == level;
            } });
    controls.append({ "macro_save",
        [=] {
            if (!macroList || !repeatCount || !save || !macroKeyRow)
                return false;
            // The macro sits on a key, so a save also reaches the mouse.
            userClick(macroKeyRow);
            QAbstractButton *entry = nullptr;
            for (QAbstractButton *button : keys->findChildren<QAbstractButton *>())
                if (button->text() == QLatin1String(BenchMacro) && button != macroKeyRow)
                    entry = button;
            if (!entry)
                return false;
            userClick(entry);
            if (!macroKeyRow->text().endsWith(QLatin1String(BenchMacro)) || !clickNav(dialog, "MacroButton"))
                return false;
            const QList<QListWidgetItem *> items
                = macroList->findItems(QLatin1String(BenchMacro), Qt::MatchExactly);
            if (items.isEmpty())
                return false;
            const QRect item = macroList->visualItemRect(items.first());
            userClick(macroList->viewport(), item.center());
            return macroList->currentItem() == items.first();
        },
        // The user types a new repeat count; the change is the save.
        [=](int round) { repeatCount->setValue(round % 2 ? 3 : 2); },
        [=](int) {
            save->click();
            // A save that went through leaves nothing to save.
            return !save->isEnabled();
        } });
    return controls;
}

// Runs the controls one after another, a round every few milliseconds, then leaves.
void timeControls(QWidget *window)
{
    const QVector<Control> controls = pageControls(window);
    auto index = std::make_shared<int>(0);
    auto round = std::make_shared<int>(-1);
    auto samples = std::make_shared<QVector<Sample>>();
    auto *timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [=] {
        if (*index >= controls.size()) {
            timer->deleteLater();
            QAbstractButton *close = closeButtonOf(window);
            Probe::report("leave", Probe::nowNs());
            clickClose(window, close);
            return;
        }
        const Control &control = controls.at(*index);
        bool failed = false;
        if (*round < 0) {
            failed = !control.setup();
            *round = 0;
            // Let the page show before its first change.
            timer->setInterval(PageSettleMs);
        } else {
            timer->setInterval(ChangeIntervalMs);
            control.prepare(*round);
            bool changed = false;
            Sample sample = timeChange([&] { changed = control.change(*round); });
            sample.round = *round;
            samples->append(sample);
            // Every round on standard error, for a closer look at one run.
            if (qEnvironmentVariableIsSet("VARNDEL_BENCH_SAMPLES"))
                std::fprintf(stderr, "%s %d app %lld device %lld cpu %lld sys %lld faults %ld at %lld\n",
                    control.key.constData(), sample.round, static_cast<long long>(sample.appNs),
                    static_cast<long long>(sample.deviceNs), static_cast<long long>(sample.cpuNs),
                    static_cast<long long>(sample.systemNs), sample.faults,
                    static_cast<long long>(sample.startNs));
            failed = !changed;
            ++*round;
        }
        if (failed)
            samples->clear();
        if (failed || *round >= ChangeRounds) {
            reportSamples(control.key, *samples);
            samples->clear();
            ++*index;
            *round = -1;
        }
    });
    timer->start(PageSettleMs);
}

// Tile click to the moment every page has filled itself: the image reached all pages,
// and the answers the first full read asks for (the DPI indicator, the battery, the
// version, the profile) reached theirs.
void openDevice(QWidget *window)
{
    whenButtonShown(window, QStringLiteral("btn0"), [window](QAbstractButton *tile) {
        if (!tile) {
            Probe::report("open_failed", 1);
            QCoreApplication::exit(1);
            return;
        }
        auto *context = new QObject(window);
        auto arrived = std::make_shared<QHash<QByteArray, qint64>>();
        const qint64 clicked = Probe::nowNs();
        auto finish = [=](bool complete) {
            qint64 last = 0;
            for (auto it = arrived->cbegin(); it != arrived->cend(); ++it) {
                last = std::max(last, it.value());
                Probe::report("open_" + it.key() + "_ns", it.value() - clicked);
            }
            Probe::report("open_image_ns", arrived->value("image", clicked) - clicked);
            Probe::report("open_ns", last - clicked);
            Probe::report("open_answers", arrived->size());
            if (!complete)
                Probe::report("open_incomplete", 1);
            delete context;
            // The wait notice closes itself; change settings once it has.
            auto *idle = new QTimer(window);
            QObject::connect(idle, &QTimer::timeout, window, [=] {
                if (QApplication::activeModalWidget())
                    return;
                idle->deleteLater();
                timeControls(window);
            });
            idle->start(5);
        };
        const int expected = 5;
        auto note = [=](const char *what) {
            if (!arrived->contains(what))
                arrived->insert(what, Probe::nowNs());
            if (arrived->size() == expected)
                finish(true);
        };
        // Queued, and connected after every page: the blocking deliveries run in order,
        // so each of these runs once every page has had its copy.
        PostMsg *hub = PostMsg::Instance();
        QObject::connect(
            hub, &PostMsg::SigForm, context, [=] { note("image"); }, Qt::QueuedConnection);
        QObject::connect(
            hub, &PostMsg::SigUpDataDPILed, context, [=] { note("dpiLed"); }, Qt::QueuedConnection);
        QObject::connect(
            hub, &PostMsg::SigBattery, context, [=] { note("battery"); }, Qt::QueuedConnection);
        QObject::connect(
            hub, &PostMsg::SigUpDataConfigUI, context, [=] { note("profile"); }, Qt::QueuedConnection);
        QObject::connect(
            hub, &PostMsg::SigSetver, context,
            [=](int index) {
                if (index == 0)
                    note("version");
            },
            Qt::QueuedConnection);
        QTimer::singleShot(AnswersTimeoutMs, context, [=] { finish(false); });
        tile->click();
    });
}

void installProbe()
{
    if (Probe::mode() == "open") {
        // Before anything else uses the device library: every call is then timed.
        TimedBackend::install();
        writeBenchMacro();
    }
    Probe::onFirstPaint([](QWidget *window) {
        if (Probe::mode() == "open") {
            Probe::report("paint", Probe::nowNs());
            openDevice(window);
            return;
        }
        // The configuration window is built right after the first paint; leaving starts
        // half a second after that paint, once the window is there and has settled, so
        // that the whole application is torn down, as at a real exit.
        auto painted = std::make_shared<QElapsedTimer>();
        painted->start();
        auto close = std::make_shared<QAbstractButton *>(nullptr);
        Probe::afterPaint(
            window, [window, close] { clickClose(window, *close); },
            [window, painted, close] {
                if (painted->elapsed() < SettleMs
                    || window->findChild<QWidget *>(QStringLiteral("Dialog")) == nullptr)
                    return false;
                *close = closeButtonOf(window);
                return true;
            });
    });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char *argv[])
{
    return runApplication(argc, argv);
}
