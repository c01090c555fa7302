#include "app/PostMsg.h"

#include <QCoreApplication>
#include <QMutex>
#include <QtDebug>

namespace
{
QMutex failedMutex;
QStringList failed;
QList<QPair<QMetaObject::Connection, QString>> blocking;

QString describe(const char *signal, const QObject *receiver, const char *slot)
{
    // Skip the code digit that SIGNAL() and SLOT() put in front.
    return QStringLiteral("%1 -> %2::%3")
        .arg(QLatin1String(signal + 1),
            QLatin1String(receiver ? receiver->metaObject()->className() : "null"), QLatin1String(slot + 1));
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
    const QMetaObject::Connection connection = QObject::connect(Instance(), signal, receiver, slot, type);
    QMutexLocker lock(&failedMutex);
    if (!connection) {
        const QString what = describe(signal, receiver, slot);
        qCritical("PostMsg: cannot connect %s", qPrintable(what));
        failed.append(what);
        return false;
    }
    if (type == Qt::BlockingQueuedConnection)
        blocking.append({ connection, describe(signal, receiver, slot) });
    return true;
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
