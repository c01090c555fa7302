#include "core/hub/HubEdges.h"

#include "io/ThreadEdge.h"

#include <QEvent>

namespace
{
char towardGui; // emitter -> GUI thread: the arguments are written before the call runs
char backFromGui; // GUI thread -> emitter: the call has read them before the emit returns
} // namespace

HubEdges *HubEdges::instance()
{
    // Made on the GUI thread by the first blocking connection, so it can filter the
    // receivers' events; kept for the whole run like the hub.
    static HubEdges *edges = new HubEdges;
    return edges;
}

QMetaMethod HubEdges::slot(const char *signature)
{
    return staticMetaObject.method(staticMetaObject.indexOfSlot(signature));
}

void HubEdges::beforeBlocking(QObject *hub, const QMetaMethod &signal)
{
    if (!ThreadEdge::Watched || !signal.isValid())
        return;
    // Direct, and connected before the signal's first blocking connection: it runs on
    // the emitting thread after the arguments are in place and before any call is posted.
    QObject::connect(hub, signal, instance(), slot("emitting()"),
        Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

void HubEdges::afterBlocking(QObject *hub, const QMetaMethod &signal, const QObject *receiver)
{
    if (!ThreadEdge::Watched || !signal.isValid() || !receiver)
        return;
    HubEdges *edges = instance();
    // Moved behind the newest blocking connection, so it runs once every wait is over.
    const QMetaMethod delivered = slot("delivered()");
    QObject::disconnect(hub, signal, edges, delivered);
    QObject::connect(hub, signal, edges, delivered, Qt::DirectConnection);
    if (receiver->thread() == edges->thread())
        const_cast<QObject *>(receiver)->installEventFilter(edges);
}

void HubEdges::emitting()
{
    ThreadEdge::release(&towardGui);
}

void HubEdges::delivered()
{
    ThreadEdge::acquire(&backFromGui);
}

bool HubEdges::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MetaCall)
        return false;
    // Runs the call here, between the two edges, rather than after the filter returns.
    ThreadEdge::acquire(&towardGui);
    watched->event(event);
    ThreadEdge::release(&backFromGui);
    return true;
}
