/*
 * Runs inside a measured program and prints "key value" lines for the process that started it.
 * onFirstPaint() waits for the first window to paint; afterPaint() then reports the time, measures
 * memory or waits until the program is ready, and finally leaves.
 */
#include "Probe.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace
{
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(std::function<void(QWidget *)> callback)
        : m_callback(std::move(callback))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!widget->isWindow())
            return false;
        // The paint event is the start of the window's first frame; the frame is on
        // screen once this round of the event loop has flushed it.
        QCoreApplication::instance()->removeEventFilter(this);
        // The callback is copied into the timer's lambda because the watcher is deleted
        // separately. Deletion is deferred, as this function is still running on the object.
        QTimer::singleShot(
            0, QCoreApplication::instance(), [callback = m_callback, widget] { callback(widget); });
        deleteLater();
        return false;
    }

private:
    std::function<void(QWidget *)> m_callback;
};
} // namespace

qint64 Probe::nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock is shared by all processes of the machine, so the starter can subtract
    // its own readings.
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Probe::report(const char *key, qint64 value)
{
    std::printf("%s %lld\n", key, static_cast<long long>(value));
    // Output to a pipe is buffered in blocks, so without the flush a line could be held back until
    // exit.
    std::fflush(stdout);
}

qint64 Probe::rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray Probe::mode()
{
    return qgetenv("VARNDEL_BENCH_MODE");
}

void Probe::onFirstPaint(std::function<void(QWidget *)> callback)
{
    QCoreApplication::instance()->installEventFilter(new PaintWatcher(std::move(callback)));
}

void Probe::afterPaint(QWidget *window, std::function<void()> leave, std::function<bool()> ready)
{
    report("paint", nowNs());
    if (mode() == "rss") {
        QTimer::singleShot(10000, window, [leave] {
            report("rss", rssKb());
            report("leave", nowNs());
            leave();
        });
        return;
    }
    auto poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        // An empty ready function counts as ready at once.
        if (ready && !ready())
            return;
        poll->deleteLater();
        report("leave", nowNs());
        leave();
    });
    poll->start(0);
}
