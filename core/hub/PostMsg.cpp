#include "core/hub/PostMsg.h"

#include <QCoreApplication>
#include <QMutex>
#include <QtDebug>

namespace
{
QMutex failedMutex;
QStringList failed;
QList<QPair<QMetaObject::Connection, QString>> blocking;

QString describe(const QString &signal, const QObject *receiver, const QString &slot)
{
    return QStringLiteral("%1 -> %2::%3")
        .arg(signal, QLatin1String(receiver ? receiver->metaObject()->className() : "null"), slot);
}

// Both forms end here: a failed connection is reported and kept, a blocking one noted.
bool record(const QMetaObject::Connection &connection, const QString &what, Qt::ConnectionType type)
{
    QMutexLocker lock(&failedMutex);
    if (!connection) {
        qCritical("PostMsg: cannot connect %s", qPrintable(what));
        failed.append(what);
        return false;
    }
    if (type == Qt::BlockingQueuedConnection)
        blocking.append({ connection, what });
    return true;
}

void registerTypes()
{
    qRegisterMetaType<FlashDataMap>("FlashDataMap");
    qRegisterMetaType<DeviceAllInfo>("DeviceAllInfo");
    qRegisterMetaType<DongleRGB *>("DongleRGB*");
}
} // namespace

PostMsg *PostMsg::Instance()
{
    // Created on the GUI thread while the first page is built, before any device
    // callback or worker can run, so the lazy creation is never raced.
    static PostMsg *instance = nullptr;
    if (!instance) {
        registerTypes();
        instance = new PostMsg;
    }
    return instance;
}

bool PostMsg::Connect(const char *signal, const QObject *receiver, const char *slot, Qt::ConnectionType type)
{
    QMetaMethod method;
    if (ThreadEdge::Watched && type == Qt::BlockingQueuedConnection && signal) {
        const QMetaObject &hub = staticMetaObject;
        method = hub.method(hub.indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData()));
        HubEdges::beforeBlocking(Instance(), method);
    }
    const QMetaObject::Connection connection = QObject::connect(Instance(), signal, receiver, slot, type);
    if (connection && method.isValid())
        HubEdges::afterBlocking(Instance(), method, receiver);
    // Skip the code digit that SIGNAL() and SLOT() put in front.
    return record(connection, describe(QLatin1String(signal + 1), receiver, QLatin1String(slot + 1)), type);
}

bool PostMsg::Record(const QMetaObject::Connection &connection, const QMetaMethod &signal,
    const QObject *receiver, const char *slotName, Qt::ConnectionType type)
{
    const QString signalName = signal.isValid() ? QString::fromLatin1(signal.methodSignature())
                                                : QStringLiteral("(not a hub signal)");
    return record(connection, describe(signalName, receiver, QLatin1String(slotName)), type);
}

QStringList PostMsg::FailedConnections()
{
    QMutexLocker lock(&failedMutex);
    return failed;
}

void PostMsg::ClearFailedConnections()
{
    QMutexLocker lock(&failedMutex);
    failed.clear();
}

QStringList PostMsg::BlockingConnections()
{
    QMutexLocker lock(&failedMutex);
    QStringList alive;
    for (auto it = blocking.begin(); it != blocking.end();) {
        // A connection converts to true only while both ends live.
        if (it->first) {
            alive.append(it->second);
            ++it;
        } else {
            it = blocking.erase(it);
        }
    }
    return alive;
}

void PostMsg::Detach(QObject *receiver)
{
    QObject::disconnect(Instance(), nullptr, receiver, nullptr);
    // Deleting a posted blocking call releases the thread that waits for it.
    QCoreApplication::removePostedEvents(receiver, QEvent::MetaCall);
}
