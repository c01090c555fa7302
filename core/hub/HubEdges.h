#pragma once

#include <QMetaMethod>
#include <QObject>

// A blocking queued hub connection hands the emitting thread's own arguments to the GUI
// thread, which reads them while the emitter waits; Qt orders both directions with
// locks ThreadSanitizer cannot see. Under ThreadSanitizer the hub states that order: a
// signal with a blocking connection releases before the first one and acquires after
// the last, and a receiver of one acquires before each queued call it runs and
// releases after. Nothing is connected or installed in a normal build.
class HubEdges : public QObject
{
    Q_OBJECT
public:
    // Around PostMsg's making of a blocking connection from the hub's signal.
    static void beforeBlocking(QObject *hub, const QMetaMethod &signal);
    static void afterBlocking(QObject *hub, const QMetaMethod &signal, const QObject *receiver);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void emitting();
    void delivered();

private:
    HubEdges() = default;
    static HubEdges *instance();
    static QMetaMethod slot(const char *signature);
};
