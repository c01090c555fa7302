/*
 * Checks the PostMsg hub from two sides: the signals it declares, read through Qt's meta-object,
 * and the records its connect helpers keep. The hub is a shared instance, and its lists of failed
 * and blocking connections outlive a single test. The tests that inspect failures therefore clear
 * that list first, and the blocking test compares against a snapshot taken at its start. One test
 * emits from a second thread while the main thread serves the receiver.
 */
#include "WaitUntil.h"
#include "core/hub/PostMsg.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

class TestHub : public QObject
{
    Q_OBJECT
private slots:
    void declaresAllSignals()
    {
        // Indices below methodOffset() belong to base classes, so starting there leaves out
        // QObject's own signals and slots.
        const QMetaObject *mo = PostMsg::Instance()->metaObject();
        int signalCount = 0;
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            // A slot or invokable method added to the hub fails here, which keeps the count below
            // a pure signal count.
            QCOMPARE(mo->method(i).methodType(), QMetaMethod::Signal);
            ++signalCount;
        }
        QCOMPARE(signalCount, 71);
        QCOMPARE(mo->method(mo->methodOffset()).name(), QByteArray("SigChangeMainDialog"));
        QCOMPARE(mo->method(mo->methodCount() - 1).name(), QByteArray("SigDeviceCacheKept"));
    }

    void signaturesInOrder()
    {
        // The declaration order is the signals' identity for string connections and the
        // argument types decide what may travel queued between threads.
        const QStringList expected = { "SigChangeMainDialog(int)", "SigChangeSize(int)",
            "SigUpDataConfigUI(int,int,bool)", "SigUpDataLightUIButton(FlashDataMap)",
            "SigUpDataLightLight(FlashDataMap)", "SigUpDataLightSensor(FlashDataMap)",
            "SigUpDataLightUIA(FlashDataMap)", "SigUpDataSensorUIB(FlashDataMap)",
            "SigUpDataButtonUIC(FlashDataMap)", "SigButtonToMacro(FlashDataMap,int)",
            "SigSelectMouseInfo(DeviceAllInfo)", "SigMouseOffLineo(int)", "SigMainPageChange()",
            "SigSecondPageChange()", "SigUpPageLight()", "SigAddMacroButton()",
            "SigDeleteMacroButton(QString)", "SigMacroDownLoadData(QString,int)",
            "SigUpDataMacro(QString,int)", "SigUpDataParam(int)", "SigUpDataReportRate(int)",
            "SigUpDataDPI(int)", "SigUpDataDPILed(FlashDataMap)", "SigTimerStop()", "SigButtonEnable(int)",
            "SigLabelText(int,QString)", "SigLabelTextB(QString,QString)", "SigCloseUpdate()",
            "SigProgress(int,int)", "SigBattery(bool,int,bool)", "SigAutoRepair(int)",
            "SigAutoRepairProgress(int)", "SigChangeLanguage(int)", "SigLanguageSameA(int)",
            "SigLanguageSameB(int)", "SigCloseOffOnline()", "SigSetMacroPage()", "SigStartRecord(int)",
            "SigUpDateButton(bool)", "SigMacroRename(QString,QString)", "SigSetver(int)",
            "SigCloseProgress()", "SigRGBValue(DongleRGB*)", "SigLongRangeMode(bool)", "SigForm()",
            "SigFormB()", "SigEnterKey()", "SigFormReset()", "SigHideModel(int)", "SigContinue(int)",
            "SigMouseIndex(int)", "SigUpdateStart()", "SigCheckUpdate()", "SigRepairCheckUpdate()",
            "SigSetNewVer()", "SigLightToFrom(int)", "SigButtonCheck()", "SigAllLanguage(int)",
            "SigUpdateFrame(bool)", "SigAddSensor(int)", "SigAddReport(int)", "SigAddLOD(QString)",
            "SigDebunce(QString)", "SigAddConfig(QString)", "SigAddVer(int,QString)",
            "SigAddUpdate(int,bool)", "Sig20KOpen(bool)", "SigtVis(int)", "SigIsUsb(bool,bool)",
            "SigStorageRefused(QString,bool)", "SigDeviceCacheKept(QString)" };
        // The loop below runs over this list only, so a signal appended to the hub alone is caught
        // by the count in declaresAllSignals, not here.
        QCOMPARE(expected.size(), 71);
        const QMetaObject *mo = PostMsg::Instance()->metaObject();
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(
                QString::fromLatin1(mo->method(mo->methodOffset() + i).methodSignature()), expected.at(i));
    }

    void imageTypesTravelQueued()
    {
        // Called for its side effects, before the type names are looked up.
        PostMsg::Instance();
        // A queued connection copies its arguments through the meta-type system, so each name must
        // resolve to something other than UnknownType.
        for (const char *type : { "FlashDataMap", "DeviceAllInfo", "DongleRGB*" })
            QVERIFY2(QMetaType::type(type) != QMetaType::UnknownType, type);
    }

    void failedConnectionIsRecorded()
    {
        PostMsg::ClearFailedConnections();
        QObject receiver;
        // The string form is resolved at run time, so an unknown signal still compiles and shows
        // up only as a false result and one recorded failure.
        QVERIFY(!PostMsg::Connect(SIGNAL(SigNoSuch(int)), &receiver, SLOT(deleteLater())));
        QCOMPARE(PostMsg::FailedConnections().size(), 1);
        PostMsg::ClearFailedConnections();
    }

    // A typed blocking connection is listed like a string one while both ends live, and
    // a blocked emitter gets the slot's work done before the emit returns.
    void typedBlockingConnectionIsRecorded()
    {
        PostMsg::ClearFailedConnections();
        // Other connections may already be listed, so later checks are relative to this snapshot.
        const QStringList before = PostMsg::BlockingConnections();
        int seen = -1;
        {
            // The inner scope ends the receiver's life before the final checks, which expect its
            // entries to be gone.
            QObject receiver;
            QVERIFY(PostMsg::ConnectTyped(
                &PostMsg::SigUpDataDPI, &receiver, [&](int index) { seen = index; },
                Qt::BlockingQueuedConnection, "SlotUpDataDPI"));
            QCOMPARE(PostMsg::BlockingConnections(),
                before + QStringList { "SigUpDataDPI(int) -> QObject::SlotUpDataDPI" });

            int seenWhenEmitReturned = -1;
            // The emit needs its own thread: a blocking queued connection deadlocks if emitter and
            // receiver share one. The lambda stores 3 in seen before the emit returns, so
            // seenWhenEmitReturned becomes 3; a plain queued call could leave it at -1.
            QThread *device = QThread::create([&] {
                emit PostMsg::Instance()->SigUpDataDPI(3);
                seenWhenEmitReturned = seen;
            });
            device->start();
            // The receiver lives in this thread, so its slot runs only if events are processed
            // during the wait.
            WAIT_VERIFY2_WITH_TIMEOUT(device->isFinished(), "the emitting thread stayed blocked", 5000);
            delete device;
            QCOMPARE(seenWhenEmitReturned, 3);

            // With the default connection type nothing is added, so the list still holds just the
            // one extra entry.
            QVERIFY(PostMsg::ConnectTyped(&PostMsg::SigUpDataReportRate, &receiver, [](int) {}));
            QCOMPARE(PostMsg::BlockingConnections().size(), before.size() + 1);
            // A member-function slot of the receiver's own class.
            QVERIFY(PostMsg::ConnectTyped(&PostMsg::SigFormReset, &receiver, &QObject::deleteLater,
                Qt::BlockingQueuedConnection, "deleteLater"));
            QCOMPARE(
                PostMsg::BlockingConnections().last(), QString("SigFormReset() -> QObject::deleteLater"));
        }
        QCOMPARE(PostMsg::BlockingConnections(), before);
        QCOMPARE(PostMsg::FailedConnections(), QStringList());
    }

    void failedTypedConnectionIsRecorded()
    {
        PostMsg::ClearFailedConnections();
        // The cast gives the template a receiver type to deduce, which a bare nullptr would not.
        QVERIFY(!PostMsg::ConnectTyped(
            &PostMsg::SigForm, static_cast<QObject *>(nullptr), [] {}, Qt::BlockingQueuedConnection,
            "SlotForm"));
        // With no object to take a class name from, the entry reads "null" before the slot label.
        QCOMPARE(PostMsg::FailedConnections(), QStringList { "SigForm() -> null::SlotForm" });
        PostMsg::ClearFailedConnections();
    }
};

QTEST_MAIN(TestHub)
#include "tst_hub.moc"
