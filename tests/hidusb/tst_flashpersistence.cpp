// The simulated mouse's flash file: changes are written a moment later on the library
// thread, many at once, and are on disk after an unplug or a normal exit; one the disk
// refused for want of room is tried again until it is there, one that cannot pass is not,
// and either is told once. The receiver's own options are kept beside it.
#include "hidusb/FlashWriter.h"
#include "hidusb/HIDUsb.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimulationControl.h"

#include "core/settings/ConfigIni.h"

#include "ChildRun.h"
#include "FileBytes.h"
#include "FullDisk.h"
#include "ReadOnlyFolder.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace
{
// A disk that stalls, then refuses: the next fsync of a file below `folder` waits until
// the test releases it, then fails as a full disk does. A change made while it waits
// comes during a refused write.
struct StallingDisk {
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray folder;
    bool armed = false;
    bool entered = false;
    bool released = false;
} stall;

// A disk with no room left for files below `folder`, as a really full disk answers:
// each fsync there fails with ENOSPC while `armed` holds.
struct NoRoom {
    std::atomic<bool> armed { false };
    QByteArray folder;
} noRoom;
} // namespace

extern "C" int fsync(int fd)
{
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    char target[4096];
    const ssize_t length = ::readlink(
        QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target);
    if (noRoom.armed && length > 0 && QByteArray(target, int(length)).startsWith(noRoom.folder)) {
        errno = ENOSPC;
        return -1;
    }
    {
        std::unique_lock<std::mutex> lock(stall.mutex);
        if (stall.armed && length > 0 && QByteArray(target, int(length)).startsWith(stall.folder)) {
            stall.armed = false;
            stall.entered = true;
            stall.changed.notify_all();
            stall.changed.wait(lock, [] { return stall.released; });
            errno = ENOSPC;
            return -1;
        }
    }
    return real(fd);
}

namespace
{
QMutex toldMutex;
QStringList toldFolders;
void refusalTold(const QString &folder, bool)
{
    QMutexLocker lock(&toldMutex);
    toldFolders << folder;
}
QStringList told()
{
    QMutexLocker lock(&toldMutex);
    return toldFolders;
}

const QByteArray Receiver = "sim:receiver4:0";
const char ChildVariable[] = "VARNDEL_FLASH_CHILD_MARK";
// What refuses the child's first write: "full" (a file size limit), "no-room" (the disk
// answers ENOSPC), "read-only" (the Simulation folder), "missing-folder" (no Simulation
// folder, under a read-only data folder); with ":exit" the child ends as soon as the
// disk takes files again, else it waits for the retry.
const char RefusalVariable[] = "VARNDEL_FLASH_CHILD_REFUSAL";

void ignoreEvent(const uint8_t *, int, const uint8_t *, int)
{
}

// The factory image with one byte changed, so each change is told apart on disk.
FlashDataMap markedImage(int mark)
{
    FlashDataMap image;
    SimulationControl::storedImage(Receiver, &image);
    image.macro[3].name[7] = char(mark);
    image.macro[3].nameLength = 8;
    return image;
}

QByteArray dumpOf(const FlashDataMap &image)
{
    QByteArray dump;
    return SettingsDumpCodec::encode(image, &dump) ? dump : QByteArray();
}

QByteArray bytesOf(const FlashDataMap &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.bytes()), FlashDataMapSize);
}

// A run of the application that changes a setting and ends normally right away.
int childRun(int mark)
{
    if (!UsbServerC_Start(Receiver.constData(), Receiver.constData(), ignoreEvent))
        return 2;
    FlashDataMap image = markedImage(mark);
    return ProtocolDataUpdate(&image) ? 0 : 3;
}

// A run whose change meets a disk that refuses it, then gets room back. The library
// thread starts only after the refusal is in place, so a read-only folder holds for it
// too when the test runs as root.
int refusedChildRun(const QString &refusal, int mark)
{
    const QString folder = SimulationControl::flashFolder();
    const QString flashFile = folder + QStringLiteral("mouse1.flash");
    const QString dataFolder = QFileInfo(QDir::cleanPath(folder)).path();
    QDir().mkpath(folder);
    std::unique_ptr<FullDisk> full;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (refusal.startsWith(QLatin1String("full"))) {
        full = std::make_unique<FullDisk>();
    } else if (refusal.startsWith(QLatin1String("no-room"))) {
        noRoom.folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
        noRoom.armed = true;
    } else if (refusal.startsWith(QLatin1String("missing-folder"))) {
        QDir(folder).removeRecursively();
        readOnly = std::make_unique<ReadOnlyFolder>(dataFolder);
    } else {
        readOnly = std::make_unique<ReadOnlyFolder>(folder);
    }
    if (!UsbServerC_Start(Receiver.constData(), Receiver.constData(), ignoreEvent))
        return 2;
    const FlashDataMap image = markedImage(mark);
    FlashDataMap sent = image;
    if (!ProtocolDataUpdate(&sent))
        return 3;
    // Past the first write, which the disk refused.
    QThread::msleep(4 * FlashWriter::CoalesceMs);
    if (QFile::exists(flashFile))
        return 4;
    if (full)
        full->release();
    if (readOnly)
        readOnly->release();
    noRoom.armed = false;
    if (refusal.endsWith(QLatin1String(":exit")))
        return 0; // well before the retry: only the end of the run can write it now
    // A wait for the retry, long: a busy machine can hold the library thread for seconds.
    QElapsedTimer waited;
    waited.start();
    while (!FileBytes::read(flashFile).contains(dumpOf(image)) && waited.elapsed() < 20000)
        QThread::msleep(20);
    return FileBytes::read(flashFile).contains(dumpOf(image)) ? 0 : 5;
}
} // namespace

class TestFlashPersistence : public QObject
{
    Q_OBJECT

    QString flashFile;

    // Read straight from the disk: asking the simulation for its folder would flush.
    QByteArray onDisk() const { return FileBytes::read(flashFile); }

private slots:
    void initTestCase()
    {
        flashFile = SimulationControl::flashFolder() + QStringLiteral("mouse1.flash");
        FlashWriter::setRefusalListener(refusalTold);
    }

    void init()
    {
        {
            QMutexLocker lock(&toldMutex);
            toldFolders.clear();
        }
        if (QFileInfo(QDir::cleanPath(SimulationControl::flashFolder())).isSymLink())
            QFile::remove(QDir::cleanPath(SimulationControl::flashFolder())); // a link a failed test left
        QDir(SimulationControl::flashFolder()).removeRecursively();
        SimulationControl::loadDefaultScenario();
        QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), ignoreEvent));
    }

    void cleanup()
    {
        UsbServer_Exit();
        WAIT_VERIFY(SimulationControl::libraryIdle());
    }

    void aChangeIsOnDiskOnceTheReceiverIsPulledOut()
    {
        FlashDataMap image = markedImage(0x41);
        QVERIFY(ProtocolDataUpdate(&image));
        QVERIFY(SimulationControl::unplug(Receiver));
        QVERIFY2(onDisk().contains(dumpOf(image)), "the flash file lacks the change made before the unplug");
    }

    // A change waits CoalesceMs for the ones that follow it: the writes are at least that
    // far apart, so 100 changes cost at most one write for each such window their making
    // spanned, and one after the last. The windows are counted from how long the changes
    // took here, not fixed: a slow build or a busy machine spans more of them (a sanitizer
    // build made 8 to 13 writes where a fixed 5 was allowed), yet a writer that writes each
    // change still makes about 100.
    void quickChangesShareOneWrite()
    {
        // What the start left to write (none so far) is written first; its flush task
        // stays due, and may take the first changes early: one write more then.
        const int atStart = SimulationControl::flashFileWrites();
        FlashWriter::flushAll();
        const int before = SimulationControl::flashFileWrites();
        const int startsTask = before > atStart ? 1 : 0;
        FlashDataMap image;
        QElapsedTimer changing;
        changing.start();
        for (int mark = 1; mark <= 100; ++mark) {
            image = markedImage(mark);
            QVERIFY(ProtocolDataUpdate(&image));
        }
        const qint64 changesMs = changing.elapsed();
        // The last change reaches the disk by itself, and no older one overwrites it.
        WAIT_VERIFY2_WITH_TIMEOUT(
            onDisk().contains(dumpOf(image)), "the last change never reached the disk", 20000);
        QTest::qWait(3 * FlashWriter::CoalesceMs);
        QVERIFY(onDisk().contains(dumpOf(image)));
        const int writes = SimulationControl::flashFileWrites() - before;
        // The library thread's clock and this one count whole milliseconds: a write may come
        // 1 ms short of the window, the changes may have taken 1 ms more. One write more for
        // the changes still waiting after the last.
        const qint64 windows = (changesMs + 1) / (FlashWriter::CoalesceMs - 1);
        qInfo("%d writes for 100 changes made in %lld ms", writes, changesMs);
        QVERIFY2(writes <= windows + 1 + startsTask,
            qPrintable(QStringLiteral("%1 writes for 100 quick changes made in %2 ms (%3 windows of %4 ms)")
                           .arg(writes)
                           .arg(changesMs)
                           .arg(windows)
                           .arg(FlashWriter::CoalesceMs)));
    }

    void aNormalExitKeepsTheLastChangeForTheNextRun()
    {
        UsbServer_Exit();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QStringLiteral("66"));
        const ChildRun child = runThisProgram(env, 30000);
        QVERIFY2(child.ended, "the child run did not end");
        QCOMPARE(child.exitCode, 0);

        const FlashDataMap expected = markedImage(66);
        QVERIFY2(onDisk().contains(dumpOf(expected)), "the change of the ended run is not on disk");
        // A new library instance, as in the next run, reads it back.
        SimulationControl::restartLibrary();
        FlashDataMap stored;
        QVERIFY(SimulationControl::storedImage(Receiver, &stored));
        QCOMPARE(bytesOf(stored), bytesOf(expected));
    }

    void aChangeTheDiskRefusedIsWrittenOnceItCan_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("mark");
        QTest::newRow("full disk, then the retry") << "full" << 0x51;
        QTest::newRow("full disk, then the end of the run") << "full:exit" << 0x52;
        QTest::newRow("read-only folder, then the retry") << "read-only" << 0x53;
        QTest::newRow("read-only folder, then the end of the run") << "read-only:exit" << 0x54;
        QTest::newRow("no room on the disk, then the retry") << "no-room" << 0x55;
        QTest::newRow("no room on the disk, then the end of the run") << "no-room:exit" << 0x56;
        QTest::newRow("no Simulation folder in a read-only data folder, then the retry") << "missing-folder" << 0x57;
        QTest::newRow("no Simulation folder in a read-only data folder, then the end of the run")
            << "missing-folder:exit" << 0x58;
    }
    void aChangeTheDiskRefusedIsWrittenOnceItCan()
    {
        QFETCH(QString, refusal);
        QFETCH(int, mark);
        UsbServer_Exit();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(RefusalVariable), refusal);
        env.insert(QLatin1String(ChildVariable), QString::number(mark));
        const ChildRun child = runThisProgram(env, 30000);
        QVERIFY2(child.ended, "the child run did not end");
        // 4: the refusal did not hold; 5: the retry never wrote the change.
        QVERIFY2(child.exitCode == 0,
            qPrintable(QStringLiteral("the child run ended with %1: %2")
                           .arg(child.exitCode)
                           .arg(QString::fromLocal8Bit(child.errors))));
        QVERIFY2(onDisk().contains(dumpOf(markedImage(mark))), "the refused change never reached the disk");
    }

    // A new library instance while the change still waits for room: the new instance's
    // mouse holds the change, and the retry, not lost with the old instance's queue,
    // writes it once there is room.
    void aRefusedChangeOutlivesANewLibraryInstance()
    {
        const FlashDataMap image = markedImage(0x61);
        {
            FullDisk full;
            FlashDataMap sent = image;
            QVERIFY(ProtocolDataUpdate(&sent));
            UsbServer_Exit();
            SimulationControl::restartLibrary();
            FlashDataMap stored;
            QVERIFY(SimulationControl::storedImage(Receiver, &stored));
            QCOMPARE(bytesOf(stored), bytesOf(image));
            QVERIFY(!onDisk().contains(dumpOf(image)));
        }
        WAIT_VERIFY2_WITH_TIMEOUT(
            onDisk().contains(dumpOf(image)), "the retry never wrote the change", 5 * FlashWriter::RetryMs);
    }

    // Five changes the disk refuses are told once, with the folder. A full disk keeps
    // the last change pending and writes it once there is room; a link or a name too long
    // would refuse every try: nothing is kept to try again, and nothing goes past the link.
    void aRefusalIsToldOnceAndTriedAgainOnlyWhenItCanPass_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("triedAgain");
        QTest::newRow("full disk") << "full" << true;
        QTest::newRow("link at Simulation") << "link" << false;
        QTest::newRow("data path too long") << "long" << false;
    }
    void aRefusalIsToldOnceAndTriedAgainOnlyWhenItCanPass()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, triedAgain);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QTemporaryDir elsewhere;
        const QString folder = QDir::cleanPath(SimulationControl::flashFolder());
        std::unique_ptr<FullDisk> full;
        if (refusal == "full")
            full = std::make_unique<FullDisk>();
        if (refusal == "link") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(elsewhere.path(), folder));
        }
        if (refusal == "long")
            qputenv("XDG_DATA_HOME", dataHome + '/' + QByteArray(300, 'd'));
        const QString refusedFolder = QDir::cleanPath(SimulationControl::flashFolder());
        const QString refusedFile = refusedFolder + QStringLiteral("/mouse1.flash");
        FlashDataMap image;
        for (int mark = 0x71; mark <= 0x75; ++mark) {
            image = markedImage(mark);
            QVERIFY(ProtocolDataUpdate(&image));
            // Each change meets the disk on its own.
            SimulationControl::flashFolder();
        }
        const bool kept = FlashWriter::pendingContents(refusedFile, nullptr);
        qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(told(), QStringList { refusedFolder });
        QCOMPARE(kept, triedAgain);
        full.reset();
        if (triedAgain)
            WAIT_VERIFY2_WITH_TIMEOUT(onDisk().contains(dumpOf(image)), "the retry never wrote the change",
                5 * FlashWriter::RetryMs);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // A change made while the disk is refusing the one before it is the one kept: the
    // refused older version never replaces it, so the disk ends with the newer change.
    void aChangeMadeDuringARefusedWriteIsTheOneKept()
    {
        const FlashDataMap older = markedImage(0x81);
        const FlashDataMap newer = markedImage(0x82);
        {
            std::lock_guard<std::mutex> lock(stall.mutex);
            stall.folder = QDir::cleanPath(SimulationControl::flashFolder()).toLocal8Bit();
            stall.armed = true;
            stall.entered = stall.released = false;
        }
        FlashDataMap sent = older;
        QVERIFY(ProtocolDataUpdate(&sent));
        {
            std::unique_lock<std::mutex> lock(stall.mutex);
            QVERIFY2(stall.changed.wait_for(lock, std::chrono::seconds(5), [] { return stall.entered; }),
                "the older change never reached the disk");
        }
        sent = newer;
        QVERIFY(ProtocolDataUpdate(&sent));
        {
            std::lock_guard<std::mutex> lock(stall.mutex);
            stall.released = true;
        }
        stall.changed.notify_all();
        WAIT_VERIFY2_WITH_TIMEOUT(onDisk().contains(dumpOf(newer)), "the newer change never reached the disk",
            5 * FlashWriter::RetryMs);
        QTest::qWait(2 * FlashWriter::RetryMs);
        QVERIFY2(onDisk().contains(dumpOf(newer)), "an older change came back over the newer one");
    }

    // Two library instances replaced while the disk is full, each leaving its change
    // pending: the next instance's mouse holds the newer change, and with room back the
    // disk ends with it.
    void aNewInstanceTakesTheNewestRefusedChange()
    {
        const FlashDataMap older = markedImage(0x91);
        const FlashDataMap newer = markedImage(0x92);
        {
            FullDisk full;
            for (const FlashDataMap &image : { older, newer }) {
                QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), ignoreEvent));
                FlashDataMap sent = image;
                QVERIFY(ProtocolDataUpdate(&sent));
                UsbServer_Exit();
                SimulationControl::restartLibrary();
            }
            FlashDataMap stored;
            QVERIFY(SimulationControl::storedImage(Receiver, &stored));
            QCOMPARE(bytesOf(stored), bytesOf(newer));
        }
        WAIT_VERIFY2_WITH_TIMEOUT(
            onDisk().contains(dumpOf(newer)), "the retry never wrote the change", 5 * FlashWriter::RetryMs);
        QTest::qWait(2 * FlashWriter::RetryMs);
        QVERIFY2(
            onDisk().contains(dumpOf(newer)), "the older instance's change came back over the newer one");
    }

    // Both versions refused, the newer one written first: the older writer's retry must
    // not put the change before it back on disk.
    void anOlderWritersRetryNeverLandsOverANewerFile()
    {
        const QString folder = SimulationControl::flashFolder();
        const QString path = folder + QStringLiteral("order.flash");
        const auto older = FlashWriter::create();
        const auto newer = FlashWriter::create();
        {
            FullDisk full;
            older->write(path, "older", folder);
            older->flush();
            newer->write(path, "newer", folder);
            newer->flush();
        }
        newer->flush();
        older->flush();
        QCOMPARE(FileBytes::read(path), QByteArray("newer"));
    }

    // The status-LED option, light bar, LEDs and long-range mode a receiver took are what
    // a new run of the simulation finds; a fresh receiver starts with the option and the
    // long-range mode a factory reset gives it back.
    void theReceiversOptionsSurviveANewRun()
    {
        DongleRGB record {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &record));
        const int modelDefault = ConfigTable::statusLedDefault(0);
        QVERIFY(modelDefault >= 1 && modelDefault <= 3);
        QCOMPARE(int(record.bytes[0]), modelDefault);

        record.bytes[0] = uint8_t(modelDefault == 3 ? 1 : 3);
        record.bytes[9] = 0x5A;
        const uint8_t lightBar[DongleLightBarSize] = { 4, 10, 20, 30, 5, 6, 1 };
        const uint8_t leds[DongleIndicatorLedSize] = { 1, 2, 3 };
        QVERIFY(UsbFinderC_Set4KDongleRGB(Receiver.constData(), &record));
        QVERIFY(UsbFinderC_SetDongleRGBBarMode(Receiver.constData(), lightBar));
        QVERIFY(UsbFinderC_SetDongleIndicatorLed(Receiver.constData(), leds));
        uint8_t longRange = 0;
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &longRange));
        QCOMPARE(int(longRange), ConfigTable::longRangeDefault(0));
        QVERIFY(UsbFinderC_SetLongRangeMode(Receiver.constData(), longRange == 0));

        UsbServer_Exit();
        SimulationControl::restartLibrary();
        DongleRGB after {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &after));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(after.bytes), 10),
            QByteArray(reinterpret_cast<const char *>(record.bytes), 10));
        uint8_t barAfter[DongleLightBarSize] = {};
        QVERIFY(UsbFinderC_GetDongleRGBBarMode(Receiver.constData(), barAfter));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(barAfter), DongleLightBarSize),
            QByteArray(reinterpret_cast<const char *>(lightBar), DongleLightBarSize));
        uint8_t ledsAfter[DongleIndicatorLedSize] = {};
        QVERIFY(UsbFinderC_GetDongleIndicatorLed(Receiver.constData(), ledsAfter));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(ledsAfter), DongleIndicatorLedSize),
            QByteArray(reinterpret_cast<const char *>(leds), DongleIndicatorLedSize));
        uint8_t longRangeAfter = 0;
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &longRangeAfter));
        QCOMPARE(int(longRangeAfter), longRange == 0 ? 1 : 0);
    }

    // A file too short, of another magic or of another model gives the factory options.
    void aDamagedReceiverFileGivesTheFactoryOptions_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("VSR1\x01", 5);
        QTest::newRow("other magic") << QByteArray(26, 'X');
        QTest::newRow("other model") << (QByteArray("VSR1\x02", 5) + QByteArray(21, '\x03'));
        QTest::newRow("too long") << (QByteArray("VSR1\x01", 5) + QByteArray(40, '\x03'));
    }
    void aDamagedReceiverFileGivesTheFactoryOptions()
    {
        QFETCH(QByteArray, contents);
        UsbServer_Exit();
        const QString file = SimulationControl::flashFolder() + QStringLiteral("sim-receiver4-0.receiver");
        QDir().mkpath(SimulationControl::flashFolder());
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
        out.close();
        SimulationControl::restartLibrary();
        DongleRGB record {};
        QVERIFY(UsbFinderC_Get4KDongleRGBValue(Receiver.constData(), &record));
        QCOMPARE(int(record.bytes[0]), ConfigTable::statusLedDefault(0));
        uint8_t longRange = 9;
        QVERIFY(UsbFinderC_GetLongRangeMode(Receiver.constData(), &longRange));
        QCOMPARE(int(longRange), qMax(0, ConfigTable::longRangeDefault(0)));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(RefusalVariable))
        return refusedChildRun(
            qEnvironmentVariable(RefusalVariable), qEnvironmentVariableIntValue(ChildVariable));
    if (qEnvironmentVariableIsSet(ChildVariable))
        return childRun(qEnvironmentVariableIntValue(ChildVariable));
    TestFlashPersistence test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flashpersistence.moc"
