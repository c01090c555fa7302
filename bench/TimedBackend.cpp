#include "TimedBackend.h"

#include "Probe.h"

#include "hidusb/BackendRegistry.h"

#include <atomic>

namespace
{
std::atomic<qint64> spentNs { 0 };
// Calls of the timed thread now inside the backend, and when the outermost began: a
// call inside another counts once.
thread_local int depth = 0;
thread_local qint64 outerStart = 0;
} // namespace

void TimedBackend::install()
{
    BackendRegistry::install(std::make_shared<TimedBackend>(BackendRegistry::current()));
}

qint64 TimedBackend::deviceNs()
{
    return spentNs.load();
}

TimedBackend::TimedBackend(std::shared_ptr<DeviceBackend> inner)
    : ForwardingBackend(std::move(inner))
    , m_timedThread(std::this_thread::get_id())
{
}

void TimedBackend::callStarts()
{
    if (std::this_thread::get_id() == m_timedThread && depth++ == 0)
        outerStart = Probe::nowNs();
}

void TimedBackend::callEnds()
{
    if (std::this_thread::get_id() == m_timedThread && --depth == 0)
        spentNs += Probe::nowNs() - outerStart;
}
