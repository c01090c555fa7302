// The screen-picture dialogs and the clock synchronisation: the packet's bytes, the
// reply check with its five attempts against the simulated device, the send every
// 50th tick, and that starting the sync leaves the application's hot-plug callback.
#include "core/devicelink/ClockSync.h"
#include "core/hub/Globals.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"
#include "widgets/prototypes/InputPicA.h"
#include "widgets/prototypes/InputPicB.h"

#include "WaitUntil.h"
#include "core/hub/PostMsg.h"

#include <QFrame>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <atomic>

namespace
{
int hotPlugCalls = 0;
void countingHotPlug()
{
    ++hotPlugCalls;
}

int exchanges()
{
    return SimulationControl::callCount("UsbFinderC_ReadWriteDeviceData");
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

class TestInputPic : public QObject
{
    Q_OBJECT

    QByteArray receiver;

private slots:
    void init()
    {
        ResetGlobals();
        SimulationControl::reset();
        SimulationControl::addMouse(QStringLiteral("m1"), 1, true);
        receiver = SimulationControl::addDevice(
            SimulationControl::DeviceKind::Receiver, QStringLiteral("m1"), 4, 1);
        SimulationControl::resetCallCounts();
        ClockSync::FixLocalTime(QDateTime(QDate(2025, 1, 6), QTime(0, 0, 0)));
        hotPlugCalls = 0;
    }
    void cleanup()
    {
        StopUsbChanged();
        ClockSync::FixLocalTime(QDateTime());
    }

    void packet_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("checksum");
        QTest::newRow("Monday 2025-01-06 00:00:00")
            << QDateTime(QDate(2025, 1, 6), QTime(0, 0, 0)) << hex("0a001007e9010600000001") << 0x43;
        // Sunday is 7, not 0; the sum of bytes 0..38 is 0x1CB.
        QTest::newRow("Sunday 2028-12-31 23:59:58")
            << QDateTime(QDate(2028, 12, 31), QTime(23, 59, 58)) << hex("0a001007ec0c1f173b3a07") << 0x8a;
    }

    // Bytes 0..10 carry the moment, 11..38 are zero, 39 is 0x55 minus the sum.
    void packet()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QByteArray, head);
        QFETCH(int, checksum);
        const QByteArray packet = ClockSync::BuildPacket(moment);
        QCOMPARE(packet.size(), 40);
        QCOMPARE(packet.left(11).toHex(), head.left(11).toHex());
        QCOMPARE(packet.mid(11, 28), QByteArray(28, '\0'));
        QCOMPARE(int(uint8_t(packet.at(39))), checksum);
        QCOMPARE(int(InputPicA::PacketChecksum(packet)), checksum);
        QVERIFY(InputPicA::IsReplyValid(packet));
        QByteArray wrong = packet;
        wrong[39] = char(checksum + 1);
        QVERIFY(!InputPicA::IsReplyValid(wrong));
        QVERIFY(!InputPicA::IsReplyValid(packet.left(39)));
    }

    void attempts_data()
    {
        QTest::addColumn<int>("corrupted");
        QTest::addColumn<int>("tries");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("first reply valid") << 0 << 1 << true;
        QTest::newRow("fifth reply valid") << 4 << 5 << true;
        QTest::newRow("five wrong checksums") << 5 << 5 << false;
    }

    // A reply with a wrong checksum costs one attempt; after five the packet is given
    // up. The device receives the completed packet byte for byte.
    void attempts()
    {
        QFETCH(int, corrupted);
        QFETCH(int, tries);
        QFETCH(bool, accepted);
        InputPicA dialog;
        QVERIFY(UsbFinderC_OpenDevice(receiver.constData()));
        SimulationControl::corruptNextRawReplies(corrupted);
        QByteArray packet = ClockSync::BuildPacket(ClockSync::LocalNow());
        packet[39] = 0;
        const QByteArray reply = dialog.SendPacket(packet);
        QCOMPARE(exchanges(), tries);
        QCOMPARE(!reply.isEmpty(), accepted);
        QCOMPARE(SimulationControl::lastRawRequest().toHex(),
            QByteArray("0a001007e9010600000001" + QByteArray(56, '0') + "43"));
    }

    // Ticks 1..49 send nothing; tick 50 finds the device by the configured vendor id,
    // sends and counts again from 0; tick 100 sends again. Starting the sync keeps the
    // registered hot-plug callback, which still hears a plug.
    void sendsEveryFiftyTicks()
    {
        StartUsbChanged(countingHotPlug, 600);
        WAIT_VERIFY2_WITH_TIMEOUT(hotPlugCalls == 1, "the registration's own call", 5000);
        InputPicA dialog;
        dialog.StartClockSync(false);
        QVERIFY(!dialog.syncRunning());
        dialog.StartClockSync(true);
        QVERIFY(dialog.syncRunning());
        QCOMPARE(ClockSync::pictureDevicePaths(), QList<QByteArray> { receiver });

        for (int tick = 1; tick <= 49; ++tick)
            dialog.onEraseChipTimeTimer();
        QCOMPARE(exchanges(), 0);
        dialog.onEraseChipTimeTimer();
        QCOMPARE(exchanges(), 1);
        QCOMPARE(dialog.ticks(), 0);
        QCOMPARE(SimulationControl::lastRawRequest().left(11).toHex(), QByteArray("0a001007e9010600000001"));
        for (int tick = 1; tick <= 49; ++tick)
            dialog.onEraseChipTimeTimer();
        QCOMPARE(exchanges(), 1);
        dialog.onEraseChipTimeTimer();
        QCOMPARE(exchanges(), 2);

        SimulationControl::unplug(receiver);
        WAIT_VERIFY2_WITH_TIMEOUT(hotPlugCalls == 2, "the application's callback hears the unplug", 5000);
        for (int tick = 1; tick <= 50; ++tick)
            dialog.onEraseChipTimeTimer();
        QCOMPARE(exchanges(), 2);
        QVERIFY(ClockSync::pictureDevicePaths().isEmpty());
    }

    void sentMomentIsOneReading_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("checksum");
        // The next millisecond is Monday 1 January 2029.
        QTest::newRow("last moment of Sunday 2028-12-31")
            << QDateTime(QDate(2028, 12, 31), QTime(23, 59, 59, 999)) << hex("0a001007ec0c1f173b3b07")
            << 0x89;
        QTest::newRow("last moment of Saturday 2025-01-04")
            << QDateTime(QDate(2025, 1, 4), QTime(23, 59, 59, 999)) << hex("0a001007e90104173b3b06") << 0xb3;
    }

    // The clock runs on while a tick builds its packet: date, time and day of the week
    // are one moment's, also when the day (and the year) turns between two readings.
    void sentMomentIsOneReading()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QByteArray, head);
        QFETCH(int, checksum);
        ClockSync::FixLocalTime(moment, 1);
        InputPicA dialog;
        dialog.StartClockSync(true);
        for (int tick = 1; tick <= InputPicA::TicksPerSend; ++tick)
            dialog.onEraseChipTimeTimer();
        QCOMPARE(exchanges(), 1);
        const QByteArray sent = SimulationControl::lastRawRequest();
        QCOMPARE(sent.left(11).toHex(), head.toHex());
        QCOMPARE(sent.mid(11, 28), QByteArray(28, '\0'));
        QCOMPARE(int(uint8_t(sent.at(39))), checksum);
    }

    // The close button tells the hub once and hides the dialog, which shows again as
    // it was; the picture slots are exclusive and none is checked at first.
    void closeAndSlots()
    {
        QSignalSpy check(PostMsg::Instance(), &PostMsg::SigButtonCheck);
        InputPicA dialog;
        // A dialog without a parent is a window as well.
        QCOMPARE(int(dialog.windowFlags() & ~Qt::Window), 0x6C12);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QToolButton *> pictureSlots { dialog.findChild<QToolButton *>("toolButtonA"),
            dialog.findChild<QToolButton *>("toolButtonB"), dialog.findChild<QToolButton *>("toolButtonC"),
            dialog.findChild<QToolButton *>("toolButtonD") };
        for (QToolButton *slot : pictureSlots)
            QVERIFY(!slot->isChecked());
        QTest::mouseClick(pictureSlots[2], Qt::LeftButton);
        QTest::mouseClick(pictureSlots[1], Qt::LeftButton);
        QVERIFY(pictureSlots[1]->isChecked() && !pictureSlots[2]->isChecked());

        QTest::mouseClick(dialog.findChild<QToolButton *>("CloseButton"), Qt::LeftButton);
        QCOMPARE(check.count(), 1);
        QVERIFY(!dialog.isVisible());
        dialog.show();
        QVERIFY(pictureSlots[1]->isChecked());
    }

    // The second dialog names its frame as the first does, and its skin addresses it.
    void secondDialog()
    {
        QSignalSpy check(PostMsg::Instance(), &PostMsg::SigButtonCheck);
        InputPicB dialog;
        auto *frame = dialog.findChild<QFrame *>("InputPicAFrame");
        QVERIFY(frame);
        QVERIFY(frame->styleSheet().startsWith("#InputPicAFrame{"));
        QVERIFY(frame->styleSheet().contains("/Picture/ScreeInfo/Back.png"));
        QCOMPARE(dialog.findChild<QToolButton *>("toolButtonA")->geometry(), QRect(50, 155, 88, 64));
        dialog.show();
        QTest::mouseClick(dialog.findChild<QToolButton *>("CloseButton"), Qt::LeftButton);
        QCOMPARE(check.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // The dialog's thread, once started, ends when the dialog goes.
    void threadStopsWithTheDialog()
    {
        auto *dialog = new InputPicA;
        MyThread *thread = &dialog->worker();
        // Counted on the ending thread itself, so connected before it starts and counted
        // atomically: the wait that orders the count is inside Qt.
        std::atomic<int> finished { 0 };
        connect(
            thread, &QThread::finished, thread, [&finished] { ++finished; }, Qt::DirectConnection);
        thread->start();
        QVERIFY(thread->isRunning());
        delete dialog;
        QCOMPARE(finished.load(), 1);
    }
};

QTEST_MAIN(TestInputPic)
#include "tst_inputpic.moc"
