// The device library against its simulated receiver and mouse: profiles and factory
// reset, identity, the receiver records, pairing, upgrade, scenarios and the raw exchange.
#include "DeviceLibraryFixture.h"
#include "ImageFixtures.h"
#include "WaitUntil.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SimulationControl.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstring>
#include <mutex>

using namespace LibraryEvents;

// Each test calls the library's C functions on simulated devices and sets the stage through
// SimulationControl, which plugs, unplugs, refuses writes, sets timings and shows what a device
// has stored. Finder calls answer at once, through their return value and the caller's buffer.
// Reads and switches answer later as events from another thread, so a test first waits for the
// count it expects and then takes the events, which leaves the queue empty for its next step. An
// upgrade reports through a callback of its own, whose messages the test gathers under a lock.
class TestDeviceLibraryDevice : public DeviceLibraryFixture
{
    Q_OBJECT

private slots:
    // Three images are compared: the one written to profile 0, the untouched one of profile 2, and
    // the one left after the reset. Each step takes its events before the next, so that counts do
    // not run together.
    void profileSwitchAndFactoryReset()
    {
        FlashDataMap changed = imageWithFullMacros(20);
        QVERIFY(ProtocolDataUpdate(&changed));
        QVERIFY(UsbServer_SetCurrentConfig(2));
        // One switch brings two events: type 14 with the number of the new profile, then type 10,
        // whose payload byte 2 is set to 1.
        WAIT_COMPARE(eventCount(), 2);
        QList<Event> got = takeEvents();
        QCOMPARE(int(uint8_t(got[0].header[1])), 14);
        // A count and a fill value: one byte of value 2, not text.
        QCOMPARE(got[0].payload, QByteArray(1, 2));
        QCOMPARE(int(uint8_t(got[1].header[1])), 10);
        QCOMPARE(int(got[1].payload[2]), 1);
        FlashDataMap other;
        QVERIFY(SimulationControl::storedImage(Receiver, &other));
        QCOMPARE(int(other.reportRate), 1); // profile 2 still holds the factory settings
        QVERIFY(UsbServer_SetCurrentConfig(0));
        // The stored image is read without waiting for the events: the switch has taken effect
        // when the call returns.
        QVERIFY(SimulationControl::storedImage(Receiver, &other));
        QCOMPARE(bytesOf(other), bytesOf(changed));
        // The two events of the switch back are taken here, or the wait after the reset would be
        // met by them.
        WAIT_COMPARE(eventCount(), 2);
        takeEvents();

        QVERIFY(UsbServer_SetClearSetting());
        // The number of events a reset brings is left open; only the last one taken must be of
        // type 9.
        WAIT_VERIFY(eventCount() >= 1);
        QCOMPARE(int(uint8_t(takeEvents().last().header[1])), 9);
        QVERIFY(SimulationControl::storedImage(Receiver, &other));
        QCOMPARE(int(other.reportRate), 1);
        // The written image had macros, so an event count of 0 shows that the reset reached the
        // macro records too.
        QCOMPARE(int(other.macro[0].eventCount), 0);
    }

    void identityAndAddress()
    {
        // The same cid 23 and mid 4 stand in the image header that upgrade() builds; a header with
        // another mid is refused there.
        const DeviceIdentity receiver = UsbFinderC_GetDeviceInfo(Receiver.constData(), 0);
        QCOMPARE(int(receiver.cid), 23);
        QCOMPARE(int(receiver.mid), 4);
        QCOMPARE(int(receiver.mode), 1);
        SimulationControl::plug(Wired);
        // The mask drops bits 0 and 2, so a mode of 2, 3, 6 or 7 passes: bit 1 must be set and the
        // higher bits clear.
        QCOMPARE(int(UsbFinderC_GetDeviceInfo(Wired.constData(), 0).mode) & 0xFA, 2);

        // The record is written only as far as the caller's buffer reaches.
        uint8_t buffer[12];
        // The fill makes a byte the library did not write recognisable.
        std::memset(buffer, 0xCC, sizeof(buffer));
        // With a length of 8 the call may write bytes 0 to 7, so byte 8 must still hold the fill.
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Receiver.constData(), buffer, 8));
        QCOMPARE(int(buffer[6]), 1);
        QCOMPARE(int(buffer[8]), 0xCC);
        // Ten bytes are just enough for the address, which lies in bytes 7 to 9; byte 10 guards
        // the end.
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Receiver.constData(), buffer, 10));
        const QByteArray receiverAddress(reinterpret_cast<const char *>(buffer) + 7, 3);
        QCOMPARE(int(buffer[10]), 0xCC);
        // The mouse on the cable names the receiver it is paired with.
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Wired.constData(), buffer, 10));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer) + 7, 3), receiverAddress);
        // The id goes in with its address bytes reversed: 33 22 11 here reads back as 11 22 33
        // from the record.
        const uint8_t id[5] = { 0x33, 0x22, 0x11, 0, 1 };
        QVERIFY(UsbFinderC_SetDongleIDToMouse(Wired.constData(), id));
        QVERIFY(UsbFinderC_GetDeviceOnLineWithUsbAddress(Wired.constData(), buffer, 10));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer) + 7, 3), QByteArray("\x11\x22\x33"));

        int count = 0;
        // The mouse on the cable is plugged in as well, but only the receiver matches these ids.
        const char *const *paths = UsbFinderC_FindHidDevicesByDefaultDeviceId("7A11", "F514", &count);
        QCOMPARE(count, 1);
        QCOMPARE(QByteArray(paths[0]), Receiver);
        // The count still holds 1 from the lookup before, so a 0 shows that it is written even
        // when nothing is found.
        UsbFinderC_FindHidDevicesByDeviceId("7A11", "F518", 1, 5, &count);
        QCOMPARE(count, 0);
        // Calls are counted by function name: the lookup by default id above does not add to this
        // one.
        QCOMPARE(SimulationControl::callCount("UsbFinderC_FindHidDevicesByDeviceId"), 1);
    }

    // A receiver given a mouse by the simulation's control leaves it as a pairing does:
    // the mouse on its cable names the receiver that took it last, also after a new
    // library instance has read its flash again.
    void pairedMouseCarriesTheReceiversAddress_data()
    {
        QTest::addColumn<QList<QByteArray>>("receivers"); // given the cable's mouse in turn
        QTest::newRow("another receiver") << QList<QByteArray> { "sim:receiver8:4" };
        QTest::newRow("back to the first") << QList<QByteArray> { "sim:receiver8:4", Receiver };
    }
    void pairedMouseCarriesTheReceiversAddress()
    {
        QFETCH(QList<QByteArray>, receivers);
        // Asks for the full ten bytes, since a shorter record would cut the address in bytes 7 to
        // 9.
        auto addressOf = [](const QByteArray &path) {
            uint8_t record[10] = {};
            UsbFinderC_GetDeviceOnLineWithUsbAddress(path.constData(), record, 10);
            return QByteArray(reinterpret_cast<const char *>(record) + 7, 3);
        };
        QByteArray expected;
        for (const QByteArray &receiver : receivers) {
            QVERIFY(SimulationControl::plug(receiver));
            QVERIFY(SimulationControl::setPairedMouse(receiver, "mouse1"));
            // Overwritten on each pass, so what remains is the address of the receiver that took
            // the mouse last.
            expected = addressOf(receiver);
        }
        QVERIFY(SimulationControl::plug(Wired));
        QCOMPARE(addressOf(Wired).toHex(), expected.toHex());
        SimulationControl::flashFolder();
        UsbServer_Exit();
        SimulationControl::restartLibrary();
        // The cable is plugged into the new library instance, so the address read next has
        // outlived the old one.
        QVERIFY(SimulationControl::plug(Wired));
        QCOMPARE(addressOf(Wired).toHex(), expected.toHex());
    }

    void receiverRecords()
    {
        DongleRGB rgb {};
        // The first and the last byte of the ten are set, so a record copied short would show.
        rgb.bytes[0] = 3;
        rgb.bytes[9] = 0x42;
        QVERIFY(UsbFinderC_Set4KDongleRGB(Receiver.constData(), &rgb));
        DongleRGB back {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &back));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(back.bytes), 10),
            QByteArray(reinterpret_cast<char *>(rgb.bytes), 10));
        const DongleLightBar bar { 2, 1, 2, 3, 4, 5, 1 };
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(Receiver.constData(), bar.bytes()));
        DongleLightBar barBack {};
        QVERIFY(UsbFinderC_GetDongleRGBBarMode(Receiver.constData(), barBack.bytes()));
        QCOMPARE(bytesOf(barBack), bytesOf(bar));
        const DongleIndicatorLed leds { { 3, 0, 2 } };
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), leds.led));
        DongleIndicatorLed ledsBack {};
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        // The length is given because the record holds a zero byte, at which a plain literal would
        // end.
        QCOMPARE(bytesOf(ledsBack), QByteArray("\x03\x00\x02", 3));

        // A refused write is refused once, and the receiver keeps what it had.
        const DongleLightBar otherBar { 5, 9, 9, 9, 0, 0, 1 };
        const DongleIndicatorLed otherLeds { { 1, 1, 1 } };
        DongleRGB otherRgb {};
        otherRgb.bytes[0] = 1;
        // Each call arms one refusal, so it is repeated before each of the three writes.
        SimulationControl::failNextReceiverWrite();
        QVERIFY(!UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), otherLeds.led));
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        QCOMPARE(bytesOf(ledsBack), bytesOf(leds));
        SimulationControl::failNextReceiverWrite();
        QVERIFY(!UsbFinderC_SetDongleRGBBarMode(Receiver.constData(), otherBar.bytes()));
        SimulationControl::failNextReceiverWrite();
        QVERIFY(!UsbFinderC_Set4KDongleRGB(Receiver.constData(), &otherRgb));
        QVERIFY(UsbFinderC_GetDongleRGBBarMode(Receiver.constData(), barBack.bytes()));
        QCOMPARE(bytesOf(barBack), bytesOf(bar));
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &back));
        // Still the 3 written first, not the 1 of the refused record.
        QCOMPARE(int(back.bytes[0]), 3);
        // A read is never refused, and the refusal does not outlive one write.
        SimulationControl::failNextReceiverWrite();
        // The read comes between arming and writing: it succeeds and leaves the refusal in place
        // for the next write, and the write after that goes through.
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        QVERIFY(!UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), otherLeds.led));
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), otherLeds.led));
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsBack.led));
        QCOMPARE(bytesOf(ledsBack), bytesOf(otherLeds));
        // Neither 0 nor 1, so a mode the library wrote can be told from one it left alone.
        uint8_t mode = 0x73;
        QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), true));
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &mode));
        QCOMPARE(int(mode), 1);
        // A mouse on the cable has no receiver records, and an unplugged receiver
        // answers nothing: the caller's records stay as they were.
        SimulationControl::plug(Wired);
        QVERIFY(!UsbFinderC_Get4KDongleRGBValue(Wired.constData(), &back));
        // Set again, because the successful read above left a 1 here.
        mode = 0x73;
        QVERIFY(!UsbFinderC_GetLongRangeMode(Wired.constData(), &mode));
        QCOMPARE(int(mode), 0x73);
        SimulationControl::unplug(Receiver);
        // Two different reasons for the same refusal: the first path is plugged in but is no
        // receiver, the second is a receiver no longer plugged in.
        for (const QByteArray &absent : { Wired, Receiver }) {
            DongleLightBar untouchedBar { 7, 7, 7, 7, 7, 7, 7 };
            DongleIndicatorLed untouchedLeds { { 7, 7, 7 } };
            QVERIFY(!UsbFinderC_GetDongleRGBBarMode(absent.constData(), untouchedBar.bytes()));
            QVERIFY(!UsbFinderC_GetDongleIndicatorLed(absent.constData(), untouchedLeds.led));
            // Count first, then value: seven bytes of 7, and below three bytes of 7.
            QCOMPARE(bytesOf(untouchedBar), QByteArray(7, 7));
            QCOMPARE(bytesOf(untouchedLeds), QByteArray(3, 7));
            QVERIFY(!UsbFinderC_SetDongleRGBBarMode(absent.constData(), bar.bytes()));
            QVERIFY(!UsbFinderC_SetDongleIndicatorLed(absent.constData(), leds.led));
        }
    }

    void pairing_data()
    {
        QTest::addColumn<int>("cid");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("result");
        QTest::newRow("paired") << 23 << true << 3;
        // The simulation would let this pairing succeed, so the result 2 comes from the customer
        // id alone.
        QTest::newRow("other customer id") << 5 << true << 2;
        QTest::newRow("no mouse answers") << 23 << false << 2;
    }

    void pairing()
    {
        QFETCH(int, cid);
        QFETCH(bool, succeeds);
        QFETCH(int, result);
        SimulationControl::setPairingSucceeds(succeeds);
        SimulationControl::setTimings(200, 5); // the status read lands while pairing runs
        QVERIFY(UsbServer_EnterDonglePairOnlyCid(uint8_t(cid)));
        UsbServer_ReadDonglePairStatus();
        // One status read is asked for, yet two events come: its answer while pairing runs, and
        // the outcome, which is reported without being asked for.
        WAIT_COMPARE(eventCount(), 2);
        const QList<Event> got = takeEvents();
        QCOMPARE(int(uint8_t(got[0].header[1])), 6);
        QCOMPARE(int(got[0].payload[0]), 1); // still pairing
        QCOMPARE(int(got[1].payload[0]), result);
        QVERIFY(got[1].thread != QThread::currentThread());
    }

    void upgrade_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mid");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("failAt");
        // The messages as the callback writes them down: p and a percentage for progress, d and a
        // result for the end, where d1 is success and d0 failure.
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QByteArray>("fault"); // "header only", "unplug at 20" or none
        QTest::newRow("receiver") << 211 << 4 << QByteArray("VX-R4K") << -1
                                  << QByteArray("p0 p10 p20 p30 p40 p50 p60 p70 p80 p90 p100 d1")
                                  << QByteArray();
        QTest::newRow("mouse") << 210 << 4 << QByteArray("VX-7Pro") << -1
                               << QByteArray("p0 p10 p20 p30 p40 p50 p60 p70 p80 p90 p100 d1")
                               << QByteArray();
        // The step at which it fails is still reported: p30 comes before d0.
        QTest::newRow("fails midway")
            << 211 << 4 << QByteArray("VX-R4K") << 30 << QByteArray("p0 p10 p20 p30 d0") << QByteArray();
        // Refused before any progress: not even p0 is reported. The next two rows expect the same.
        QTest::newRow("other model") << 211 << 7 << QByteArray("VX-R4K") << -1 << QByteArray("d0")
                                     << QByteArray();
        QTest::newRow("other receiver class")
            << 211 << 4 << QByteArray("VX-R8K") << -1 << QByteArray("d0") << QByteArray();
        QTest::newRow("a header without a body")
            << 211 << 4 << QByteArray("VX-R4K") << -1 << QByteArray("d0") << QByteArray("header only");
        QTest::newRow("receiver pulled out at 20 %")
            << 211 << 4 << QByteArray("VX-R4K") << -1 << QByteArray("p0 p10 p20 d0")
            << QByteArray("unplug at 20");
    }

    void upgrade()
    {
        QFETCH(int, type);
        QFETCH(int, mid);
        QFETCH(QByteArray, model);
        QFETCH(int, failAt);
        QFETCH(QByteArray, messages);
        QFETCH(QByteArray, fault);
        // The library thread appends while this one reads: every use takes the lock.
        static std::mutex mutex;
        // Static because the callbacks are lambdas without captures, as a plain function pointer
        // needs. The list therefore outlives a data row and must be cleared at the start of each.
        static QByteArrayList seen;
        static bool unplugAt20;
        // Joins the list under the lock and returns a copy, so the comparison itself needs no
        // lock.
        const auto seenText = [] {
            std::lock_guard<std::mutex> lock(mutex);
            return seen.join(' ');
        };
        const auto clearSeen = [] {
            std::lock_guard<std::mutex> lock(mutex);
            seen.clear();
        };
        clearSeen();
        unplugAt20 = fault == "unplug at 20";
        // 728 bytes are the header alone; the longer image has a body behind it.
        QByteArray image(fault == "header only" ? 728 : 2000, '\0');
        // The version, low byte first: 07 02 here is the 0x0207 read back from the device at the
        // end.
        image[0x10] = 0x07;
        image[0x11] = 0x02;
        image[0x14] = char(type);
        image[0x15] = 23;
        image[0x16] = char(mid);
        // Copied without its terminator; the zero fill of the image ends the string.
        std::memcpy(image.data() + 0x57, model.constData(), size_t(model.size()));
        // Set for every row, with -1 for no failure.
        SimulationControl::setUpgradeFailsAt(failAt);
        UsbUpgrade_Start(
            reinterpret_cast<const uint8_t *>(image.constData()), image.size(),
            [](const uint8_t *m) {
                std::lock_guard<std::mutex> lock(mutex);
                if (m[0] == 7)
                    seen.append((m[1] == 1 ? "p" : "d") + QByteArray::number(m[2]));
                // Pulling the receiver out inside the callback places it between p20 and p30. The
                // lock is held meanwhile and is not recursive, so unplug must not deliver another
                // message on this thread before it returns.
                if (unplugAt20 && m[0] == 7 && m[1] == 1 && m[2] == 20)
                    SimulationControl::unplug(Receiver);
            },
            10000);
        // The message that starts with d is the last of an upgrade. The check for an empty list
        // comes first, since last() needs an element.
        WAIT_VERIFY([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !seen.isEmpty() && seen.last().startsWith('d');
        }());
        QCOMPARE(seenText(), messages);
        // Starts at a value no row expects, so a count left unwritten would fail the comparisons
        // below.
        int count = 5;
        UsbUpgradeC_FindBootDevices(
            reinterpret_cast<const uint8_t *>(image.constData()), image.size(), &count);
        if (messages == "d1") {
            QCOMPARE(count, 0);
        }
        if (!fault.isEmpty())
            QCOMPARE(count, 0);
        if (unplugAt20) {
            // Plugged in again, the receiver waits in boot mode for the image.
            QVERIFY(SimulationControl::plug("sim:boot211:0"));
            UsbUpgradeC_FindBootDevices(
                reinterpret_cast<const uint8_t *>(image.constData()), image.size(), &count);
            QCOMPARE(count, 1);
        }
        // Unlike the one pulled out, this receiver stayed plugged in, so it is found in boot mode
        // at once.
        if (failAt >= 0) {
            // The receiver now waits in boot mode for a repair, which then succeeds.
            QCOMPARE(count, 1);
            clearSeen();
            // The failure is not switched off before this second run: it was spent on the first.
            // Only the end message is recorded, hence the single d1.
            UsbUpgrade_Start(
                reinterpret_cast<const uint8_t *>(image.constData()), image.size(),
                [](const uint8_t *m) {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (m[0] == 7 && m[1] == 2)
                        seen.append("d" + QByteArray::number(m[2]));
                },
                10000);
            WAIT_COMPARE(seenText(), QByteArray("d1"));
        }
        // The type in the header decides which version changes: 211 the receiver's own, 210 that
        // of the mouse, which is also read through the receiver's path.
        if (messages.endsWith("d1") && type == 211) {
            int version = 0;
            QVERIFY(UsbFinderC_GetSlaveVersion(Receiver.constData(), &version));
            QCOMPARE(version, 0x0207);
        }
        if (messages.endsWith("d1") && type == 210)
            QCOMPARE(int(UsbFinderC_GetVersion(Receiver.constData())), 0x0207);
    }

    void scenarioFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("scenario.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"mice":[{"id":"desk","drive":3,"battery":10,"charging":true,"version":"0x0302"}],
                      "devices":[{"kind":"wired","mouse":"desk"},
                                 {"kind":"receiver","class":8,"mouse":"desk","address":[1,2,3],"plugged":false}]})");
        file.close();
        QVERIFY(SimulationControl::loadScenarioFile(path));
        // A path is made of the kind, for a receiver its class, and the place in the devices list.
        // The unplugged receiver is listed as well.
        QCOMPARE(SimulationControl::devicePaths(), (QList<QByteArray> { "sim:wired:0", "sim:receiver8:1" }));
        QCOMPARE(int(UsbFinderC_GetDeviceInfo("sim:wired:0", 0).mid), 5);
        QCOMPARE(int(UsbFinderC_GetDeviceInfo("sim:receiver8:1", 0).mid), 0); // unplugged
        QCOMPARE(int(UsbFinderC_GetVersion("sim:wired:0")), 0x0302);
        // The scenario has replaced the device list, so the library is started anew on a path from
        // it.
        QVERIFY(UsbServerC_Start("sim:wired:0", "sim:wired:0", recordEvent));
        UsbServer_ReadBatteryLevel();
        WAIT_COMPARE(eventCount(), 1);
        // Battery 10 is 0x0A, followed by 1 for charging. The length is given because of the zero
        // bytes at the end.
        QCOMPARE(takeEvents().first().payload, QByteArray("\x0A\x01\x00\x00", 4));

        // Opening for writing only empties the file, so the new text replaces the old scenario.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"devices\":[{\"kind\":\"toaster\"}]}");
        file.close();
        QVERIFY(!SimulationControl::loadScenarioFile(path));
        // A refused file changes nothing: the two devices of the scenario loaded before remain.
        QCOMPARE(SimulationControl::devicePaths().size(), 2);

        // A mouse id names its flash file: one that climbs out of the flash folder is
        // refused before anything is read or written there.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            R"({"mice":[{"id":"../escape","drive":1}],"devices":[{"kind":"wired","mouse":"../escape"}]})");
        file.close();
        QVERIFY(!SimulationControl::loadScenarioFile(path));
        QCOMPARE(SimulationControl::devicePaths().size(), 2);
        SimulationControl::restartLibrary();
        QVERIFY(!QFile::exists(SimulationControl::flashFolder() + QStringLiteral("../escape.flash")));
    }

    void rawExchangeEchoesWithChecksum()
    {
        uint8_t request[RawReportSize] = {};
        uint8_t reply[RawReportSize] = {};
        QVERIFY(!UsbFinderC_ReadWriteDeviceData(request, reply, RawReportSize)); // nothing opened
        QVERIFY(UsbFinderC_OpenDevice(Receiver.constData()));
        // Fills the first eleven bytes with 0x10 to 0x1A; the rest stay zero.
        for (int i = 0; i < 11; ++i)
            request[i] = uint8_t(0x10 + i);
        QVERIFY(UsbFinderC_ReadWriteDeviceData(request, reply, RawReportSize));
        QCOMPARE(
            QByteArray(reinterpret_cast<char *>(reply), 7), QByteArray(reinterpret_cast<char *>(request), 7));
        uint8_t sum = 0;
        // Byte 39 brings the sum of the first forty bytes to 0x55, modulo 256. If the first 39 add
        // up to 0xF0, it is 0x65, as 0xF0 + 0x65 = 0x155.
        for (int i = 0; i < 39; ++i)
            sum = uint8_t(sum + reply[i]);
        QCOMPARE(int(reply[39]), int(uint8_t(0x55 - sum)));
        QCOMPARE(SimulationControl::lastRawRequest(),
            QByteArray(reinterpret_cast<char *>(request), RawReportSize));
        // The device is still open, so it is the length of 20 that is refused.
        QVERIFY(!UsbFinderC_ReadWriteDeviceData(request, reply, 20));
    }
};

// No child run is started here, so Qt's own main will do; tst_devicelibrary.cpp has to branch
// before its application object exists.
QTEST_MAIN(TestDeviceLibraryDevice)
#include "tst_devicelibrarydevice.moc"
