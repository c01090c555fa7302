#pragma once

// A full disk for this process while it lives: no regular file may grow past
// `roomBytes` (RLIMIT_FSIZE, with SIGXFSZ ignored so the write fails with EFBIG
// instead of ending the process, as the program ignores it from its start: a test
// never runs that start). Pipes and the terminal are not limited, so the test's own
// output still flows. The old limit and signal action come back at the end.
class FullDisk
{
public:
    explicit FullDisk(long long roomBytes = 0);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Room comes back before the end of the scope.
    void release();

private:
    bool m_active = false;
    unsigned long long m_oldSoft = 0;
    void *m_oldAction = nullptr;
};
