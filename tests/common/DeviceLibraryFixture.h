#pragma once

#include "hidusb/HIDUsb.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>

class QThread;

// The device library against its simulated receiver and mouse, for its test programs:
// each test starts bound to the default scenario's receiver with its events recorded
// (`recordEvent`), and ends with the library stopped and idle. The test classes derive
// from it; QTest runs its init and cleanup for them.
namespace LibraryEvents
{
extern const QByteArray Receiver; // the default scenario's bound receiver
extern const QByteArray Wired; // its mouse on the cable

struct Event {
    QByteArray header;
    QByteArray payload;
    QThread *thread;
};

// The last full settings image an event carried, as the library parsed it.
extern FlashDataMap parsedImage;
extern bool parsedOk;

// The device-event callback that records each event (and parses a full image).
void recordEvent(const uint8_t *header, int headerLength, const uint8_t *payload, int payloadLength);
QList<Event> takeEvents();
int eventCount();

KeyEvent keyEvent(uint8_t action, uint8_t type, uint16_t code, uint32_t delay);
// Macros on all twelve keys, each with 70 events and a 30-byte name.
FlashDataMap imageWithFullMacros(uint32_t baseDelay);

// The scenarios the device-link suites start from, as the simulation reads them: a mouse
// and a device, each with what it has beyond the simulation's defaults (drive 1, class 4,
// online, plugged).
QJsonObject mouse(const QString &id, int drive = 1, const QJsonObject &more = {});
QJsonObject receiver(const QString &mouseId, const QJsonArray &address, int drive = 1);
QJsonObject wired(const QString &mouseId);
// Loads the scenario from a file of its own; the paths of its devices in the order listed,
// none when the simulation refused it.
QList<QByteArray> loadScenario(const QJsonArray &mice, const QJsonArray &devices);
// Mice m1 and m2, each behind a receiver of its own (addresses 1,2,3 and 4,5,6), and
// extraMice behind none.
QList<QByteArray> loadTwoReceivers(const QJsonArray &extraMice = {});

// Runs the GUI thread's events until the library thread has delivered everything due and
// the slots it queued have run. Never blocks the GUI thread: the library thread may be
// waiting for it in a blocking delivery. False when the library stayed busy for 10 s.
bool settle();
} // namespace LibraryEvents

#define SETTLE_LIBRARY() QVERIFY2(LibraryEvents::settle(), "the library stayed busy")

class DeviceLibraryFixture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
};
