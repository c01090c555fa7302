// Starts the application and a bare QWidget program built by the same build, side by
// side, and prints what each costs. Run through ./bench.sh (under xvfb-run).
#include "Probe.h"

#include "hidusb/FlashDataMap.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimDeviceTable.h"

#include <QCoreApplication>
#include <QDir>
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
const int PaintRuns = 21;
const int OpenRuns = 7;
const int ChildTimeoutMs = 60000;
// Fixed waits the application's own rules put into these paths.
const double CloseWaitMs = 200; // the top window's wait before it closes
const double OpenWaitMs = 150; // the tile click's wait before the worker starts

struct Run {
    bool ok = false;
    QHash<QByteArray, qint64> values;
    qint64 startNs = 0;
    qint64 exitNs = 0;
};

QString program(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// One child process with the given extra environment; reads its "key value" lines.
Run runChild(const QString &path, const QHash<QByteArray, QByteArray> &env)
{
    Run run;
    QVector<QByteArray> envStore;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!env.contains(entry.left(entry.indexOf('='))))
            envStore.append(entry);
    }
    for (auto it = env.begin(); it != env.end(); ++it)
        envStore.append(it.key() + '=' + it.value());
    QVector<char *> envp;
    for (QByteArray &entry : envStore)
        envp.append(entry.data());
    envp.append(nullptr);
    QByteArray file = path.toLocal8Bit();
    char *argv[] = { file.data(), nullptr };

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    run.startNs = Probe::nowNs();
    const int spawned = posix_spawn(&pid, file.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    QByteArray output;
    bool timedOut = false;
    for (;;) {
        pollfd p { out[0], POLLIN, 0 };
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
    waitpid(pid, &status, 0);
    run.exitNs = Probe::nowNs();
    close(out[0]);
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            run.values.insert(parts[0], parts[1].toLongLong());
    }
    run.ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.values.contains("paint");
    return run;
}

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

class Bench
{
public:
    Bench()
    {
        // The application's copies get folders of their own: they never meet a copy the
        // user has open, nor the user's settings.
        for (const char *sub : { "data", "config", "runtime", "tmp" })
            QDir().mkpath(m_home.path() + QLatin1Char('/') + QLatin1String(sub));
        QFile::setPermissions(m_home.path() + QStringLiteral("/runtime"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QHash<QByteArray, QByteArray> env(const QByteArray &platform, const QByteArray &mode) const
    {
        const QByteArray home = m_home.path().toLocal8Bit();
        return { { "QT_QPA_PLATFORM", platform }, { "VARNDEL_BENCH_MODE", mode },
            { "XDG_DATA_HOME", home + "/data" }, { "XDG_CONFIG_HOME", home + "/config" },
            { "XDG_RUNTIME_DIR", home + "/runtime" }, { "TMPDIR", home + "/tmp" }, { "HOME", home } };
    }

    void startAndLeave(const QByteArray &platform)
    {
        const QString bare = program("bench_bare");
        const QString app = program("bench_app");
        // One unrecorded run each: the first start makes the data folders and warms
        // the file cache.
        runChild(bare, env(platform, "paint"));
        runChild(app, env(platform, "paint"));
        QVector<double> paint[2], leave[2];
        int failed = 0;
        for (int i = 0; i < PaintRuns; ++i) {
            for (int which = 0; which < 2; ++which) {
                const Run run = runChild(which ? app : bare, env(platform, "paint"));
                if (!run.ok) {
                    ++failed;
                    continue;
                }
                paint[which].append(ms(run.values.value("paint") - run.startNs));
                leave[which].append(ms(run.exitNs - run.values.value("leave")));
            }
        }
        const double barePaint = median(paint[0]), appPaint = median(paint[1]);
        const double bareLeave = median(leave[0]), appLeave = median(leave[1]);
        std::printf("\n[%s] median of %d runs each%s\n", platform.constData(), PaintRuns,
            failed ? qPrintable(QStringLiteral(" (%1 runs failed)").arg(failed)) : "");
        std::printf("  %-34s %10s %10s %8s\n", "", "bare", "app", "ratio");
        std::printf("  %-34s %8.1f ms %7.1f ms %7.2fx\n", "start to first paint", barePaint, appPaint,
            appPaint / barePaint);
        std::printf("  %-34s %8.1f ms %7.1f ms\n", "leaving (close click to exit)", bareLeave, appLeave);
        std::printf(
            "  %-34s %8s    %7.1f ms\n", "leaving beyond the 200 ms wait", "", appLeave - CloseWaitMs);
        std::fflush(stdout);
    }

    void idleMemory()
    {
        // Both at once: ten seconds each.
        Run runs[2];
        std::thread other([&] { runs[0] = runChild(program("bench_bare"), env("offscreen", "rss")); });
        runs[1] = runChild(program("bench_app"), env("offscreen", "rss"));
        other.join();
        const double bare = double(runs[0].values.value("rss", -1)) / 1024;
        const double app = double(runs[1].values.value("rss", -1)) / 1024;
        std::printf("\n[offscreen] resident memory 10 s after the first paint\n");
        std::printf("  %-34s %8.1f MB %7.1f MB  difference %.1f MB\n", "idle RSS", bare, app, app - bare);
        std::fflush(stdout);
    }

    void openDevice()
    {
        QVector<double> open, settingMedian;
        double worst = 0;
        for (int i = 0; i < OpenRuns; ++i) {
            const Run run = runChild(program("bench_app"), env("offscreen", "open"));
            if (!run.ok || !run.values.contains("open_ns"))
                continue;
            open.append(ms(run.values.value("open_ns")) - OpenWaitMs);
            settingMedian.append(double(run.values.value("setting_median_ns")) / 1000);
            worst = std::max(worst, double(run.values.value("setting_worst_ns")) / 1000);
        }
        std::printf("\n[offscreen] opening the simulated mouse, %d of %d runs\n", open.size(), OpenRuns);
        std::printf("  %-34s %8.1f ms (median, beyond the fixed 150 ms wait)\n",
            "tile click to all pages filled", median(open));
        std::printf("  %-34s %8.1f us median, %.1f us worst (goal 50 us)\n",
            "one setting change (GUI thread)", median(settingMedian), worst);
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

private:
    static FlashDataMap fullMacros()
    {
        FlashDataMap image = SimDeviceTable().factoryImage(1);
        for (int k = 0; k < 12; ++k) {
            MacroRecord &m = image.macro[k];
            const QByteArray name = QByteArray("Macro-").append(QByteArray(24, char('a' + k)));
            m.nameLength = uint8_t(name.size());
            std::memcpy(m.name, name.constData(), size_t(name.size()));
            m.eventCount = MacroRecord::MaxEvents;
            for (int i = 0; i < MacroRecord::MaxEvents; ++i) {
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
        for (int i = 0; i < 2001; ++i) {
            qint64 t = Probe::nowNs();
            const bool encoded = SettingsDumpCodec::encode(image, &dump);
            encodeUs.append(double(Probe::nowNs() - t) / 1000);
            t = Probe::nowNs();
            const bool decoded = SettingsDumpCodec::decode(
                reinterpret_cast<const uint8_t *>(dump.constData()), dump.size(), &back);
            decodeUs.append(double(Probe::nowNs() - t) / 1000);
            if (!encoded || !decoded || std::memcmp(back.bytes(), image.bytes(), FlashDataMapSize) != 0) {
                std::printf("  %-34s round trip FAILED\n", label);
                return;
            }
        }
        std::printf("  %-34s encode %6.1f us, decode %6.1f us\n", label, median(encodeUs), median(decodeUs));
    }

    QTemporaryDir m_home;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Bench bench;
    std::printf("Start-up and leaving: the application against a bare QWidget window\n");
    bench.startAndLeave("offscreen");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::printf("\n[xcb] skipped: no DISPLAY (./bench.sh runs under xvfb-run)\n");
    else
        bench.startAndLeave("xcb");
    bench.idleMemory();
    bench.openDevice();
    Bench::codec();
    return 0;
}
