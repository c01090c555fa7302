#include "app/PostMsg.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

class TestHub : public QObject
{
    Q_OBJECT
private slots:
    void declaresAllSignals()
    {
        const QMetaObject *mo = PostMsg::Instance()->metaObject();
        int signalCount = 0;
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            QCOMPARE(mo->method(i).methodType(), QMetaMethod::Signal);
            ++signalCount;
        }
        QCOMPARE(signalCount, 69);
        QCOMPARE(mo->method(mo->methodOffset()).name(), QByteArray("SigChangeMainDialog"));
        QCOMPARE(mo->method(mo->methodCount() - 1).name(), QByteArray("SigIsUsb"));
    }

    void failedConnectionIsRecorded()
    {
        PostMsg::ClearFailedConnections();
        QObject receiver;
        QVERIFY(!PostMsg::Connect(SIGNAL(SigNoSuch(int)), &receiver, SLOT(deleteLater())));
        QCOMPARE(PostMsg::FailedConnections().size(), 1);
        PostMsg::ClearFailedConnections();
    }
};

QTEST_MAIN(TestHub)
#include "tst_hub.moc"
