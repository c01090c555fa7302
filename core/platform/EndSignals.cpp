#include "core/platform/EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The pipe's ends, written once before the handlers go in.
int pipeRead = -1;
int pipeWrite = -1;
volatile sig_atomic_t signalled = 0;
const int Watched[] = { SIGTERM, SIGHUP, SIGINT };

void onEndSignal(int signal)
{
    if (signalled) {
        // The orderly end already runs and something insists: end now.
        std::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    signalled = 1;
    const int saved = errno;
    const char byte = char(signal);
    const ssize_t ignored = ::write(pipeWrite, &byte, 1);
    (void)ignored;
    errno = saved;
}
} // namespace

EndSignals::EndSignals(std::function<void()> end, QObject *parent)
    : QObject(parent)
    , m_end(std::move(end))
{
    if (pipeRead < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        pipeRead = ends[0];
        pipeWrite = ends[1];
    }
    m_notifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::onSignal);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onEndSignal;
    // A system call the signal interrupts goes on: the program does not expect EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int s : Watched)
        ::sigaction(s, &action, nullptr);
}

EndSignals::~EndSignals()
{
    for (int s : Watched)
        std::signal(s, SIG_DFL);
}

void EndSignals::onSignal()
{
    char bytes[16];
    while (::read(pipeRead, bytes, sizeof bytes) > 0) { }
    // Once: the end may run the event loop (the close waits a moment), which must not
    // start it again.
    m_notifier->setEnabled(false);
    if (m_end)
        m_end();
}
