#pragma once

#include "hidusb/ForwardingBackend.h"

#include <QtGlobal>
#include <memory>
#include <thread>

// Stands in front of the device library's backend and adds up the time the GUI thread
// spends inside it: what the device itself costs a change, which the benchmark leaves
// out of the application's own share.
class TimedBackend : public ForwardingBackend
{
public:
    // Wraps the backend installed now; calls from the thread that installs it are timed.
    static void install();
    // Nanoseconds the installing thread has spent in the backend so far (0 before install).
    static qint64 deviceNs();

    explicit TimedBackend(std::shared_ptr<DeviceBackend> inner);

protected:
    void callStarts() override;
    void callEnds() override;

private:
    std::thread::id m_timedThread;
};
