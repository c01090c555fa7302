#include "FloodWatch.h"

#include "hidusb/SimulationControl.h"
#include "io/WholeFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace FloodWatch
{
const char *const Questions[8] = { "UsbServer_ReadAllFlashData", "UsbServer_ReadCurrentDPI",
    "UsbServer_ReadReportRate", "UsbServer_ReadLedBar", "UsbServer_ReadDPILed", "UsbServer_ReadBatteryLevel",
    "UsbServer_ReadVersion", "UsbServer_ReadConfig" };

const char *const DeviceWrites[11] = { "ProtocolDataUpdate", "UsbServer_SetBatteryOptimizeEnable",
    "UsbFinderC_Set4KDongleRGB", "UsbFinderC_SetLongRangeMode", "UsbFinderC_SetDongleRGBBarMode",
    "UsbFinderC_SetDongleIndicatorLed", "UsbServer_SetCurrentConfig", "UsbServer_SetClearSetting",
    "UsbServer_SetPCDriverStatus", "UsbServerC_Start", "UsbServer_Exit" };

const char *const DeviceQuestions[6] = { "UsbFinderC_GetDeviceInfo", "UsbFinderC_GetVersion",
    "UsbFinderC_Get4KDongleRGBValue", "UsbFinderC_GetLongRangeMode", "UsbFinderC_GetDongleRGBBarMode",
    "UsbFinderC_GetDongleIndicatorLed" };

int deviceWritesMade()
{
    int made = 0;
    for (const char *write : DeviceWrites)
        made += SimulationControl::callCount(write);
    return made;
}

QByteArray deviceWriteCounts()
{
    QByteArray counts;
    for (const char *write : DeviceWrites) {
        const int made = SimulationControl::callCount(write);
        if (made > 0)
            counts += QByteArray(" ") + write + "=" + QByteArray::number(made);
    }
    return counts;
}

int questionsAsked()
{
    int asked = 0;
    for (const char *question : Questions)
        asked += SimulationControl::callCount(question);
    return asked;
}

QByteArray questionCounts()
{
    QByteArray counts;
    for (const char *question : Questions)
        counts
            += QByteArray(" ") + question + "=" + QByteArray::number(SimulationControl::callCount(question));
    return counts
        + " ProtocolDataUpdate=" + QByteArray::number(SimulationControl::callCount("ProtocolDataUpdate"));
}

namespace
{
QByteArray inMs(qint64 us)
{
    return QByteArray::number(double(us) / 1000, 'f', 1);
}

QByteArray inMs(qint64 us, qint64 limitMs)
{
    return inMs(us) + " ms (limit " + QByteArray::number(limitMs) + ")";
}

qint64 clockNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A small file of /proc, read whole into `text` (terminated); false when unread.
bool readProcFile(const char *path, char *text, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = read(fd, text, size - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    return true;
}
} // namespace

Clocks threadClocks()
{
    Clocks now;
    now.wallNs = clockNs(CLOCK_MONOTONIC);
    now.cpuNs = clockNs(CLOCK_THREAD_CPUTIME_ID);
    now.diskNs = WholeFile::syncWaitNs();
    // The thread's scheduler figures: the second field is its time runnable on a run queue.
    char text[128];
    long long onCpu = 0;
    long long queued = 0;
    if (readProcFile("/proc/thread-self/schedstat", text, sizeof text)
        && sscanf(text, "%lld %lld", &onCpu, &queued) == 2)
        now.queuedNs = queued;
    return now;
}

qint64 sleptUs(const Clocks &from, const Clocks &to)
{
    // Unknown waits for a core count as slept: a check may then fail on a busy machine,
    // never pass a thread that slept.
    const qint64 queued = from.queuedNs >= 0 && to.queuedNs >= 0 ? to.queuedNs - from.queuedNs : 0;
    return qMax<qint64>(0, (to.wallNs - from.wallNs) - (to.cpuNs - from.cpuNs) - queued - (to.diskNs - from.diskNs))
        / 1000;
}

// Looks at one thread's state every few milliseconds, and adds up the time between two
// looks that both found it runnable with no voluntary switch in between: it never slept
// then, whatever the kernel's run-queue figure says. A sleep on a lock, a timer, a device
// or the disk is a voluntary switch, so none of it is added; a sampler held off its core
// only looks less often, and a long interval is still whole.
class RunnableSeen
{
public:
    explicit RunnableSeen(long tid)
        : m_status("/proc/self/task/" + QByteArray::number(qint64(tid)) + "/status"), m_thread([this] { run(); })
    {
    }
    ~RunnableSeen()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 ns() const { return m_ns.load(); }

private:
    // The thread's state letter and its voluntary switches so far; false when unread.
    bool look(char *state, long long *voluntary) const
    {
        char text[2048];
        if (!readProcFile(m_status.constData(), text, sizeof text))
            return false;
        const char *stateLine = strstr(text, "\nState:");
        const char *switches = strstr(text, "\nvoluntary_ctxt_switches:");
        if (!stateLine || !switches)
            return false;
        if (sscanf(stateLine, "\nState: %c", state) != 1
            || sscanf(switches, "\nvoluntary_ctxt_switches: %lld", voluntary) != 1)
            return false;
        return true;
    }
    void run()
    {
        bool had = false;
        char lastState = 0;
        long long lastVoluntary = 0;
        qint64 lastNs = 0;
        while (!m_stop) {
            char state = 0;
            long long voluntary = 0;
            const qint64 now = clockNs(CLOCK_MONOTONIC);
            const bool read = look(&state, &voluntary);
            if (had && read && lastState == 'R' && state == 'R' && voluntary == lastVoluntary)
                m_ns += now - lastNs;
            had = read;
            lastState = state;
            lastVoluntary = voluntary;
            lastNs = now;
            usleep(2000);
        }
    }

    const QByteArray m_status;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_ns { 0 };
    std::thread m_thread;
};

LoopGaps::LoopGaps() : m_seen(new RunnableSeen(long(syscall(SYS_gettid))))
{
    m_last = sample();
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const Moment now = sample();
        const Gap gap = since(m_last, now);
        m_last = now;
        if (gap.ran > m_longestRan.ran)
            m_longestRan = gap;
        if (gap.blocked > m_longestBlocked.blocked)
            m_longestBlocked = gap;
        if (gap.wall > m_longestWall.wall)
            m_longestWall = gap;
    });
    m_timer.start(10);
}

LoopGaps::~LoopGaps() = default;

LoopGaps::Moment LoopGaps::sample() const
{
    // Made on the GUI thread, as the ticks are: its clocks.
    Moment now;
    now.runnableNs = m_seen->ns();
    now.clocks = threadClocks();
    if (now.clocks.queuedNs < 0)
        m_queueKnown = false;
    return now;
}

LoopGaps::Gap LoopGaps::since(const Moment &fromMoment, const Moment &toMoment)
{
    const Clocks &from = fromMoment.clocks;
    const Clocks &to = toMoment.clocks;
    Gap gap;
    gap.wall = (to.wallNs - from.wallNs) / 1000;
    gap.ran = (to.cpuNs - from.cpuNs) / 1000;
    if (from.queuedNs >= 0 && to.queuedNs >= 0)
        gap.queued = (to.queuedNs - from.queuedNs) / 1000;
    gap.disk = (to.diskNs - from.diskNs) / 1000;
    const qint64 slept = sleptUs(from, to);
    // What the sampler saw runnable beyond the thread's CPU time and its counted waits
    // for a core was the machine's too: the kernel left it out of the run-queue figure.
    const qint64 seen = (toMoment.runnableNs - fromMoment.runnableNs) / 1000;
    gap.runnable = qBound<qint64>(0, seen - gap.ran - gap.queued, slept);
    gap.blocked = slept - gap.runnable;
    return gap;
}

void LoopGaps::worst(Gap *ran, Gap *blocked, Gap *wall) const
{
    const Gap open = since(m_last, sample());
    *ran = open.ran > m_longestRan.ran ? open : m_longestRan;
    *blocked = open.blocked > m_longestBlocked.blocked ? open : m_longestBlocked;
    *wall = open.wall > m_longestWall.wall ? open : m_longestWall;
}

bool LoopGaps::kept() const
{
    Gap ran, blocked, wall;
    worst(&ran, &blocked, &wall);
    return ran.ran <= LongestRunMs * 1000 && blocked.blocked <= LongestBlockedMs * 1000;
}

QByteArray LoopGaps::report() const
{
    Gap ran, blocked, wall;
    worst(&ran, &blocked, &wall);
    return "longest run " + inMs(ran.ran, LongestRunMs) + " in " + parts(ran) + "; longest blocked "
        + inMs(blocked.blocked, LongestBlockedMs) + " in " + parts(blocked) + "; longest wall gap " + parts(wall)
        + (m_queueKnown ? "" : " (no run-queue figures here: waiting for a core counted as blocked)");
}

QByteArray LoopGaps::parts(const Gap &gap)
{
    return "a gap of " + inMs(gap.wall) + " ms = ran " + inMs(gap.ran) + " + waited for a core " + inMs(gap.queued)
        + " + waited for the disk " + inMs(gap.disk) + " + runnable, uncounted " + inMs(gap.runnable)
        + " + blocked " + inMs(gap.blocked);
}
} // namespace FloodWatch
