#include "LibraryThread.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <iterator>

namespace
{
// How long the end waits for the running task; device answers take microseconds.
constexpr int EndWaitMs = 500;

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

int64_t LibraryThread::nowMs()
{
    return steadyMs();
}

LibraryThread *LibraryThread::instance()
{
    // Never destroyed: the thread may still sit in its wait when the process ends,
    // and joining it from a static destructor could wait on a callback into a
    // half-destroyed application.
    static LibraryThread *thread = [] {
        auto *created = new LibraryThread;
        // Called by the application object's destructor, before main returns. The
        // application itself ends by quick_exit without it; test programs and the
        // notice of a second start return from main.
        qAddPostRoutine([] { instance()->end(); });
        return created;
    }();
    return thread;
}

LibraryThread::LibraryThread()
{
    std::thread thread([this] { run(); });
    m_threadId = thread.get_id();
    thread.detach();
}

void LibraryThread::post(std::function<void()> task, int delayMs)
{
    postInOrder(std::move(task), delayMs, 0);
}

void LibraryThread::postKept(std::function<void()> task, int delayMs)
{
    queue(std::move(task), delayMs, 0, true);
}

int64_t LibraryThread::postInOrder(std::function<void()> task, int delayMs, int64_t notBeforeMs)
{
    return queue(std::move(task), delayMs, notBeforeMs, false);
}

int64_t LibraryThread::queue(std::function<void()> task, int delayMs, int64_t notBeforeMs, bool kept)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t dueMs = std::max(steadyMs() + std::max(0, delayMs), notBeforeMs);
    if (m_ended)
        return dueMs;
    Task t { dueMs, m_nextOrder++, std::move(task), kept };
    auto at = std::upper_bound(m_tasks.begin(), m_tasks.end(), t, [](const Task &a, const Task &b) {
        return a.dueMs < b.dueMs || (a.dueMs == b.dueMs && a.order < b.order);
    });
    m_tasks.insert(at, std::move(t));
    m_wake.notify_all();
    return dueMs;
}

void LibraryThread::clear()
{
    std::deque<Task> dropped; // let go after the lock: a task's captures may call in
    std::lock_guard<std::mutex> lock(m_mutex);
    auto kept = std::stable_partition(m_tasks.begin(), m_tasks.end(), [](const Task &t) { return t.kept; });
    std::move(kept, m_tasks.end(), std::back_inserter(dropped));
    m_tasks.erase(kept, m_tasks.end());
}

bool LibraryThread::idle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_running && (m_tasks.empty() || m_tasks.front().dueMs > steadyMs());
}

bool LibraryThread::isCurrentThread() const
{
    return std::this_thread::get_id() == m_threadId;
}

void LibraryThread::end()
{
    std::deque<Task> dropped; // let go after the lock: a task's captures may call in
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended = true;
    dropped.swap(m_tasks);
    m_wake.notify_all();
    if (!isCurrentThread())
        m_taskEnded.wait_for(lock, std::chrono::milliseconds(EndWaitMs), [this] { return !m_running; });
}

void LibraryThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_ended)
            return;
        if (m_tasks.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const int64_t wait = m_tasks.front().dueMs - steadyMs();
        if (wait > 0) {
            m_wake.wait_for(lock, std::chrono::milliseconds(wait));
            continue;
        }
        std::function<void()> fn = std::move(m_tasks.front().fn);
        m_tasks.pop_front();
        m_running = true;
        // The task calls back into the application; no lock of ours may be held then.
        lock.unlock();
        fn();
        lock.lock();
        m_running = false;
        if (m_ended)
            m_taskEnded.notify_all();
    }
}
