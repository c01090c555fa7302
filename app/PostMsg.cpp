#include "app/PostMsg.h"

#include <QCoreApplication>
#include <QMutex>
#include <QtDebug>

namespace {
QMutex failedMutex;
QStringList failed;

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
    const bool ok = bool(QObject::connect(Instance(), signal, receiver, slot, type));
    if (!ok) {
        const QString what = QStringLiteral("%1 -> %2::%3")
                                 .arg(QLatin1String(signal + 1),
                                      QLatin1String(receiver ? receiver->metaObject()->className() : "null"),
                                      QLatin1String(slot + 1));
        qCritical("PostMsg: cannot connect %s", qPrintable(what));
        QMutexLocker lock(&failedMutex);
        failed.append(what);
    }
    return ok;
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

void PostMsg::Detach(QObject *receiver)
{
    QObject::disconnect(Instance(), nullptr, receiver, nullptr);
    // Deleting a posted blocking call releases the thread that waits for it.
    QCoreApplication::removePostedEvents(receiver, QEvent::MetaCall);
}
