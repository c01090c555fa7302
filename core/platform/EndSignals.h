#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// A logout or a terminal ends the program the way its close does: SIGTERM, SIGHUP and
// SIGINT only write a byte into a pipe (all a handler may safely do), and the event
// loop then runs `end`, the same way out the close and the tray take, so the last
// writes (the simulated flash, the device cache) still happen. A second such signal
// while the first is handled ends the process at once, as the signal would by itself.
class EndSignals : public QObject
{
    Q_OBJECT
public:
    explicit EndSignals(std::function<void()> end, QObject *parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals &) = delete;
    EndSignals &operator=(const EndSignals &) = delete;

    // Whether the handlers are in place.
    bool watching() const { return m_notifier != nullptr; }

private:
    void onSignal();

    std::function<void()> m_end;
    QSocketNotifier *m_notifier = nullptr;
};
