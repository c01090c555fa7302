#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The one thread of the device library. Device events, pairing status and upgrade
// messages all run here, one task at a time, so a callback never races another one
// and never runs on the GUI thread. Delayed tasks stand in for the device's timers.
// The thread's work ends with the application object (see end()).
class LibraryThread
{
public:
    static LibraryThread *instance();

    // Runs task on the library thread after delayMs (0: as soon as the tasks before it ran).
    // Tasks posted with the same delay run in the order posted.
    void post(std::function<void()> task, int delayMs = 0);
    // The same for work that is no device's: it outlives clear() (the simulated flash's
    // writes and their retries must not be lost with a library instance's queue).
    void postKept(std::function<void()> task, int delayMs);
    // The same, but never before a task due at notBeforeMs (a due time this returned):
    // delays counted from two moments may round to the same millisecond either way, and
    // a device's reports must keep the order they were made in. Returns the task's due time.
    int64_t postInOrder(std::function<void()> task, int delayMs, int64_t notBeforeMs);
    // The clock of the due times, in milliseconds.
    static int64_t nowMs();
    // Drops every task not yet started but the kept ones (a new library instance starts
    // with an empty queue).
    void clear();
    // No task is running and none is due; later timed tasks do not count.
    bool idle();
    bool isCurrentThread() const;

private:
    LibraryThread();
    void run();
    // No task starts from now on, and the one running is given a moment to end: a
    // program that returns from main destroys its statics next, and a device answer
    // must not reach them half destroyed. A task that waits on the GUI thread cannot
    // end then and is left waiting.
    void end();

    struct Task {
        int64_t dueMs;
        uint64_t order;
        std::function<void()> fn;
        bool kept;
    };
    int64_t queue(std::function<void()> task, int delayMs, int64_t notBeforeMs, bool kept);
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks; // sorted by (dueMs, order)
    uint64_t m_nextOrder = 0;
    bool m_running = false;
    bool m_ended = false;
    std::condition_variable m_taskEnded;
    std::thread::id m_threadId;
};
