/*
 * Gives each device-library test a freshly started library on the default scenario and collects
 * what it reports. The library calls recordEvent, which copies each event into one shared list,
 * and the test drains that list with takeEvents. Other helpers build a settings image with known
 * contents, or write scenarios as JSON and have the simulation load them. The list and the last
 * parsed image are globals that outlive a test, so init clears the list and parsedOk before it
 * starts the library, and cleanup waits until the library is idle.
 */
#include "DeviceLibraryFixture.h"

#include "DeviceRead.h"
#include "WaitUntil.h"
#include "hidusb/SimulationControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstring>
#include <mutex>

namespace LibraryEvents
{

const QByteArray Receiver = "sim:receiver4:0";
const QByteArray Wired = "sim:wired:1";

namespace
{
// A std::mutex, not a QMutex: ThreadSanitizer sees its hand-over between the library
// thread and the test; Qt's own lock is invisible to it.
std::mutex eventMutex;
QList<Event> events;
} // namespace

FlashDataMap parsedImage;
bool parsedOk = false;

void recordEvent(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength)
{
    // Both buffers are copied, so the event stays valid after the callback returns. The thread
    // noted is the one the callback ran on.
    Event e { QByteArray(reinterpret_cast<const char *>(header), headerLength),
        QByteArray(reinterpret_cast<const char *>(payload), payloadLength), QThread::currentThread() };
    // The length is tested first, so the header bytes up to index 4 exist when they are read.
    if (headerLength > 4 && header[1] == 8 && header[3] == 0 && header[4] == 0
        && payloadLength == SettingsDumpSize) {
        // Parsed into a local image without the lock, and zeroed first so that no field is left
        // indeterminate. A failed parse is stored as well, with parsedOk false.
        FlashDataMap image;
        std::memset(&image, 0, sizeof(image));
        const bool ok = ProtocolDataParser(payload, &image);
        std::lock_guard<std::mutex> lock(eventMutex);
        parsedOk = ok;
        parsedImage = image;
    }
    // The lock taken in the block above is already released, as it must be: a std::mutex cannot be
    // locked twice by one thread. Appending last means that a test which sees this event in the
    // list finds its image already stored.
    std::lock_guard<std::mutex> lock(eventMutex);
    events.append(e);
}

QList<Event> takeEvents()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    // Copied and cleared under one lock, so an event arriving meanwhile lands in the next batch
    // and is not lost.
    QList<Event> out = events;
    events.clear();
    return out;
}

int eventCount()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    return events.size();
}

KeyEvent keyEvent(uint8_t action, uint8_t type, uint16_t code, uint32_t delay)
{
    return KeyEvent { action, type, code, delay };
}

FlashDataMap imageWithFullMacros(uint32_t baseDelay)
{
    FlashDataMap image;
    std::memset(&image, 0, sizeof(image));
    image.reportRate = 16;
    image.dpiStageCount = 5;
    image.angleTune = -30;
    image.reserved17[3] = 0x5A;
    image.reserved143 = 0x77;
    for (int k = 0; k < 12; ++k) {
        image.keyFunction[k] = { uint8_t(KeyFunctionKind::PlayMacro), uint8_t(k), 253 };
        MacroRecord &m = image.macro[k];
        // 6 + 24 = 30 bytes, with a letter of its own for each key, 'a' for key 0 to 'l' for key
        // 11. The name is stored by length, and no terminator is copied.
        const QByteArray name = QByteArray("Macro-").append(QByteArray(24, char('a' + k)));
        m.nameLength = uint8_t(name.size());
        std::memcpy(m.name, name.constData(), size_t(name.size()));
        m.eventCount = MacroRecord::MaxEvents;
        for (int i = 0; i < MacroRecord::MaxEvents; ++i) {
            // Types cycle through 0, 1, 4 while the action alternates 0, 1. Event 5, for example,
            // has action 1, type 4, code 9 and delay baseDelay + 185.
            const uint8_t type = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 4;
            m.events[i] = keyEvent(uint8_t(i % 2), type, uint16_t(4 + i), baseDelay + uint32_t(i * 37));
        }
        KeyEventsRecord &e = image.keyEvents[k];
        e.count = 2;
        e.events[0] = keyEvent(0, 2, 0x0183, 10);
        e.events[1] = keyEvent(1, 2, 0x0183, 10);
    }
    return image;
}

QJsonObject mouse(const QString &id, int drive, const QJsonObject &more)
{
    // The fixed keys go in after the copy, so they win over the same keys in `more`: "online" is
    // true whatever it holds.
    QJsonObject mouse = more;
    mouse.insert(QStringLiteral("id"), id);
    mouse.insert(QStringLiteral("drive"), drive);
    mouse.insert(QStringLiteral("online"), true);
    return mouse;
}

QJsonObject receiver(const QString &mouseId, const QJsonArray &address, int drive)
{
    return QJsonObject { { "kind", "receiver" }, { "mouse", mouseId }, { "class", 4 }, { "drive", drive },
        { "plugged", true }, { "address", address } };
}

QJsonObject wired(const QString &mouseId)
{
    return QJsonObject { { "kind", "wired" }, { "mouse", mouseId }, { "drive", 1 }, { "plugged", true } };
}

QList<QByteArray> loadScenario(const QJsonArray &mice, const QJsonArray &devices)
{
    // The simulation keeps what it read; the file goes with the folder.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("scenario.json")));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return {};
    file.write(QJsonDocument(QJsonObject { { "mice", mice }, { "devices", devices } }).toJson());
    // Closing flushes the text to disk before the simulation opens the file by name.
    file.close();
    if (!SimulationControl::loadScenarioFile(file.fileName()))
        return {};
    return SimulationControl::devicePaths();
}

QList<QByteArray> loadTwoReceivers(const QJsonArray &extraMice)
{
    QJsonArray mice { mouse(QStringLiteral("m1")), mouse(QStringLiteral("m2")) };
    for (const QJsonValue &extra : extraMice)
        mice.append(extra);
    return loadScenario(
        mice, { receiver(QStringLiteral("m1"), { 1, 2, 3 }), receiver(QStringLiteral("m2"), { 4, 5, 6 }) });
}

bool settle()
{
    if (!runEventsUntilQuiet(SimulationControl::libraryIdle))
        return false;
    // An idle library may still have left queued slots for this thread; they run here, before the
    // caller checks their effects.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    return true;
}

} // namespace LibraryEvents

using namespace LibraryEvents;

void DeviceLibraryFixture::init()
{
    QDir(SimulationControl::flashFolder()).removeRecursively();
    SimulationControl::loadDefaultScenario();
    SimulationControl::setTimings(30, 5);
    SimulationControl::resetCallCounts();
    takeEvents();
    parsedOk = false;
    // Started last, so that what the callback records falls into the emptied list.
    QVERIFY(UsbServerC_Start(Receiver.constData(), Receiver.constData(), recordEvent));
}

void DeviceLibraryFixture::cleanup()
{
    StopUsbChanged();
    UsbServer_Exit();
    WAIT_VERIFY(SimulationControl::libraryIdle());
}
