#pragma once

// The window's timers, waits and time limits (TimeScale) shortened for as long as it
// lives, and at full length again after. For the tests that check one case: a seeded mix
// whose point is real time keeps them at full length. Set it before the window is built,
// since the window reads its timers' lengths then.
class ShortTimers
{
public:
    // A fifth: the answer limit and the re-read throttle still outlast a read on a busy
    // machine, and the online poll still comes several times within a wait notice. Under
    // the sanitizers a read can take longer than a fifth of the answer limit: full length.
#if defined(VARNDEL_SANITIZED_BUILD)
    static constexpr double Factor = 1.0;
#else
    static constexpr double Factor = 0.2;
#endif

    explicit ShortTimers(double factor = Factor);
    ~ShortTimers();
    ShortTimers(const ShortTimers &) = delete;
    ShortTimers &operator=(const ShortTimers &) = delete;

    // A length of the test's own (a wait, an answer delay, an upgrade step of the
    // simulated device) kept in step with the window's: scaled as they are now.
    static int ms(int fullLength);

private:
    double m_before;
};
