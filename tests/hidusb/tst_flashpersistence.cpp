// The simulated mouse's flash file: changes are written a moment later on the library
// thread, many at once, and are on disk after an unplug or a normal exit.
#include "hidusb/HIDUsb.h"
#include "hidusb/SettingsDumpCodec.h"
#include "hidusb/SimulationControl.h"

#include "ChildRun.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QtTest>

namespace
{
const QByteArray Receiver = "sim:receiver4:0";
const char ChildVariable[] = "VARNDEL_FLASH_CHILD_MARK";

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
} // namespace

class TestFlashPersistence : public QObject
{
    Q_OBJECT

    QString flashFile;

    // Read straight from the disk: asking the simulation for its folder would flush.
    QByteArray onDisk() const
    {
        QFile file(flashFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { flashFile = SimulationControl::flashFolder() + QStringLiteral("mouse1.flash"); }

    void init()
    {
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

    void quickChangesShareOneWrite()
    {
        FlashDataMap image;
        for (int mark = 1; mark <= 100; ++mark) {
            image = markedImage(mark);
            QVERIFY(ProtocolDataUpdate(&image));
        }
        // The last change reaches the disk by itself, and no older one overwrites it.
        WAIT_VERIFY2_WITH_TIMEOUT(
            onDisk().contains(dumpOf(image)), "the last change never reached the disk", 5000);
        QTest::qWait(3 * 50);
        QVERIFY(onDisk().contains(dumpOf(image)));
        QVERIFY2(SimulationControl::flashFileWrites() <= 5,
            qPrintable(
                QStringLiteral("%1 writes for 100 quick changes").arg(SimulationControl::flashFileWrites())));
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
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildVariable))
        return childRun(qEnvironmentVariableIntValue(ChildVariable));
    TestFlashPersistence test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flashpersistence.moc"
