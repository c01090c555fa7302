#pragma once

#include <QElapsedTimer>
#include <QTest>

// Waits as QTRY_* do, but a condition that holds once ends the wait. Qt's QTRY_* look at
// the condition again after the wait and fail when it no longer holds: a condition on
// another thread's state (the library idle, the answers owed, the image read) may turn
// false for a moment in between, when a timed task falls due, and the test then failed
// with "the requested timeout was too short". Same steps and limits as QTRY_*.
namespace WaitUntil
{
// No wait is shorter than MinimumWaitMs: a limit is there to end a wait for what never
// comes, and on a busy machine (load 25 or more on 8 cores, a third of a core for a test)
// what comes may take several times its usual seconds. A longer limit costs nothing when
// the condition holds.
constexpr int MinimumWaitMs = 10000;

template <typename Condition> bool holds(Condition condition, int timeoutMs)
{
    timeoutMs = qMax(timeoutMs, MinimumWaitMs);
    if (condition())
        return true;
    QTest::qWait(0);
    const int step = timeoutMs < 350 ? timeoutMs / 7 + 1 : 50;
    for (int waited = 0; waited < timeoutMs; waited += step) {
        if (condition())
            return true;
        QTest::qWait(step);
    }
    return condition();
}

// Waits in real time (a dialog's own wait inside a step makes counted steps run short)
// until `quiet` holds, then 100 ms more and until it holds again, as what that step
// let run may have started new work: 20 s for the first, 25 s in all. True when it held
// the last time it was looked at.
template <typename Condition> bool settles(Condition quiet)
{
    QElapsedTimer waited;
    waited.start();
    bool held = quiet();
    for (; !held && waited.elapsed() < 20000; held = quiet())
        QTest::qWait(50);
    QTest::qWait(100);
    for (held = quiet(); !held && waited.elapsed() < 25000; held = quiet())
        QTest::qWait(50);
    return held;
}
} // namespace WaitUntil

#define WAIT_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout)                                          \
    do {                                                                                                     \
        const bool waitHeld = WaitUntil::holds([&]() -> bool { return bool(expr); }, timeout);               \
        if (!QTest::qVerify(                                                                                 \
                waitHeld, #expr, static_cast<const char *>(messageExpression), __FILE__, __LINE__))          \
            return;                                                                                          \
    } while (false)

#define WAIT_VERIFY_WITH_TIMEOUT(expr, timeout) WAIT_VERIFY2_WITH_TIMEOUT(expr, "", timeout)
#define WAIT_VERIFY2(expr, messageExpression) WAIT_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 5000)
#define WAIT_VERIFY(expr) WAIT_VERIFY2_WITH_TIMEOUT(expr, "", 5000)

// The values are compared once more only when the wait failed, for QCOMPARE's message.
#define WAIT_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                 \
    do {                                                                                                     \
        if (!WaitUntil::holds([&]() -> bool { return (actual) == (expected); }, timeout))                    \
            QCOMPARE(actual, expected);                                                                      \
    } while (false)

#define WAIT_COMPARE(actual, expected) WAIT_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
