// Starts the application and a bare QWidget program built by the same build, side by
// side, and prints what each costs. Run through ./bench.sh (under xvfb-run).
#include "LargestDeviceTable.h"
#include "Probe.h"

#include "core/devicelink/DeviceRecords.h"
#include "core/hub/Globals.h"
#include "core/settings/ConfigIni.h"
#include "hidusb/FlashDataMap.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimDeviceTable.h"
#include "hidusb/SimulationControl.h"
#include "io/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace
{
// A multiple of the three kinds that startAndLeave() interleaves: over 21 rounds each kind goes
// first seven times.
const int PaintRuns = 21;
const int OpenRuns = 7;
// Limits the silence between two pieces of output, not the whole run. It must stay well above the
// ten seconds in which a child in "rss" mode prints nothing.
const int ChildTimeoutMs = 60000;
// Fixed waits the application's own rules put into these paths.
const double CloseWaitMs = 200; // the top window's wait before it closes
const double OpenWaitMs = 150; // the tile click's wait before the worker starts
const int ChangeRounds = 200; // as many as the probe makes of each control
// The printed texts of openDevice() and idleMemory() spell out these two goals as 50 us and 25 MB,
// so a new value here needs new wording there.
const double ChangeGoalUs = 50;
const double RssGoalMb = 25;

// startNs and exitNs are read by this process, the entries of values by the child. Both sides use
// the same monotonic clock, so their differences are real durations. ok stays false on each early
// return of runChild().
struct Run {
    bool ok = false;
    QHash<QByteArray, qint64> values;
    qint64 startNs = 0;
    qint64 exitNs = 0;
};

QString program(const char *name)
{
    // The measured programs are expected beside this one, which keeps all of them from the same
    // build. The path needs the QCoreApplication that main() creates first.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// One child process with the given extra environment; reads its "key value" lines.
Run runChild(const QString &path, const QHash<QByteArray, QByteArray> &env)
{
    Run run;
    QVector<QByteArray> envStore;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // An inherited variable that env also sets is left out. Otherwise the child would get two
        // entries of that name, and a lookup commonly returns the first one, the inherited value.
        if (!env.contains(entry.left(entry.indexOf('='))))
            envStore.append(entry);
    }
    for (auto it = env.begin(); it != env.end(); ++it)
        envStore.append(it.key() + '=' + it.value());
    // posix_spawn() wants plain pointers ending in a null one. They borrow the bytes held by
    // envStore, which therefore has to be complete here and stay unchanged until the child is
    // started.
    QVector<char *> envp;
    for (QByteArray &entry : envStore)
        envp.append(entry.data());
    envp.append(nullptr);
    QByteArray file = path.toLocal8Bit();
    char *argv[] = { file.data(), nullptr };

    int out[2];
    // Close-on-exec keeps the pipe out of other children. idleMemory() starts two at once, and a
    // child that inherited the other's write end would hold back the end of file the loop below
    // waits for. The copy made on descriptor 1 does stay open in the child.
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Read just before the spawn, so that the time to first paint includes creating the process
    // and loading its libraries.
    run.startNs = Probe::nowNs();
    const int spawned = posix_spawn(&pid, file.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end has to go, or read() would never report end of file after the
    // child has left.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    QByteArray output;
    bool timedOut = false;
    for (;;) {
        pollfd p { out[0], POLLIN, 0 };
        // The wait starts afresh with each piece of output. Zero means the time is up and a
        // negative result is an error; both kill the child, so that waitpid() below cannot hang on
        // it.
        const int ready = poll(&p, 1, ChildTimeoutMs);
        if (ready <= 0) {
            timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, int(n));
    }
    int status = 0;
    // End of file only says that the output is closed. Waiting for the process itself puts its
    // whole teardown before exitNs, and also collects the child so that no zombie remains.
    waitpid(pid, &status, 0);
    run.exitNs = Probe::nowNs();
    close(out[0]);
    for (const QByteArray &line : output.split('\n')) {
        // Only lines of exactly two fields count: "paint 123" stores 123 under "paint", while a
        // message of three words is ignored. A key that is printed twice keeps its last value.
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            run.values.insert(parts[0], parts[1].toLongLong());
    }
    // A clean exit alone is not enough: a child that never reported its first paint has measured
    // nothing.
    run.ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.values.contains("paint");
    return run;
}

// Takes a copy because sorting reorders the values. An even count averages the middle two, so 1,
// 2, 3 and 10 give 2.5. An empty list gives -1, which no real duration can be.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? fields[0] + ' ' + fields[1] + ' ' + fields[2] : QByteArray("unknown");
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// The median of the runs' medians of one control; -1 when no run has it.
double medianOfRuns(const QVector<Run> &runs, const QByteArray &key)
{
    // A run without the key is passed over, since value() would return 0 for it and pull the
    // result down. The division turns nanoseconds into microseconds: 42000 becomes 42.
    QVector<double> medians;
    for (const Run &run : runs)
        if (run.values.contains(key + "_median_ns"))
            medians.append(double(run.values.value(key + "_median_ns")) / 1000);
    return median(medians);
}

// One row of the change table: the runs' medians, also as a multiple of the reference
// row's (so that figures of two machines compare), and the worst round of all of them.
void controlRow(const QVector<Run> &runs, const QByteArray &key, const char *label, double referenceUs)
{
    QVector<double> medians;
    double p99 = 0;
    const Run *worstRun = nullptr;
    int failed = 0;
    for (const Run &run : runs) {
        if (!run.values.contains(key + "_median_ns")) {
            ++failed;
            continue;
        }
        medians.append(double(run.values.value(key + "_median_ns")) / 1000);
        // This is the highest of the runs' own 99th percentiles, not a percentile over all rounds
        // together.
        p99 = std::max(p99, double(run.values.value(key + "_p99_ns")) / 1000);
        // The whole run is remembered, not just its worst time, so that the round number, device
        // time, CPU time, waits and preemptions printed later all describe the same round. On a
        // tie the earlier run stays.
        if (!worstRun || run.values.value(key + "_worst_ns") > worstRun->values.value(key + "_worst_ns"))
            worstRun = &run;
    }
    if (!worstRun) {
        std::printf("  %-40s FAILED in every run\n", label);
        return;
    }
    // Builds the child's key from its parts: for "dpi_slider", worst("cpu_ns") reads
    // "dpi_slider_worst_cpu_ns".
    const auto worst = [&](const char *what) { return worstRun->values.value(key + "_worst_" + what); };
    const double med = median(medians);
    const double top = double(worst("ns")) / 1000;
    // With a reference of 60 us, a median of 30 us prints as 0.5x; a missing reference (-1) prints
    // 0.0x. A median of 30 us with a worst round of 80 us earns only "median met", because "met"
    // asks both to stay within the goal.
    std::printf("  %-40s %6.1f us %6.1fx %7.1f us %8.1f us   (%lld) %.1f us, %.1f us, %lld, %lld  (%s%s)\n",
        label, med, referenceUs > 0 ? med / referenceUs : 0.0, p99, top, static_cast<long long>(worst("round")), double(worst("device_ns")) / 1000,
        double(worst("cpu_ns")) / 1000, static_cast<long long>(worst("waits")),
        static_cast<long long>(worst("preempted")),
        med <= ChangeGoalUs && top <= ChangeGoalUs ? "met"
            : med <= ChangeGoalUs                  ? "median met"
                                                   : "NOT met",
        failed ? qPrintable(QStringLiteral("; failed in %1 runs").arg(failed)) : "");
}

// Each section measures and prints its own results. The start, memory and open sections run child
// processes inside the temporary home, which lasts as long as this object; the codec and table
// sections work in this process, need no home and are static.
class Bench
{
public:
    Bench()
    {
        // The application's copies get folders of their own: they never meet a copy the
        // user has open, nor the user's settings.
        for (const char *sub : { "data", "config", "runtime", "tmp" })
            QDir().mkpath(m_home.path() + QLatin1Char('/') + QLatin1String(sub));
        // The XDG rules ask for a runtime folder that only its owner can enter, and Qt checks this
        // folder's permissions.
        QFile::setPermissions(m_home.path() + QStringLiteral("/runtime"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // These entries replace inherited ones of the same name in runChild(). The mode selects the
    // branch that Probe::afterPaint() takes in the child, and each folder variable points below
    // the temporary home.
    QHash<QByteArray, QByteArray> env(const QByteArray &platform, const QByteArray &mode) const
    {
        const QByteArray home = m_home.path().toLocal8Bit();
        return { { "QT_QPA_PLATFORM", platform }, { "VARNDEL_BENCH_MODE", mode },
            { "XDG_DATA_HOME", home + "/data" }, { "XDG_CONFIG_HOME", home + "/config" },
            { "XDG_RUNTIME_DIR", home + "/runtime" }, { "TMPDIR", home + "/tmp" }, { "HOME", home } };
    }

    void startAndLeave(const QByteArray &platform)
    {
        // The yardstick as Qt starts it by default, the yardstick with the platform
        // choices the application makes (the fair comparison), and the application.
        enum Kind { Bare, FairBare, App, Kinds };
        // Bare and FairBare start the same program; only VARNDEL_BENCH_CHOICES tells them apart.
        auto start = [&](int kind) {
            QHash<QByteArray, QByteArray> e = env(platform, "paint");
            if (kind == FairBare)
                e.insert("VARNDEL_BENCH_CHOICES", "app");
            return runChild(program(kind == App ? "bench_app" : "bench_bare"), e);
        };
        // One unrecorded run each: the first start makes the data folders and warms
        // the file cache.
        for (int kind = 0; kind < Kinds; ++kind)
            start(kind);
        const QByteArray loadBefore = loadAverage();
        QVector<double> paint[Kinds], leave[Kinds];
        int failed = 0;
        for (int i = 0; i < PaintRuns; ++i) {
            // Interleaved, each kind first in turn, so that a change of the machine's
            // load reaches all three alike.
            for (int k = 0; k < Kinds; ++k) {
                // Rotates the order: round 0 runs kinds 0, 1, 2 and round 1 runs 1, 2, 0.
                const int kind = (i + k) % Kinds;
                const Run run = start(kind);
                if (!run.ok) {
                    // One counter for all three kinds, so it is out of 63 runs. A failed run adds
                    // to neither list and leaves that kind's medians with fewer values.
                    ++failed;
                    continue;
                }
                // Each difference spans both processes. A start at 5000 ms and a paint reported at
                // 5120 ms give 120 ms; leaving runs from the child's "leave" report to its
                // collected exit.
                paint[kind].append(ms(run.values.value("paint") - run.startNs));
                leave[kind].append(ms(run.exitNs - run.values.value("leave")));
            }
        }
        double paintMs[Kinds], leaveMs[Kinds];
        for (int kind = 0; kind < Kinds; ++kind) {
            paintMs[kind] = median(paint[kind]);
            leaveMs[kind] = median(leave[kind]);
        }
        // The goals hold against the yardstick with the application's choices.
        const double goal = platform == "xcb" ? 1.3 : 1.5;
        // A ratio of 1.4 meets the offscreen goal of 1.5 but misses the xcb goal of 1.3.
        const double fairRatio = paintMs[App] / paintMs[FairBare];
        // The pointers from qPrintable() and constData() belong to temporaries that live until
        // this statement ends, so they cannot be stored and printed later.
        std::printf("\n[%s] median of %d interleaved runs each%s; load average %s before, %s after\n",
            platform.constData(), PaintRuns,
            failed ? qPrintable(QStringLiteral(" (%1 runs failed)").arg(failed)) : "", loadBefore.constData(),
            loadAverage().constData());
        std::printf("  %-30s %13s %13s %10s\n", "", "bare, default", "bare, as app", "app");
        std::printf("  %-30s %10.1f ms %10.1f ms %7.1f ms\n", "start to first paint", paintMs[Bare],
            paintMs[FairBare], paintMs[App]);
        std::printf("  %-30s %13s %13s %9.2fx  (goal %.1fx: %s)\n", "  the app against bare, as app", "", "",
            fairRatio, goal, verdict(fairRatio <= goal));
        std::printf("  %-30s %13s %13s %9.2fx  (for reference only)\n", "  the app against bare, default", "", "",
            paintMs[App] / paintMs[Bare]);
        std::printf("  %-30s %10.1f ms %10.1f ms %7.1f ms\n", "leaving (close click to exit)", leaveMs[Bare],
            leaveMs[FairBare], leaveMs[App]);
        // Only the application has the fixed wait, so it is taken off its figure alone: 204 ms
        // leaves 4 ms, which is within the goal.
        std::printf("  %-30s %13s %13s %7.1f ms  (goal 5 ms: %s)\n", "  the app beyond its 200 ms wait", "", "",
            leaveMs[App] - CloseWaitMs, verdict(leaveMs[App] - CloseWaitMs <= 5));
        std::fflush(stdout);
    }

    void idleMemory()
    {
        // Both at once: ten seconds each. The yardstick with the application's choices.
        QHash<QByteArray, QByteArray> bareEnv = env("offscreen", "rss");
        bareEnv.insert("VARNDEL_BENCH_CHOICES", "app");
        Run runs[2];
        // Each thread writes its own element of runs, so no lock is needed. Neither result of the
        // other thread may be read before join().
        std::thread other([&] { runs[0] = runChild(program("bench_bare"), bareEnv); });
        runs[1] = runChild(program("bench_app"), env("offscreen", "rss"));
        other.join();
        // The probe reports kilobytes: 51200 becomes 50.0 MB.
        const double bare = double(runs[0].values.value("rss", -1)) / 1024;
        const double app = double(runs[1].values.value("rss", -1)) / 1024;
        std::printf("\n[offscreen] resident memory 10 s after the first paint (bare window as the app "
                    "starts); load average %s\n",
            loadAverage().constData());
        std::printf("  %-34s %8.1f MB %7.1f MB  difference %.1f MB  (goal at most 25 MB more: %s)\n",
            "idle RSS", bare, app, app - bare, verdict(app - bare <= RssGoalMb));
        std::fflush(stdout);
    }

    void openDevice()
    {
        const QByteArray loadBefore = loadAverage();
        QVector<double> image, open;
        QVector<Run> runs;
        int incomplete = 0;
        for (int i = 0; i < OpenRuns; ++i) {
            const Run run = runChild(program("bench_app"), env("offscreen", "open"));
            if (!run.ok || !run.values.contains("open_ns"))
                continue;
            // Removes the fixed wait, which no faster code could shorten: 190 ms from click to
            // image counts as 40 ms.
            image.append(ms(run.values.value("open_image_ns")) - OpenWaitMs);
            open.append(ms(run.values.value("open_ns")) - OpenWaitMs);
            // An incomplete run still enters the medians; the heading shows how many there were.
            incomplete += run.values.contains("open_incomplete") ? 1 : 0;
            runs.append(run);
        }
        std::printf("\n[offscreen] opening the simulated mouse, %d of %d runs%s; load average %s before, %s "
                    "after\n",
            open.size(), OpenRuns,
            incomplete ? qPrintable(QStringLiteral(" (%1 without every answer)").arg(incomplete)) : "",
            loadBefore.constData(), loadAverage().constData());
        std::printf("  %-40s %8.1f ms (median, beyond the fixed 150 ms wait)\n",
            "tile click to the image on every page", median(image));
        std::printf("  %-40s %8.1f ms (median, beyond the fixed 150 ms wait)\n",
            "tile click to all seven pages filled", median(open));

        std::printf("\n[offscreen] one change on each page's busiest control, on the GUI thread beyond the\n"
                    "device's own time; %d changes a run, the median of the runs' medians, the highest\n"
                    "99th percentile and the worst round of all (goal 50 us each)\n",
            ChangeRounds);
        std::printf("  %-40s %9s %7s %10s %11s   %s\n", "", "median", "x ref", "99th pct", "worst",
            "worst round (number): device, thread CPU, waits, preempted");
        // Each key is the prefix of the names the child prints, such as "macro_save_median_ns". A
        // key that differs from the child's makes its row report a failure in every run.
        const struct {
            const char *key;
            const char *label;
        } controls[] = {
            { "reference", "reference: fixed work, no widget" },
            { "setting", "one setting change (debounce)" },
            { "dpi_slider", "DPI slider (sensor page)" },
            { "dpi_colour", "DPI stage colour (sensor page)" },
            { "key_assign", "key assignment (key page)" },
            { "key_assign_mouse", "  the same by mouse, with Qt's repaints" },
            { "light_level", "DPI light brightness (lighting page)" },
            { "macro_save", "macro save (macro page)" },
        };
        // Worked out before the rows because each of them is divided by it; the reference's own
        // row then shows 1.0x.
        const double referenceUs = medianOfRuns(runs, "reference");
        for (const auto &control : controls)
            controlRow(runs, control.key, control.label, referenceUs);
        std::fflush(stdout);
    }

    static void codec()
    {
        std::printf("\n[in process] settings dump codec, median of 2001 rounds\n");
        const FlashDataMap factory = SimDeviceTable().factoryImage(1);
        codecRow("factory image", factory);
        codecRow("twelve full macros", fullMacros());
        std::fflush(stdout);
    }

    // Every hot-plug and every pointer over a tile identifies the devices through the
    // device table: with a table as large as its reader takes (tens of thousands of
    // models, the device's the last), a lookup that grew with the table froze the window
    // for seconds. The test suite holds its CPU time against one pass over the table.
    static void table()
    {
        int models = 0;
        const QByteArray text = largestDeviceTable(&models);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Config.ini")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            std::printf("\n[in process] device table: could not write the table\n");
            return;
        }
        // Closing writes out what QFile still buffers, so that the rounds below read the complete
        // table.
        file.close();
        SimulationControl::loadDefaultScenario();
        QVector<double> roundsMs;
        bool found = true;
        for (int round = 0; round < 5; ++round) {
            ResetGlobals();
            // Read afresh each round, as a new table is.
            ConfigIni store(file.fileName());
            // The store lives for one round only, so it has to be taken out again before the round
            // ends, or a pointer to a destroyed object would remain in use.
            ConfigIni::ReplaceInstance(&store);
            // The clock starts after the store is constructed: work done in its constructor is not
            // counted, work it puts off until the first lookup is.
            const qint64 t = Probe::nowNs();
            EnumerateSelectionDevices({ QStringLiteral("7A11") }, { QStringLiteral("F514") }, 1, 5);
            roundsMs.append(ms(Probe::nowNs() - t));
            ConfigIni::ReplaceInstance(nullptr);
            // The expected entry is the last one, so a table of 30000 models must give index
            // 29999. One wrong round is enough to keep found false.
            found = found && selectionDeviceList.size() == 1 && selectionDeviceList[0].driveIndex == models - 1;
        }
        std::printf("\n[in process] identifying a device through a table of %d models (its own the last),\n"
                    "median of 5 rounds: %.1f ms%s\n",
            models, median(roundsMs), found ? "" : " (the device was NOT identified)");
        std::fflush(stdout);
    }

private:
    static FlashDataMap fullMacros()
    {
        FlashDataMap image = SimDeviceTable().factoryImage(1);
        for (int k = 0; k < 12; ++k) {
            MacroRecord &m = image.macro[k];
            // Six letters and 24 repeated ones make a name of 30 bytes, different for each macro.
            // It has to fit m.name, as the copy below does not check.
            const QByteArray name = QByteArray("Macro-").append(QByteArray(24, char('a' + k)));
            m.nameLength = uint8_t(name.size());
            std::memcpy(m.name, name.constData(), size_t(name.size()));
            m.eventCount = MacroRecord::MaxEvents;
            for (int i = 0; i < MacroRecord::MaxEvents; ++i) {
                // The types cycle through 0, 1 and 4, and the other fields change with i too, so
                // neighbouring events differ. Event 5, for instance, is { 1, 4, 9, 205 }.
                const uint8_t type = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 4);
                m.events[i] = KeyEvent { uint8_t(i % 2), type, uint16_t(4 + i), uint32_t(20 + i * 37) };
            }
        }
        return image;
    }

    static void codecRow(const char *label, const FlashDataMap &image)
    {
        QVector<double> encodeUs, decodeUs;
        QByteArray dump;
        FlashDataMap back;
        // An odd count makes the median a round that was really measured. The heading in codec()
        // names the same 2001.
        for (int i = 0; i < 2001; ++i) {
            qint64 t = Probe::nowNs();
            const bool encoded = SettingsDumpCodec::encode(image, &dump);
            encodeUs.append(double(Probe::nowNs() - t) / 1000);
            t = Probe::nowNs();
            const bool decoded = SettingsDumpCodec::decode(
                reinterpret_cast<const uint8_t *>(dump.constData()), dump.size(), &back);
            decodeUs.append(double(Probe::nowNs() - t) / 1000);
            // Checked outside both timed spans, so the comparison costs the figures nothing. The
            // first bad round ends the row, since the speed of a wrong result means nothing.
            if (!encoded || !decoded || std::memcmp(back.bytes(), image.bytes(), FlashDataMapSize) != 0) {
                std::printf("  %-34s round trip FAILED\n", label);
                return;
            }
        }
        std::printf("  %-34s encode %6.1f us, decode %6.1f us\n", label, median(encodeUs), median(decodeUs));
    }

    // Deletes the folder and what the children left in it when the Bench in main() goes.
    QTemporaryDir m_home;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Sections by name ("start", "memory", "open", "codec", "table"); all of them by default.
    QStringList sections = app.arguments().mid(1);
    // Names select sections but not their order: "table start" still runs the start section first.
    // An unknown name matches nothing and is passed over silently.
    if (sections.isEmpty())
        sections = QStringList { "start", "memory", "open", "codec", "table" };
    Bench bench;
    std::printf("Load average (1, 5, 15 min) at the start: %s\n", loadAverage().constData());
    if (sections.contains("start")) {
        std::printf("\nStart-up and leaving: the application against a bare QWidget window, as Qt starts it\n"
                    "by default and with the platform choices the application makes (the goals' yardstick)\n");
        bench.startAndLeave("offscreen");
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            std::printf("\n[xcb] skipped: no DISPLAY (./bench.sh runs under xvfb-run)\n");
        else
            bench.startAndLeave("xcb");
    }
    if (sections.contains("memory"))
        bench.idleMemory();
    if (sections.contains("open"))
        bench.openDevice();
    if (sections.contains("codec"))
        Bench::codec();
    if (sections.contains("table"))
        Bench::table();
    // Missed goals and failed runs show only in the printed text; the exit code stays 0.
    return 0;
}
