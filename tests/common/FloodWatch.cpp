#include "FloodWatch.h"

#include "hidusb/SimulationControl.h"
#include "io/WholeFile.h"

#include <cstdio>
#include <fcntl.h>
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
} // namespace

namespace
{
qint64 clockNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

Clocks threadClocks()
{
    Clocks now;
    now.wallNs = clockNs(CLOCK_MONOTONIC);
    now.cpuNs = clockNs(CLOCK_THREAD_CPUTIME_ID);
    now.diskNs = WholeFile::syncWaitNs();
    // The thread's scheduler figures: the second field is its time runnable on a run queue.
    const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[128] = {};
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        long long onCpu = 0;
        long long queued = 0;
        if (got > 0 && sscanf(text, "%lld %lld", &onCpu, &queued) == 2)
            now.queuedNs = queued;
    }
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

LoopGaps::LoopGaps()
{
    m_last = sample();
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const Clocks now = sample();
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

Clocks LoopGaps::sample() const
{
    // Made on the GUI thread, as the ticks are: its clocks.
    const Clocks now = threadClocks();
    if (now.queuedNs < 0)
        m_queueKnown = false;
    return now;
}

LoopGaps::Gap LoopGaps::since(const Clocks &from, const Clocks &to)
{
    Gap gap;
    gap.wall = (to.wallNs - from.wallNs) / 1000;
    gap.ran = (to.cpuNs - from.cpuNs) / 1000;
    if (from.queuedNs >= 0 && to.queuedNs >= 0)
        gap.queued = (to.queuedNs - from.queuedNs) / 1000;
    gap.disk = (to.diskNs - from.diskNs) / 1000;
    gap.blocked = sleptUs(from, to);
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
        + " + waited for the disk " + inMs(gap.disk) + " + blocked " + inMs(gap.blocked);
}
} // namespace FloodWatch
