/*
 * Caps this process's file size through a resource limit to act as a full disk, until release() or
 * the destructor undoes it.
 */
#include "FullDisk.h"

#include <csignal>
#include <sys/resource.h>

FullDisk::FullDisk(long long roomBytes)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_oldSoft = limit.rlim_cur;
    auto *old = new struct sigaction;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, old);
    m_oldAction = old;
    // Only the soft limit drops; the hard one stays, so an unprivileged process can raise it back.
    limit.rlim_cur = rlim_t(roomBytes);
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FullDisk::~FullDisk()
{
    release();
}

void FullDisk::release()
{
    // The limit comes back before the signal action, so a write past roomBytes cannot meet the
    // default SIGXFSZ in between.
    if (m_active) {
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(m_oldSoft);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_active = false;
    }
    if (m_oldAction) {
        auto *old = static_cast<struct sigaction *>(m_oldAction);
        ::sigaction(SIGXFSZ, old, nullptr);
        delete old;
        m_oldAction = nullptr;
    }
}
